// The reminder scanning the public table while the records window saves into it, each in a
// process of its own, for 60 s (10 minutes with QUILLORY_LONG=1): neither may see an error,
// and every scan must list what the table held while it ran.

#include "tests/reliability/concurrency/two_programs.h"
#include "tests/support/database_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// QUILLORY_CONCURRENCY_SECONDS sets another length, for a quick look by hand.
std::chrono::seconds runLength() {
    if (const char* seconds = std::getenv("QUILLORY_CONCURRENCY_SECONDS")) return std::chrono::seconds(std::atol(seconds));
    const char* isLong = std::getenv("QUILLORY_LONG");
    return isLong && std::string(isLong) == "1" ? 600s : 60s;
}

birthdays::Day today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The board lives in memory that both children share with this process.
class SharedBoard {
public:
    SharedBoard()
        : memory_(::mmap(nullptr, sizeof(concurrency::Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1,
                         0)) {
        if (memory_ == MAP_FAILED) throw std::bad_alloc();
        board_ = new (memory_) concurrency::Board;
    }
    ~SharedBoard() {
        board_->~Board();
        ::munmap(memory_, sizeof(concurrency::Board));
    }
    SharedBoard(const SharedBoard&) = delete;
    SharedBoard& operator=(const SharedBoard&) = delete;
    concurrency::Board& operator*() const { return *board_; }
    concurrency::Board* operator->() const { return board_; }

private:
    void* memory_;
    concurrency::Board* board_;
};

// A child that runs `work` and ends without unwinding this process's state (the fixture's
// folder belongs to the parent). Any other failure than the layer's own is its exit code 2.
template <typename Work>
pid_t startChild(concurrency::Board& board, Work work) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    int code = 0;
    try {
        work();
    } catch (const std::exception& e) {
        board.noteError(std::string("outside the data layer: ") + e.what());
        code = 2;
    }
    std::_Exit(code);
}

// The exit status, or nothing when it had not ended by the deadline (it is killed then).
std::optional<int> finish(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(50ms);
    }
    return status;
}

std::string describe(const std::optional<int>& status) {
    if (!status) return "still running long after the stop: killed";
    if (WIFEXITED(*status)) return "exit code " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return "killed by signal " + std::to_string(WTERMSIG(*status));
    return "status " + std::to_string(*status);
}

}  // namespace

TEST(TwoProgramsAtOnce, EveryScanListsWhatTheTableHeldAndNoOneSeesAnError) {
    const testing_support::DatabaseFixture fixture;  // registers the data sources for this user
    const birthdays::Day day = today();
    concurrency::seedPublicTable(fixture.database(), day);
    const SharedBoard board;

    const pid_t saver = startChild(*board, [&] { concurrency::runSaver(*board, fixture.folder(), day); });
    const pid_t scanner = startChild(*board, [&] { concurrency::runScanner(*board, fixture.folder(), day); });
    ASSERT_GT(saver, 0);
    ASSERT_GT(scanner, 0);

    const auto length = runLength();
    std::this_thread::sleep_for(length);
    board->stop = true;
    // Generous: a loaded machine may take long to finish one scan or save.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    const std::optional<int> saverStatus = finish(saver, deadline);
    const std::optional<int> scannerStatus = finish(scanner, deadline);

    const std::string seconds = std::to_string(length.count()) + " s";
    const std::int64_t errors = board->scanErrors + board->saveErrors;
    std::cout << "FIGURE | concurrency | reminder scans of the public table while the records window saves (" << seconds
              << "), each checked against the saver's journal | " << board->scans << " | "
              << board->inconsistentScans << " | " << board->scanErrors << " scan errors, " << board->birthdaysSeen
              << " birthdays listed\n"
              << "FIGURE | concurrency | records window saves (add, modify, delete, password change) while the reminder scans ("
              << seconds << ") | " << board->saves << " | " << board->saveErrors << " | " << board->adds << " adds, "
              << board->modifies << " modifies, " << board->deletes << " deletes, " << board->passwordChanges
              << " password changes (" << board->checkpointsPutOff << " checkpoints put off by the reader), "
              << board->reopens << " reopenings of the file\n"
              << "FIGURE | concurrency | errors seen by either program (\"database is locked\" or any other) | "
              << board->scans + board->saves << " | " << errors << " | "
              << (errors ? board->firstError : "none") << "\n";

    EXPECT_EQ(board->scanErrors, 0) << board->firstError;
    EXPECT_EQ(board->saveErrors, 0) << board->firstError;
    EXPECT_EQ(board->inconsistentScans, 0) << "first: " << board->firstInconsistency;
    EXPECT_TRUE(saverStatus && WIFEXITED(*saverStatus) && WEXITSTATUS(*saverStatus) == 0)
        << "saver: " << describe(saverStatus) << " " << board->firstError;
    EXPECT_TRUE(scannerStatus && WIFEXITED(*scannerStatus) && WEXITSTATUS(*scannerStatus) == 0)
        << "scanner: " << describe(scannerStatus) << " " << board->firstError;
    // Both really ran side by side.
    EXPECT_GT(board->scans, 0);
    EXPECT_GT(board->deletes, 0);
}
