// The file piece on its own: what it refuses to read, and what a failed replacement leaves.

#include "common/files/atomic_file.h"
#include "common/files/regular_file.h"
#include "common/files/temp_files.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
using files::Error;
using testing_support::TempDir;

// The unnamed stream is flushed and closed when the statement ends, so the whole text is there for
// the next line to read. Binary mode keeps the bytes as given.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A directory is read in no promised order, so the names are sorted for comparison as a whole
// list. Names that begin with a dot are listed too, which is how a leftover temporary file would
// show.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How a read ended: the text, or the kind of Error (and whether it said "missing").
struct Outcome {
    // After readOf just one of text and error is set. An empty file gives a text that is set but
    // empty, which is not the same as no text.
    std::optional<std::string> text;
    std::optional<Error::Kind> error;
    bool missing = false;
};

// Turns the exception into a value, so that a test can compare every way a read may end in one
// expression. Exceptions of other types pass through and fail the test.
Outcome readOf(const fs::path& file, const files::ReadOptions& options) {
    try {
        return Outcome{files::readRegularFile(file, options), std::nullopt};
    } catch (const Error& e) {
        return Outcome{std::nullopt, e.kind(), e.missing()};
    }
}

TEST(ReadRegularFile, ReadsOnlyARegularFileAndNeverBlocks) {
    const struct {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& dir)> make;
        files::Links links;
        std::optional<std::string> text;
        std::optional<Error::Kind> error;
        // Set in two rows: a name that is not there and a link to nothing. Both are System errors,
        // and the flag is what sets them apart from other failures of the system.
        bool missing = false;
    } cases[] = {
        {"file", [](const fs::path& f, const fs::path&) { writeFile(f, "text"); }, files::Links::Refuse, "text", {}},
        {"empty file", [](const fs::path& f, const fs::path&) { writeFile(f, ""); }, files::Links::Refuse, "", {}},
        {"fifo", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         files::Links::Follow, {}, Error::Kind::NotRegular},
        {"folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }, files::Links::Follow, {},
         Error::Kind::NotRegular},
        {"missing", [](const fs::path&, const fs::path&) {}, files::Links::Follow, {}, Error::Kind::System, true},
        {"link followed", [](const fs::path& f, const fs::path& d) {
             writeFile(d / "real", "real");
             fs::create_symlink(d / "real", f);
         }, files::Links::Follow, "real", {}},
        {"link refused", [](const fs::path& f, const fs::path& d) {
             writeFile(d / "real", "real");
             fs::create_symlink(d / "real", f);
         }, files::Links::Refuse, {}, Error::Kind::NotRegular},
        {"link to a fifo", [](const fs::path& f, const fs::path& d) {
             ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
             fs::create_symlink(d / "fifo", f);
         }, files::Links::Follow, {}, Error::Kind::NotRegular},
        {"dangling link", [](const fs::path& f, const fs::path& d) { fs::create_symlink(d / "nowhere", f); },
         files::Links::Follow, {}, Error::Kind::System, true},
        {"device", [](const fs::path& f, const fs::path&) { fs::create_symlink("/dev/zero", f); },
         files::Links::Follow, {}, Error::Kind::NotRegular},
    };
    // Each case gets a folder of its own, so the name "file" is free every time and nothing from
    // an earlier case is found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir / "file", dir.path());
        // Opening a fifo with no writer for reading normally waits for one, and /dev/zero never
        // ends. In a child such a read costs 30 seconds and a failed check, not a test run that
        // hangs.
        const auto run = testing_support::runInChild(
            [&] {
                const Outcome got = readOf(dir / "file", {c.links});
                // Compared inside the child, where the outcome is; the parent gets just the yes or
                // no, as run.succeeded.
                return got.text == c.text && got.error == c.error && got.missing == c.missing;
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(run.finished) << "the read blocked";
        EXPECT_TRUE(run.succeeded);
    }
}

// The cap holds whatever size the file claims: a file of /proc says 0 and has more.
TEST(ReadRegularFile, TakesAtMostTheLimit) {
    TempDir dir;
    // The limit is inclusive: 8 bytes pass a limit of 8, and a limit of 7 gives an error, not the
    // first 7 bytes.
    writeFile(dir / "eight", "12345678");
    EXPECT_EQ(readOf(dir / "eight", {.limit = 8}).text, "12345678");
    EXPECT_EQ(readOf(dir / "eight", {.limit = 7}).error, Error::Kind::TooLarge);
    // Checks the premise of the next line. If this file gave its true size, the read below would
    // no longer show that the bytes are counted as they come.
    ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
    EXPECT_EQ(readOf("/proc/self/status", {.limit = 16}).error, Error::Kind::TooLarge);
    EXPECT_TRUE(readOf("/proc/self/status", {}).text.has_value());
}

TEST(WriteFileAtomically, WritesTheWholeTextWithExactlyTheMode) {
    TempDir dir;
    // With this umask a file created with mode 0644 comes out as 0600 (0644 & ~0077), so the check
    // below holds only if the mode is set regardless of the umask. The umask belongs to the whole
    // process, hence it is put back straight after the write.
    const mode_t umask = ::umask(0077);
    files::writeFileAtomically(dir / "entry", "new", {.mode = 0644});
    ::umask(umask);
    EXPECT_EQ(testing_support::readFile(dir / "entry"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "entry").c_str(), &st), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits, so an extra
    // bit would show as well.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"entry"});
}

// In a child, so that its file size limit holds for it alone: a write past the limit fails
// with EFBIG as a full disk fails with ENOSPC.
TEST(WriteFileAtomically, AFailedWriteLeavesTheTargetWholeAndNoTemporaryFile) {
    TempDir dir;
    writeFile(dir / "target", "old text");
    // SIGXFSZ has to be ignored before the limit is met: by default it kills the process, and the
    // write would never return its error.
    const auto run = testing_support::runInChild(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // The text of 100000 bytes is far over 4096, so the failure can come after part of it
            // has reached the temporary file, which must then be removed.
            const rlimit small{4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return false;
            try {
                files::writeFileAtomically(dir / "target", std::string(100000, 'x'));
            } catch (const Error& e) {
                return e.code() == EFBIG;
            }
            // Reached when the write went through in spite of the limit; the run then counts as
            // failed.
            return false;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(run.finished && run.succeeded) << "the write did not fail with EFBIG";
    EXPECT_EQ(testing_support::readFile(dir / "target"), "old text");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"target"});
}

// Under the write-fault shim (files_tests_write_faults): the temporary file's write, then
// its fsync, fails with EIO.
TEST(WriteFileAtomically, AFailedWriteOrSyncUnderTheFaultShimLeavesTheTargetWhole) {
    using Arm = void (*)(const char*, long, int, long);
    // Looked up at run time, so the test program links without the shim. Both pointers are null
    // when it is not loaded, and the test is then skipped.
    const auto arm = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "quillory_faults_arm"));
    const auto disarm = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "quillory_faults_disarm"));
    if (!arm || !disarm) GTEST_SKIP() << "the write-fault shim is not preloaded";
    for (const long failingCall : {0L, 1L}) {  // the one write, then the fsync
        SCOPED_TRACE(failingCall);
        TempDir dir;
        writeFile(dir / "target", "old text");
        // Armed after the target has its old text, so that the set-up's own write is neither
        // counted nor failed. The name is the start of the temporary file's: a dot, the target,
        // then ".tmp-".
        arm(".target.tmp-", failingCall, EIO, -1);
        // Stays empty if nothing is thrown, and the comparison with EIO then fails without a check
        // of its own.
        std::optional<int> code;
        try {
            files::writeFileAtomically(dir / "target", "new text");
        } catch (const Error& e) {
            code = e.code();
        }
        // Disarmed before the checks, so that they and the next round's set-up run without faults.
        disarm();
        EXPECT_EQ(code, EIO);
        EXPECT_EQ(testing_support::readFile(dir / "target"), "old text");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"target"});
    }
}

TEST(WriteFileAtomically, WhatMayNotBeReplacedIsKept) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        files::Replace replace;
        Error::Kind error;
        // The errno of the call that failed for a System error; 0 for NotRegular, a refusal made
        // on the file's type and not by a failed call.
        int code;
    } cases[] = {
        {"a file, when only a free name will do", [](const fs::path& t) { writeFile(t, "kept"); },
         files::Replace::Nothing, Error::Kind::System, EEXIST},
        {"a fifo, when only a regular file may go", [](const fs::path& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); },
         files::Replace::RegularFile, Error::Kind::NotRegular, 0},
        {"a link, when only a regular file may go", [](const fs::path& t) { fs::create_symlink("/dev/null", t); },
         files::Replace::RegularFile, Error::Kind::NotRegular, 0},
        {"a folder with files, which no rename replaces", [](const fs::path& t) {
             fs::create_directory(t);
             writeFile(t / "inside", "kept");
         }, files::Replace::Anything, Error::Kind::System, EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir / "target");
        // symlink_status looks at the link itself. Following it would report the type of
        // /dev/null, and a link replaced by something else could go unseen.
        const auto before = fs::symlink_status(dir / "target").type();
        try {
            files::writeFileAtomically(dir / "target", "new", {.replace = c.replace});
            ADD_FAILURE() << "replaced";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.error) << e.what();
            EXPECT_EQ(e.code(), c.code) << e.what();
        }
        EXPECT_EQ(fs::symlink_status(dir / "target").type(), before);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"target"});
    }
}

TEST(WriteFileAtomically, ANameTakenMeanwhileIsKeptWhenOnlyAFreeOneWillDo) {
    TempDir dir;
    // The name is still free here, so the constructor has nothing to refuse. It is taken before
    // commit, which must therefore find out at the moment it gives the file its name; a check made
    // only at the start would overwrite "theirs".
    files::AtomicFile file(dir / "target", {.replace = files::Replace::Nothing});
    file.write("mine");
    writeFile(dir / "target", "theirs");
    EXPECT_THROW(file.commit(), Error);
    EXPECT_EQ(testing_support::readFile(dir / "target"), "theirs");
}

// While it is written, the temporary file is locked: no clean-up takes it for a dead one.
TEST(TempFiles, AWriterStillAtWorkKeepsItsTemporaryFile) {
    TempDir dir;
    std::optional<files::AtomicFile> file(std::in_place, dir / "target");
    file->write("half");
    files::removeDeadTempFiles(dir / "target");
    const std::vector<std::string> names = namesIn(dir.path());
    // The target does not exist before commit, so the one name in the folder is the temporary
    // file's.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(files::targetOfTempName(names[0]), "target");
    // The writer is in this same process, so the lock must hold against another open of the file
    // too. Plain POSIX record locks, which belong to the process, would not conflict here.
    EXPECT_FALSE(files::lockIfAbandoned(dir / names[0]));
    // The commit still works after both attempts, so neither disturbed the file.
    file->commit();
    EXPECT_EQ(testing_support::readFile(dir / "target"), "half");
}

// The first two names have the full form: a dot, the target, ".tmp-" and six letters or digits.
// Each of the others breaks it in one place: no leading dot, five characters, a dot among the six,
// no target, or more text after the six.
TEST(TempFiles, NamesAreToldApart) {
    const struct {
        const char* name;
        const char* target;
    } cases[] = {
        {".out.vcf.tmp-Ab3xY9", "out.vcf"}, {".x.tmp-000000", "x"},  {"out.vcf.tmp-Ab3xY9", ""},
        {".out.vcf.tmp-Ab3xY", ""},         {".out.vcf.tmp-Ab.xY9", ""}, {".tmp-Ab3xY9", ""},
        {".out.vcf.tmp-Ab3xY9.txt", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(files::targetOfTempName(c.name), c.target) << c.name;
}

}  // namespace
