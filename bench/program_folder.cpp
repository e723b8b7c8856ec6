/*
 * Makes and reopens the database folders the benchmarks run on, one per table size, and times the
 * vCard import that two benchmark files share. A folder is built by running the two command-line
 * programs, then marked complete, so that later runs only refresh its data source registry and
 * load its settings. Callers reach it through a per-process cache, call select() before opening
 * windows that look up the registry, and take connections or the card file from it as needed.
 */
#include "bench/program_folder.h"

#include "bench/bare_sqlite.h"

#include "common/data/connection.h"
#include "common/data/contact_table.h"
#include "common/data/error.h"
#include "exchange/exchange.h"
#include "exchange/files.h"
#include "common/registry/registry.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCompleteMark = "generated";  // written last: a killed run makes it again
// Fixed, so that a folder made again is filled from the same random sequence.
constexpr const char* kSeed = "20261222";

// A status other than 0 becomes an exception, which leaves the folder without its mark.
void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Keeps a path with spaces as one word of the shell command.
std::string quoted(const fs::path& path) { return std::string("'").append(path.string()).append("'"); }

}  // namespace

// The first request for a size inserts an empty slot and fills it. If the making throws, the slot
// stays empty and the next request tries again. The private constructor is out of reach for
// make_unique, hence the plain new.
const ProgramFolder& ProgramFolder::of(long rows) {
    static std::map<long, std::unique_ptr<ProgramFolder>> folders;
    std::unique_ptr<ProgramFolder>& folder = folders[rows];
    if (!folder) folder.reset(new ProgramFolder(rows));
    return *folder;
}

// The settings are loaded last, because the folder they are read from may only have been made a
// moment before.
ProgramFolder::ProgramFolder(long rows)
    : rows_(rows), folder_(fs::path(QUILLORY_BENCH_DATA) / std::to_string(rows)) {
    if (!fs::exists(folder_ / kCompleteMark)) make();
    registerDataSources();  // at every run: a folder copied from another build names that build's file
    settings_ = settings::InstallSettings::load(folder_);
}

// Starts from nothing, so leftovers of an interrupted run cannot mix with the new contacts. The
// database must be created before it can be filled, and the mark follows only when both programs
// succeeded.
void ProgramFolder::make() const {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const fs::path bin(QUILLORY_BENCH_BIN);
    run(quoted(bin / "quillory-db") + " create " + quoted(folder_) + " > /dev/null");
    run(quoted(bin / "generate-contacts") + " " + quoted(database()) + " reminder " + std::to_string(rows_) + " " +
        kSeed);
    // Only the presence of this file is tested; the number in it is not read back here.
    std::ofstream(folder_ / kCompleteMark) << rows_ << "\n";
}

// Both source names lead to the same file. The registry lies under the config directory that
// select() points to.
void ProgramFolder::registerDataSources() const {
    const registry::Registry store(folder_ / "config" / "quillory" / "registry.reg");
    for (const char* source : {"reminder", "personal"}) {
        const registry::Key key = store.createKey(std::string("SOFTWARE\\ODBC\\ODBC.INI\\") + source);
        key.setValue("DBQ", registry::Value::text(database().string()));
        key.setValue("Driver", registry::Value::text("/usr/lib/odbcjt32.dll"));
    }
}

// Replaces a value already set. It applies to the whole process, so the folder selected last is
// the one in force.
void ProgramFolder::select() const { ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1); }

data::Connection ProgramFolder::connect() const {
    data::Connection connection;
    connection.openFile(database(), settings_.databasePassword());
    return connection;
}

namespace {

// What the layer holds for the personal table beside its rows, dropped after `empty` has
// emptied it: a UID left over from an earlier run would make its card an update, not an add.
void forgetPersonal(const ProgramFolder& folder) {
    const BareDatabase db = openBare(folder.database());
    // The tables are looked for first, as a database may not have them yet.
    for (const char* table : {"quillory_kept", "quillory_uid"})
        if (hasBareTable(db.get(), table)) execBare(db.get(), std::string("DELETE FROM ") + table + " WHERE tbl='personal'");
}

}  // namespace

void importCardsIntoPersonal(benchmark::State& state, const ProgramFolder& folder, const data::Connection& connection,
                             const std::function<void()>& empty) {
    // Asked for ahead of the loop, so a first export of the cards is not timed.
    const fs::path& cards = folder.cards();
    exchange::Options options;
    options.currentYear = 2026;
    empty();
    forgetPersonal(folder);
    for (auto _ : state) {
        // Opening the table and the card file belongs to the timed import.
        data::ContactTable table(connection, "personal");
        std::ifstream in(cards, std::ios::binary);
        std::string failure;
        try {
            const exchange::Summary summary = exchange::importContacts(table, in, exchange::Format::VCard, options);
            // Both counts are needed: a card taken as an update would lower the first, and rows
            // left from before would raise the second.
            if (summary.added != folder.rows() || table.rowCount() != folder.rows())
                failure = "not every card came in as a new contact";
        } catch (const exchange::Error& e) {
            failure = e.what();
        } catch (const data::Error& e) {
            failure = e.what();
        }
        // The table is emptied after a failure too, for the benchmarks that follow. The failure is
        // reported only once the timer runs again, since the timer must not be touched after it.
        state.PauseTiming();
        empty();
        forgetPersonal(folder);
        state.ResumeTiming();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
}

// Remembers the path after the first call, and a card file from an earlier run is used as it is.
const fs::path& ProgramFolder::cards() const {
    if (!cards_.empty()) return cards_;
    const fs::path file = folder_ / "contacts.vcf";
    if (!fs::exists(file)) {
        data::Connection connection;
        connection.openFile(database(), settings_.databasePassword());
        data::ContactTable table(connection, "reminder");
        exchange::Options options;
        options.currentYear = 2026;
        exchange::exportFile(table, file, exchange::Format::VCard, options);
    }
    // Set after the export has returned, so a failed one is not remembered as done.
    cards_ = file;
    return cards_;
}

}  // namespace bench
