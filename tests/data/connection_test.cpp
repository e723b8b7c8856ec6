/*
 * Checks how a database file is reached through a registry file and a connection string: when open
 * succeeds, which error number a refusal carries, and what a recordset may select afterwards. Each
 * test works on a DataFolder of its own, changes the file, its registration or its stored hash
 * first, and only then connects. Outcomes come back through failureOf as an optional error number,
 * where an empty one means success, so tables of cases can compare success and failure alike.
 * RawFile reaches the same database beside the connection, to prepare it and to look at what an
 * open left in it.
 */
#include "common/data/connection.h"
#include "common/data/error.h"
#include "common/data/password_hash.h"
#include "common/data/recordset.h"
#include "common/settings/install_settings.h"
#include "tests/data/data_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using data::ErrorNumber;
using data_tests::connectionString;
using data_tests::DataFolder;
using data_tests::RawFile;
namespace fs = std::filesystem;

using data_tests::failureOf;

namespace {

// Compares by value, so it would also catch one number given to two errors: CursorQueries uses it
// to show that kBadCommand coincides with none of these four.
bool isOneOfTheFour(ErrorNumber n) {
    return n == data::kCannotOpen || n == data::kTableNotFound || n == data::kNoCurrentRow ||
           n == data::kIntegrityViolation;
}

// quillory-db of the build, run with `args`; its exit code.
int runDeliveryTool(const std::vector<std::string>& args) {
    // Without the variable the result is -1, which the caller's check for 0 turns into a failed
    // test, not a skipped one.
    const char* bin = std::getenv("QUILLORY_TEST_BIN");
    if (!bin) return -1;
    const std::string tool = std::string(bin) + "/quillory-db";
    const pid_t child = ::fork();
    if (child == 0) {
        // execv takes pointers to non-const char, hence the casts. They point into `tool` and
        // `args`, which stay alive in the child until the new program takes its place.
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        // Only stdout is silenced; what the tool writes to stderr still shows in the test's
        // output.
        if (!::freopen("/dev/null", "w", stdout)) std::_Exit(126);
        ::execv(tool.c_str(), argv.data());
        // Reached only when execv failed. _Exit ends the child without running the exit handlers
        // and static destructors that fork copied from the test program.
        std::_Exit(127);
    }
    int status = 0;
    // A failed fork, a failed wait and a death by signal all give -1, which cannot be mistaken for
    // an exit code, as those lie between 0 and 255.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Removes the old file first, so the bytes go into a new one and not into the old one cut to
// length; a file that is already gone is no error. The stream is a temporary and closes at the end
// of its statement, so the bytes are written before the function returns. Empty `bytes` leave a
// zero-length file.
void replaceFile(const fs::path& path, const std::string& bytes) {
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each row prepares a folder, opens the connection and, if that is expected to work, opens a
// cursor. The split shows where a fault comes to light: a file without a readable password entry
// fails at open, while a missing reminder table, or a file of zero length, is noticed only by the
// cursor.
TEST(ConnectionTest, EveryWayOfNotReachingTheFile) {
    const struct {
        const char* name;
        std::function<void(const DataFolder&)> arrange;
        std::string connection = connectionString();
        std::optional<ErrorNumber> atOpen;    // nothing: the connection opens
        std::optional<ErrorNumber> atCursor = std::nullopt;  // opening "Select * from reminder" then
    } cases[] = {
        {"unregistered data source", [](const DataFolder&) {}, connectionString("nosuch"), data::kCannotOpen},
        {"no data source named", [](const DataFolder&) {}, "Provider=MSDASQL.1;password=wexlunod4736;",
         data::kCannotOpen},
        {"no driver", [](const DataFolder& f) { f.registerSource("other", f.database(), std::nullopt); },
         connectionString("other"), data::kCannotOpen},
        {"empty driver", [](const DataFolder& f) { f.registerSource("other", f.database(), ""); },
         connectionString("other"), data::kCannotOpen},
        {"no file registered",
         [](const DataFolder& f) { f.registerSource("other", "", "/usr/lib/odbcjt32.dll"); },
         connectionString("other"), data::kCannotOpen},
        {"missing file", [](const DataFolder& f) { fs::remove(f.database()); }, connectionString(),
         data::kCannotOpen},
        {"a folder", [](const DataFolder& f) { f.registerSource("reminder", f.folder()); }, connectionString(),
         data::kCannotOpen},
        // Checked by mode: as root, SQLite would open it read-write.
        {"read-only", [](const DataFolder& f) { fs::permissions(f.database(), fs::perms(0444)); },
         connectionString(), data::kCannotOpen},
        {"garbage bytes", [](const DataFolder& f) { replaceFile(f.database(), std::string(8192, 'x')); },
         connectionString(), data::kCannotOpen},
        {"truncated",
         [](const DataFolder& f) { fs::resize_file(f.database(), fs::file_size(f.database()) / 2); },
         connectionString(), data::kCannotOpen},
        {"wrong password", [](const DataFolder&) {}, connectionString("reminder", "wexlunod4737"),
         data::kCannotOpen},
        {"no password", [](const DataFolder&) {}, connectionString("reminder", ""), data::kCannotOpen},
        {"tables but no password table",
         [](const DataFolder& f) {
             // SQLite takes a zero-length file for an empty database, so the CREATE TABLE below
             // turns it into a valid one that has reminder but no quillory_database. This sets the
             // case apart from the garbage and truncated files above.
             fs::remove(f.database());
             replaceFile(f.database(), "");
             RawFile(f.database()).exec("CREATE TABLE reminder (RecNo INTEGER)");
         },
         connectionString(), data::kCannotOpen},
        {"password table emptied", [](const DataFolder& f) { f.exec("DELETE FROM quillory_database"); },
         connectionString(), data::kCannotOpen},
        // A valid, empty database: not the delivered file, found out by its missing table.
        {"zero-length file", [](const DataFolder& f) { replaceFile(f.database(), ""); }, connectionString(),
         std::nullopt, data::kTableNotFound},
        {"missing table", [](const DataFolder& f) { f.exec("DROP TABLE reminder"); }, connectionString(),
         std::nullopt, data::kTableNotFound},
        {"the delivered file", [](const DataFolder&) {}, connectionString(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, because `arrange` damages the file or its registration and
        // the next row must start from an intact one.
        const DataFolder folder;
        c.arrange(folder);
        data::Connection connection(folder.registryFile());
        EXPECT_EQ(failureOf([&] { connection.open(c.connection); }), c.atOpen);
        // A refused open must also leave the connection closed, not merely report its error.
        EXPECT_EQ(connection.isOpen(), !c.atOpen);
        // Without an open connection the cursor's result would say nothing about the case.
        if (c.atOpen) continue;
        data::Recordset rs;
        EXPECT_EQ(failureOf([&] { rs.open("Select * from reminder", connection); }), c.atCursor);
        EXPECT_EQ(rs.isOpen(), !c.atCursor);
    }
}

// The table fixes how values are read. Spaces around a key and around an unquoted data source are
// dropped, but a space before an unquoted password belongs to it. Braces quote a value: the pair
// is taken off, spaces outside it do not count, and a semicolon inside it does not end the value.
// So in the row with a quoted semicolon the whole text between the braces is the password, which
// is wrong, and the open is refused.
TEST(ConnectionTest, ConnectionStringKeysIgnoreCaseButThePasswordDoesNot) {
    const struct {
        const char* connection;
        bool opens;
    } cases[] = {
        {"Provider=MSDASQL.1;Persist Security Info=False;Data Source=reminder;password=wexlunod4736;", true},
        {"PROVIDER=MSDASQL.1;DATA SOURCE=reminder;PASSWORD=wexlunod4736", true},
        {"password=wexlunod4736;data source=reminder;", true},
        {" Data Source = reminder ;Password=wexlunod4736;", true},
        {"DSN=reminder;PWD=wexlunod4736;", true},
        {"Data Source=reminder;password=WEXLUNOD4736;", false},
        {"Data Source=reminder;password= wexlunod4736;", false},
        {"Data Source=reminder;password={wexlunod4736};", true},
        {"Data Source={reminder};password= {wexlunod4736} ;", true},
        {"Data Source=reminder;password={wexlunod4736;", false},  // unclosed: runs to the end
        {"Data Source=reminder;password={wexlunod4736}};", false},
        {"password={x;Data Source=other};Data Source=reminder", false},
        {"Data Source=reminder;password=x;Data Source=other;", false},
    };
    // One folder serves all rows, since only the string differs; the connection is new each time,
    // so no row inherits an open one.
    const DataFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connection);
        data::Connection connection(folder.registryFile());
        EXPECT_EQ(failureOf([&] { connection.open(c.connection); }),
                  c.opens ? std::nullopt : std::optional<ErrorNumber>(data::kCannotOpen));
    }
}

// Verified passwords are remembered to make opens instant; that must not let another
// password through, for this file or another one.
TEST(ConnectionTest, ARememberedPasswordAdmitsOnlyItself) {
    const DataFolder folder;
    const DataFolder other;
    // This file is asked for with the same password as `folder`, but its stored text is not a hash
    // of it. If a success were remembered by password alone, the open of `folder` just before
    // would let this one through.
    RawFile(other.database()).exec("UPDATE quillory_database SET password_hash='QZ'");
    // The second round repeats the same opens when both the success and the refusals have already
    // happened once, so neither may change what the other gets.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(failureOf([&] { folder.connect(); }), std::nullopt);
        EXPECT_EQ(failureOf([&] { folder.connect(connectionString("reminder", "wexlunod473")); }),
                  data::kCannotOpen);
        EXPECT_EQ(failureOf([&] { other.connect(); }), data::kCannotOpen);
    }
}

// `at(0)` throws when the table has no row, so a lost hash fails the test instead of comparing as
// empty text.
std::string storedHash(const DataFolder& folder) {
    return RawFile(folder.database()).rows("SELECT password_hash FROM quillory_database").at(0);
}

// Gives back what it wrote, for a later comparison with storedHash. The hash is pasted between
// single quotes, so it must not contain one itself.
std::string storeHash(const DataFolder& folder, const std::string& hash) {
    folder.exec("UPDATE quillory_database SET password_hash='" + hash + "'");
    return hash;
}

// The database password as files made before its light hash keep it.
std::string storeInteractiveHash(const DataFolder& folder) {
    return storeHash(folder, data::hashPassword(data_tests::kPassword, data::Strength::Interactive));
}

// Both halves are needed: the second tells that the cost is that of a database key, the first that
// the hash still belongs to the test password. A light hash of some other text would pass the
// second alone.
bool isLight(const std::string& hash) {
    return data::verifyPassword(hash, data_tests::kPassword) && !data::needsRehash(hash, data::Strength::DatabaseKey);
}

// An older file still opens; the first open with the right password makes its hash light.
TEST(ConnectionTest, AnOlderHashOpensAndIsMadeLightThere) {
    // Hashes of two different costs, so that the upgrade is shown not to depend on one particular
    // set of old parameters.
    const struct {
        const char* name;
        std::string hash;
    } cases[] = {
        {"interactive", data::hashPassword(data_tests::kPassword, data::Strength::Interactive)},
        // the database password's own hash of earlier releases
        {"19 MiB, two passes",
         "$argon2id$v=19$m=19456,t=2,p=1$otmCKAC4L1ggpSfpYPnhXA$0Txo3Ps5E/4TBe/hg+FTHGlfDi9EXsD1w7Y+ta8vKj0"},
    };
    const std::string wrong = connectionString("reminder", "wexlunod4737");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFolder folder;
        const std::string old = storeHash(folder, c.hash);
        // A refused password must leave the old hash untouched: only a password that was verified
        // may be hashed anew.
        EXPECT_EQ(failureOf([&] { folder.connect(wrong); }), data::kCannotOpen);
        EXPECT_EQ(storedHash(folder), old);

        // The right password opens the file and replaces the hash. The two opens after it then run
        // against the new hash, to show that it refuses and admits the same passwords as the old
        // one did.
        EXPECT_EQ(failureOf([&] { folder.connect(); }), std::nullopt);
        EXPECT_TRUE(isLight(storedHash(folder))) << storedHash(folder);
        EXPECT_EQ(failureOf([&] { folder.connect(wrong); }), data::kCannotOpen);
        EXPECT_EQ(failureOf([&] { folder.connect(); }), std::nullopt);
    }
}

// Another program writing at that moment must not make the open fail or wait: the hash
// stays as it was, and a later open makes it light.
TEST(ConnectionTest, ABusyFileOpensAndKeepsItsHashUntilALaterOpen) {
    const DataFolder folder;
    const std::string old = storeInteractiveHash(folder);
    {
        // The block closes this second connection before the hash is read and the later open is
        // tried.
        RawFile writer(folder.database());
        // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would take it only at
        // the first write and leave the open below free to change the hash. Readers are still let
        // in, so the password can be checked.
        ASSERT_EQ(writer.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        EXPECT_EQ(failureOf([&] { folder.connect(); }), std::nullopt);
        EXPECT_EQ(writer.exec("ROLLBACK"), SQLITE_OK);
    }
    // The open succeeded without the write; with the lock released, the next open carries it out.
    EXPECT_EQ(storedHash(folder), old);
    EXPECT_EQ(failureOf([&] { folder.connect(); }), std::nullopt);
    EXPECT_TRUE(isLight(storedHash(folder))) << storedHash(folder);
}

// One form is accepted: `Select * from` and a bare table name, in either letter case, with single
// spaces and nothing after the name. Other text is kBadCommand, even where SQLite itself would run
// it, as with a WHERE clause or a quoted name. The program's own password table and SQLite's
// schema tables answer like a table that does not exist.
TEST(ConnectionTest, CursorQueries) {
    const DataFolder folder;
    folder.exec("CREATE TABLE \"order\" (RecNo INTEGER)");  // a keyword: works only quoted
    folder.exec("INSERT INTO \"order\" VALUES (5)");
    const struct {
        const char* query;
        std::optional<ErrorNumber> failure;  // nothing: opens
    } cases[] = {
        {"Select * from reminder", std::nullopt},
        {"SELECT * FROM REMINDER", std::nullopt},
        {"select * from Personal", std::nullopt},
        {"Select * from pass", std::nullopt},
        {"Select * from order", std::nullopt},
        {"Select * from nosuch", data::kTableNotFound},
        {"Select * from quillory_database", data::kTableNotFound},
        {"Select * from QUILLORY_DATABASE", data::kTableNotFound},
        {"Select * from sqlite_master", data::kTableNotFound},
        {"Select * from sqlite_schema", data::kTableNotFound},
        {"Select Name from reminder", data::kBadCommand},
        {"Select * from reminder where RecNo=1", data::kBadCommand},
        {"Select * from reminder;", data::kBadCommand},
        {"Select * from reminder; DROP TABLE personal", data::kBadCommand},
        {"Select * from \"reminder\"", data::kBadCommand},
        {"Select * from 1reminder", data::kBadCommand},
        {"Select *  from reminder", data::kBadCommand},
        {"Select * from ", data::kBadCommand},
        {"", data::kBadCommand},
    };
    const data::Connection connection = folder.connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        data::Recordset rs;
        const std::optional<ErrorNumber> failure = failureOf([&] { rs.open(c.query, connection); });
        EXPECT_EQ(failure, c.failure);
        if (failure == data::kBadCommand) {
            EXPECT_FALSE(isOneOfTheFour(*failure));
        }
        EXPECT_EQ(rs.isOpen(), !failure);
    }
    // Reading the 5 back shows that the cursor on the keyword-named table delivers its row, beyond
    // merely opening. The check of personal then follows up the query that tried to append a DROP
    // TABLE for it.
    data::Recordset rs;
    rs.open("Select * from order", connection);
    EXPECT_EQ(rs.field(0).text(), "5");
    EXPECT_EQ(folder.contents("personal"), std::vector<std::string>{});
}

// The recordset opened before the close still moves from the first of two rows to the second,
// while a new one is refused on the closed connection with kBadArgument.
TEST(ConnectionTest, CursorsOutliveTheirConnection) {
    const DataFolder folder;
    folder.seed(1, 2);
    data::Connection connection = folder.connect();
    data::Recordset rs;
    rs.open("Select * from reminder", connection);
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(failureOf([&] { data::Recordset().open("Select * from reminder", connection); }),
              data::kBadArgument);
    rs.moveNext();
    EXPECT_EQ(rs.field(1).text(), "N2");
}

// The password of quillory.conf, through quillory-db create and a connection made from the
// same settings: whatever it holds, it opens the file, and it never reads as other keys.
TEST(ConnectionTest, AnyPasswordRoundTripsThroughTheDeliveryTool) {
    // Each of these holds something that the settings file or the connection string could take for
    // syntax, or characters outside ASCII. One contains a complete key of its own, which would
    // switch the data source if the value were not quoted.
    const char* passwords[] = {
        "semi;colon", "x;Data Source=other", "equals=sign", "{brace", "brace}", "{both}", "}}{{",
        "inner spaces here", "#hash", "Ωμέγα пароль 密码", "quote\"and\\back",
    };
    for (const char* password : passwords) {
        SCOPED_TRACE(password);
        const DataFolder folder;
        // Registered, but with no file behind it: a password that got read as a data source key
        // would lead here and the open would fail.
        folder.registerSource("other", folder.folder() / "nothing-here.mdb");
        // The delivered database goes away, so the file opened below can only be the one the tool
        // made with this password.
        fs::remove(folder.database());
        std::ofstream(folder.folder() / "quillory.conf") << "database_password=" << password << "\n";
        ASSERT_EQ(runDeliveryTool({"create", folder.folder().string()}), 0);

        const settings::InstallSettings installed = settings::InstallSettings::load(folder.folder());
        // Checked before connecting, so that a password misread from the settings file is told
        // apart from one misread in the connection string.
        ASSERT_EQ(installed.databasePassword(), password);
        EXPECT_EQ(failureOf([&] { folder.connect(installed.connectionString("reminder")); }), std::nullopt);
        EXPECT_EQ(failureOf([&] { folder.connect(installed.connectionString("other")); }), data::kCannotOpen);
    }
}

}  // namespace

namespace {

// Replaces the first row of pass the way the change of password does, with or without
// erasing what the write frees; then the file and its journal's bytes.
std::string bytesAfterReplacingThePassword(bool erase) {
    // Both variants do the same write; they differ in asking for erasure before it and for a
    // checkpoint after it.
    const DataFolder folder;
    folder.exec("UPDATE pass SET Password = 'old-secret-4711'");
    data::Connection connection = folder.connect();
    // Has to come before the update, because it is the update that frees the old value's bytes.
    if (erase) connection.eraseFreedContent();
    data::Recordset pass;
    pass.open("Select * from pass", connection);
    pass.setField(0, std::string(120, 'h'));  // a hash is longer than what it replaces
    pass.update();
    // Brings the journal's pages into the database file, so that the old page there is overwritten
    // too and not merely superseded by a newer one in the journal.
    if (erase) connection.checkpoint();
    // Read while the connection is still open: SQLite normally checkpoints and deletes the -wal
    // file when the last connection closes, which would hide what the journal held.
    std::string bytes = testing_support::readFile(folder.database());
    bytes += testing_support::readFile(folder.database().string() + "-wal");
    return bytes;
}

}  // namespace

// Searches the raw bytes and not the rows, since a query would show the new value in both runs.
TEST(ConnectionTest, AReplacedSecretLeavesNoCopyInTheFileOrItsJournal) {
    EXPECT_NE(bytesAfterReplacingThePassword(false).find("old-secret-4711"), std::string::npos)
        << "without erasing, the old value stays behind: the check below would prove nothing";
    EXPECT_EQ(bytesAfterReplacingThePassword(true).find("old-secret-4711"), std::string::npos);
}
