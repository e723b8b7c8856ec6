/*
 * Syncs a contact table with a folder of card files, both ways, against what the last sync
 * recorded: each contact's file name, file stamp, row digest and card. syncVdir lists the folder
 * into the state, runs a Pass and commits at the end. The Pass takes files unknown to the state,
 * then the table's rows, then entries whose row is gone, and from the differences decides whether
 * to write a file, change a row, delete on one side or merge. A step that cannot go on throws
 * LeftAlone and becomes a line of the report; a cancel leaves before the commit.
 */
#include "exchange/sync.h"

#include "common/data/contact_table.h"
#include "common/data/sync_state.h"
#include "exchange/contact.h"
#include "exchange/files.h"
#include "exchange/kept_card.h"
#include "exchange/sync_cards.h"
#include "exchange/sync_folder.h"
#include "exchange/sync_merge.h"

#include <sstream>

namespace exchange {
namespace {

namespace fs = std::filesystem;
using data::FileStamp;
using data::ListedFile;
using data::SyncedEntry;
using data::SyncState;

constexpr long kProgressEvery = 64;

// Thrown when the progress callback says stop. guarded does not catch it, so it unwinds the whole
// pass up to syncVdir.
struct Cancelled {};

// A card or row that this pass leaves alone, and why.
struct LeftAlone {
    std::string why;
};

bool sameRow(const std::vector<data::Value>& a, const std::vector<data::Value>& b) {
    return columnTexts(a) == columnTexts(b);
}

// One run over both sides. It holds references only, so table, folder, state, options and summary
// must outlive it.
class Pass {
public:
    Pass(data::ContactTable& table, SyncFolder& folder, SyncState& state, const SyncOptions& options,
         SyncSummary& summary)
        : table_(table), folder_(folder), state_(state), options_(options), summary_(summary) {}

    void run() {
        const std::int64_t lastRow = table_.lastRow();  // rows added by this pass are past it
        // New files come first because takeNewFile may tie a file to a row or rename a known entry
        // to it. Were the rows walked before that, a renamed file would look deleted and its
        // unchanged row would be removed.
        state_.forEachNewFile([&](const ListedFile& f) { guarded(f.name, [&] { takeNewFile(f); }); });
        summary_.unchanged += state_.forEachRow(lastRow, [&](const SyncState::RowAndState& r) {
            // A row without an entry has no file yet, so it is reported under the name it would
            // get.
            guarded(r.entry ? r.entry->file : cardFileName(r.uid), [&] { syncRow(r); });
        });
        state_.forEachGoneRow([&](const SyncedEntry& e, const std::optional<ListedFile>& f) {
            guarded(e.file, [&] { syncGoneRow(e, f); });
        });
    }

private:
    int year() const { return options_.exchange.currentYear; }

    // Only LeftAlone is turned into a report line here, so one unusable card does not stop the
    // others; any other exception ends the sync before its commit. Steps left alone count for the
    // progress too.
    void guarded(const std::string& file, const std::function<void()>& step) {
        try {
            step();
        } catch (const LeftAlone& left) {
            skip(file, left.why);
        }
        tellProgress();
    }

    void tellProgress() {
        ++seen_;
        // The callback is asked at step 64, 128 and so on, so a pass of fewer than 64 steps cannot
        // be cancelled.
        if (seen_ % kProgressEvery != 0 || !options_.exchange.progress) return;
        if (!options_.exchange.progress(Progress{seen_, -1})) throw Cancelled{};
    }

    void skip(const std::string& file, const std::string& why) {
        // The count goes on past kListed, which lets syncReport tell how many are not listed.
        ++summary_.skippedCount;
        if (summary_.skipped.size() < Summary::kListed) summary_.skipped.push_back({Place{shownName(file), 0}, why});
    }

    // Does not return. Callers rely on that: readCard, for one, dereferences read.card right after
    // the check.
    static void leaveAlone(std::string why) { throw LeftAlone{std::move(why)}; }

    vcard::Card readCard(const std::string& file, FileStamp& stamp) const {
        SyncFolder::Read read = folder_.read(file);
        if (!read.card) leaveAlone(read.why);
        // The stamp belongs to the content just read, not to the listing, so a file changed in
        // between is recorded as the version that was taken.
        stamp = read.stamp;
        return std::move(*read.card);
    }

    // The card of the row as stored now, its kept card included.
    std::string storedCard(std::int64_t id, const std::string& uid) const {
        return syncedCard(*table_.row(id), uid, keptOf(uid));
    }

    std::string keptOf(const std::string& uid) const { return table_.keptCard(uid).value_or(std::string()); }

    // What is stored now, its digest and its card, as the state keeps them.
    void record(std::int64_t id, const std::string& uid, const std::string& file, const FileStamp& stamp) {
        // Digest and card are both taken from the table, so the row and its kept card must have
        // their final form before this is called.
        state_.put(SyncedEntry{uid, file, stamp, state_.digestOf(id, uid)}, storedCard(id, uid), id);
    }

    // The number an import gives: the card's own while it is free, else the next free one.
    data::Value numberFor(const data::Value& wanted) const {
        if (!wanted.isNull()) {
            const std::optional<std::int64_t> n = parseRecordNumber(wanted.text());
            // A card asking for 120 gets it if no row has 120. A number that is taken, unreadable
            // or above kLargestNewRecNo falls through to the next free one.
            if (n && *n <= data::ContactTable::kLargestNewRecNo && !table_.rowOfRecNo(*n)) return data::Value(*n);
        }
        const std::optional<std::int64_t> next = table_.nextRecNo();
        if (!next) leaveAlone("no record number is free above the largest one stored: left alone");
        return data::Value(*next);
    }

    std::int64_t addRow(const vcard::Card& card, const std::string& uid) {
        CardAsRow asRow = rowOfCard(card, year());
        // Both reasons to leave a card alone, this one and a lack of free numbers, come up before
        // the insert, so no half-made row stays behind.
        if (!asRow.skipWhy.empty()) leaveAlone(asRow.skipWhy + ": left alone");
        asRow.columns[0] = numberFor(asRow.columns[0]);
        const std::int64_t id = table_.insert(asRow.columns);
        table_.setUid(id, uid);
        table_.keepCard(uid, asRow.kept, searchWordsOf(asRow.kept));
        ++summary_.addedToTable;
        return id;
    }

    // A file the state does not know: a new card, or one of a row first met here.
    void takeNewFile(const ListedFile& f) {
        if (!f.regular) leaveAlone("not a regular file (a link?): left alone");
        FileStamp stamp;
        const vcard::Card card = readCard(f.name, stamp);
        std::string uid = rowOfCard(card, year()).uid;
        // The new UID goes into the row and the state; the file is not rewritten here and still
        // has none.
        if (uid.empty()) uid = SyncState::newId();
        // A known UID under a new file name is either a second file, when the recorded one is
        // still listed, or a rename, when it is gone.
        if (const std::optional<SyncedEntry> known = state_.ofUid(uid)) {
            if (state_.isListed(known->file))
                leaveAlone("holds the UID of " + shownName(known->file) + ", which is synced: left alone");
            state_.rename(uid, f.name);  // renamed in the folder: read under its new name
            return;
        }
        // The entry is put with an empty digest and card, the mark by which syncRow sends the pair
        // to pairRow.
        if (const std::optional<std::int64_t> row = table_.rowOfUid(uid)) {
            // Its row is met in the walk of the rows, which pairs the two.
            state_.put(SyncedEntry{uid, f.name, stamp, std::string()}, std::string(), *row);
            return;
        }
        record(addRow(card, uid), uid, f.name, stamp);
    }

    // A row and a file of one UID met for the first time: alike, or merged with no base.
    void pairRow(const SyncState::RowAndState& r) {
        const SyncedEntry& e = *r.entry;
        // No sync of this pair was ever completed, so a missing file is not taken for a deletion:
        // the row is written out.
        if (!r.file) {
            writeFile(r, e.file);
            ++summary_.addedToFolder;
            return;
        }
        if (!r.file->regular) leaveAlone("not a regular file (a link?): left alone, its contact not synced");
        FileStamp stamp;
        const vcard::Card card = readCard(e.file, stamp);
        // Both sides are brought into the same form with the row's number and UID, so the text
        // comparison is not upset by a card that has another number or none.
        if (syncedCard(r.columns, r.uid, keptOf(r.uid)) == syncedCardOf(card, r.columns[0], r.uid, year())) {
            ++summary_.unchanged;
            return record(r.id, r.uid, e.file, stamp);
        }
        merge(r.id, r.columns, r.uid, e.file, stamp, card, std::string());
    }

    // The row counts as changed when its digest differs from the recorded one. The file is judged
    // in two steps: an equal stamp means unchanged without reading it, and a new stamp has the
    // card compared with the one last synced. So a same digest with a new card goes to
    // takeFromFolder, a new digest with an old card to writeFile, and both new to merge.
    void syncRow(const SyncState::RowAndState& r) {
        if (!r.entry) return addFile(r);
        const SyncedEntry& e = *r.entry;
        if (e.digest.empty()) return pairRow(r);
        const bool rowChanged = r.digest != e.digest;
        if (!r.file) {
            if (rowChanged) {
                writeFile(r, e.file);
                ++summary_.addedToFolder;  // removed there, changed here: the change wins
                return;
            }
            // Unchanged here and gone there: the deletion is carried over. The entry goes with the
            // row, else it would stay as one whose row is gone.
            table_.remove(r.id);
            state_.drop(r.uid);
            ++summary_.deletedFromTable;
            return;
        }
        if (!r.file->regular) leaveAlone("not a regular file (a link?): left alone, its contact not synced");
        if (r.file->stamp == e.stamp) {
            if (!rowChanged) {
                ++summary_.unchanged;
                return;
            }
            writeFile(r, e.file);
            ++summary_.updatedInFolder;
            return;
        }
        FileStamp stamp;
        const vcard::Card card = readCard(e.file, stamp);
        const std::string cardUid = rowOfCard(card, year()).uid;
        // A card without a UID passes, since takeNewFile gives such a card one without writing it
        // into the file. A different UID means another contact now sits under this name, and it
        // must not overwrite this row.
        if (!cardUid.empty() && cardUid != r.uid)
            leaveAlone("holds the UID " + cardUid + " where " + r.uid + " was: left alone");
        const std::string base = state_.cardOf(r.uid);
        const bool fileChanged = syncedCardOf(card, r.columns[0], r.uid, year()) != base;
        if (!fileChanged) {
            if (rowChanged) {
                writeFile(r, e.file);
                ++summary_.updatedInFolder;
            } else {
                // Recording the new stamp lets the next sync pass this file by without reading it.
                record(r.id, r.uid, e.file, stamp);  // touched, not changed
                ++summary_.unchanged;
            }
            return;
        }
        if (!rowChanged) return takeFromFolder(r, card, stamp);
        merge(r.id, r.columns, r.uid, e.file, stamp, card, base);
    }

    void addFile(const SyncState::RowAndState& r) {
        const std::string name = cardFileName(r.uid);
        // The row has no entry, so a listed file of that name is not known to be its own; writing
        // would overwrite someone else's card.
        if (state_.isListed(name)) leaveAlone("holds another card; the contact with UID " + r.uid + " was not written");
        writeFile(r, name);
        ++summary_.addedToFolder;
    }

    // The row as the walk read it, unchanged since: its card written, its digest kept.
    void writeFile(const SyncState::RowAndState& r, const std::string& name) {
        const std::string card = syncedCard(r.columns, r.uid, keptOf(r.uid));
        // The write comes before the entry, because the entry needs the stamp of the file as
        // written.
        const FileStamp stamp = folder_.write(name, card);
        state_.put(SyncedEntry{r.uid, name, stamp, r.digest}, card, r.id);
    }

    // Changed only in the folder: the row takes it and keeps its number.
    void takeFromFolder(const SyncState::RowAndState& r, const vcard::Card& card, const FileStamp& stamp) {
        CardAsRow asRow = rowOfCard(card, year());
        if (!asRow.skipWhy.empty()) leaveAlone(asRow.skipWhy + ": left alone");
        // The row's number wins over the card's, so an edit in the folder that drops or changes
        // the number cannot renumber the contact.
        asRow.columns[0] = r.columns[0];
        table_.replace(r.id, asRow.columns);
        table_.keepCard(r.uid, asRow.kept, searchWordsOf(asRow.kept));
        record(r.id, r.uid, r.entry->file, stamp);
        ++summary_.updatedInTable;
    }

    // Changed on both sides (or first met on both, with no base): property by property.
    void merge(std::int64_t id, const std::vector<data::Value>& stored, const std::string& uid, const std::string& file,
               const FileStamp& stamp, const vcard::Card& card, const std::string& base) {
        const std::string theirs = syncedCardOf(card, stored[0], uid, year());
        // An unusable or empty base becomes an empty card, as when the pair is first met. The
        // other two are dereferenced unchecked because they are texts syncedCard and syncedCardOf
        // have just made.
        const MergedCard merged = mergeCards(onlyCardOf(base).value_or(vcard::Card{}),
                                             *onlyCardOf(syncedCard(stored, uid, keptOf(uid))), *onlyCardOf(theirs));
        CardAsRow asRow = rowOfCard(merged.card, year());
        asRow.columns[0] = stored[0];
        if (!merged.conflicts.empty()) {
            // The copy must be made before the write below, which may replace the folder's
            // version.
            const fs::path copy = folder_.copyTo(file, options_.conflictsFolder, fs::path(cardFileName(uid)).stem().string());
            if (summary_.conflictCopies.size() < Summary::kListed) summary_.conflictCopies.push_back(copy);
            ++summary_.conflicts;
        } else {
            ++summary_.merged;
        }
        if (asRow.skipWhy.empty()) {
            if (!sameRow(asRow.columns, stored)) table_.replace(id, asRow.columns);
            if (asRow.kept != keptOf(uid)) table_.keepCard(uid, asRow.kept, searchWordsOf(asRow.kept));
        }
        const std::string synced = storedCard(id, uid);
        // The file is rewritten only if the table's card differs from what the folder's card says
        // in synced form; otherwise it stays untouched and the stamp from its reading still holds.
        const FileStamp written = synced == theirs ? stamp : folder_.write(file, synced);
        state_.put(SyncedEntry{uid, file, written, state_.digestOf(id, uid)}, synced, id);
    }

    // Known to the state, its row gone from the table.
    void syncGoneRow(const SyncedEntry& e, const std::optional<ListedFile>& f) {
        if (!f) return state_.drop(e.uid);  // gone on both sides
        if (!f->regular) leaveAlone("not a regular file (a link?): left alone");
        // remove gets the stamp it is to match. If it returns false, the file is read again and
        // judged by its content.
        if (f->stamp == e.stamp && folder_.remove(e.file, e.stamp)) {
            state_.drop(e.uid);
            ++summary_.deletedFromFolder;
            return;
        }
        FileStamp stamp;
        const vcard::Card card = readCard(e.file, stamp);
        const CardAsRow asRow = rowOfCard(card, year());
        if (!asRow.uid.empty() && asRow.uid != e.uid)
            leaveAlone("holds the UID " + asRow.uid + " where " + e.uid + " was: left alone");
        // A new stamp over the card last synced is no change, so the file goes as well, this time
        // matched against the stamp of the reading.
        if (syncedCardOf(card, asRow.columns[0], e.uid, year()) == state_.cardOf(e.uid) &&
            folder_.remove(e.file, stamp)) {
            state_.drop(e.uid);
            ++summary_.deletedFromFolder;
            return;
        }
        // Deleted here, changed there: the change wins.
        record(addRow(card, e.uid), e.uid, e.file, stamp);
    }

    data::ContactTable& table_;
    SyncFolder& folder_;
    SyncState& state_;
    const SyncOptions& options_;
    SyncSummary& summary_;
    // Steps done so far, those left alone included.
    long seen_ = 0;
};

// The id of the folder's sync state; a folder without one gets a new one.
std::string folderId(SyncFolder& folder, SyncSummary& summary) {
    // The marker in the folder, not its path, ties it to its state, so a folder that was moved
    // keeps its history.
    if (const std::optional<std::string> id = folder.markerId()) return *id;
    const std::string id = SyncState::newId();
    folder.writeMarker(id);
    summary.firstSync = true;
    return id;
}

}  // namespace

// The order matters: UIDs are committed on their own, then one write spans the listing, the pass
// and the state, so rows and what is recorded of them are stored together. Files are written
// during the pass and are not undone by a cancel or an error.
SyncSummary syncVdir(data::ContactTable& table, const fs::path& vdir, const SyncOptions& options) {
    SyncFolder folder(vdir);
    SyncSummary summary;
    // The UIDs first, for good: a file written with one must find its row again after a kill.
    if (!SyncState::everyRowHasAUid(table)) {
        table.begin();
        table.giveEveryRowAUid();
        table.commit();
    }
    data::TableWrite write(table);  // also keeps a second pass out until this one ends
    const std::string id = folderId(folder, summary);
    SyncState state(table, id);
    // One folder holds one table's cards: the other's would come in as new contacts.
    if (state.otherTable())
        throw Error(vdir.string() + " is synced with the other mode's table; give each mode a folder of its own");
    // The folder may already carry an id while the state is empty, as after a first sync cancelled
    // once the marker was written.
    if (!state.knowsAny()) summary.firstSync = true;
    state.clearListing();
    folder.list([&](const data::ListedFile& f) { state.list(f); });
    state.endListing();
    // A copy, so the default conflicts folder beside the database can be filled in without
    // touching the caller's options.
    SyncOptions told = options;
    if (told.conflictsFolder.empty()) told.conflictsFolder = table.databaseFile().parent_path() / kConflictsFolder;
    try {
        Pass(table, folder, state, told, summary).run();
    } catch (const Cancelled&) {
        summary.cancelled = true;
        return summary;
    }
    // Checked before the commit: entries recorded for files that are not in this folder would look
    // like deletions next time, and their rows would be removed.
    if (folder.markerId() != id) throw Error(vdir.string() + " was moved or replaced during the sync");
    // The listing serves this pass alone and is emptied so that it is not stored with the commit.
    state.clearListing();
    write.commit();
    return summary;
}

std::string syncReport(const SyncSummary& s) {
    std::ostringstream out;
    if (s.cancelled) out << "Cancelled: the register was left as it was; the next sync takes up the files written.\n";
    if (s.firstSync) out << "A first sync with this folder: contacts on both sides were paired by UID; nothing was deleted.\n";
    out << "Into the register: added " << s.addedToTable << ", updated " << s.updatedInTable << ", deleted "
        << s.deletedFromTable << ".\n";
    out << "Into the folder: added " << s.addedToFolder << ", updated " << s.updatedInFolder << ", deleted "
        << s.deletedFromFolder << ".\n";
    out << "Merged " << s.merged << ", conflicts " << s.conflicts << ", unchanged " << s.unchanged << ", left alone "
        << s.skippedCount << ".\n";
    if (s.conflicts > 0) {
        out << "Conflicts: the register's values were kept; the folder's versions are in:\n";
        for (const fs::path& copy : s.conflictCopies) out << "  " << copy.string() << "\n";
    }
    if (s.skippedCount > 0) {
        out << "Left alone:\n";
        for (const SkippedContact& skipped : s.skipped) out << "  " << skipped.where.file << ": " << skipped.why << "\n";
        // With 1200 left alone and 1000 of them listed, this adds "... and 200 more".
        if (s.skippedCount > static_cast<long>(s.skipped.size()))
            out << "  ... and " << s.skippedCount - static_cast<long>(s.skipped.size()) << " more\n";
    }
    return out.str();
}

}  // namespace exchange
