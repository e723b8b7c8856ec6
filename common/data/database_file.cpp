#include "common/data/database_file.h"

#include "common/data/database.h"
#include "common/data/error.h"
#include "common/data/password_hash.h"
#include "common/data/schema.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace data {
namespace {

constexpr const char* kOurTables[] = {"reminder", "personal", "pass", kPasswordTable};
constexpr std::string_view kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

[[noreturn]] void cannotCreate(const std::string& why) { throw Error(kCannotOpen, why); }

std::string lastSystemError() { return std::strerror(errno); }

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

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

void syncFolder(const std::filesystem::path& folder) {
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) cannotCreate("its folder cannot be synced: " + lastSystemError());
}

// Gives `from` the name `to` unless something has that name already. Where the file system
// cannot rename so, a second link and the removal of the first do the same.
void placeWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return;
        }
    }
    if (errno == EEXIST) cannotCreate("it exists already");
    cannotCreate(lastSystemError());
}

// A new file named from `pattern` (its trailing XXXXXX replaced in place), exactly mode
// 0600, and locked for as long as it stays open: the lock is how a later run tells a build
// still going from one that was killed.
int createLocked(std::string& pattern) {
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // O_EXCL, mode 0600 less the umask
    if (fd < 0) cannotCreate(lastSystemError());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fchmod(fd, 0600) != 0) {
        const std::string why = lastSystemError();
        ::close(fd);
        ::unlink(pattern.c_str());
        cannotCreate(why);
    }
    return fd;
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

    // On disk first, then under its name, then the name on disk.
    void placeAs(const std::filesystem::path& file) {
        if (std::filesystem::exists(name_ + "-wal")) cannotCreate("its journal could not be moved into it");
        if (::fsync(fd_.get()) != 0) cannotCreate(lastSystemError());
        placeWithoutReplacing(name_, file);
        placed_ = true;
        syncFolder(folderOf(file));
    }

private:
    std::string name_;
    FileDescriptor fd_;
    bool placed_ = false;
};

// Nobody holds its lock: the run that made it has ended without putting it in place.
bool isAbandoned(const std::filesystem::path& build) {
    const FileDescriptor fd(::open(build.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    return fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

void useWriteAheadLog(Database& db) {
    Statement mode(db, "PRAGMA journal_mode=WAL");
    if (!mode.step() || mode.text(0) != "wal") throw Error(kProviderFailure, "the file cannot use a WAL journal");
}

void createTables(Database& db, const std::string& passwordHash) {
    Transaction transaction(db);
    for (const char* table : kContactTables) db.execute(contactTableSql(table));
    db.execute("CREATE TABLE pass (Password TEXT)");
    db.execute("INSERT INTO pass (Password) VALUES ('QZ')");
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
    for (std::filesystem::directory_iterator it(folderOf(file), failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && !isSideFile(name)) builds.push_back(it->path());
    }
    for (const std::filesystem::path& build : builds) {
        if (isAbandoned(build)) removeWithSideFiles(build);
    }
}

std::optional<std::string> whyNotOurDatabase(const std::filesystem::path& file) {
    const FileCheck found = checkDatabaseFile(file);
    if (found.notOurs) return found.notOurs;
    if (!found.foreign.empty()) return "an SQLite database holding what Quillory did not make: " + inWords(found.foreign);
    return std::nullopt;
}

FileCheck checkDatabaseFile(const std::filesystem::path& file) {
    FileCheck found;
    // Without blocking: a FIFO in its place must not stall the look.
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        found.notOurs = errno == ENOENT ? "a link to a file that is not there" : "unreadable (" + lastSystemError() + ")";
        return found;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        found.notOurs = "unreadable (" + lastSystemError() + ")";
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
