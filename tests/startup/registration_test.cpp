/*
 * Checks that each start writes the ODBC data sources into a registry file, and at what cost. The
 * list from dataSourceWrites is pinned down word for word once; the other tests then use that same
 * list to check what registerDataSources left in the store. Temporary folders hold the stores, and
 * child processes are used where two starts must overlap or one might hang. Reads and rewrites are
 * counted from the folder's inotify events, so the counts do not rely on anything the registry
 * reports about itself.
 */
#include "startup/registration.h"
#include "tests/registry/registry_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using registry::Registry;
using registry::Value;
using startup::registerDataSources;
using testing_support::TempDir;

namespace {

// The closing backslash lets a sub-key be appended directly, and cutting off this many characters
// leaves the name relative to it.
const std::string kOdbc = "SOFTWARE\\ODBC\\ODBC.INI\\";

// A missing key and a missing value both come back as nullopt. Callers that dereference the result
// at once therefore rely on both being there.
std::optional<Value> valueAt(const Registry& store, const std::string& key, const std::string& name) {
    const auto k = store.openKey(key);
    return k ? k->value(name) : std::nullopt;
}

// Every one of the 28 writes reads back as written.
void expectAllWritten(const Registry& store, const std::string& folder) {
    // The expected values come from the function that also feeds the registration, so this proves
    // storage, not content; the content is pinned down in TwentyEightWritesInTheirOrder.
    for (const auto& w : startup::dataSourceWrites(folder, "/usr/lib")) {
        const auto v = valueAt(store, w.subKey, w.valueName);
        // The assertion leaves just this helper, not the test that called it, but the test is
        // still marked as failed.
        ASSERT_TRUE(v) << w.subKey << " " << w.valueName;
        // The type decides which alternative of the variant is read, as std::get throws on the
        // wrong one. Numbers are held in 64 bits and narrowed to the 32 of a DWORD.
        if (w.type == registry::REG_SZ)
            EXPECT_EQ(*v, Value::text(std::get<std::string>(w.data))) << w.valueName;
        else
            EXPECT_EQ(*v, Value::dword(static_cast<std::int32_t>(std::get<std::int64_t>(w.data)))) << w.valueName;
    }
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Counts what happens to one file name in a folder: opens (each read of the store is one)
// and renames onto it (each rewrite is one).
class FileWatch {
public:
    // The folder is watched rather than the file, because a rename puts a new inode under the name
    // and a watch on the old one would miss what follows. The descriptor does not block, so take
    // can read until the queue is empty.
    FileWatch(const std::filesystem::path& folder, std::string name)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_MOVED_TO);
    }
    ~FileWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Two copies would close the same descriptor twice.
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    bool watching() const { return fd_ >= 0; }

    struct Counts {
        int opens = 0;
        int renames = 0;
    };
    // What happened since the last call.
    Counts take() {
        Counts counts;
        // inotify returns packed records, and the alignment allows the buffer to be viewed as
        // inotify_event.
        alignas(inotify_event) char buffer[65536];
        // One read may deliver many events. An empty queue gives -1 on this non-blocking
        // descriptor, which ends the loop.
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // An event about the folder itself has no name and a len of 0. Other names, such
                // as that of a lock file or a temporary file, are passed over.
                if (event->len > 0 && name_ == event->name) {
                    if (event->mask & IN_OPEN) ++counts.opens;
                    if (event->mask & IN_MOVED_TO) ++counts.renames;
                }
                // Records differ in length: len counts the name with its padding of null bytes, so
                // the length of the text alone would land in the middle of a record.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return counts;
    }

private:
    int fd_;
    std::string name_;
};

}  // namespace

// Sub-key under SOFTWARE\\ODBC\\ODBC.INI, value name, type (1 text, 4 DWORD), data.
TEST(Registration, TwentyEightWritesInTheirOrder) {
    // Two bars in a row stand for an empty value name, the key's default value, and nothing after
    // the last bar for empty text. The order counts too, since the vectors are compared element by
    // element.
    const std::vector<std::string> expected = {
        "reminder\\Engines\\Jet||1|",
        "personal\\Engines\\Jet||1|",
        "ODBC Data Sources||1|",
        "ODBC Data Sources|reminder|1|Driver do Microsoft Access (*.mdb)",
        "ODBC Data Sources|personal|1|Driver do Microsoft Access (*.mdb)",
        "ODBC Data Sources|MS Access Database|1|Driver do Microsoft Access (*.mdb)",
        "reminder|DBQ|1|/opt/q/address.mdb",
        "reminder|Driver|1|/usr/lib/odbcjt32.dll",
        "reminder|FIL|1|MS Access;",
        "reminder|UID|1|",
        "reminder|DriverId|4|25",
        "reminder|SafeTransactions|4|0",
        "reminder\\Engines\\Jet|ImplicitCommitSync|1|",
        "reminder\\Engines\\Jet|UserCommitSync|1|Yes",
        "reminder\\Engines\\Jet|MaxBufferSize|4|2048",
        "reminder\\Engines\\Jet|PageTimeout|4|5",
        "reminder\\Engines\\Jet|Threads|4|3",
        "personal|DBQ|1|/opt/q/address.mdb",
        "personal|Driver|1|/usr/lib/odbcjt32.dll",
        "personal|FIL|1|MS Access;",
        "personal|UID|1|",
        "personal|DriverId|4|25",
        "personal|SafeTransactions|4|0",
        "personal\\Engines\\Jet|ImplicitCommitSync|1|",
        "personal\\Engines\\Jet|UserCommitSync|1|Yes",
        "personal\\Engines\\Jet|MaxBufferSize|4|2048",
        "personal\\Engines\\Jet|PageTimeout|4|5",
        "personal\\Engines\\Jet|Threads|4|3",
    };
    std::vector<std::string> written;
    for (const auto& w : startup::dataSourceWrites("/opt/q", "/usr/lib")) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test. It must hold before the prefix is cut off below.
        ASSERT_EQ(w.subKey.rfind(kOdbc, 0), 0u) << w.subKey;
        const std::string data = std::holds_alternative<std::string>(w.data) ? std::get<std::string>(w.data)
                                                                             : std::to_string(std::get<std::int64_t>(w.data));
        written.push_back(w.subKey.substr(kOdbc.size()) + "|" + w.valueName + "|" + std::to_string(w.type) + "|" + data);
    }
    EXPECT_EQ(written, expected);
}

TEST(Registration, FirstStartCreatesEveryKeyAndValue) {
    TempDir dir;
    const Registry store(dir / "registry.reg");
    registerDataSources(store, "/opt/q", "/usr/lib");
    expectAllWritten(store, "/opt/q");
    EXPECT_FALSE(store.openKey(kOdbc + "MS Access Database")) << "only listed, never a key";
    // The default value must exist and be empty, which is not the same as being absent.
    EXPECT_EQ(*valueAt(store, kOdbc + "reminder\\Engines\\Jet", ""), Value::text(""));
}

TEST(Registration, FollowsAMovedFolderAndSetsBackHandChangesOnly) {
    TempDir dir;
    const Registry store(dir / "registry.reg");
    registerDataSources(store, "/old/place", "/usr/lib");
    // Two changes by hand with different fates: PageTimeout is among the registered values and
    // goes back from 99 to 5, while Description is not and must survive.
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
    {
        // All six writes share one batch, so the test also shows that a refused value does not
        // take its accepted neighbours with it.
        registry::Batch batch(store);
        WriteRegistryValue(batch, startup::HKEY_CURRENT_USER, key, registry::REG_DWORD, "fromText", std::string("25"));
        WriteRegistryValue(batch, startup::HKEY_CURRENT_USER, key, registry::REG_DWORD, "notANumber", std::string("x"));
        // 2 to the power of 40 does not fit into 32 bits. Cut down to its low half it would be
        // stored as 0, so it has to be skipped instead.
        WriteRegistryValue(batch, startup::HKEY_CURRENT_USER, key, registry::REG_DWORD, "tooBig", std::int64_t{1} << 40);
        WriteRegistryValue(batch, startup::HKEY_CURRENT_USER, key, 3, "otherType", std::string("x"));
        WriteRegistryValue(batch, startup::HKEY_CURRENT_USER, key, registry::REG_SZ, "number", std::int64_t{7});
        WriteRegistryValue(batch, 0x80000002, key, registry::REG_SZ, "otherRoot", std::string("x"));
        batch.commit();
    }
    // Data is converted to the type asked for: the text "25" becomes a number, and the number 7
    // becomes the text "7".
    EXPECT_EQ(*valueAt(store, key, "fromText"), Value::dword(25));
    EXPECT_EQ(*valueAt(store, key, "number"), Value::text("7"));
    for (const char* skipped : {"notANumber", "tooBig", "otherType", "otherRoot"})
        EXPECT_FALSE(valueAt(store, key, skipped)) << skipped;
}

TEST(Registration, AnUnwritableStoreNeverStopsTheStart) {
    TempDir dir;
    std::ofstream(dir / "not-a-folder") << "x";
    // The parent of the store's path is a plain file, so neither the store nor anything beside it
    // can be created, not even by root.
    const Registry store(dir / "not-a-folder" / "registry.reg");
    EXPECT_NO_THROW(registerDataSources(store, "/opt/q", "/usr/lib"));
}

TEST(Registration, TwoProgramsRegisteringAtOnceLeaveEveryValue) {
    TempDir dir;
    const auto file = dir / "registry.reg";
    pid_t children[2];
    for (pid_t& child : children) {
        // Both children are started before either is waited for, so that their registrations can
        // overlap.
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child opens the store itself and then leaves through _exit, so its copies of the
            // parent's objects, the temporary folder among them, are not destroyed there.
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

// Each write used to read the whole store (three times over) and the first start rewrote it
// for nearly every value. Now a start reads it once and rewrites it once, or not at all.
TEST(Registration, ReadsTheStoreOnceAndRewritesItAtMostOnce) {
    struct Start {
        const char* what;
        std::string folder;
        int renames;
    };
    // The order is part of the test: each start meets the store its predecessor left, and a
    // rewrite is expected only when the folder differs from the one before.
    const std::vector<Start> starts = {
        {"first start", "/opt/q", 1},
        {"the same again", "/opt/q", 0},
        {"from a moved folder", "/new/q", 1},
        {"from there again", "/new/q", 0},
    };
    TempDir dir;
    const Registry store(dir / "registry.reg");
    // Written before the watch begins, so this open is not counted. The foreign keys also give the
    // first start a file to read.
    writeFile(store.file(), registry_testing::foreignKeys(10));
    FileWatch watch(dir.path(), "registry.reg");
    ASSERT_TRUE(watch.watching());
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        registerDataSources(store, start.folder, "/usr/lib");
        // Taken before expectAllWritten, whose own reads of the store would otherwise be added to
        // the start's.
        const FileWatch::Counts counts = watch.take();
        EXPECT_EQ(counts.opens, 1);
        EXPECT_EQ(counts.renames, start.renames);
        expectAllWritten(store, start.folder);
        watch.take();  // the checks' own reads
    }
    // The other program's value has come through both rewrites unchanged.
    EXPECT_EQ(store.readText("SOFTWARE\\Vendor001\\Product000001", "Setting"), "value 000001 of another program");
}

// Another program's keys in the store must not slow the start down by more than their size.
TEST(Registration, TakesTimeInProportionToTheStoreSize) {
    constexpr int kSmall = 500;
    constexpr int kScale = 32;
    TempDir dir;
    const Registry store(dir / "registry.reg");
    std::string registered[2];  // small, large: the foreign keys with the data sources already written
    for (const bool large : {false, true}) {
        writeFile(store.file(), registry_testing::foreignKeys(large ? kSmall * kScale : kSmall));
        registerDataSources(store, "/opt/q", "/usr/lib");
        // The bool serves as the index: false is the small store of 500 keys, true the large one
        // of 16000.
        registered[large] = testing_support::readFile(store.file());
    }
    // The first function puts back a prepared store and the second is the work to be timed. The
    // data sources are already there for the same folder, so the time goes into reading and
    // comparing, not into a rewrite.
    const auto scaling = registry_testing::measureScaling(
        [&](bool large) { writeFile(store.file(), registered[large]); },
        [&] {
            registerDataSources(store, "/opt/q", "/usr/lib");
            return true;
        },
        kScale);
    EXPECT_TRUE(scaling.linear) << kSmall << " keys: " << scaling.small << " s; " << kSmall * kScale
                                << " keys: " << scaling.large << " s";
}

// A FIFO would block the start for ever. At the store's name it is kept aside and the data
// sources are written; at the lock's name nothing can be written, and the start goes on.
TEST(Registration, AFifoInTheRegistryFolderNeverStopsTheStart) {
    struct Case {
        const char* fifo;
        bool written;
    };
    const std::vector<Case> cases = {{"registry.reg", true}, {"registry.reg.lock", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifo);
        TempDir dir;
        const Registry store(dir / "registry.reg");
        ASSERT_EQ(::mkfifo((dir / c.fifo).c_str(), 0600), 0);
        // A blocked open could not be interrupted from within the test, so the start runs in a
        // child with a limit of 20 seconds.
        const auto start = registry_testing::runInChild(
            [&] {
                registerDataSources(store, "/opt/q", "/usr/lib");
                return true;
            },
            std::chrono::seconds(20));
        ASSERT_TRUE(start.finished) << "the registration hung";
        EXPECT_TRUE(start.succeeded);
        // Comparing presence with the flag checks both directions: the values must be there in the
        // first case and must not be in the second.
        EXPECT_EQ(store.readText(kOdbc + "reminder", "DBQ").has_value(), c.written);
        if (c.written) expectAllWritten(store, "/opt/q");
    }
}
