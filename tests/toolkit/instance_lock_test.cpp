#include "common/toolkit/instance_lock.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using testing_support::TempDir;

namespace {

// Runs `flock -n <file> true` in another process: 0 when the lock was free.
int tryLockFromAnotherProcess(const std::filesystem::path& file) {
    const std::string command = "flock -n '" + file.string() + "' true";
    return std::system(command.c_str());
}

}  // namespace

TEST(InstanceLock, FirstCopyTakesTheLockAndKeepsIt) {
    TempDir dir;
    const auto folder = dir / "locks";
    EXPECT_FALSE(toolkit::anotherCopyRunning("first", folder));
    EXPECT_FALSE(toolkit::anotherCopyRunning("first", folder)) << "the running copy is not another copy";
    EXPECT_NE(tryLockFromAnotherProcess(folder / "first.lock"), 0);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(InstanceLock, ALockHeldElsewhereMeansAnotherCopy) {
    TempDir dir;
    const auto folder = dir / "locks";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // flock locks belong to an open file: one opened here stands for the other copy.
    const int holder = ::open((folder / "second.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(toolkit::anotherCopyRunning("second", folder));
    ::close(holder);
}

TEST(InstanceLock, RuntimeFolderIsTrustedOnlyWhenPrivate) {
    TempDir dir;
    const auto runtime = dir / "run";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0755), 0);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(toolkit::lockFolder().parent_path(), std::filesystem::path("/tmp"));
    ::chmod(runtime.c_str(), 0700);
    EXPECT_EQ(toolkit::lockFolder(), runtime / "quillory");
    if (saved) ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}
