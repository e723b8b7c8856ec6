#include "common/settings/install_settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using settings::InstallSettings;
using testing_support::TempDir;

TEST(InstallSettings, DeliveredFileIsWrittenOnceAndReadBack) {
    TempDir dir;
    ASSERT_TRUE(InstallSettings::writeDeliveredIfMissing(dir.path()));
    EXPECT_EQ(InstallSettings::load(dir.path()).databasePassword(), "wexlunod4736");
    const auto perms = std::filesystem::status(dir / "quillory.conf").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    { std::ofstream(dir / "quillory.conf") << "database_password = changed \n"; }
    EXPECT_FALSE(InstallSettings::writeDeliveredIfMissing(dir.path()));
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
