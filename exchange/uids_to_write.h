#pragma once
// The UIDs of the rows an import adds, with what each card keeps, written a batch at a time
// in the order of the UIDs. Cards from other address books bring UIDs in no order, and each
// written as it came would land anywhere in the table's UID index; a sorted batch walks the
// index once, from one end to the other.
//
// Whether a row holds a card's UID is then asked here: of a table that had no UIDs before,
// only a row this import added can hold one, and a filter of the UIDs added tells nearly
// always without a look in the index.

#include "common/data/contact_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace exchange {

class UidsToWrite {
public:
    explicit UidsToWrite(data::ContactTable& table);
    UidsToWrite(const UidsToWrite&) = delete;
    UidsToWrite& operator=(const UidsToWrite&) = delete;

    // The row that holds `uid`, written first when it waits here.
    std::optional<std::int64_t> holder(const std::string& uid);
    // Row `id`, just added, takes `uid`, which no row holds (holder() said so); its card
    // keeps `kept` (none when empty). Written at the latest by write().
    void add(std::int64_t id, std::string uid, std::string kept);
    // Everything added is in the table; due before anything reads the UIDs or kept cards.
    void write();

private:
    static constexpr std::size_t kBatch = 1 << 16;
    static constexpr std::size_t kKeptBytes = std::size_t{16} << 20;
    struct Waiting {
        std::int64_t row = 0;
        std::string kept;
    };
    // Said of a UID added here always, of another one rarely (about one in 20,000 at a
    // million UIDs added): a fixed 4 MiB of bits, four of them set for each UID.
    class Filter {
    public:
        Filter() : bits_(kWords) {}
        void add(std::string_view uid);
        bool mayHold(std::string_view uid) const;

    private:
        static constexpr std::size_t kWords = std::size_t{1} << 19;
        static std::pair<std::size_t, std::uint64_t> bitsOf(std::string_view uid);
        std::vector<std::uint64_t> bits_;
    };

    data::ContactTable& table_;
    const bool hadUids_;
    Filter added_;
    std::unordered_map<std::string, Waiting> waiting_;
    std::size_t keptBytes_ = 0;
};

}  // namespace exchange
