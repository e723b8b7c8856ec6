#include "common/toolkit/instance_lock.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

using testing_support::TempDir;

namespace {

// Runs `flock -n <file> true` in another process: 0 when the lock was free.
int tryLockFromAnotherProcess(const std::filesystem::path& file) {
    const std::string command = "flock -n '" + file.string() + "' true";
    return std::system(command.c_str());
}

// Another copy of a program, in a process of its own (instance-lock-probe): it answers
// whether it found one running, and keeps the lock it took until this object goes.
class OtherCopy {
public:
    OtherCopy(const std::filesystem::path& folder, const std::string& program) {
        const char* probe = std::getenv("INSTANCE_LOCK_PROBE");
        int input[2], output[2];
        if (!probe || ::pipe2(input, O_CLOEXEC) != 0) return;
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        const std::string folderText = folder.string();
        char* argv[] = {const_cast<char*>(probe), const_cast<char*>(folderText.c_str()),
                        const_cast<char*>(program.c_str()), nullptr};
        if (::posix_spawn(&pid_, probe, &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }
    ~OtherCopy() {
        if (input_ >= 0) ::close(input_);  // its input ends: it lets go and ends
        if (output_ >= 0) ::close(output_);
        if (pid_ <= 0) return;
        if (!answered_) ::kill(pid_, SIGKILL);  // stuck: it must not hold up the test
        ::waitpid(pid_, nullptr, 0);
    }
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;

    // "first" or "already running"; empty when it gave no answer within a minute.
    std::string answer() {
        std::string line;
        char c;
        pollfd ready{output_, POLLIN, 0};
        while (pid_ > 0 && ::poll(&ready, 1, 60'000) > 0 && ::read(output_, &c, 1) == 1) {
            if (c == '\n') {
                answered_ = true;
                return line;
            }
            line += c;
        }
        return line;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool answered_ = false;
};

}  // namespace

// Two copies of a program, each in a process of its own, whichever starts first: the lock
// must keep out a second one that takes it the same way.
TEST(InstanceLock, TheSecondOfTwoProcessesFindsTheFirstRunning) {
    ASSERT_TRUE(std::getenv("INSTANCE_LOCK_PROBE")) << "INSTANCE_LOCK_PROBE names no instance-lock-probe";
    TempDir dir;
    const auto folder = dir / "locks";

    EXPECT_FALSE(toolkit::anotherCopyRunning("fourth", folder));
    EXPECT_EQ(OtherCopy(folder, "fourth").answer(), "already running") << "this process runs first";

    {
        OtherCopy first(folder, "fifth");
        ASSERT_EQ(first.answer(), "first");
        EXPECT_TRUE(toolkit::anotherCopyRunning("fifth", folder)) << "the other process runs first";
        EXPECT_EQ(OtherCopy(folder, "fifth").answer(), "already running") << "a third beside the first";
    }
    EXPECT_FALSE(toolkit::anotherCopyRunning("fifth", folder)) << "the lock ended with the process that held it";
}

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

// Sets an environment variable for one scope, or unsets it for a null value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { saved_ ? ::setenv(name_, saved_->c_str(), 1) : ::unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(InstanceLock, RuntimeFolderIsTrustedOnlyWhenPrivate) {
    TempDir dir;
    const auto runtime = dir / "run";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0755), 0);
    const ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    const ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.c_str());
    EXPECT_EQ(toolkit::lockFolder(), dir / "config" / "quillory");
    ::chmod(runtime.c_str(), 0700);
    EXPECT_EQ(toolkit::lockFolder(), runtime / "quillory");
}

// Without a private runtime folder the lock lives in the user's own configuration folder,
// so a folder another user made in /tmp cannot switch the check off.
TEST(InstanceLock, WithoutARuntimeFolderAnotherCopyIsStillFound) {
    TempDir dir;
    const ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    const ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    const std::filesystem::path shared = "/tmp/quillory-" + std::to_string(::getuid());
    const bool madeShared = ::getuid() == 0 && ::mkdir(shared.c_str(), 0755) == 0;
    if (madeShared) {
        ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);  // someone else's
    }

    const std::filesystem::path folder = toolkit::lockFolder();
    EXPECT_EQ(folder, dir / "config" / "quillory");
    // The other copy: a child that takes the lock and says so through a pipe.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        std::filesystem::create_directories(folder);
        const int fd = ::open((folder / "third.lock").c_str(), O_RDWR | O_CREAT, 0600);
        const char taken = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        ::pause();
        std::_Exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    EXPECT_TRUE(toolkit::anotherCopyRunning("third"));
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    if (madeShared) ::rmdir(shared.c_str());
}
