// The autostart entry as the desktop reads it: GLib's own launcher starts the program it
// names from any folder the suite knows to be odd, and what stops the entry is said.

#include "common/xdg/autostart.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable; gioLaunch copies the environment from
// it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// XDG_CONFIG_HOME for the test's lifetime.
class ConfigHome {
public:
    explicit ConfigHome(const fs::path& folder) {
        // The old value is copied into a string, since the pointer from getenv may no longer hold
        // it after setenv.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ConfigHome() {
        // A variable that was empty before is removed too, as saved_ does not tell empty from
        // unset.
        if (saved_.empty()) {
            ::unsetenv("XDG_CONFIG_HOME");
        } else {
            ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        }
    }
    // A copy would put the old value back a second time, perhaps while another test's folder is in
    // force.
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

private:
    std::string saved_;
};

// The program need not exist; the tests of failing entries pass a folder without one. The first
// argument becomes the name of the .desktop file.
xdg::AutostartEntry reminderIn(const fs::path& folder) {
    return xdg::AutostartEntry("org.quillory.Reminder", "Quillory Birthday Reminder", folder / "reminder");
}

// A stand-in for the reminder program: it leaves `marker` when it runs.
void writeStandIn(const fs::path& program, const fs::path& marker) {
    // The path stands in single quotes in the script and so must not hold one itself. That is why
    // the test puts the marker beside the oddly named folder and not in it.
    std::ofstream(program) << "#!/bin/sh\n: > '" << marker.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
}

bool onPath(const char* program) {
    // Two fixed folders are searched, not PATH, so a gio installed elsewhere skips the test.
    for (const char* folder : {"/usr/bin", "/bin"}) {
        if (::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// `gio launch FILE`, as the desktop starts an autostart entry; its exit code. No session bus:
// GLib would start one that outlives the test.
int gioLaunch(const fs::path& entry) {
    // The inherited address is left out of the copy below, so that the variable stands in the list
    // once. The rest is passed on, with the XDG_CONFIG_HOME set at that moment.
    std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=disabled:"};
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    // The pointers are taken once the list is complete: adding a string later could move the
    // others and leave them dangling.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string gio = "gio", launch = "launch", file = entry.string();
    char* argv[] = {gio.data(), launch.data(), file.data(), nullptr};
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno. The -1 here and for a program
    // ended by a signal cannot be mistaken for an exit code, which is 0 to 255.
    if (::posix_spawnp(&pid, "gio", nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The launched program runs on its own after gio ends; a busy machine may take a while.
bool appears(const fs::path& file) {
    // Up to 600 looks with 100 ms between them make about a minute; the look comes before the
    // wait, so a quick start costs nothing.
    for (int i = 0; i < 600; ++i) {
        if (fs::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(AutostartEntry, IsStartedByGLibWhateverTheProgramsFolderIsCalled) {
    if (!onPath("gio")) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    // Each name holds something that an entry's command line treats specially: blanks, percent
    // codes, quotes, the shell's dollar and backquote, backslashes, and at last bytes that are not
    // UTF-8.
    const char* folders[] = {
        "plain",
        "a b",
        "100% sure %f %u %%",
        "quote \" and ' apostrophe",
        "dollar $HOME and `id`",
        "back\\slash\\",
        "caf\xe9 \xff folder",
    };
    int n = 0;
    for (const char* name : folders) {
        TempDir dir;
        // This folder does not exist yet, so turnOn has to make it. The object comes after dir and
        // is destroyed before it, so the variable never names a deleted folder.
        const ConfigHome config(dir / "config");
        const fs::path folder = dir / name;
        const fs::path marker = dir / ("started-" + std::to_string(++n));
        fs::create_directory(folder);
        writeStandIn(folder / "reminder", marker);
        xdg::AutostartEntry entry = reminderIn(folder);
        ASSERT_NO_THROW(entry.turnOn()) << name;
        ASSERT_TRUE(entry.file());
        // Exit code 0 says just that gio launched something; the marker shows that it was the
        // right program.
        EXPECT_EQ(gioLaunch(*entry.file()), 0) << name << ":\n" << entry.text();
        EXPECT_TRUE(appears(marker)) << name << ": the program did not start";
        entry.turnOff();
        // symlink_status does not follow links, so even a link whose target is gone would count as
        // left behind.
        EXPECT_FALSE(fs::exists(fs::symlink_status(*entry.file()))) << name;
        const fs::path ours = dir / "config" / "quillory";
        EXPECT_TRUE(!fs::exists(ours) || fs::is_empty(ours)) << name << ": turned off, something is left";
    }
}

// Root may make any folder: the folder is made as an unprivileged user.
bool asUnprivilegedUser() {
    if (::geteuid() != 0) return true;
    // The order matters: once the user id is given up, the process may no longer change its
    // groups. Real, effective and saved ids are all set, so there is no way back, and this must
    // run in a child process.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0;
}

TEST(AutostartEntry, AFolderThatCannotBeMadeIsSaidWithItsReason) {
    TempDir dir;
    // The child runs as another user and needs the execute bit to pass through this folder to the
    // one inside.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path config = dir / "config";
    fs::create_directory(config);
    // Nobody has write permission here, not even the owner, so making the autostart folder inside
    // must fail. Root would not be stopped by that.
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const ConfigHome home(config);
    const testing_support::ChildRun run = testing_support::runInChild(
        [&] {
            if (!asUnprivilegedUser()) return false;
            xdg::AutostartEntry entry = reminderIn("/usr/bin");
            try {
                entry.turnOn();
            } catch (const xdg::AutostartError& e) {
                const std::string said = e.what();
                std::fprintf(stderr, "said: %s\n", said.c_str());
                // The message must hold both the system's reason and the folder that was being
                // made, not just one of them.
                return said.find("Permission denied") != std::string::npos &&
                       said.find((config / "autostart").string()) != std::string::npos;
            }
            return false;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(run.finished);
    EXPECT_TRUE(run.succeeded) << "not the reason the autostart folder could not be made";
    EXPECT_TRUE(fs::is_empty(config));
}

TEST(AutostartEntry, AConfigurationFolderTheDesktopCannotNameIsSaidAndNothingIsWritten) {
    // A percent sign and a byte that is not UTF-8 are accepted in the program's folder by the
    // first test, but refused in the configuration folder.
    for (const char* name : {"100% config", "caf\xe9 config"}) {
        TempDir dir;
        const ConfigHome home(dir / name);
        xdg::AutostartEntry entry = reminderIn("/usr/bin");
        try {
            entry.turnOn();
            ADD_FAILURE() << name << ": written";
        } catch (const xdg::AutostartError& e) {
            // Just the temporary folder's path is looked for, so the message is free to show the
            // odd name in another form.
            EXPECT_NE(std::string(e.what()).find(dir.path().string()), std::string::npos) << e.what();
        }
        EXPECT_FALSE(entry.isOn()) << name;
        EXPECT_FALSE(fs::exists(dir / name / "autostart" / "org.quillory.Reminder.desktop")) << name;
    }
}

}  // namespace
