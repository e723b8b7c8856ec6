// libFuzzer target for the contact mapping (QUILLORY_FUZZ=ON, clang): whatever a vCard, CSV
// or abook file holds, a contact that comes in and goes out again comes back as the same row.
// It aborts when a contact's columns, written as a vCard 4.0 or 3.0 card (plain, and from the
// card kept for it) or as a row of our CSV and read back, differ from the columns it was
// stored as.

#include "exchange/abook/abook_file.h"
#include "exchange/abook_contacts.h"
#include "exchange/csv/csv_file.h"
#include "exchange/csv_contacts.h"
#include "exchange/vcard_contacts.h"
#include "exchange/vcard/vcard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// One fixed year for each conversion, so that both sides of a comparison are made alike and a
// saved input gives the same outcome whenever it is run again.
constexpr int kYear = 2026;

// The abort is what libFuzzer takes as a finding; the name printed first helps to tell which
// contact of the input it was.
void check(bool ok, const char* what, const exchange::Contact& c) {
    if (ok) return;
    std::fprintf(stderr, "exchange_fuzz: %s (name \"%s\")\n", what, c.name.c_str());
    std::abort();
}

// Contacts are compared by these texts and not field by field, so a difference that does not reach
// the columns does not count.
std::vector<std::string> stored(const exchange::Contact& c) { return exchange::columnTexts(exchange::toColumns(c, kYear)); }

void sameRow(const exchange::Contact& back, const exchange::Contact& c, const char* what) {
    const std::vector<std::string> a = stored(back), b = stored(c);
    // Tells each column that differs before the check below aborts with its one general message.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) std::fprintf(stderr, "column %zu: \"%s\" came back as \"%s\"\n", i, b[i].c_str(), a[i].c_str());
    check(a == b, what, c);
}

// The contact as the table gives it back to an export.
exchange::Contact asExported(const exchange::Contact& in) {
    // Going through the columns once first drops whatever they cannot hold, so the later checks
    // measure only what writing and reading back lose.
    exchange::Contact out = exchange::fromColumns(exchange::toColumns(in, kYear));
    // Set separately, as throughCards compares the UID by itself besides the columns.
    out.uid = in.uid;
    return out;
}

// Writes the contact in both versions and reads each card back. An empty `kept` gives the plain
// card; otherwise the card is written from the kept one, and must still give the contact's own
// columns.
void throughCards(const exchange::Contact& c, const std::string& kept) {
    for (const vcard::Version version : {vcard::Version::V4, vcard::Version::V3}) {
        std::istringstream text(exchange::cardText(c, version, kept));
        // Binary values are kept here as they are when the input is read, so those that a kept
        // card brings go through the reading back too.
        vcard::Reader reader(text, vcard::ReadOptions{.keepBinary = true});
        vcard::Card card;
        vcard::Skipped skipped;
        check(reader.next(card, skipped) == vcard::Reader::Result::Card, "our card was not read back", c);
        const exchange::Incoming back = exchange::contactOfCard(card);
        check(back.skipWhy.empty(), "our card was skipped", c);
        check(back.notKept.empty(), "our card lost values", c);
        sameRow(back.contact, c, "a card did not give the same row");
        check(back.contact.uid == c.uid, "a card did not keep its UID", c);
    }
}

// Writes and reads through one stream, whose read position is still at the start after the
// writing. The columns are found from the header read back, not assumed, so the header is tested
// along with the row. The UID is not compared here.
void throughCsv(const exchange::Contact& c) {
    std::stringstream text;
    csv::Writer out(text);
    out.row(exchange::ourHeader());
    out.row(exchange::csvRow(c));
    csv::Reader in(text);
    std::vector<std::string> fields;
    csv::Skipped skipped;
    check(in.next(fields, skipped) == csv::Reader::Result::Row, "our CSV header was not read back", c);
    const std::optional<exchange::CsvColumns> columns = exchange::CsvColumns::ofHeader(fields);
    check(columns.has_value(), "our CSV header was not understood", c);
    check(in.next(fields, skipped) == csv::Reader::Result::Row, "our CSV row was not read back", c);
    const exchange::Incoming back = columns->contactOf(fields);
    check(back.notKept.empty(), "our CSV row lost values", c);
    sameRow(back.contact, c, "a CSV row did not give the same row");
}

// A contact with a skipWhy is left out. Any other is written as two plain cards and one CSV row,
// and, if a card was kept for it, as two more cards made from that: four cards in all.
void roundTrip(const exchange::Incoming& in) {
    if (!in.skipWhy.empty()) return;
    const exchange::Contact c = asExported(in.contact);
    throughCards(c, {});
    if (!in.kept.empty()) throughCards(c, in.kept);
    throughCsv(c);
}

}  // namespace

// Tries the same bytes as vCard, abook and CSV in turn, each with a stream and reader of its own,
// so what one makes of them does not touch the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream text(input);
        vcard::Reader reader(text, vcard::ReadOptions{.keepBinary = true});
        vcard::Card card;
        vcard::Skipped skipped;
        // Bounds the work on one input. Skipped cards count towards the 64 as well.
        for (int i = 0; i < 64; ++i) {
            const vcard::Reader::Result result = reader.next(card, skipped);
            if (result == vcard::Reader::Result::End) break;
            if (result == vcard::Reader::Result::Card) roundTrip(exchange::contactOfCard(card));
        }
    }
    {
        std::istringstream text(input);
        abook::Reader reader(text);
        abook::Entry entry;
        abook::Skipped skipped;
        for (int i = 0; i < 64; ++i) {
            const abook::Reader::Result result = reader.next(entry, skipped);
            if (result == abook::Reader::Result::End) break;
            if (result == abook::Reader::Result::Entry) roundTrip(exchange::contactOfEntry(entry));
        }
    }
    try {
        std::istringstream text(input);
        csv::Reader reader(text);
        std::vector<std::string> fields;
        csv::Skipped skipped;
        // The first row has to be a header that ofHeader understands, since the columns for all
        // later rows come from it; otherwise there is nothing to map and the run ends.
        if (reader.next(fields, skipped) != csv::Reader::Result::Row) return 0;
        const std::optional<exchange::CsvColumns> columns = exchange::CsvColumns::ofHeader(fields);
        if (!columns) return 0;
        for (int i = 0; i < 64; ++i) {
            const csv::Reader::Result result = reader.next(fields, skipped);
            if (result == csv::Reader::Result::End) break;
            if (result == csv::Reader::Result::Row) roundTrip(columns->contactOf(fields));
        }
    } catch (const csv::Error&) {
    }
    return 0;
}
