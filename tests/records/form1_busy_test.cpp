// Saves while another program works on the file: an import through quillory-db whose input
// comes slowly, and a write lock another connection holds past the busy timeout.

#include "tests/records/records_fixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace records_test;
using records::form1;
using toolkit::Answer;
using toolkit::Icon;

// Saves through the records window while the database is in use elsewhere, and checks both the
// window and the stored rows. In the first test a spawned import is fed through a pipe and held at
// a known point, a read of empty input, while the save is made; then it gets the rest and must
// finish. The second test runs a table of cases: prepare the entry, take a write lock, save, check
// that nothing was lost, release the lock and save again. The import has to be seen waiting before
// the save, and the lock has to come after the preparation, which may itself write.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Numbers run from `from` to from + count - 1, so cards(0, 300) and cards(300, 100) give 400
// different names with no overlap.
std::string cards(int from, int count) {
    std::string out;
    for (int i = from; i < from + count; ++i)
        out += "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Piped " + std::to_string(i) + "\r\nEND:VCARD\r\n";
    return out;
}

// A set, because a directory is listed in no fixed order and two listings are compared as wholes.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Polls about every 10 ms and gives up after 60 seconds. The condition is tested before the
// deadline, so it is tried at least once and a late success still counts.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// `quillory-db import FOLDER -`, its standard input a pipe the test writes when it likes.
class SlowImport {
public:
    explicit SlowImport(const fs::path& folder, const fs::path& output) {
        int pipe[2];
        // Close-on-exec keeps the child from inheriting the writing end. If it held a copy,
        // closing writer_ here would not bring it the end of its input.
        if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        writer_ = pipe[1];
        const std::string tool = std::string(std::getenv("QUILLORY_TEST_BIN")) + "/quillory-db";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy made on standard input does not carry the close-on-exec flag, so this one end
        // survives into the tool.
        posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Comes after the open above, so that errors land in the same file as the normal output
        // and can be printed when a check fails.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const std::string folderText = folder.string();
        // posix_spawn takes pointers to non-const characters. They point into `tool` and
        // `folderText`, which therefore have to live until the call returns.
        char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("import"),
                        const_cast<char*>(folderText.c_str()), const_cast<char*>("-"), nullptr};
        const int rc = posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[0]);
        if (rc != 0) throw std::runtime_error("posix_spawn " + tool);
    }
    // Covers a test that stops early: if exitCode() has not collected the process, it is killed
    // and waited for, so neither a running tool nor a zombie outlives the test.
    ~SlowImport() {
        end();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would close the same descriptor and wait for the same process a second time.
    SlowImport(const SlowImport&) = delete;
    SlowImport& operator=(const SlowImport&) = delete;

    void write(const std::string& text) {
        // A pipe may take just part of the text, so the loop goes on from the count already taken.
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(writer_, text.data() + done, text.size() - done);
            if (n <= 0) throw std::runtime_error("write to the import");
            done += static_cast<std::size_t>(n);
        }
    }
    // Everything written is taken, and the tool waits in a read of its standard input for more.
    bool waitsForMore() const {
        return waitFor([&] {
            int unread = -1;
            // FIONREAD gives the bytes still unread in the pipe. Zero alone is not enough, as the
            // tool may have taken them and still be working on them.
            if (::ioctl(writer_, FIONREAD, &unread) != 0 || unread != 0) return false;
            // For a blocked process this file starts with the system call number and then its
            // arguments in hexadecimal, so a read of descriptor 0 shows as the number of read
            // followed by 0x0. For a running process it holds a word instead, the number fails to
            // parse, and the poll goes on.
            std::ifstream syscall("/proc/" + std::to_string(pid_) + "/syscall");
            long number = -1;
            std::string fd;
            return syscall >> number >> fd && number == SYS_read && fd == "0x0";
        });
    }
    // The files the tool holds open in `folder` that have no name there: its spool.
    std::vector<struct stat> unnamedFilesIn(const fs::path& folder) const {
        std::vector<struct stat> found;
        const fs::path fds = "/proc/" + std::to_string(pid_) + "/fd";
        for (const auto& entry : fs::directory_iterator(fds)) {
            std::error_code ec;
            // The link text of an open file without a name still begins with its folder, so the
            // parent path can be compared. A descriptor closed since the listing sets `ec` and is
            // passed over.
            const fs::path target = fs::read_symlink(entry.path(), ec);
            struct stat st {};
            if (ec || target.parent_path() != folder || ::stat(entry.path().c_str(), &st) != 0) continue;
            // A link count of zero means that no directory entry leads to the file; the database
            // itself has a name and is left out. The stat above goes through the /proc entry and
            // so reaches the open file even without one.
            if (S_ISREG(st.st_mode) && st.st_nlink == 0) found.push_back(st);
        }
        return found;
    }
    // Closing the writing end is what tells the tool that its input is over. Marking it -1 makes a
    // second call, as from the destructor, do nothing.
    void end() {
        if (writer_ >= 0) ::close(writer_);
        writer_ = -1;
    }
    // Blocks until the tool exits, so end() has to be called first, or the tool would wait for
    // input and this for the tool. A process ended by a signal gives -1.
    int exitCode() {
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        // Once collected, the number may be given to another process; -1 keeps the destructor from
        // killing that one.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int writer_ = -1;
};

struct Window : WindowOverAsha {
    void typeNewEntry() {
        form1& f = *window;
        f.Command5->click();
        f.rec1->setText("21");
        f.cat1->setEditText("Mrs.");
        f.tnam->setText("MEERA");
        f.cmbdd->setCurrentIndex(29);
        f.cmbmm->setCurrentIndex(3);
        f.txtyr->setText("1980");
    }
    // The first column of a row is the record number, compared as text.
    bool holds(const std::string& recNo) const {
        for (const auto& r : db.rows("reminder"))
            if (r[0] == recNo) return true;
        return false;
    }
};

}  // namespace

TEST(Busy, ASaveLandsWhileAnImportStillReadsItsInput) {
    Window s;
    form1& w = s.w();
    testing_support::TempDir scratch;
    // Taken before the import starts, so a spool with a name would show up as a difference.
    const std::set<std::string> before = namesIn(s.db.folder());
    SlowImport import(s.db.folder(), scratch / "output");
    import.write(cards(0, 300));  // past the first bytes that tell the format
    ASSERT_TRUE(import.waitsForMore());

    const std::vector<struct stat> spool = import.unnamedFilesIn(s.db.folder());
    EXPECT_EQ(spool.size(), 1u) << "the input is held beside the database, with no name";
    // The mask drops the file type and leaves the permission bits: read and write for the owner
    // alone.
    for (const struct stat& st : spool) EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(namesIn(s.db.folder()), before);

    s.typeNewEntry();
    w.Command8->click();
    EXPECT_TRUE(s.shell.boxes.empty());
    EXPECT_TRUE(w.Frame5->isVisible()) << "back in the browse state";
    EXPECT_TRUE(s.holds("21")) << "the save landed while the import read on";
    EXPECT_EQ(w.Label15->text(), "2");

    import.write(cards(300, 100));
    import.end();
    EXPECT_EQ(import.exitCode(), 0) << testing_support::readFile(scratch / "output");
    EXPECT_NE(testing_support::readFile(scratch / "output").find("Read 400, added 400"), std::string::npos)
        << testing_support::readFile(scratch / "output");
    // One row from the start, the one typed here and 400 imported ones.
    EXPECT_EQ(s.db.rows("reminder").size(), 402u);
    EXPECT_EQ(namesIn(s.db.folder()), before) << "no spool left behind";
}

// Each save meets the lock: the message, the state and every typed value kept, the table as
// it was; once the lock is gone the same save lands.
TEST(Busy, ASaveMeetingALockedFileSaysSoAndKeepsTheEntry) {
    const struct {
        const char* name;
        std::function<void(Window&)> begin;  // up to the click that saves
        // Called twice in each case, first against the lock and then after its release, so it must
        // not depend on anything its first call used up.
        std::function<void(Window&)> save;
        std::function<void(Window&)> kept;   // the window as it was before the save
        std::function<void(Window&)> landed;
    } cases[] = {
        {"Add New", [](Window& s) { s.typeNewEntry(); }, [](Window& s) { s.w().Command8->click(); },
         [](Window& s) {
             EXPECT_TRUE(s.w().Frame1->isVisible()) << "still adding";
             EXPECT_EQ(s.w().Label17->text(), "an");
             EXPECT_EQ(s.w().rec1->text(), "21");
             EXPECT_EQ(s.w().tnam->text(), "MEERA");
             EXPECT_EQ(s.w().cat1->currentText(), "Mrs.");
             EXPECT_EQ(s.w().txtyr->text(), "1980");
             EXPECT_EQ(s.w().Label15->text(), "1");
         },
         [](Window& s) {
             EXPECT_TRUE(s.holds("21"));
             EXPECT_EQ(s.w().Label15->text(), "2");
         }},
        {"Modify",
         [](Window& s) {
             s.w().Command6->click();
             s.w().tnam->setText("ASHA R");
         },
         [](Window& s) { s.w().Command8->click(); },
         [](Window& s) {
             EXPECT_TRUE(s.w().Frame1->isVisible()) << "still modifying";
             EXPECT_EQ(s.w().Label17->text(), "md");
             EXPECT_EQ(s.w().tnam->text(), "ASHA R");
         },
         [](Window& s) { EXPECT_EQ(s.db.rows("reminder")[0][1], "ASHA R"); }},
        {"Delete",
         [](Window& s) {
             s.db.addContact("reminder", ravi());
             // The row was added behind the window's back; loading again makes the count 2 before
             // the lock is taken.
             s.w().Load();  // two rows: the first on display
         },
         [](Window& s) {
             // Queued inside the save because both attempts ask for confirmation.
             s.shell.answers.push_back(Answer::Yes);
             s.w().Command7->click();
             // The question is taken out of the record, so the shared checks below can expect
             // exactly one message under the lock and none after it, as for the other cases.
             std::erase_if(s.shell.boxes, [](const auto& box) { return box.title == "Confirm ?"; });
         },
         [](Window& s) {
             EXPECT_TRUE(s.w().Frame5->isVisible());
             EXPECT_EQ(s.w().label32[0]->text(), "7") << "the row still on display";
             EXPECT_EQ(s.w().label32[2]->text(), "ASHA RAO");
             EXPECT_EQ(s.w().Label15->text(), "2");
         },
         [](Window& s) {
             EXPECT_EQ(s.db.rows("reminder").size(), 1u);
             EXPECT_EQ(s.w().label32[0]->text(), "9");
             EXPECT_EQ(s.w().Label15->text(), "1");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window s;
        c.begin(s);
        // Read after `begin`, since the Delete case adds a row there, and before the failed save
        // it is compared with.
        const auto rows = s.db.rows("reminder");
        testing_support::WriteLock lock(s.db);
        c.save(s);
        ASSERT_EQ(s.shell.boxes.size(), 1u);
        EXPECT_EQ(s.shell.boxes[0].text, "The Records Are In Use By Another Program, Try Again !");
        EXPECT_EQ(s.shell.boxes[0].title, "Error !");
        EXPECT_EQ(s.shell.boxes[0].icon, Icon::Critical);
        c.kept(s);
        EXPECT_EQ(s.db.rows("reminder"), rows) << "nothing stored";

        lock.release();
        // Without this the message of the failed save would still be there and the check after the
        // second one would fail.
        s.shell.boxes.clear();
        c.save(s);
        EXPECT_TRUE(s.shell.boxes.empty());
        EXPECT_TRUE(s.w().Frame5->isVisible());
        c.landed(s);
    }
}
