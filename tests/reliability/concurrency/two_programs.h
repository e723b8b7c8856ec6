#pragma once
// The two programs at once, as two drivers that each run in a process of their own: the
// reminder's scan of the public table for today's birthdays, again and again, and the
// records window's saves (add, modify, delete, now and then a password change with its
// checkpoint), again and again, on the same file.
//
// The saver keeps its birthday rows to one rule, so that every scan can be checked: birthday
// row k (RecNo 100000+k, "BIRTHDAY k") is only ever added after row k-1, and only ever
// deleted after row k-1, so the rows alive at any moment are those from `lo` to `hi`. Before
// each add and delete it says what it is about to do, after it what it did; a scan that
// read the board before and after itself knows which rows it may see and which it must.
// Beside them, a few rows have a birthday for good (RecNo 1..kStableRows, their names
// rewritten as "STABLE i Vn"), and many rows never have one (their names and dates rewritten).

#include "common/birthdays/birthdays.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace concurrency {

inline constexpr int kStableRows = 5;
inline constexpr int kPlainRows = 600;
inline constexpr std::int64_t kBirthdayBase = 100000;
inline constexpr std::int64_t kPlainBase = 1000;
// Birthday rows alive at once, at most: the oldest goes when one more is added.
inline constexpr std::int64_t kLiveBirthdays = 16;

// Shared between the processes (an anonymous shared mapping made before they fork).
struct Board {
    std::atomic<bool> stop{false};
    // The saver's journal of birthday rows, each raised only after what it says is done
    // ("committed") or just before it starts ("started").
    std::atomic<std::int64_t> addStarted{0};    // highest k whose add has begun
    std::atomic<std::int64_t> addCommitted{0};  // highest k whose add is stored
    std::atomic<std::int64_t> deleteStarted{1};    // every k below it: its delete has begun
    std::atomic<std::int64_t> deleteCommitted{1};  // every k below it: deleted

    std::atomic<std::int64_t> scans{0};
    std::atomic<std::int64_t> scanErrors{0};
    std::atomic<std::int64_t> inconsistentScans{0};
    std::atomic<std::int64_t> birthdaysSeen{0};
    std::atomic<std::int64_t> saves{0};
    std::atomic<std::int64_t> adds{0};
    std::atomic<std::int64_t> modifies{0};
    std::atomic<std::int64_t> deletes{0};
    std::atomic<std::int64_t> reopens{0};
    std::atomic<std::int64_t> passwordChanges{0};
    std::atomic<std::int64_t> checkpointsPutOff{0};  // by a reader, as designed
    std::atomic<std::int64_t> saveErrors{0};

    // The first of each, for the report.
    std::atomic_flag errorNoted = ATOMIC_FLAG_INIT;
    char firstError[512] = {};
    std::atomic_flag inconsistencyNoted = ATOMIC_FLAG_INIT;
    char firstInconsistency[512] = {};

    void noteError(const std::string& what);
    void noteInconsistency(const std::string& what);
};

// The public table of the program folder's address.mdb, filled straight through SQLite:
// the plain rows and the stable birthday rows, interleaved.
void seedPublicTable(const std::filesystem::path& database, birthdays::Day today);

// Each runs until board.stop, reached through the data sources registered for the current
// user and the settings file of `folder`, as the programs reach them.
void runScanner(Board& board, const std::filesystem::path& folder, birthdays::Day today);
void runSaver(Board& board, const std::filesystem::path& folder, birthdays::Day today);

}  // namespace concurrency
