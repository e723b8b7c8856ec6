#include "exchange/sync_cards.h"

#include "exchange/contact.h"
#include "exchange/vcard_contacts.h"

#include <cstdio>

namespace exchange {
namespace {

// FNV-1a, 64 bits: stable from build to build, which the stored digests need.
class Digest {
public:
    void add(std::string_view text) {
        addLength(text.size());
        for (const unsigned char c : text) hash_ = (hash_ ^ c) * 1099511628211ull;
    }
    std::string hex() const {
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash_));
        return out;
    }

private:
    // The length first, so that no two lists of texts digest as one.
    void addLength(std::size_t n) {
        for (int i = 0; i < 8; ++i) hash_ = (hash_ ^ ((n >> (8 * i)) & 0xFF)) * 1099511628211ull;
    }
    std::uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace

std::string syncedCard(const std::vector<data::Value>& columns, const std::string& uid) {
    Contact contact = fromColumns(columns);
    contact.uid = uid;
    return cardText(contact, vcard::Version::V4);
}

std::string rowDigest(const std::vector<data::Value>& columns, const std::string& uid) {
    Digest digest;
    digest.add(uid);
    for (const data::Value& v : columns) digest.add(v.isNull() ? std::string_view("\x01null") : std::string_view(v.text()));
    return digest.hex();
}

CardAsRow rowOfCard(const vcard::Card& card, int currentYear) {
    Incoming in = contactOfCard(card);
    CardAsRow out;
    out.uid = in.contact.uid;
    out.skipWhy = std::move(in.skipWhy);
    out.columns = toColumns(in.contact, currentYear);
    return out;
}

std::string syncedCardOf(const vcard::Card& card, const data::Value& recNo, const std::string& uid,
                         int currentYear) {
    std::vector<data::Value> columns = rowOfCard(card, currentYear).columns;
    columns[0] = recNo;
    return syncedCard(columns, uid);
}

}  // namespace exchange
