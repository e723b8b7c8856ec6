/*
 * Gathers UIDs and kept cards and writes them to the table in sorted batches, while still
 * answering which row holds a UID. A lookup tries the waiting entries first, then a filter that
 * can spare the query, and last the table. Entries below the batch limits stay in memory until a
 * lookup finds one of them or write() is called.
 */
#include "exchange/uids_to_write.h"

#include "exchange/kept_card.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace exchange {

// Four bits of one word, picked by the UID's hash: one memory access for each question.
std::pair<std::size_t, std::uint64_t> UidsToWrite::Filter::bitsOf(std::string_view uid) {
    const std::uint64_t hash = std::hash<std::string_view>{}(uid);
    std::uint64_t mask = 0;
    // The four six-bit groups from bits 40, 46, 52 and 58 each pick a bit from 0 to 63. Two may
    // coincide, which only makes a false yes likelier.
    for (int i = 0; i < 4; ++i) mask |= std::uint64_t{1} << (hash >> (40 + 6 * i) & 63);
    return {static_cast<std::size_t>(hash % kWords), mask};
}

void UidsToWrite::Filter::add(std::string_view uid) {
    const auto [word, mask] = bitsOf(uid);
    bits_[word] |= mask;
}

bool UidsToWrite::Filter::mayHold(std::string_view uid) const {
    const auto [word, mask] = bitsOf(uid);
    return (bits_[word] & mask) == mask;
}

UidsToWrite::UidsToWrite(data::ContactTable& table) : table_(table), hadUids_(table.hasUids()) {}

std::optional<std::int64_t> UidsToWrite::holder(const std::string& uid) {
    const auto found = waiting_.find(uid);
    if (found != waiting_.end()) {
        // Copied first, since write() empties waiting_ and invalidates `found`.
        const std::int64_t row = found->second.row;
        write();
        return row;
    }
    if (!hadUids_ && !added_.mayHold(uid)) return std::nullopt;
    return table_.rowOfUid(uid);
}

void UidsToWrite::add(std::int64_t id, std::string uid, std::string kept) {
    added_.add(uid);
    keptBytes_ += kept.size();
    waiting_.insert_or_assign(std::move(uid), Waiting{id, std::move(kept)});
    // Limits both the entries and the text held in memory.
    if (waiting_.size() >= kBatch || keptBytes_ >= kKeptBytes) write();
}

void UidsToWrite::write() {
    std::vector<const std::pair<const std::string, Waiting>*> inOrder;
    inOrder.reserve(waiting_.size());
    for (const auto& entry : waiting_) inOrder.push_back(&entry);
    std::sort(inOrder.begin(), inOrder.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* entry : inOrder) {
        table_.addUid(entry->second.row, entry->first);
        // After its UID: the find reaches a kept card's words through the UID's row.
        if (!entry->second.kept.empty()) table_.keepCard(entry->first, entry->second.kept, searchWordsOf(entry->second.kept));
    }
    waiting_.clear();
    keptBytes_ = 0;
}

}  // namespace exchange
