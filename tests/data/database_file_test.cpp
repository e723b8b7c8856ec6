#include "common/data/database_file.h"
#include "common/data/error.h"
#include "common/data/password_hash.h"
#include "tests/data/data_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

using data_tests::kPassword;
using data_tests::RawFile;
namespace fs = std::filesystem;

using testing_support::readFile;

namespace {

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
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(fs::exists(file().string() + "-wal"));  // one self-contained file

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
        EXPECT_EQ(raw.rows(std::string("SELECT name, type, \"notnull\" FROM pragma_table_info('") + table + "')"),
                  contactColumns);
        EXPECT_EQ(raw.rows(std::string("SELECT count(*) FROM ") + table), std::vector<std::string>{"0"});
        EXPECT_EQ(raw.exec(std::string("INSERT INTO ") + table + " (RecNo) VALUES (1), (1)"),
                  SQLITE_CONSTRAINT_UNIQUE);
    }
    EXPECT_EQ(raw.rows("SELECT * FROM pass"), std::vector<std::string>{"QZ"});
}

TEST_F(DatabaseFileTest, KeepsThePasswordOnlyAsAHash) {
    data::createDatabaseFile(file(), kPassword);
    EXPECT_EQ(readFile(file()).find(kPassword), std::string::npos);
    const std::vector<std::string> stored = RawFile(file()).rows("SELECT * FROM quillory_database");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(data::verifyPassword(stored[0], kPassword));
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
             std::ofstream(dir / "target") << "a user's own records";
             fs::create_symlink(dir / "target", p);
         }},
        {"a dangling link", [this](const fs::path& p) { fs::create_symlink(dir / "nowhere", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        c.make(path);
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
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
}

}  // namespace
