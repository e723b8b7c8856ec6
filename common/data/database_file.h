#pragma once
// The delivered database file: created only by the delivery tool, never by the programs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// Creates `file` (mode 0600, WAL journal) with the tables `reminder` and `personal` empty,
// `pass` holding the no-password marker "QZ", and the database password kept as a hash.
// The file is built under a temporary name beside it and only takes its name once it is
// complete and on disk, so that no one ever sees it half made.
// Refuses an existing file: throws Error(kCannotOpen) and leaves it untouched.
void createDatabaseFile(const std::filesystem::path& file, std::string_view databasePassword);

// The temporary name of a build in progress starts with this, after the file's own name.
inline constexpr std::string_view kIncompleteSuffix = ".incomplete-";

// Removes what builds of `file` that were killed left behind; a build still running is
// left alone.
void removeAbandonedBuilds(const std::filesystem::path& file);

// Nothing when the existing `file` is a database file of ours; otherwise what it is instead,
// in words for its owner ("an empty file", "not an SQLite database", ...). Only looks.
std::optional<std::string> whyNotOurDatabase(const std::filesystem::path& file);

// Something in a database file that Quillory did not make.
struct ForeignObject {
    std::string type;   // "trigger", "view" or "table", as SQLite names it
    std::string name;
    std::string table;  // the one a trigger is on
};

// A table whose UIDs outlive its deleted rows, its trigger missing.
struct UidsOfDeletedRows {
    std::string table;
    std::int64_t count = 0;  // UIDs of rows that are gone
};

// What a look at an existing file found; only looks.
struct FileCheck {
    std::optional<std::string> notOurs;  // what the file is instead; then nothing more was looked at
    std::vector<ForeignObject> foreign;  // the file is not Quillory's while there is one
    std::vector<UidsOfDeletedRows> uidsLeft;  // mended at the next open
    std::vector<std::string> findIndexesOutOfStep;  // of these tables; built anew at the next find
    bool sound() const { return !notOurs && foreign.empty() && uidsLeft.empty() && findIndexesOutOfStep.empty(); }
};
// With `findIndexes`, the find indexes too: every row of both tables read.
FileCheck checkDatabaseFile(const std::filesystem::path& file, bool findIndexes = false);

struct RepairDone {
    std::vector<ForeignObject> dropped;  // the triggers; views and reshaped tables stay
    std::vector<UidsOfDeletedRows> mended;
    std::vector<std::string> rebuilt;  // the tables whose find index was built anew
};
// Keeps a copy of `file` as `copy` (a new file, mode 0600; one already there is refused),
// then drops the triggers Quillory did not make, mends the UIDs and builds anew the find
// indexes that are not in step, in one transaction that
// holds the file from before the copy. Never touches Quillory's own triggers. A file that is
// no database of ours: kCannotOpen, and nothing made.
RepairDone repairDatabaseFile(const std::filesystem::path& file, const std::filesystem::path& copy);

// A consistent copy of `file` as `copy`, through SQLite, also while the programs write to it:
// a new file of mode 0600. One already there is refused (kCannotOpen, and left as it is),
// unless `replace` is asked and it is a regular file, which the copy then replaces whole.
enum class BackupTarget { New, Replace };
void backUpDatabaseFile(const std::filesystem::path& file, const std::filesystem::path& copy,
                        BackupTarget target = BackupTarget::New);

// The highest `PRAGMA user_version` this program reads. The delivered file has 0; a later
// Quillory that stores what this one would lose or misread raises it.
inline constexpr std::int64_t kFileVersion = 0;

// The folder beside `file` where copies of it are kept (mode 0700 when made here).
std::filesystem::path backupFolder(const std::filesystem::path& file);
// backupFolder(file), made when missing, with what copies that were killed left in it
// removed. Anything there that is not a folder, a link to one included, is refused
// (kCannotOpen) and never followed.
std::filesystem::path madeBackupFolder(const std::filesystem::path& file);

// Puts the copy `backup` into the live `file`: refused (kCannotOpen, `file` untouched) when
// `backup` is not a database of ours by the check at open, is of a newer file version, or
// does not take `databasePassword` (the programs could not open it once restored);
// otherwise `file` is kept first as a new copy in backupFolder(file), then the whole of
// `backup` is written into it through SQLite in one transaction, so that a journal beside
// `file` is never replayed onto it. Another connection holding `file` past the busy
// timeout: kCurrentlyLocked, untouched. Answers the name of the kept copy.
std::filesystem::path restoreDatabaseFile(const std::filesystem::path& file, const std::filesystem::path& backup,
                                          std::string_view databasePassword);

}  // namespace data
