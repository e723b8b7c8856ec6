// Faults at every save: a write or sync that fails (EIO, ENOSPC), at each of the save's
// calls in turn, and a disk that is full at each page the save needs. At every point the
// program goes on, the file holds the state before the save or after it and passes
// SQLite's check, the program shows what the file holds (a refused save keeps the entry as
// typed), and the same save once the fault is gone stores it.

#include "tests/reliability/faults/save_paths.h"

#include "common/registry/registry.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>

namespace faults {
namespace {

namespace fs = std::filesystem;

bool longForm() {
    const char* value = std::getenv("QUILLORY_LONG");
    return value && std::string(value) == "1";
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "; ") + part;
    return out;
}

void figure(const std::string& what, long runs, long failures, const std::string& note) {
    std::cout << "FIGURE | faults | " << what << " | " << runs << " | " << failures << " | " << note << std::endl;
}

// The state a clean save leaves, or nothing (and a failure) when the clean save itself fails.
std::optional<std::string> cleanSave(const SavePathKind& kind, const std::function<void()>& arm = {},
                                     const std::function<void()>& disarm = {}) {
    std::unique_ptr<SavePath> path = kind.make();
    if (arm) arm();
    path->save();
    if (disarm) disarm();
    Problems problems;
    const bool stored = path->shownStored(problems);
    if (!stored || !problems.found.empty()) {
        ADD_FAILURE() << kind.name << " without a fault: " << (stored ? "" : "refused; ") << joined(problems.found);
        return std::nullopt;
    }
    return path->stored();
}

struct PointResult {
    bool refused = false;
    bool keptWhenKilled = false;  // refused, yet a kill there and then keeps the save
    Problems problems;
};

// What a user does after a refused save: saves again once the fault is gone, or gives up
// (the program closed, or killed there and then).
enum class Afterwards { SaveAgain, GiveUp };

// The file and its journal as they are, as a kill at this moment would leave them.
fs::path copyAsKilled(const fs::path& database) {
    const fs::path folder = database.parent_path() / "as-killed";
    fs::create_directories(folder);
    for (const char* suffix : {"", "-wal"}) {
        const fs::path file = database.string() + suffix;
        if (fs::exists(file)) fs::copy_file(file, folder / (database.filename().string() + suffix));
    }
    return folder / database.filename();
}

// One save from a fresh folder, `arm` just before it and `disarm` just after.
PointResult faultedSave(const SavePathKind& kind, const std::string& saved, const std::function<void()>& arm,
                        const std::function<void()>& disarm, Afterwards afterwards = Afterwards::SaveAgain) {
    PointResult result;
    Problems& p = result.problems;
    std::unique_ptr<SavePath> path = kind.make();
    const std::string before = path->stored();
    const std::string dumpBefore = dumpOf(path->database());
    arm();
    path->save();
    disarm();
    const bool shown = path->shownStored(p);
    const std::string now = path->stored();
    p.require(now == before || now == saved, "the file holds neither the old state nor the saved one");
    p.require(now == (shown ? saved : before), shown ? "shown as stored, yet not stored" : "refused, yet stored");
    const std::string integrity = integrityOf(path->database());
    p.require(integrity == "ok", "integrity_check: " + integrity);
    result.refused = !shown;
    std::string expected = saved;
    if (!shown && afterwards == Afterwards::SaveAgain) {
        path->again();
        path->save();
        Problems later;
        const bool stored = path->shownStored(later);
        p.require(stored && later.found.empty(),
                  "the save once the fault was gone: " + std::string(stored ? "" : "refused; ") + joined(later.found));
        p.require(path->stored() == saved, "the save once the fault was gone stored something else");
    } else if (afterwards == Afterwards::GiveUp) {
        const fs::path killed = copyAsKilled(path->database());
        const std::string dump = dumpOf(killed);
        p.require(!shown || dump != dumpBefore, "killed after a save shown as stored, the file lacks it");
        result.keptWhenKilled = !shown && dump != dumpBefore;
        const std::string killedIntegrity = integrityOf(killed);
        p.require(killedIntegrity == "ok", "integrity_check killed there: " + killedIntegrity);
        if (!shown) expected = before;
    }
    path->close();
    p.require(path->stored() == expected, "the file, with the program gone, holds something else");
    const std::string closed = integrityOf(path->database());
    p.require(closed == "ok", "integrity_check with the program gone: " + closed);
    return result;
}

std::string tally(long refused, long stored) {
    return std::to_string(refused) + " refused, " + std::to_string(stored) + " stored";
}

std::string testName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"AddNew", "Modify", "Delete", "ChangePassword", "WindowImport",
                                        "LibraryImport"};
    return names[info.param];
}

// ---- Write errors: the shim, found in the process when it was preloaded.

struct Shim {
    void (*arm)(const char* pattern, long after, int error, long times) = nullptr;
    void (*disarm)() = nullptr;
    long (*calls)() = nullptr;
    long (*failures)() = nullptr;
    const char* (*call)(long index, char* out, std::size_t size) = nullptr;

    static Shim find() {
        Shim s;
        s.arm = reinterpret_cast<decltype(s.arm)>(dlsym(RTLD_DEFAULT, "quillory_faults_arm"));
        s.disarm = reinterpret_cast<decltype(s.disarm)>(dlsym(RTLD_DEFAULT, "quillory_faults_disarm"));
        s.calls = reinterpret_cast<decltype(s.calls)>(dlsym(RTLD_DEFAULT, "quillory_faults_calls"));
        s.failures = reinterpret_cast<decltype(s.failures)>(dlsym(RTLD_DEFAULT, "quillory_faults_failures"));
        s.call = reinterpret_cast<decltype(s.call)>(dlsym(RTLD_DEFAULT, "quillory_faults_call"));
        return s;
    }
    bool loaded() const { return arm && disarm && calls && failures && call; }
    std::string describe(long index) const {
        char out[64];
        return call(index, out, sizeof out);
    }
};

constexpr const char* kDatabaseFiles = "address.mdb";  // the file and its -wal and -shm
constexpr const char* kNoShim =
    "the write-fault shim is not preloaded (LD_PRELOAD=<build>/tests/libquillory_write_faults.so)";

struct WriteFault {
    std::string name;
    int error;
    long times;  // -1: until cleared
    Afterwards afterwards;
};

const char* wordsFor(Afterwards afterwards) {
    return afterwards == Afterwards::SaveAgain ? "saved again" : "given up";
}

// The short form fails each call with EIO for good and saves again, then with one ENOSPC
// and gives up; the long form makes every pairing.
std::vector<WriteFault> writeFaults() {
    struct Error {
        const char* name;
        int error;
        long times;
    };
    const Error errors[] = {{"EIO until cleared", EIO, -1}, {"ENOSPC once", ENOSPC, 1},
                            {"EIO once", EIO, 1},           {"ENOSPC until cleared", ENOSPC, -1}};
    if (!longForm()) return {{errors[0].name, EIO, -1, Afterwards::SaveAgain}, {errors[1].name, ENOSPC, 1, Afterwards::GiveUp}};
    std::vector<WriteFault> faults;
    for (const Error& e : errors)
        for (const Afterwards a : {Afterwards::SaveAgain, Afterwards::GiveUp})
            faults.push_back({std::string(e.name), e.error, e.times, a});
    return faults;
}

TEST(WriteFaultShim, FailsTheMatchingFileFromTheChosenCallOnly) {
    const Shim shim = Shim::find();
    if (!shim.loaded()) GTEST_SKIP() << kNoShim;
    const fs::path folder = fs::temp_directory_path();
    const fs::path chosen = folder / ("quillory-faults-chosen-" + std::to_string(getpid()));
    const fs::path other = folder / ("quillory-faults-other-" + std::to_string(getpid()));
    const int a = ::open(chosen.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    const int b = ::open(other.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    shim.arm("quillory-faults-chosen-", 2, ENOSPC, 2);
    const bool results[] = {::write(a, "x", 1) == 1,      ::write(b, "x", 1) == 1, ::pwrite(a, "x", 1, 1) == 1,
                            ::fdatasync(a) == 0,          ::fsync(b) == 0,         ::fsync(a) == 0,
                            ::pwrite(a, "x", 1, 2) == 1};
    shim.disarm();
    const bool expected[] = {true, true, true, false, true, false, true};
    for (std::size_t i = 0; i < std::size(results); ++i) EXPECT_EQ(results[i], expected[i]) << "call " << i;
    EXPECT_EQ(shim.calls(), 5);
    EXPECT_EQ(shim.failures(), 2);
    EXPECT_EQ(shim.describe(2).substr(0, 9), "fdatasync");
    EXPECT_EQ(::write(a, "x", 1), 1) << "disarmed";
    ::close(a);
    ::close(b);
    fs::remove(chosen);
    fs::remove(other);
}

class WriteErrors : public ::testing::TestWithParam<int> {};

TEST_P(WriteErrors, AtEveryCallOfTheSave) {
    const Shim shim = Shim::find();
    if (!shim.loaded()) GTEST_SKIP() << kNoShim;
    const SavePathKind& kind = savePaths().at(GetParam());
    for (const WriteFault& fault : writeFaults()) {
        SCOPED_TRACE(fault.name + ", then " + wordsFor(fault.afterwards));
        // The clean save: the state it leaves and how many calls it makes.
        const std::optional<std::string> saved =
            cleanSave(kind, [&] { shim.arm(kDatabaseFiles, LONG_MAX, 0, 0); }, shim.disarm);
        const long calls = shim.calls();
        if (!saved) return;
        ASSERT_GT(calls, 0) << "the save wrote nothing";
        long failures = 0, refused = 0, unreached = 0, keptWhenKilled = 0;
        for (long n = 0; n < calls; ++n) {
            PointResult r = faultedSave(
                kind, *saved, [&] { shim.arm(kDatabaseFiles, n, fault.error, fault.times); },
                [&] {
                    if (shim.failures() == 0) ++unreached;
                    shim.disarm();
                },
                fault.afterwards);
            refused += r.refused;
            // Once the commit's frames are all written, a failed sync cannot take them back:
            // recovery after a kill finds the save, whole. Only there may a refusal come back.
            const std::string call = shim.describe(n);
            const bool sync = call.rfind("fdatasync ", 0) == 0 || call.rfind("fsync ", 0) == 0;
            r.problems.require(!r.keptWhenKilled || sync, "killed after a refused save, the file holds it");
            keptWhenKilled += r.keptWhenKilled;
            if (!r.problems.found.empty()) {
                ++failures;
                ADD_FAILURE() << kind.name << ", " << fault.name << " at call " << n << " of " << calls << " ("
                              << call << "): " << joined(r.problems.found);
            }
        }
        EXPECT_EQ(unreached, 0) << "calls the faulted saves never came to: the save took another course";
        figure(std::string(kind.name) + " with " + fault.name + " at each of its " + std::to_string(calls) +
                   " write and sync calls, then " + wordsFor(fault.afterwards),
               calls, failures,
               std::string(kind.note) + "; " + tally(refused, calls - refused) +
                   (fault.afterwards == Afterwards::GiveUp
                        ? ", " + std::to_string(keptWhenKilled) + " refused at the commit's sync yet kept when killed"
                        : std::string()));
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, WriteErrors, ::testing::Range(0, 6), testName);

// ---- The registry's rewrite: a write or sync of the new text that fails leaves the old
// text in place and says so. Only a failed sync shows that the new text is synced at all
// before it replaces the old: a crash test cannot see the difference.

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A store holding one old value, in a folder of its own under `root`.
registry::Registry storeWithAnOldValue(const fs::path& root, const std::string& name) {
    registry::Registry reg(root / name / "quillory" / "registry.reg");
    reg.createKey("SOFTWARE\\Quillory").setValue("Value", registry::Value::text("old"));
    return reg;
}

void rewrite(const registry::Registry& reg) {
    reg.createKey("SOFTWARE\\Quillory").setValue("Value", registry::Value::text("new"));
}

TEST(RegistryRewrite, AFailedWriteOrSyncOfTheNewTextKeepsTheOldOneAndThrows) {
    const Shim shim = Shim::find();
    if (!shim.loaded()) GTEST_SKIP() << kNoShim;
    const testing_support::TempDir dir;
    // The calls on the files in the store's folder (its own sync is not one of them).
    const auto filesIn = [](const registry::Registry& reg) {
        return fs::canonical(reg.file().parent_path()).string() + "/";
    };

    const registry::Registry clean = storeWithAnOldValue(dir.path(), "clean");
    shim.arm(filesIn(clean).c_str(), LONG_MAX, 0, 0);
    rewrite(clean);
    shim.disarm();
    const long calls = shim.calls();
    ASSERT_GT(calls, 0) << "the rewrite wrote nothing";
    std::vector<std::string> described;
    for (long n = 0; n < calls; ++n) described.push_back(shim.describe(n));

    long syncs = 0;
    for (long n = 0; n < calls; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) + ": " + described[n]);
        const bool sync = described[n].rfind("fsync ", 0) == 0 || described[n].rfind("fdatasync ", 0) == 0;
        syncs += sync;
        const registry::Registry reg = storeWithAnOldValue(dir.path(), "call-" + std::to_string(n));
        const std::string before = testing_support::readFile(reg.file());
        const std::set<std::string> namesBefore = namesIn(reg.file().parent_path());
        shim.arm(filesIn(reg).c_str(), n, EIO, 1);
        EXPECT_THROW(rewrite(reg), registry::Error);
        const long failures = shim.failures();
        shim.disarm();
        EXPECT_EQ(failures, 1) << "the rewrite took another course";
        EXPECT_EQ(testing_support::readFile(reg.file()), before);
        EXPECT_EQ(namesIn(reg.file().parent_path()), namesBefore) << "a temporary file left behind";
        // The fault gone, the same change is stored.
        rewrite(reg);
        EXPECT_EQ(reg.readText("SOFTWARE\\Quillory", "Value"), "new");
    }
    EXPECT_GT(syncs, 0) << "the new text replaced the old one unsynced: " << joined(described);
}

// ---- Disk full: a small tmpfs of our own, filled to a chosen number of free pages.

class SmallDisk {
public:
    // Empty when no tmpfs can be mounted here; `why` then says why.
    static std::unique_ptr<SmallDisk> mount(std::string& why) {
        std::string pattern = (fs::temp_directory_path() / "quillory-full-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            why = std::string("mkdtemp: ") + std::strerror(errno);
            return nullptr;
        }
        if (::mount("tmpfs", pattern.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") != 0) {
            why = std::string("mount -t tmpfs: ") + std::strerror(errno);
            ::rmdir(pattern.c_str());
            return nullptr;
        }
        return std::unique_ptr<SmallDisk>(new SmallDisk(pattern));
    }
    ~SmallDisk() {
        unfill();
        ::umount2(path_.c_str(), MNT_DETACH);
        ::rmdir(path_.c_str());
    }
    const fs::path& path() const { return path_; }

    // Everything taken but `pages`; false when that many cannot be left exactly.
    bool leave(unsigned long pages) {
        unfill();
        const unsigned long free = freePages();
        if (free < pages) return false;
        if (free > pages) {
            const int fd = ::open(filler().c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
            if (fd < 0) return false;
            const int rc = ::posix_fallocate(fd, 0, static_cast<off_t>((free - pages) * pageSize()));
            ::close(fd);
            if (rc != 0) return false;
        }
        return freePages() == pages;
    }
    void unfill() { ::unlink(filler().c_str()); }

private:
    explicit SmallDisk(fs::path path) : path_(std::move(path)) {}
    fs::path filler() const { return path_ / "filler"; }
    unsigned long pageSize() const {
        struct statvfs st {};
        ::statvfs(path_.c_str(), &st);
        return st.f_frsize;
    }
    unsigned long freePages() const {
        struct statvfs st {};
        ::statvfs(path_.c_str(), &st);
        return st.f_bavail;
    }

    fs::path path_;
};

// Every temp folder made meanwhile (the program folders) lands on the small disk.
class TempFolderOn {
public:
    explicit TempFolderOn(const fs::path& folder) {
        if (const char* value = std::getenv("TMPDIR")) saved_ = value;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TempFolderOn() {
        if (saved_) {
            ::setenv("TMPDIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> saved_;
};

constexpr unsigned long kMostPages = 256;  // far more than any of these saves needs

class DiskFull : public ::testing::TestWithParam<int> {};

TEST_P(DiskFull, AtEveryPageTheSaveNeeds) {
    std::string why;
    const std::unique_ptr<SmallDisk> disk = SmallDisk::mount(why);
    if (!disk)
        GTEST_SKIP() << "no small disk to fill: " << why
                     << " (needs root, or unshare --user --map-root-user --mount; see in_own_mounts.sh)";
    const TempFolderOn onDisk(disk->path());
    const SavePathKind& kind = savePaths().at(GetParam());
    const std::optional<std::string> saved = cleanSave(kind);
    if (!saved) return;
    for (const Afterwards afterwards : {Afterwards::SaveAgain, Afterwards::GiveUp}) {
        SCOPED_TRACE(wordsFor(afterwards));
        long failures = 0, refused = 0, runs = 0;
        bool stored = false;
        for (unsigned long pages = 0; pages <= kMostPages && !stored; ++pages) {
            bool left = true;
            PointResult r = faultedSave(
                kind, *saved, [&] { left = disk->leave(pages); }, [&] { disk->unfill(); }, afterwards);
            ++runs;
            stored = !r.refused;
            refused += r.refused;
            r.problems.require(left, "the disk could not be left with exactly that many free pages");
            r.problems.require(!r.keptWhenKilled, "killed after a refused save, the file holds it");
            if (!r.problems.found.empty()) {
                ++failures;
                ADD_FAILURE() << kind.name << " with " << pages << " free pages: " << joined(r.problems.found);
            }
        }
        EXPECT_TRUE(stored) << "never stored, even with " << kMostPages << " free pages";
        figure(std::string(kind.name) + " with the disk full, 0 to " + std::to_string(runs - 1) +
                   " pages free (the last enough), then " + wordsFor(afterwards),
               runs, failures, std::string(kind.note) + "; " + tally(refused, runs - refused));
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, DiskFull, ::testing::Range(0, 6), testName);

}  // namespace
}  // namespace faults
