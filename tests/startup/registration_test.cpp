#include "startup/registration.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

using registry::Registry;
using registry::Value;
using startup::registerDataSources;
using testing_support::TempDir;

namespace {

const std::string kOdbc = "SOFTWARE\\ODBC\\ODBC.INI\\";

std::optional<Value> valueAt(const Registry& store, const std::string& key, const std::string& name) {
    const auto k = store.openKey(key);
    return k ? k->value(name) : std::nullopt;
}

// Every one of the 28 writes reads back as written.
void expectAllWritten(const Registry& store, const std::string& folder) {
    for (const auto& w : startup::dataSourceWrites(folder, "/usr/lib")) {
        const auto v = valueAt(store, w.subKey, w.valueName);
        ASSERT_TRUE(v) << w.subKey << " " << w.valueName;
        if (w.type == registry::REG_SZ)
            EXPECT_EQ(*v, Value::text(std::get<std::string>(w.data))) << w.valueName;
        else
            EXPECT_EQ(*v, Value::dword(static_cast<std::int32_t>(std::get<std::int64_t>(w.data)))) << w.valueName;
    }
}

}  // namespace

TEST(Registration, TwentyEightWritesInTheirOrder) {
    const auto writes = startup::dataSourceWrites("/opt/q", "/usr/lib");
    ASSERT_EQ(writes.size(), 28u);
    EXPECT_EQ(writes[0].subKey, kOdbc + "reminder\\Engines\\Jet");
    EXPECT_EQ(writes[0].valueName, "");
    EXPECT_EQ(writes[5].valueName, "MS Access Database");
    EXPECT_EQ(writes[6].subKey, kOdbc + "reminder");
    EXPECT_EQ(std::get<std::string>(writes[6].data), "/opt/q/address.mdb");
    EXPECT_EQ(std::get<std::string>(writes[7].data), "/usr/lib/odbcjt32.dll");
    EXPECT_EQ(writes[17].subKey, kOdbc + "personal");
    EXPECT_EQ(writes[17].valueName, "DBQ");
    EXPECT_EQ(writes[27].valueName, "Threads");
    EXPECT_EQ(std::get<std::int64_t>(writes[27].data), 3);
}

TEST(Registration, FirstStartCreatesEveryKeyAndValue) {
    TempDir dir;
    const Registry store(dir / "registry.reg");
    registerDataSources(store, "/opt/q", "/usr/lib");
    expectAllWritten(store, "/opt/q");
    EXPECT_FALSE(store.openKey(kOdbc + "MS Access Database")) << "only listed, never a key";
    EXPECT_EQ(*valueAt(store, kOdbc + "reminder\\Engines\\Jet", ""), Value::text(""));
}

TEST(Registration, FollowsAMovedFolderAndSetsBackHandChangesOnly) {
    TempDir dir;
    const Registry store(dir / "registry.reg");
    registerDataSources(store, "/old/place", "/usr/lib");
    store.openKey(kOdbc + "reminder\\Engines\\Jet")->setValue("PageTimeout", Value::dword(99));
    store.openKey(kOdbc + "reminder")->setValue("Description", Value::text("my notes"));

    registerDataSources(store, "/new/place", "/usr/lib");
    EXPECT_EQ(store.readText(kOdbc + "reminder", "DBQ"), "/new/place/address.mdb");
    EXPECT_EQ(store.readText(kOdbc + "personal", "DBQ"), "/new/place/address.mdb");
    EXPECT_EQ(*valueAt(store, kOdbc + "reminder\\Engines\\Jet", "PageTimeout"), Value::dword(5));
    EXPECT_EQ(store.readText(kOdbc + "reminder", "Description"), "my notes");
}

TEST(Registration, ValuesOfEachType) {
    TempDir dir;
    const Registry store(dir / "registry.reg");
    using startup::WriteRegistryValue;
    const std::string key = "SOFTWARE\\Test";
    WriteRegistryValue(store, startup::HKEY_CURRENT_USER, key, registry::REG_DWORD, "fromText", std::string("25"));
    WriteRegistryValue(store, startup::HKEY_CURRENT_USER, key, registry::REG_DWORD, "notANumber", std::string("x"));
    WriteRegistryValue(store, startup::HKEY_CURRENT_USER, key, registry::REG_DWORD, "tooBig", std::int64_t{1} << 40);
    WriteRegistryValue(store, startup::HKEY_CURRENT_USER, key, 3, "otherType", std::string("x"));
    WriteRegistryValue(store, startup::HKEY_CURRENT_USER, key, registry::REG_SZ, "number", std::int64_t{7});
    WriteRegistryValue(store, 0x80000002, key, registry::REG_SZ, "otherRoot", std::string("x"));
    EXPECT_EQ(*valueAt(store, key, "fromText"), Value::dword(25));
    EXPECT_EQ(*valueAt(store, key, "number"), Value::text("7"));
    for (const char* skipped : {"notANumber", "tooBig", "otherType", "otherRoot"})
        EXPECT_FALSE(valueAt(store, key, skipped)) << skipped;
}

TEST(Registration, AnUnwritableStoreNeverStopsTheStart) {
    TempDir dir;
    std::ofstream(dir / "not-a-folder") << "x";
    const Registry store(dir / "not-a-folder" / "registry.reg");
    EXPECT_NO_THROW(registerDataSources(store, "/opt/q", "/usr/lib"));
}

TEST(Registration, TwoProgramsRegisteringAtOnceLeaveEveryValue) {
    TempDir dir;
    const auto file = dir / "registry.reg";
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            registerDataSources(Registry(file), "/opt/q", "/usr/lib");
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    expectAllWritten(Registry(file), "/opt/q");
}
