#pragma once
// The registry's content in memory, and its REGEDIT4 text form.
//
// Sections keep the order and the spelling they were first written with, so a rewrite
// changes only what was set. Keys and value names compare without regard to ASCII case;
// both are indexed by their lowered spelling, so reading a file is linear in its size.

#include "common/registry/registry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace registry::detail {

// A key path: non-empty parts between "\", no control characters. Empty is the root.
bool isValidKeyPath(std::string_view path);
bool isValidValueName(std::string_view name);

class Store {
public:
    // Nothing when the text is not a REGEDIT4 file for HKEY_CURRENT_USER.
    static std::optional<Store> parse(std::string_view text);
    std::string format() const;

    // A key exists when it has a section or one of its descendants has.
    bool hasKey(std::string_view path) const;
    const Value* find(std::string_view path, std::string_view name) const;

    // Both return whether anything changed. A key that exists already, if only through
    // a descendant, gets no section of its own from ensureKey.
    bool ensureKey(std::string_view path);
    bool set(std::string_view path, std::string_view name, const Value& value);

private:
    struct NamedValue {
        std::string name;
        Value value;
    };
    struct Section {
        std::string path;
        std::vector<NamedValue> values;
        std::unordered_map<std::string, std::size_t> valueAt;  // lowered name -> index in values
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // A key that exists: the first section in the file that spells it (its own or a
    // descendant's), and its own section if it has one.
    struct KeyEntry {
        std::size_t spelledBy = kNone;
        std::size_t own = kNone;
    };

    Section* section(std::string_view path);
    const Section* section(std::string_view path) const;
    Section& addSection(std::string path);
    std::string storedSpelling(std::string_view path) const;
    static void put(Section& section, std::string_view name, const Value& value);

    std::vector<Section> sections_;
    std::unordered_map<std::string, KeyEntry> keys_;  // by lowered path, every ancestor included
};

}  // namespace registry::detail
