/*
 * Builds the rows that describe the two data sources and writes them to the user's registry in one
 * batch. Control starts in registerDataSources, which opens the batch, takes the ordered rows from
 * dataSourceWrites, hands each to WriteRegistryValue and then commits. Errors are caught at two
 * levels: around a single row, so that the other rows still go in, and around the whole batch, so
 * that the start goes on without the registration.
 */
#include "startup/registration.h"

#include <charconv>
#include <limits>
#include <optional>

namespace startup {
namespace {

constexpr const char* kAccessDriver = "Driver do Microsoft Access (*.mdb)";

// Text must be a plain decimal number with at most a leading minus. An empty string or " 5" fails
// in from_chars, and "12x" fails because parsing stops before the end of the text.
std::optional<std::int32_t> asDword(const RegistryData& data) {
    std::int64_t n = 0;
    if (const auto* number = std::get_if<std::int64_t>(&data)) {
        n = *number;
    } else {
        const std::string& text = std::get<std::string>(data);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    }
    // The range is the signed one: 2147483647 passes, 4294967295 gives no value.
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(n);
}

std::string asText(const RegistryData& data) {
    if (const auto* number = std::get_if<std::int64_t>(&data)) return std::to_string(*number);
    return std::get<std::string>(data);
}

// Adds eleven rows, six under the source's own key and five under its Engines\Jet subkey. With the
// six rows that dataSourceWrites lists itself, two calls make 6 + 11 + 11 = 28.
void appendDataSource(std::vector<RegistryWrite>& writes, const std::string& name, const std::string& database,
                      const std::string& driver) {
    const std::string key = "SOFTWARE\\ODBC\\ODBC.INI\\" + name;
    const std::string jet = key + "\\Engines\\Jet";
    using registry::REG_DWORD;
    using registry::REG_SZ;
    const RegistryWrite rows[] = {
        {key, REG_SZ, "DBQ", database},
        {key, REG_SZ, "Driver", driver},
        {key, REG_SZ, "FIL", std::string("MS Access;")},
        {key, REG_SZ, "UID", std::string()},
        {key, REG_DWORD, "DriverId", std::int64_t{25}},
        {key, REG_DWORD, "SafeTransactions", std::int64_t{0}},
        {jet, REG_SZ, "ImplicitCommitSync", std::string()},
        {jet, REG_SZ, "UserCommitSync", std::string("Yes")},
        {jet, REG_DWORD, "MaxBufferSize", std::int64_t{2048}},
        {jet, REG_DWORD, "PageTimeout", std::int64_t{5}},
        {jet, REG_DWORD, "Threads", std::int64_t{3}},
    };
    writes.insert(writes.end(), std::begin(rows), std::end(rows));
}

}  // namespace

void WriteRegistryValue(registry::Batch& store, std::uint32_t root, const std::string& subKey,
                        std::uint32_t type, const std::string& valueName, const RegistryData& data) {
    if (root != HKEY_CURRENT_USER) return;
    try {
        std::optional<registry::Batch::Key> key = store.openKey(subKey);
        if (!key) key = store.createKey(subKey);
        if (type == registry::REG_SZ) {
            key->setValue(valueName, registry::Value::text(asText(data)));
        } else if (type == registry::REG_DWORD) {
            // Text that is no 32-bit number sets no value, yet the key opened or created above
            // stays in the batch.
            if (const auto n = asDword(data)) key->setValue(valueName, registry::Value::dword(*n));
        }
    } catch (const registry::Error&) {
        // skipped: a failed registration shows later, when the records window cannot open its table
    }
}

std::vector<RegistryWrite> dataSourceWrites(const std::string& programFolder, const std::string& systemDirectory) {
    const std::string sources = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
    // An empty value name means the key's default value.
    std::vector<RegistryWrite> writes = {
        {"SOFTWARE\\ODBC\\ODBC.INI\\reminder\\Engines\\Jet", registry::REG_SZ, "", std::string()},
        {"SOFTWARE\\ODBC\\ODBC.INI\\personal\\Engines\\Jet", registry::REG_SZ, "", std::string()},
        {sources, registry::REG_SZ, "", std::string()},
        {sources, registry::REG_SZ, "reminder", std::string(kAccessDriver)},
        {sources, registry::REG_SZ, "personal", std::string(kAccessDriver)},
        {sources, registry::REG_SZ, "MS Access Database", std::string(kAccessDriver)},
    };
    // Joined with a plain slash, so the folders are expected without one at the end: "/opt/q"
    // gives "/opt/q/address.mdb". Both sources get this same path.
    const std::string database = programFolder + "/address.mdb";
    const std::string driver = systemDirectory + "/odbcjt32.dll";
    appendDataSource(writes, "reminder", database, driver);
    appendDataSource(writes, "personal", database, driver);
    return writes;
}

void registerDataSources(const registry::Registry& store, const std::string& programFolder,
                         const std::string& systemDirectory) {
    // The batch is built inside the try because opening the store can fail as well as committing
    // it.
    try {
        registry::Batch batch(store);
        for (const RegistryWrite& w : dataSourceWrites(programFolder, systemDirectory))
            WriteRegistryValue(batch, HKEY_CURRENT_USER, w.subKey, w.type, w.valueName, w.data);
        batch.commit();
    } catch (const registry::Error&) {
        // a store that cannot be locked, read or rewritten: as for one row, nothing is said
    }
}

}  // namespace startup
