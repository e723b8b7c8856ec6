// Which folder the programs use, and the user's own folder of an installed copy: laid out
// once, never replaced.

#include "common/settings/folder_layout.h"
#include "common/settings/install_settings.h"
#include "common/settings/program_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Sets or clears a variable for the test's lifetime.
class ScopedVariable {
public:
    // The old value is copied into a string because the text behind getenv's pointer may change
    // with the next setenv. A null value clears the variable. For the name only the pointer is
    // kept, so it must outlive this object, as string literals do.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // An empty optional means the variable was not set before, which is different from being set
    // to an empty text: the first is unset again, the second restored as empty.
    ~ScopedVariable() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, possibly after another object had set it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// Gives the nine permission bits, or -1 when the path cannot be examined, so that a missing file
// never matches an expected mode. A link is followed to its target, and a sticky bit is cut off.
int modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// An installed copy: bin/ with programs only, the delivered settings in share/quillory/.
struct Installed {
    // The order of the members matters. Each path is built from those above it, and the variable
    // takes its text from dataHome, which must exist by then. Destruction runs backwards, so the
    // variable is restored before the folder object goes.
    TempDir dir;
    fs::path bin = dir / "usr" / "bin";
    fs::path delivered = dir / "usr" / "share" / "quillory" / "quillory.conf";
    fs::path dataHome = dir / "home" / "data";
    fs::path userFolder = dataHome / "quillory";
    ScopedVariable data{"XDG_DATA_HOME", dataHome.c_str()};

    // Neither dataHome nor userFolder is created here: each test decides whether they are absent,
    // a folder, a link or a plain file.
    Installed() {
        fs::create_directories(bin);
        fs::create_directories(delivered.parent_path());
        write(delivered, "database_password=wexlunod4736\n");
    }
};

TEST(ProgramFolder, AFolderWithItsSettingsFileIsUsedAsItIs) {
    TempDir dir;
    write(dir / "quillory.conf", "database_password=x\n");
    EXPECT_FALSE(settings::isInstalledCopy(dir.path()));
    EXPECT_EQ(settings::dataFolderOf(dir.path()), dir.path());
    EXPECT_EQ(settings::deliveredSettingsFile(dir.path()), dir / "quillory.conf");
}

TEST(ProgramFolder, AnyEntryNamedLikeTheSettingsFileMakesItAProgramFolder) {
    TempDir dir;
    // The target does not exist, so a check that follows the link would find nothing. The name
    // alone has to decide.
    fs::create_symlink(dir / "nowhere", dir / "quillory.conf");
    EXPECT_EQ(settings::dataFolderOf(dir.path()), dir.path());
}

TEST(ProgramFolder, AnInstalledCopyUsesTheUsersOwnFolder) {
    Installed copy;
    EXPECT_TRUE(settings::isInstalledCopy(copy.bin));
    EXPECT_EQ(settings::dataFolderOf(copy.bin), copy.userFolder);
    EXPECT_EQ(settings::deliveredSettingsFile(copy.bin), copy.bin.parent_path() / "share" / "quillory" / "quillory.conf");
}

TEST(ProgramFolder, ARelativeDataHomeGivesWayToTheHomeFolder) {
    Installed copy;
    // This second object for the same variable is destroyed before the fixture's, so the relative
    // value gives way to the fixture's first, and that one to the value from before the test.
    const ScopedVariable relative("XDG_DATA_HOME", "relative/data");
    const ScopedVariable home("HOME", (copy.dir / "home").c_str());
    EXPECT_EQ(settings::dataFolderOf(copy.bin), copy.dir / "home" / ".local" / "share" / "quillory");
}

TEST(UserFolder, IsLaidOutOnceWithPrivateFilesAndNeverReplaced) {
    Installed copy;
    // The modes are checked as well as the result: 0700 on the folder and 0600 on both files keep
    // other users out whatever the umask of the run.
    EXPECT_EQ(settings::layOutUserFolder(copy.userFolder, copy.delivered), settings::Layout::Created);
    EXPECT_EQ(modeOf(copy.userFolder), 0700);
    EXPECT_EQ(modeOf(copy.userFolder / "address.mdb"), 0600);
    EXPECT_EQ(modeOf(copy.userFolder / "quillory.conf"), 0600);
    EXPECT_EQ(settings::InstallSettings::load(copy.userFolder).databasePassword(), "wexlunod4736");

    struct stat before {};
    ASSERT_EQ(::stat((copy.userFolder / "address.mdb").c_str(), &before), 0);
    write(copy.delivered, "database_password=changed\n");  // an upgrade's new delivered file
    EXPECT_EQ(settings::layOutUserFolder(copy.userFolder, copy.delivered), settings::Layout::Kept);
    struct stat after {};
    ASSERT_EQ(::stat((copy.userFolder / "address.mdb").c_str(), &after), 0);
    // The inode would differ if a new file had been renamed over the old one, and the modification
    // time if the old one had been written in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // The password must still be the first one, as the existing database was made while that one
    // was delivered.
    EXPECT_EQ(settings::InstallSettings::load(copy.userFolder).databasePassword(), "wexlunod4736");
}

TEST(UserFolder, AnAddressMdbThatIsNotOursIsLeftAsItIs) {
    Installed copy;
    fs::create_directories(copy.userFolder);
    write(copy.userFolder / "address.mdb", "my own notes");
    EXPECT_THROW(settings::layOutUserFolder(copy.userFolder, copy.delivered), settings::LayoutError);
    std::ifstream in(copy.userFolder / "address.mdb");
    // Reading the bytes back shows that the refusal came before anything was written over the
    // user's file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "my own notes");
}

TEST(UserFolder, ThatCannotBeMadeIsSaid) {
    Installed copy;
    fs::create_directories(copy.dataHome.parent_path());
    // A plain file in place of the parent folder makes the creation fail for root too, whom a
    // folder without write permission would not stop.
    write(copy.dataHome, "a file where the folder should be");
    EXPECT_THROW(settings::layOutUserFolder(copy.userFolder, copy.delivered), settings::LayoutError);
}

// One state of the user's folder and the answer expected for it. A null text in said selects the
// accepting branch of the test, any other text the refusing one.
struct FolderCase {
    const char* what;
    mode_t mode;
    bool someoneElses;  // owned by another user: only root can make it so
    bool throughLink;   // the user's folder is a link to it
    const char* said;   // in the refusal; nothing when the folder is used
};

TEST(UserFolder, IsUsedOnlyWhenItIsTheUsersOwnAndNoOneElseMayWriteIntoIt) {
    const FolderCase cases[] = {
        {"own, 0700", 0700, false, false, nullptr},
        {"own, 0755", 0755, false, false, nullptr},
        {"own, through a link", 0700, false, true, nullptr},
        {"own, writable by all", 0777, false, false, "others can write"},
        {"own, writable by the group", 0770, false, false, "others can write"},
        {"own, writable by all, through a link", 01777, false, true, "others can write"},
        {"someone else's", 0700, true, false, "belongs to someone else"},
        {"someone else's, through a link", 0755, true, true, "belongs to someone else"},
        {"someone else's, writable by all, through a link", 01777, true, true, "belongs to someone else"},
    };
    for (const FolderCase& c : cases) {
        if (c.someoneElses && ::geteuid() != 0) continue;  // the unprivileged runs of the suite see these
        Installed copy;
        fs::create_directories(copy.dataHome);
        // With a link, the real folder is elsewhere and userFolder merely points to it. Mode and
        // owner are set on the target, so the check has to look through the link to see them.
        const fs::path target = c.throughLink ? copy.dir / "elsewhere" : copy.userFolder;
        fs::create_directory(target);
        if (c.throughLink) fs::create_directory_symlink(target, copy.userFolder);
        // The mode is set by a separate chmod because the umask would take bits away at creation:
        // with 022, a folder asked for as 0777 would come out as 0755.
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        if (c.someoneElses) {
            ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        }
        if (!c.said) {
            EXPECT_EQ(settings::layOutUserFolder(copy.userFolder, copy.delivered), settings::Layout::Created) << c.what;
            EXPECT_FALSE(settings::whyNotOwnFolder(copy.userFolder)) << c.what;
            continue;
        }
        try {
            settings::layOutUserFolder(copy.userFolder, copy.delivered);
            // Reached only when no exception came. The failure is recorded without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": used";
        } catch (const settings::FolderRefused& e) {
            // Where a foreign folder is also writable by all, the owner is the reason that must be
            // named.
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << c.what << ": " << e.what();
            // The message must carry the path the user knows, even when the trouble lies behind a
            // link.
            EXPECT_NE(std::string(e.what()).find(copy.userFolder.string()), std::string::npos) << e.what();
        }
        // The refusal has to come before the first write, since files put into such a folder would
        // be within other users' reach.
        EXPECT_TRUE(fs::is_empty(target)) << c.what << ": something was written there";
        EXPECT_TRUE(settings::whyNotOwnFolder(copy.userFolder)) << c.what;
    }
}

TEST(UserFolder, NotThereYetIsNoReasonToRefuseIt) {
    Installed copy;
    // A first start finds no folder yet. A reason given here would speak against a folder that the
    // layout is about to create.
    EXPECT_FALSE(settings::whyNotOwnFolder(copy.userFolder));
}

TEST(UserFolder, WithoutADeliveredSettingsFileNothingIsMade) {
    Installed copy;
    fs::remove(copy.delivered);
    EXPECT_THROW(settings::layOutUserFolder(copy.userFolder, copy.delivered), settings::LayoutError);
    // A missing delivered file must be noticed before the database is made. The check covers
    // address.mdb, not whether the folder itself was created.
    EXPECT_FALSE(fs::exists(copy.userFolder / "address.mdb"));
}

}  // namespace
