// What an export may replace: a regular file, or a folder of cards; never a FIFO, a socket,
// a device or a link (which may point anywhere, /dev/null included). And the temporary
// files of exports that were killed go at the next export to the same place.

#include "tests/exchange/exchange_fixture.h"

#include "exchange/files.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

namespace exchange_tests {
namespace {

namespace fs = std::filesystem;
using exchange::Format;

void makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);
}

// What is at a name, as lstat and readlink see it, and a regular file's bytes.
std::string snapshot(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "nothing";
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_rdev);
    if (S_ISLNK(st.st_mode)) what += " -> " + fs::read_symlink(path).string();
    if (S_ISREG(st.st_mode)) what += " " + testing_support::readFile(path);
    return what;
}

bool anyTempFileIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) return true;
    return false;
}

struct Target {
    const char* name;
    std::function<void(const fs::path& target, const fs::path& dir)> make;
};

// As root, a node like /dev/null's made in the test's folder: the real one is never touched.
const Target kRefusedTargets[] = {
    {"fifo", [](const fs::path& t, const fs::path&) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }},
    {"socket", [](const fs::path& t, const fs::path&) { makeSocket(t); }},
    {"device", [](const fs::path& t, const fs::path&) {
         if (::geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
         ASSERT_EQ(::mknod(t.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
     }},
    {"link to a fifo", [](const fs::path& t, const fs::path& d) {
         ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
         fs::create_symlink(d / "fifo", t);
     }},
    {"link to a file", [](const fs::path& t, const fs::path& d) {
         std::ofstream(d / "elsewhere.vcf") << "someone's";
         fs::create_symlink(d / "elsewhere.vcf", t);
     }},
    {"dangling link", [](const fs::path& t, const fs::path& d) { fs::create_symlink(d / "nowhere", t); }},
};

TEST(ExportTargets, WhatIsNeitherAFileNorAFolderIsRefusedAndKept) {
    for (const Target& target : kRefusedTargets) {
        SCOPED_TRACE(target.name);
        ExchangeFixture f;
        f.source.add({"1", "JANE", "", "", "", "", "", "", "", "", "", "No Webpage", ""});
        const fs::path file = f.dir / "out.vcf";
        target.make(file, f.dir.path());
        if (testing::Test::IsSkipped()) continue;
        const std::string before = snapshot(file), aside = snapshot(f.dir / "elsewhere.vcf");
        const auto run = testing_support::runInChild(
            [&] {
                try {
                    exchange::exportFile(f.source.table(), file, Format::VCard, options());
                } catch (const exchange::Error&) {
                    return true;
                }
                return false;
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(run.finished) << "the export hung";
        EXPECT_TRUE(run.succeeded) << "the export was not refused with the exchange's error";
        EXPECT_EQ(snapshot(file), before);
        EXPECT_EQ(snapshot(f.dir / "elsewhere.vcf"), aside);
        EXPECT_FALSE(anyTempFileIn(f.dir.path()));
    }
}

TEST(ExportTargets, ARegularFileIsReplacedAndAMissingOneMade) {
    ExchangeFixture f;
    f.source.add({"1", "JANE", "", "", "", "", "", "", "", "", "", "No Webpage", ""});
    std::ofstream(f.dir / "old.vcf") << "old";
    for (const char* name : {"old.vcf", "new.vcf"}) {
        exchange::exportFile(f.source.table(), f.dir / name, Format::VCard, options());
        EXPECT_NE(testing_support::readFile(f.dir / name).find("FN:JANE"), std::string::npos) << name;
    }
}

// A card file in the vdir is a target like any other.
TEST(ExportTargets, AVdirCardThatIsNoRegularFileIsRefusedAndKept) {
    ExchangeFixture f;
    f.source.add({"1", "JANE", "", "", "", "", "", "", "", "", "", "No Webpage", ""});
    const fs::path cards = f.dir / "cards";
    exchange::exportVdir(f.source.table(), cards, options());
    const fs::path card = fs::directory_iterator(cards)->path();
    fs::remove(card);
    ASSERT_EQ(::mkfifo(card.c_str(), 0600), 0);
    EXPECT_THROW(exchange::exportVdir(f.source.table(), cards, options()), exchange::Error);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(card)));
}

// A killed export leaves its temporary file; the next export to the same file removes it,
// unless a writer still holds it locked. Other files' are left to their own exports.
TEST(ExportTargets, TheTemporaryFilesOfKilledExportsGoAtTheNextExport) {
    struct Case {
        const char* name;
        bool locked;
        bool removed;
    };
    const Case cases[] = {
        {".out.vcf.tmp-Ab3xY9", false, true},
        {".out.vcf.tmp-lockd1", true, false},
        {".other.vcf.tmp-Ab3xY9", false, false},
        {"out.vcf.tmp", false, false},
    };
    ExchangeFixture f;
    f.source.add({"1", "JANE", "", "", "", "", "", "", "", "", "", "No Webpage", ""});
    std::vector<int> locks;
    for (const Case& c : cases) {
        std::ofstream(f.dir / c.name) << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:HALF";
        if (c.locked) {
            locks.push_back(::open((f.dir / c.name).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
    }
    exchange::exportFile(f.source.table(), f.dir / "out.vcf", Format::VCard, options());
    for (const int fd : locks) ::close(fd);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(f.dir / c.name), !c.removed) << c.name;
}

TEST(ExportTargets, TheTemporaryFilesOfAKilledVdirExportGoAtTheNext) {
    ExchangeFixture f;
    f.source.add({"1", "JANE", "", "", "", "", "", "", "", "", "", "No Webpage", ""});
    const fs::path cards = f.dir / "cards";
    fs::create_directory(cards);
    std::ofstream(cards / ".someone.vcf.tmp-Ab3xY9") << "BEGIN:VCARD";
    std::ofstream(cards / ".notes.txt.tmp-Ab3xY9") << "not a card";
    exchange::exportVdir(f.source.table(), cards, options());
    EXPECT_FALSE(fs::exists(cards / ".someone.vcf.tmp-Ab3xY9"));
    EXPECT_TRUE(fs::exists(cards / ".notes.txt.tmp-Ab3xY9"));
}

}  // namespace
}  // namespace exchange_tests
