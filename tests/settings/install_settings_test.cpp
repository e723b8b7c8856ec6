/*
 * Checks how the database password gets from a delivered settings file into a program's folder,
 * back out through load and on into a connection string. Each test works in temporary folders or
 * on values of its own, so none depends on what another left behind. The cases pin down the edges:
 * a file already in place wins over the delivered one, a missing or irregular file yields an empty
 * password, and special characters are put in braces.
 */
#include "common/settings/install_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

using settings::InstallSettings;
using testing_support::TempDir;

TEST(InstallSettings, DeliveredFileIsWrittenOnceAndReadBack) {
    TempDir delivery, dir;
    const std::filesystem::path delivered = delivery / "quillory.conf";
    { std::ofstream(delivered) << "# Quillory installation settings\ndatabase_password=wexlunod4736\n"; }
    ASSERT_TRUE(InstallSettings::writeDeliveredIfMissing(dir.path(), delivered));
    EXPECT_EQ(InstallSettings::load(dir.path()).databasePassword(), "wexlunod4736");
    const auto perms = std::filesystem::status(dir / "quillory.conf").permissions();
    // The mask leaves the nine permission bits, so equality means exactly 0600: a single bit more
    // for group or others fails.
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    { std::ofstream(dir / "quillory.conf") << "database_password = changed \n"; }
    // A second delivery must report false and keep the edited file. The edit also has spaces round
    // the equals sign and at the line's end, which load must trim to give "changed".
    EXPECT_FALSE(InstallSettings::writeDeliveredIfMissing(dir.path(), delivered));
    EXPECT_EQ(InstallSettings::load(dir.path()).databasePassword(), "changed");
}

TEST(InstallSettings, MissingFileGivesNoPassword) {
    TempDir dir;
    EXPECT_EQ(InstallSettings::load(dir.path()).databasePassword(), "");
}

TEST(InstallSettings, ConnectionStringCarriesDataSourceAndPassword) {
    EXPECT_EQ(InstallSettings("wexlunod4736").connectionString("reminder"),
              "Provider=MSDASQL.1;Persist Security Info=False;Data Source=reminder;password=wexlunod4736;");
}

// A FIFO, a folder or a dangling link in place of the file reads as a missing file, and
// never blocks the reader.
TEST(InstallSettings, WhatIsNotARegularFileGivesNoPassword) {
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
        {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        {"dangling link", [](const std::filesystem::path& p) { std::filesystem::create_symlink("nowhere", p); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        c.make(dir / "quillory.conf");
        // Opening a FIFO that has no writer can block for ever, so load runs in a child process
        // and the ten-second limit turns a hang into a failed case.
        const auto run = testing_support::runInChild(
            [&] { return InstallSettings::load(dir.path()).databasePassword().empty(); }, std::chrono::seconds(10));
        EXPECT_TRUE(run.finished && run.succeeded) << c.name;
    }
}

// A semicolon, braces or outer spaces call for quoting, and a closing brace inside is doubled:
// a}b{ becomes {a}}b{}. An equals sign, a hash or inner spaces do not.
TEST(InstallSettings, PasswordsThatNeedBracesAreQuoted) {
    const struct {
        const char* password;
        const char* written;
    } cases[] = {
        {"wexlunod4736", "password=wexlunod4736;"},
        {"x;Data Source=other", "password={x;Data Source=other};"},
        {"a}b{", "password={a}}b{};"},
        {" padded ", "password={ padded };"},
        {"a=b # c", "password=a=b # c;"},
    };
    for (const auto& c : cases) {
        const std::string text = InstallSettings(c.password).connectionString("reminder");
        EXPECT_TRUE(text.ends_with(std::string("Data Source=reminder;") + c.written)) << text;
    }
}
