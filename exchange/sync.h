#pragma once
// Two-way sync between one contact table and a vdir folder (one card per contact, the
// folder a sync engine such as vdirsyncer carries to a CardDAV server).
//
// One pass compares each side with the state of the last sync, kept in the database file
// per table and folder, and moves only what changed: a change on one side goes to the
// other, a deletion on one side removes what the other side had unchanged, a change on
// both sides is merged property by property, and where both changed the same property
// the register's value wins and the folder's version is kept in the conflicts folder.
// The table is written in one transaction; the folder's files are written (temporary
// name, then rename) before it commits, so a pass cut short at any moment leaves a state
// the next pass converges from.

#include "exchange/exchange.h"
#include "exchange/files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace data {
class ContactTable;
}

namespace exchange {

struct SyncSummary {
    // Each way: into the table from the folder, and into the folder from the table.
    long addedToTable = 0, updatedInTable = 0, deletedFromTable = 0;
    long addedToFolder = 0, updatedInFolder = 0, deletedFromFolder = 0;
    long merged = 0;     // changed on both sides, merged without a conflict
    long conflicts = 0;  // the same property changed on both sides: the folder's card kept aside
    long unchanged = 0;
    // Files left alone: not vCards, not readable as one, links..., with why; the first
    // Summary::kListed of them, skippedCount counts all.
    std::vector<SkippedContact> skipped;
    long skippedCount = 0;
    // Where the folder's version of each conflict was kept (the first Summary::kListed).
    std::vector<std::filesystem::path> conflictCopies;
    bool firstSync = false;  // the folder had no state here: paired by UID, nothing deleted
    bool cancelled = false;  // the table as it was; files written meanwhile are taken up next time
};

// Beside the database file (in the program folder) unless told otherwise: outside the
// vdir, so that no engine uploads it.
inline constexpr const char* kConflictsFolder = "sync-conflicts";

struct SyncOptions {
    Options exchange;                       // the year for ages, progress and Cancel
    std::filesystem::path conflictsFolder;  // empty: kConflictsFolder beside the database file
};

// exchange::Error for a folder that cannot be read or written, or that was moved or
// replaced during the pass; data::Error (kCurrentlyLocked) while another writer holds the
// table past the busy timeout. Either way the table is as it was; the files written before
// are taken up by the next pass.
SyncSummary syncVdir(data::ContactTable& table, const std::filesystem::path& vdir, const SyncOptions& options);

// The summary in lines of text, as the import's.
std::string syncReport(const SyncSummary& summary);

}  // namespace exchange
