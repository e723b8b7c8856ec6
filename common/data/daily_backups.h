#pragma once
// Today's copy of the live file, made at the first start of each day, and the rotation that
// keeps a few of the older ones.
//
// The copies are backupFolder(file)/NAME-YYYY-MM-DD.EXT for the live NAME.EXT
// (backups/address-2026-12-22.mdb), mode 0600, made through SQLite's online backup under a
// temporary name and given their own only once whole and on disk. Only regular files of
// exactly that name, for a real date, are ever removed: the copies a restore keeps
// (address-before-restore-*.mdb), the user's own files and anything else in the folder are
// left alone.
//
// Which copies stay, once today's is there (of those dated up to today; one dated later, left
// by a clock that was set back, stays and counts for nothing):
//   - the 7 newest;
//   - of the older ones, the newest copy of each of the 4 most recent ISO weeks (Monday to
//     Sunday) that hold an older copy and none of those 7.
// Every other copy of that name is removed. A copy that fails removes nothing.

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace data {

using Day = std::chrono::year_month_day;

inline constexpr int kDailyCopiesKept = 7;
inline constexpr int kWeeklyCopiesKept = 4;

// The automatic copy of `file` for `day`.
std::filesystem::path dailyBackupOf(const std::filesystem::path& file, Day day);
// The day of the automatic copy of `file` named `name`; nothing for any other name.
std::optional<Day> dayOfDailyBackup(const std::filesystem::path& file, std::string_view name);

enum class DailyCopy { Made, AlreadyThere };
// Today's copy of `file` unless there is one, then the rotation. A file that cannot be
// opened, a backup folder that cannot be made or is no folder, a copy that fails (a full
// disk): Error, and every older copy kept. Once `stop` is asked for, a copy under way ends
// within a step and fails, leaving nothing.
DailyCopy makeDailyBackup(const std::filesystem::path& file, Day today, const std::stop_token& stop = {});

// The programs' start: makeDailyBackup, its failures told once. A mark beside `file` (not in
// the backup folder, which may be what fails) keeps that one was told; a copy that is there
// removes it, so that a later failure is told again.
struct DailyBackupOutcome {
    std::optional<std::string> failure;  // why today's copy is not there
    bool tell = false;                   // the first failure since a copy was there
};
DailyBackupOutcome runDailyBackup(const std::filesystem::path& file, Day today, const std::stop_token& stop = {});

}  // namespace data
