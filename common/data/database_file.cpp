#include "common/data/database_file.h"

#include "common/data/database.h"
#include "common/data/error.h"
#include "common/data/password_hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace data {
namespace {

constexpr const char* kContactColumns =
    "(RecNo INTEGER NOT NULL UNIQUE, Name TEXT, DOB TEXT, Age TEXT, Sex TEXT, Phone TEXT, Mobile TEXT, "
    "Address TEXT, City TEXT, Country TEXT, Email TEXT, Webpage TEXT, Category TEXT)";

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A file we made ourselves goes again if laying it out fails, with SQLite's side files.
class NewFileGuard {
public:
    explicit NewFileGuard(std::filesystem::path file) : file_(std::move(file)) {}
    ~NewFileGuard() {
        if (kept_) return;
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            std::filesystem::remove(file_.string() + suffix, ignored);
        }
    }
    NewFileGuard(const NewFileGuard&) = delete;
    NewFileGuard& operator=(const NewFileGuard&) = delete;
    void keep() { kept_ = true; }

private:
    std::filesystem::path file_;
    bool kept_ = false;
};

void useWriteAheadLog(Database& db) {
    Statement mode(db, "PRAGMA journal_mode=WAL");
    if (!mode.step() || mode.text(0) != "wal") throw Error(kProviderFailure, "the file cannot use a WAL journal");
}

void createTables(Database& db, const std::string& passwordHash) {
    Transaction transaction(db);
    db.execute(std::string("CREATE TABLE reminder ") + kContactColumns);
    db.execute(std::string("CREATE TABLE personal ") + kContactColumns);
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

}  // namespace

void createDatabaseFile(const std::filesystem::path& file, std::string_view databasePassword) {
    const std::string passwordHash = hashPassword(databasePassword);  // before anything is on disk

    // O_EXCL: an existing file (or any link by that name) is refused and left untouched.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        throw Error(kCannotOpen, std::string("cannot create the database file: ") + std::strerror(errno));
    }
    FileDescriptor created(fd);
    NewFileGuard guard(file);
    // The umask could only have taken bits away; make it exactly owner read-write.
    if (::fchmod(created.get(), 0600) != 0) throw Error(kCannotOpen, "cannot set the database file's mode");
    {
        const std::shared_ptr<Database> db = Database::open(file);
        useWriteAheadLog(*db);
        createTables(*db, passwordHash);
    }  // the last connection's close moves the journal into the file
    guard.keep();
}

}  // namespace data
