#include "common/data/database_file.h"

#include "common/data/database.h"
#include "common/data/error.h"
#include "common/data/find_index.h"
#include "common/data/pass_table.h"
#include "common/data/password_hash.h"
#include "common/data/schema.h"
#include "common/files/atomic_file.h"
#include "common/files/descriptor.h"
#include "common/files/error.h"
#include "common/files/temp_files.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace data {
namespace {

constexpr const char* kOurTables[] = {"reminder", "personal", "pass", kPasswordTable};
constexpr std::string_view kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

[[noreturn]] void cannotCreate(const std::string& why) { throw Error(kCannotOpen, why); }

// The file piece's reason, as the data layer's one error.
[[noreturn]] void cannotCreate(const files::Error& e) { cannotCreate(e.what()); }

bool isSideFile(std::string_view name) {
    for (const std::string_view suffix : kSideFileSuffixes) {
        if (name.ends_with(suffix)) return true;
    }
    return false;
}

// SQLite's files beside it first, so that a removal cut short still leaves the file by
// which the rest is found again.
void removeWithSideFiles(const std::filesystem::path& file) {
    std::error_code ignored;
    for (const std::string_view suffix : kSideFileSuffixes) {
        std::filesystem::remove(file.string() + std::string(suffix), ignored);
    }
    std::filesystem::remove(file, ignored);
}

// A new file named from `pattern` (its trailing XXXXXX replaced in place), exactly mode
// 0600, and locked for as long as it stays open: the lock is how a later run tells a build
// still going from one that was killed.
files::Descriptor createLocked(std::string& pattern) {
    try {
        files::Descriptor fd = files::createLocked(pattern);
        if (::fchmod(fd.get(), 0600) != 0) {
            const std::string why = files::systemError();
            ::unlink(pattern.c_str());
            cannotCreate(why);
        }
        return fd;
    } catch (const files::Error& e) {
        cannotCreate(e);
    }
}

// The file being built, under a name of its own beside the one it will get. Removed with
// SQLite's files unless it was put in place.
class Build {
public:
    explicit Build(const std::filesystem::path& file)
        : name_(file.string() + std::string(kIncompleteSuffix) + "XXXXXX"), fd_(createLocked(name_)) {}
    ~Build() {
        if (!placed_) removeWithSideFiles(name_);
    }
    Build(const Build&) = delete;
    Build& operator=(const Build&) = delete;

    std::filesystem::path path() const { return name_; }

    // On disk first, then under its name (never over another file), then the name on disk.
    void placeAs(const std::filesystem::path& file) {
        if (std::filesystem::exists(name_ + "-wal")) cannotCreate("its journal could not be moved into it");
        if (::fsync(fd_.get()) != 0) cannotCreate(files::systemError());
        try {
            if (!files::renameIfFree(name_, file)) cannotCreate("it exists already");
            placed_ = true;
            files::syncFolder(files::folderOf(file));
        } catch (const files::Error& e) {
            cannotCreate(e);
        }
    }

private:
    std::string name_;
    files::Descriptor fd_;
    bool placed_ = false;
};

void useWriteAheadLog(Database& db) {
    Statement mode(db, "PRAGMA journal_mode=WAL");
    if (!mode.step() || mode.text(0) != "wal") throw Error(kProviderFailure, "the file cannot use a WAL journal");
}

void createTables(Database& db, const std::string& passwordHash) {
    Transaction transaction(db);
    for (const char* table : kContactTables) db.execute(contactTableSql(table));
    db.execute("CREATE TABLE pass (Password TEXT)");
    {
        Statement insert(db, "INSERT INTO pass (Password) VALUES (?1)");
        insert.bindText(1, kNoPasswordMarker);
        insert.step();
    }
    db.execute(std::string("CREATE TABLE \"") + kPasswordTable + "\" (password_hash TEXT NOT NULL)");
    {
        Statement insert(db, std::string("INSERT INTO \"") + kPasswordTable + "\" (password_hash) VALUES (?1)");
        insert.bindText(1, passwordHash);
        insert.step();
    }
    transaction.commit();
}

std::string missingTables(Database& db) {
    std::set<std::string> present;
    Statement query(db, "SELECT name FROM sqlite_master WHERE type='table'");
    while (query.step()) present.insert(query.text(0));
    std::string missing;
    for (const char* table : kOurTables) {
        if (!present.contains(table)) missing += (missing.empty() ? "" : ", ") + std::string(table);
    }
    return missing;
}

}  // namespace

void createDatabaseFile(const std::filesystem::path& file, std::string_view databasePassword) {
    // Refused early, before the costly part; placing the file refuses again should one
    // appear meanwhile.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) cannotCreate("it exists already");
    // Before anything is on disk.
    const std::string passwordHash = hashPassword(databasePassword, Strength::DatabaseKey);

    Build build(file);
    {
        const std::shared_ptr<Database> db = Database::open(build.path());
        useWriteAheadLog(*db);
        createTables(*db, passwordHash);
    }  // the last connection's close moves the journal into the file
    build.placeAs(file);
}

void removeAbandonedBuilds(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + std::string(kIncompleteSuffix);
    std::vector<std::filesystem::path> builds;
    std::error_code failed;
    for (std::filesystem::directory_iterator it(files::folderOf(file), failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && !isSideFile(name)) builds.push_back(it->path());
    }
    for (const std::filesystem::path& build : builds) {
        // Nobody holds its lock: the run that made it has ended without putting it in place.
        if (const files::Descriptor held = files::lockIfAbandoned(build)) removeWithSideFiles(build);
    }
}

std::optional<std::string> whyNotOurDatabase(const std::filesystem::path& file) {
    const FileCheck found = checkDatabaseFile(file);
    if (found.notOurs) return found.notOurs;
    if (!found.foreign.empty()) return "an SQLite database holding what Quillory did not make: " + inWords(found.foreign);
    return std::nullopt;
}

FileCheck checkDatabaseFile(const std::filesystem::path& file, bool findIndexes) {
    FileCheck found;
    // Without blocking: a FIFO in its place must not stall the look.
    const files::Descriptor fd = files::openFile(file, O_RDONLY | O_NONBLOCK);
    if (!fd) {
        found.notOurs = errno == ENOENT ? "a link to a file that is not there" : "unreadable (" + files::systemError() + ")";
        return found;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        found.notOurs = "unreadable (" + files::systemError() + ")";
    } else if (S_ISDIR(st.st_mode)) {
        found.notOurs = "a folder";
    } else if (!S_ISREG(st.st_mode)) {
        found.notOurs = "not a regular file";
    } else if (st.st_size == 0) {
        found.notOurs = "an empty file";  // SQLite would take it for an empty database
    }
    if (found.notOurs) return found;
    try {
        const std::shared_ptr<Database> db = Database::open(file);
        const std::string missing = missingTables(*db);
        if (!missing.empty()) {
            found.notOurs = "an SQLite database without the tables " + missing;
            return found;
        }
        found.foreign = foreignObjects(*db);
        found.uidsLeft = uidsWithoutTrigger(*db);
        if (findIndexes) found.findIndexesOutOfStep = findIndexesOutOfStep(*db);
    } catch (const Error& e) {
        if (e.sqliteCode() == SQLITE_NOTADB) {
            found.notOurs = "not an SQLite database";
        } else {
            found.notOurs = std::string("a file that cannot be opened as a database (") + e.what() + ")";
        }
    }
    return found;
}

}  // namespace data
