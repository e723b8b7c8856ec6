/*
 * Checks how database files are created, cleaned up after and recognised: what createDatabaseFile
 * puts on disk and refuses to overwrite, which leftovers removeAbandonedBuilds deletes, and what
 * whyNotOurDatabase says about a path. The fixture gives each test its own temp folder, and
 * results are read from outside through RawFile, stat, directory listings or raw bytes. Two of the
 * tests run a table of cases: each case makes a path named after itself, and its state before the
 * call is compared with that after it.
 */
#include "common/data/database_file.h"
#include "common/data/error.h"
#include "common/data/password_hash.h"
#include "tests/data/data_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

using data_tests::kPassword;
using data_tests::RawFile;
namespace fs = std::filesystem;

using testing_support::readFile;

namespace {

// directory_iterator promises no order, so the names go into a set that can be compared as a
// whole. Subfolders are listed but not entered.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

class DatabaseFileTest : public ::testing::Test {
protected:
    fs::path file() const { return dir / "address.mdb"; }
    testing_support::TempDir dir;
};

TEST_F(DatabaseFileTest, LaysOutTheDeliveredTables) {
    const mode_t saved = ::umask(0);  // the mode must not depend on the creator's umask
    data::createDatabaseFile(file(), kPassword);
    ::umask(saved);

    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, so
    // this demands read and write for the owner and nothing else.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(fs::exists(file().string() + "-wal"));  // one self-contained file
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"address.mdb"});  // nor the build's temporary name

    // Opened only after the folder was listed: reading a database in WAL mode makes SQLite create
    // -wal and -shm files beside it, which would spoil the two checks above.
    RawFile raw(file());
    EXPECT_EQ(raw.rows("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(raw.rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              (std::vector<std::string>{"pass", "personal", "quillory_database", "reminder"}));
    const std::vector<std::string> contactColumns = {
        "RecNo|INTEGER|1", "Name|TEXT|0",    "DOB|TEXT|0",     "Age|TEXT|0",      "Sex|TEXT|0",
        "Phone|TEXT|0",    "Mobile|TEXT|0",  "Address|TEXT|0", "City|TEXT|0",     "Country|TEXT|0",
        "Email|TEXT|0",    "Webpage|TEXT|0", "Category|TEXT|0"};
    for (const char* table : {"reminder", "personal"}) {
        SCOPED_TRACE(table);
        // The column is quoted because NOTNULL is also an SQLite operator. A row such as
        // "RecNo|INTEGER|1" reads as name, declared type, and 1 for NOT NULL.
        EXPECT_EQ(raw.rows(std::string("SELECT name, type, \"notnull\" FROM pragma_table_info('") + table + "')"),
                  contactColumns);
        EXPECT_EQ(raw.rows(std::string("SELECT count(*) FROM ") + table), std::vector<std::string>{"0"});
        // Both rows come in one statement, so the clash is between them and needs no earlier data;
        // SQLite undoes the whole statement when it fails. The exact code depends on the extended
        // result codes RawFile turns on, and tells a unique constraint from a primary key.
        EXPECT_EQ(raw.exec(std::string("INSERT INTO ") + table + " (RecNo) VALUES (1), (1)"),
                  SQLITE_CONSTRAINT_UNIQUE);
    }
    EXPECT_EQ(raw.rows("SELECT * FROM pass"), std::vector<std::string>{"QZ"});
}

TEST_F(DatabaseFileTest, KeepsThePasswordOnlyAsAHash) {
    data::createDatabaseFile(file(), kPassword);
    // Searching the raw bytes covers the whole file, including pages that no query would show.
    EXPECT_EQ(readFile(file()).find(kPassword), std::string::npos);
    const std::vector<std::string> stored = RawFile(file()).rows("SELECT * FROM quillory_database");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(data::verifyPassword(stored[0], kPassword));
    EXPECT_FALSE(data::needsRehash(stored[0], data::Strength::DatabaseKey));  // light to check at every start
}

TEST_F(DatabaseFileTest, RefusesAnExistingPathAndLeavesItAlone) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a file", [](const fs::path& p) { std::ofstream(p) << "a user's own records"; }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a link to a file",
         [this](const fs::path& p) {
             // The target has content, so writing through the link would show up in the byte
             // comparison below.
             std::ofstream(dir / "target") << "a user's own records";
             fs::create_symlink(dir / "target", p);
         }},
        {"a dangling link", [this](const fs::path& p) { fs::create_symlink(dir / "nowhere", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        c.make(path);
        // symlink_status looks at the link itself, so a link replaced by a regular file would
        // change the type. is_regular_file follows links, so for the link to a file the bytes
        // compared are those of its target.
        const fs::file_status before = fs::symlink_status(path);
        const std::string bytes = fs::is_regular_file(path) ? readFile(path) : "";
        try {
            data::createDatabaseFile(path, kPassword);
            ADD_FAILURE() << "created over an existing path";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), data::kCannotOpen);
        }
        EXPECT_EQ(fs::symlink_status(path).type(), before.type());
        EXPECT_EQ(fs::is_regular_file(path) ? readFile(path) : "", bytes);
        EXPECT_FALSE(fs::exists(path.string() + "-wal"));
        // The dangling link points here; creating through it would bring this file into being
        // although the link itself stayed the same.
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
}

// A killed build leaves a file under its temporary name; one still running holds its lock.
TEST_F(DatabaseFileTest, RemovesWhatKilledBuildsLeftAndNothingElse) {
    const std::string build = file().filename().string() + std::string(data::kIncompleteSuffix);
    // Of these, the first call may remove just the three Killed names. The rest are a build still
    // locked, the database itself, two similar names and the target of the link made below.
    const std::vector<std::string> files = {build + "Killed", build + "Killed-wal", build + "Killed-shm",
                                            build + "Busy",   build + "Busy-wal",   "address.mdb",
                                            "other.mdb.incomplete-Killed", "address.mdb.incomplete", "target"};
    for (const std::string& name : files) std::ofstream(dir / name) << "x";
    fs::create_symlink(dir / "target", dir / (build + "Link"));
    fs::create_directory(dir / (build + "Folder"));
    // An flock belongs to the open file description, so the lock held here counts against another
    // open of the same file even within this process. Closing the descriptor releases it, which is
    // what makes the second call below find the build abandoned.
    const int busy = ::open((dir / (build + "Busy")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    data::removeAbandonedBuilds(file());
    ::close(busy);

    // Busy-wal has no lock of its own and stays because of Busy. The folder and the link carry the
    // temporary name too, yet neither they nor the link's target are touched.
    EXPECT_EQ(namesIn(dir.path()),
              (std::set<std::string>{build + "Busy", build + "Busy-wal", build + "Folder", build + "Link", "address.mdb",
                                     "address.mdb.incomplete", "other.mdb.incomplete-Killed", "target"}));
    data::removeAbandonedBuilds(file());  // its run has ended now
    EXPECT_FALSE(fs::exists(dir / (build + "Busy")));
    EXPECT_FALSE(fs::exists(dir / (build + "Busy-wal")));
}

// The delivery tool keeps what is ours and says what anything else is; looking changes nothing.
TEST_F(DatabaseFileTest, TellsWhatAFileIsWhenItIsNotOurs) {
    // The empty file is made first because RawFile opens without SQLITE_OPEN_CREATE; SQLite treats
    // a file of zero bytes as a new database.
    const auto sqlite = [](const fs::path& p, const std::string& sql) {
        std::ofstream{p};
        ASSERT_EQ(RawFile(p).exec(sql), SQLITE_OK);
    };
    // found is the exact wording expected, or nullopt where the file counts as ours. The two
    // garbage cases lie on either side of SQLite's 100-byte header: 5000 bytes and 14.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::optional<std::string> found;
    } cases[] = {
        {"ours", [](const fs::path& p) { data::createDatabaseFile(p, kPassword); }, std::nullopt},
        {"a link to ours",
         [this](const fs::path& p) {
             // The link has to be judged by the file it leads to, unlike in createDatabaseFile,
             // where a link already at the path is refused.
             data::createDatabaseFile(dir / "linked.mdb", kPassword);
             fs::create_symlink(dir / "linked.mdb", p);
         },
         std::nullopt},
        {"empty", [](const fs::path& p) { std::ofstream{p}; }, "an empty file"},
        {"garbage", [](const fs::path& p) { std::ofstream(p) << std::string(5000, 'x'); }, "not an SQLite database"},
        {"short garbage", [](const fs::path& p) { std::ofstream(p) << "a user's notes"; }, "not an SQLite database"},
        {"foreign", [&](const fs::path& p) { sqlite(p, "CREATE TABLE notes (text TEXT)"); },
         "an SQLite database without the tables reminder, personal, pass, quillory_database"},
        {"tables only", [&](const fs::path& p) { sqlite(p, "CREATE TABLE reminder (x); CREATE TABLE personal (x)"); },
         "an SQLite database without the tables pass, quillory_database"},
        {"ours with a trigger of someone else's",
         [](const fs::path& p) {
             // Every table is in place here, so the answer has to come from looking at the rest of
             // the schema as well.
             data::createDatabaseFile(p, kPassword);
             ASSERT_EQ(RawFile(p).exec("CREATE TRIGGER t AFTER INSERT ON reminder BEGIN DELETE FROM personal; END"),
                       SQLITE_OK);
         },
         "an SQLite database holding what Quillory did not make: the trigger \"t\" on reminder"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "a folder"},
        {"a fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"a dangling link", [this](const fs::path& p) { fs::create_symlink(dir / "nowhere", p); },
         "a link to a file that is not there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        c.make(path);
        // False for the folder, the fifo and the dangling link, which keeps readFile away from
        // them; opening a fifo for reading would block until a writer came.
        const bool regular = fs::is_regular_file(path);
        const std::string bytes = regular ? readFile(path) : "";

        EXPECT_EQ(data::whyNotOurDatabase(path), c.found);
        EXPECT_EQ(regular ? readFile(path) : "", bytes);
        EXPECT_FALSE(fs::exists(path.string() + "-wal"));
        EXPECT_FALSE(fs::exists(path.string() + "-shm"));
    }
}

}  // namespace
