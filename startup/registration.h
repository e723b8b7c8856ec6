#pragma once
// The per-user description of the two data sources, reminder and personal, written at
// every start: each names the database driver in the system folder and address.mdb in the
// program's own folder, so a moved program folder is followed at the next start.

#include "common/registry/registry.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace startup {

inline constexpr std::uint32_t HKEY_CURRENT_USER = 0x80000001;

// REG_SZ data is text; REG_DWORD data is a number, or text holding one.
using RegistryData = std::variant<std::string, std::int64_t>;

// Opens the key, creating it (and its parents) when it cannot be opened, and sets one value
// in the batch. Reports nothing: a key or value that cannot be written is skipped.
void WriteRegistryValue(registry::Batch& store, std::uint32_t root, const std::string& subKey,
                        std::uint32_t type, const std::string& valueName, const RegistryData& data);

struct RegistryWrite {
    std::string subKey;
    std::uint32_t type;
    std::string valueName;
    RegistryData data;
};

// The 28 writes, in order.
std::vector<RegistryWrite> dataSourceWrites(const std::string& programFolder, const std::string& systemDirectory);
// All 28 in one batch: one read of the store and at most one rewrite, none when every
// value is already as written. Reports nothing either.
void registerDataSources(const registry::Registry& store, const std::string& programFolder,
                         const std::string& systemDirectory);

}  // namespace startup
