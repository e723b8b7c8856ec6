#include "common/data/daily_backups.h"

#include "common/data/database.h"
#include "common/data/database_file.h"
#include "common/data/error.h"
#include "common/files/atomic_file.h"
#include "common/files/error.h"
#include "common/files/temp_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <system_error>
#include <vector>

namespace data {
namespace {

namespace fs = std::filesystem;
using std::chrono::sys_days;

constexpr std::string_view kDayPattern = "YYYY-MM-DD";

std::string dayText(Day day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

std::optional<Day> parsedDay(std::string_view text) {
    if (text.size() != kDayPattern.size()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kDayPattern[i] == '-' ? text[i] != '-' : !digit) return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t length) {
        int n = 0;
        for (const char c : text.substr(at, length)) n = n * 10 + (c - '0');
        return n;
    };
    const Day day{std::chrono::year(number(0, 4)), std::chrono::month(number(5, 2)), std::chrono::day(number(8, 2))};
    if (!day.ok()) return std::nullopt;
    return day;
}

// The Monday of the day's ISO week: the same for every day of that week, across a new year too.
sys_days weekOf(Day day) {
    const sys_days d{day};
    return d - std::chrono::days(std::chrono::weekday(d).iso_encoding() - 1);
}

// The rule of the header, over the days that have a copy: the ones to remove.
std::vector<Day> daysToRemove(std::vector<Day> days, Day today) {
    std::sort(days.begin(), days.end(), std::greater<>());  // newest first: a week's first is its newest
    std::set<sys_days> weeksKept;
    int daily = 0;
    int weekly = 0;
    std::vector<Day> removed;
    for (const Day day : days) {
        if (day > today) continue;
        const sys_days week = weekOf(day);
        if (daily < kDailyCopiesKept) {
            ++daily;
            weeksKept.insert(week);
        } else if (weekly < kWeeklyCopiesKept && !weeksKept.contains(week)) {
            ++weekly;
            weeksKept.insert(week);
        } else {
            removed.push_back(day);
        }
    }
    return removed;
}

// Only regular files of the copies' name; what cannot be removed stays for the next start.
void rotate(const fs::path& file, const fs::path& folder, Day today) {
    std::vector<Day> days;
    std::error_code failed;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
        std::error_code ec;
        if (!fs::is_regular_file(it->symlink_status(ec))) continue;
        if (const std::optional<Day> day = dayOfDailyBackup(file, it->path().filename().string())) days.push_back(*day);
    }
    if (failed) return;
    for (const Day day : daysToRemove(std::move(days), today)) ::unlink(dailyBackupOf(file, day).c_str());
}

fs::path failureMarkOf(const fs::path& file) {
    return files::folderOf(file) / ("." + file.filename().string() + ".backup-failed");
}

// True unless the mark was there already. A mark that cannot be made (a disk too full even
// for an empty file) only means the failure is told again at the next start.
bool markFailure(const fs::path& file) {
    const fs::path mark = failureMarkOf(file);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(mark, ec))) return false;
    try {
        files::writeFileAtomically(mark, "");
    } catch (const files::Error&) {
    }
    return true;
}

}  // namespace

fs::path dailyBackupOf(const fs::path& file, Day day) {
    return backupFolder(file) / (file.stem().string() + "-" + dayText(day) + file.extension().string());
}

std::optional<Day> dayOfDailyBackup(const fs::path& file, std::string_view name) {
    const std::string prefix = file.stem().string() + "-";
    const std::string suffix = file.extension().string();
    if (name.size() != prefix.size() + kDayPattern.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return std::nullopt;
    return parsedDay(name.substr(prefix.size(), kDayPattern.size()));
}

DailyCopy makeDailyBackup(const fs::path& file, Day today, const std::stop_token& stop) {
    const std::shared_ptr<Database> live = Database::open(file);  // a missing file makes no folder
    const fs::path folder = madeBackupFolder(file);
    const fs::path copy = dailyBackupOf(file, today);
    std::error_code ec;
    DailyCopy done = DailyCopy::AlreadyThere;
    // Anything else of that name is refused by the copy.
    if (!fs::is_regular_file(fs::symlink_status(copy, ec))) {
        live->copyTo(copy, IfThere::Refuse, stop);
        done = DailyCopy::Made;
    }
    rotate(file, folder, today);
    return done;
}

DailyBackupOutcome runDailyBackup(const fs::path& file, Day today, const std::stop_token& stop) {
    try {
        makeDailyBackup(file, today, stop);
    } catch (const Error& e) {
        if (stop.stop_requested()) return {};  // the program is ending: nothing to tell, nothing to mark
        return {e.what(), markFailure(file)};
    }
    ::unlink(failureMarkOf(file).c_str());
    return {};
}

}  // namespace data
