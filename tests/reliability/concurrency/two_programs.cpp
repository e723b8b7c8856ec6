/*
 * Fills the reminder table with rows of known number, name and date, then works on it from two
 * loops: one scans it for today's birthdays, the other adds, rewrites and deletes rows. Seeding,
 * saver and check share the name makers at the top, so a RecNo alone tells which names its row may
 * carry. The loops meet only in the database and in Board: Saver raises marks around each add and
 * delete, and runScanner reads them on both sides of a scan to build the Window that checkScan
 * judges by. Seeding must come first, since Saver's constructor looks up the seeded rows and
 * throws if their counts differ.
 */
#include "tests/reliability/concurrency/two_programs.h"

#include "access/password_rules.h"
#include "common/data/connection.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/data/recordset.h"
#include "common/settings/install_settings.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace concurrency {
namespace {

constexpr std::string_view kDataSource = "reminder";  // the reminder's, and the public mode's
constexpr std::int64_t kReopenEvery = 25;              // saves' rounds between two mode switches
constexpr std::int64_t kPasswordChangeEvery = 100;     // and between two password changes

// test_and_set returns the flag's old value, so the first caller alone gets past it and later
// texts are dropped. At most 511 bytes are copied, which leaves room for the terminator. The flag
// goes up before the copy: it says a text is claimed, not that it is complete.
void copyOnce(std::atomic_flag& noted, char (&to)[512], const std::string& what) {
    if (noted.test_and_set()) return;
    const std::size_t n = std::min(what.size(), sizeof to - 1);
    std::memcpy(to, what.data(), n);
    to[n] = '\0';
}

// 29 February is a birthday only in leap years: every year used here is one.
int leapYear(std::int64_t n) { return 1940 + 4 * static_cast<int>(n % 15); }

// Only the year varies with n (n = 1 gives 1944, n = 15 gives 1940 again), so a row rewritten with
// a new n keeps its birthday today.
data::Date birthdayDate(birthdays::Day today, std::int64_t n) { return {leapYear(n), today.month, today.day}; }

// Another month altogether: never today's birthday.
data::Date plainDate(birthdays::Day today, std::int64_t n) {
    // December wraps to January (12 % 12 + 1 = 1) and January gives 2, so the month always differs
    // from today's. Days stay within 1 to 28, which every month has.
    return {1950 + static_cast<int>(n % 50), today.month % 12 + 1, 1 + static_cast<int>(n % 28)};
}

std::string stableName(std::int64_t recNo, std::int64_t version) {
    return "STABLE " + std::to_string(recNo) + " V" + std::to_string(version);
}
// Any version passes, because the saver may rewrite the row while a scan runs. The " V" in the
// prefix keeps record 1 from matching "STABLE 12 V3", and the size test refuses a name with no
// version digits, which all_of alone would let through.
bool isStableName(std::int64_t recNo, const std::string& name) {
    const std::string prefix = "STABLE " + std::to_string(recNo) + " V";
    return name.starts_with(prefix) && name.size() > prefix.size() &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}
// No version here: the saver never modifies a birthday row, so checkScan can compare the whole
// name.
std::string birthdayName(std::int64_t k) { return "BIRTHDAY " + std::to_string(k); }
std::string plainName(std::int64_t recNo, std::int64_t version) {
    return "PLAIN " + std::to_string(recNo) + " V" + std::to_string(version);
}

// ---- the seed, straight through SQLite ----

class RawDatabase {
public:
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
    explicit RawDatabase(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail("open");
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }
    // Binds number, name and date; the ten fixed values are the same ones Saver::writeColumns puts
    // into fields 3 to 12.
    void insert(std::int64_t recNo, const std::string& name, const data::Date& dob) {
        sqlite3_stmt* statement = nullptr;
        const char* sql =
            "INSERT INTO reminder VALUES (?1, ?2, ?3, '40', 'MALE', '0123-456', '98765', '1 MAIN STREET', 'PUNE', "
            "'INDIA', 'someone@example.com', 'No Webpage', 'Mr.')";
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) fail("prepare");
        sqlite3_bind_int64(statement, 1, recNo);
        sqlite3_bind_text(statement, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        const std::string iso = dob.iso();
        sqlite3_bind_text(statement, 3, iso.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        // Finalized before the result is judged, so a throw leaves no statement behind that would
        // make sqlite3_close refuse to close the handle.
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) fail("insert");
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error("seeding failed at " + what + ": " + sqlite3_errmsg(db_));
    }
    sqlite3* db_ = nullptr;
};

// ---- the reminder's side ----

struct Entry {
    std::int64_t recNo;
    std::string name;
};

// Splits "100003.   BIRTHDAY 3" at the first dot followed by three spaces: RecNo 100003, and the
// name from four characters further on.
std::optional<Entry> parseEntry(const std::string& entry) {
    const std::size_t dot = entry.find(".   ");
    // A dot at position 0 means no digits; all_of would accept the empty string and stoll would
    // then throw.
    if (dot == 0 || dot == std::string::npos) return std::nullopt;
    const std::string digits = entry.substr(0, dot);
    // The limit of 12 digits keeps stoll within the range of its result.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 12)
        return std::nullopt;
    return Entry{std::stoll(digits), entry.substr(dot + 4)};
}

// What the board said before the scan began and after it ended.
struct Window {
    std::int64_t goneBefore;   // rows below it were deleted before the scan: never seen
    std::int64_t thereBefore;  // rows up to it were stored before the scan
    std::int64_t keptAfter;    // rows from it on were not yet being deleted at its end
    std::int64_t startedBy;    // rows above it were not yet being added at its end: never seen
};

// Nothing when the entries are what the table can have held during the scan; otherwise why not.
std::optional<std::string> checkScan(const std::vector<std::string>& found, const Window& w) {
    // Worked example: round 19 has ended, so rows 1 to 3 are deleted and 19 is stored (goneBefore
    // 4, thereBefore 19). During the scan row 20's add and row 4's delete begin (startedBy 20,
    // keptAfter 5). Rows 5 to 19 must then be listed, 4 and 20 may be, and 3 or 21 is an
    // inconsistency.
    std::set<std::int64_t> seen;
    std::set<std::int64_t> birthdaysSeen;
    for (const std::string& text : found) {
        const std::optional<Entry> entry = parseEntry(text);
        if (!entry) return "an entry that is no record: \"" + text + "\"";
        if (!seen.insert(entry->recNo).second) return "listed twice: \"" + text + "\"";
        if (entry->recNo >= 1 && entry->recNo <= kStableRows) {
            if (!isStableName(entry->recNo, entry->name))
                return "a stable row with a name it never had: \"" + text + "\"";
        } else if (entry->recNo > kBirthdayBase) {
            const std::int64_t k = entry->recNo - kBirthdayBase;
            if (entry->name != birthdayName(k)) return "a birthday row with another's name: \"" + text + "\"";
            if (k < w.goneBefore) return "deleted before the scan began: \"" + text + "\"";
            if (k > w.startedBy) return "not yet added when the scan ended: \"" + text + "\"";
            birthdaysSeen.insert(k);
        } else {
            // Reached by the plain rows, 1000 to 1599, and by any other number outside the stable
            // and birthday ranges.
            return "a row without today's birthday: \"" + text + "\"";
        }
    }
    for (std::int64_t recNo = 1; recNo <= kStableRows; ++recNo) {
        if (!seen.contains(recNo)) return "stable row " + std::to_string(recNo) + " missed";
    }
    // The range is empty when no row surely lived through the whole scan, as before the first add,
    // when thereBefore is 0.
    for (std::int64_t k = std::max<std::int64_t>(w.keptAfter, 1); k <= w.thereBefore; ++k) {
        if (!birthdaysSeen.contains(k)) return "birthday row " + std::to_string(k) + " there all along, missed";
    }
    return std::nullopt;
}

// One run of the reminder program: its settings, its connection, the public table, the scan.
std::vector<std::string> remindersScan(const std::filesystem::path& folder, birthdays::Day today) {
    // Settings, connection and cursor are made afresh for each scan. The cursor is declared after
    // its connection, so it is destroyed first.
    const settings::InstallSettings settings = settings::InstallSettings::load(folder);
    data::Connection connection;
    connection.open(settings.connectionString(kDataSource));
    data::Recordset rows;
    rows.open(modes::selectAllFrom(modes::tableOf(modes::Mode::Public)), connection);
    std::vector<std::string> found;
    birthdays::scan(rows, today, found);
    return found;
}

// ---- the records window's side ----

struct Contact {
    std::int64_t recNo;
    std::string name;
    data::Date dob;
};

// Plays the records window on one long-lived cursor, finding rows again by bookmarks collected at
// the start or after an add. A data::Error from any step, save a put-off checkpoint, leaves run()
// and ends the saver.
class Saver {
public:
    Saver(Board& board, const std::filesystem::path& folder, birthdays::Day today)
        : board_(board), settings_(settings::InstallSettings::load(folder)), today_(today) {
        // The cursor must be open before findSeededRows can walk it.
        openTable();
        findSeededRows();
    }

    void run() {
        // stop is looked at only between rounds, so a round once begun is finished. Rounds count
        // from 1, as the birthday rows do: round k adds row k.
        for (std::int64_t k = 1; !board_.stop; ++k) {
            if (k % kReopenEvery == 0) reopen();
            if (k % kPasswordChangeEvery == 0) changePassword(k);
            addBirthday(k);
            modifyPlain(k);
            modifyStable(k);
            // The add comes first, so 17 rows live for a moment; round 17 is the first to delete,
            // and it removes row 1.
            if (static_cast<std::int64_t>(birthdays_.size()) > kLiveBirthdays) deleteOldestBirthday();
        }
    }

private:
    // As the records window opens its mode's table: a new connection and cursor, the old
    // pair released.
    void openTable() {
        cn_ = std::make_unique<data::Connection>();
        rs_ = std::make_unique<data::Recordset>();
        cn_->open(settings_.connectionString(modes::dataSourceOf(modes::Mode::Public)));
        rs_->open(modes::selectAllFrom(modes::tableOf(modes::Mode::Public)), *cn_);
    }

    // A switch to the personal mode and back: the file is let go and taken again.
    void reopen() {
        // The cursor goes before the connection it was opened on, and both before openTable, which
        // would otherwise replace the connection under a living cursor. The bookmarks are kept and
        // used on the new cursor, so they must stay valid from one cursor to the next.
        rs_.reset();
        cn_.reset();
        openTable();
        board_.reopens++;
    }

    // As the change-password window stores it: the freed content erased, the new hash
    // written, then the journal folded into the file, which a reader at that moment may
    // put off (the window says nothing of it then).
    void changePassword(std::int64_t k) {
        // A second connection, opened while cn_ stays open on the public table.
        data::Connection connection;
        connection.open(settings_.connectionString(modes::dataSourceOf(modes::Mode::Personal)));
        data::Recordset pass;
        pass.open(modes::selectAllFrom("pass"), connection);
        connection.eraseFreedContent();
        pass.setField(0, data::Value(personal::storedFormOf("secret " + std::to_string(k))));
        pass.update();
        try {
            // Only the checkpoint may fail without ending the saver: the password is already
            // stored by then, so the change is counted either way.
            connection.checkpoint();
        } catch (const data::Error&) {
            board_.checkpointsPutOff++;
        }
        board_.passwordChanges++;
        saved();
    }

    void findSeededRows() {
        for (; !rs_->eof(); rs_->moveNext()) {
            // Every number above kStableRows counts as plain, so birthday rows left from an
            // earlier run would spoil the count below: the saver needs a freshly seeded table.
            const auto recNo = static_cast<std::int64_t>(rs_->field(0).number());
            (recNo <= kStableRows ? stable_ : plain_).emplace(recNo, rs_->bookmark());
        }
        if (stable_.size() != kStableRows || plain_.size() != kPlainRows) throw std::runtime_error("seed not found");
    }

    // The window writes every box into its column, the record number as typed.
    void writeColumns(const Contact& c) {
        rs_->setField(0, data::Value(std::to_string(c.recNo)));
        rs_->setField(1, data::Value(c.name));
        rs_->setField(2, data::Value(c.dob));
        rs_->setField(3, data::Value(std::string("40")));
        rs_->setField(4, data::Value(std::string("MALE")));
        rs_->setField(5, data::Value(std::string("0123-456")));
        rs_->setField(6, data::Value(std::string("98765")));
        rs_->setField(7, data::Value(std::string("1 MAIN STREET")));
        rs_->setField(8, data::Value(std::string("PUNE")));
        rs_->setField(9, data::Value(std::string("INDIA")));
        rs_->setField(10, data::Value(std::string("someone@example.com")));
        rs_->setField(11, data::Value(std::string("No Webpage")));
        rs_->setField(12, data::Value(std::string("Mr.")));
    }

    // After a save or a delete the window shows the current row.
    void showCurrent() {
        for (int i = 0; i < rs_->fieldCount(); ++i) (void)rs_->field(i);
    }

    // Counts adds, modifies, deletes and password changes alike: three a round at first, four once
    // deletes begin, one more when the password changes.
    void saved() { board_.saves++; }

    void addBirthday(std::int64_t k) {
        // Raised before the insert, so a scan that lists row k finds addStarted at k or more when
        // it ends. Raised later, a legitimate row could be reported as not yet added.
        board_.addStarted = k;
        rs_->addNew();
        writeColumns({kBirthdayBase + k, birthdayName(k), birthdayDate(today_, k)});
        rs_->update();
        // Raised only after the update, since a scan that reads k here is required to find row k.
        board_.addCommitted = k;
        birthdays_.push_back(rs_->bookmark());
        showCurrent();
        board_.adds++;
        saved();
    }

    void modify(data::Recordset::Bookmark row, const Contact& c) {
        rs_->moveTo(row);
        writeColumns(c);
        rs_->update();
        showCurrent();
        board_.modifies++;
        saved();
    }

    void modifyPlain(std::int64_t k) {
        // Walks the map in RecNo order: round 1 takes index 1 (RecNo 1001), round 600 comes back
        // to index 0 (RecNo 1000).
        const auto row = std::next(plain_.begin(), static_cast<std::ptrdiff_t>(k % kPlainRows));
        modify(row->second, {row->first, plainName(row->first, k), plainDate(today_, k)});
    }

    void modifyStable(std::int64_t k) {
        const auto row = std::next(stable_.begin(), static_cast<std::ptrdiff_t>(k % kStableRows));
        // The date keeps today's month and day, so the row must appear in every scan even while it
        // is rewritten. Round 1 takes RecNo 2, round 5 takes RecNo 1.
        modify(row->second, {row->first, stableName(row->first, k), birthdayDate(today_, k)});
    }

    void deleteOldestBirthday() {
        // The mark starts at 1 and stands one past the last deleted row, so it is also the number
        // of the oldest live row, the one at the front of birthdays_.
        const std::int64_t k = board_.deleteCommitted;
        // Raised before the removal, to free a scan in progress from having to find row k;
        // deleteCommitted follows only after it, because from then on a new scan must not see the
        // row.
        board_.deleteStarted = k + 1;
        rs_->moveTo(birthdays_.front());
        rs_->remove();
        board_.deleteCommitted = k + 1;
        birthdays_.pop_front();
        rs_->moveNext();
        // If the deleted row was the last, the cursor steps back to the new last row, so that
        // showCurrent has a row to read.
        if (rs_->eof()) rs_->moveLast();
        showCurrent();
        board_.deletes++;
        saved();
    }

    Board& board_;
    const settings::InstallSettings settings_;
    const birthdays::Day today_;
    std::unique_ptr<data::Connection> cn_;
    // Declared after cn_, so it is destroyed before the connection it reads through.
    std::unique_ptr<data::Recordset> rs_;
    std::map<std::int64_t, data::Recordset::Bookmark> stable_, plain_;  // by RecNo
    std::deque<data::Recordset::Bookmark> birthdays_;  // the live ones, oldest first
};

}  // namespace

void Board::noteError(const std::string& what) { copyOnce(errorNoted, firstError, what); }

void Board::noteInconsistency(const std::string& what) { copyOnce(inconsistencyNoted, firstInconsistency, what); }

void seedPublicTable(const std::filesystem::path& database, birthdays::Day today) {
    RawDatabase db(database);
    // One transaction for all 605 rows: if an insert throws, COMMIT is skipped and closing the
    // handle rolls everything back.
    db.exec("BEGIN IMMEDIATE");
    const int spacing = kPlainRows / kStableRows;
    for (int i = 0; i < kPlainRows; ++i) {
        // The spacing is 600 / 5 = 120, so stable rows go in at i = 60, 180, 300, 420 and 540 as
        // RecNo 1 to 5, each in the middle of its stretch of plain rows.
        if (i % spacing == spacing / 2) {
            const std::int64_t recNo = i / spacing + 1;
            db.insert(recNo, stableName(recNo, 0), birthdayDate(today, recNo));
        }
        const std::int64_t recNo = kPlainBase + i;
        db.insert(recNo, plainName(recNo, 0), plainDate(today, i));
    }
    db.exec("COMMIT");
}

void runScanner(Board& board, const std::filesystem::path& folder, birthdays::Day today) {
    while (!board.stop) {
        Window window{};
        // The committed marks are read before the scan and the started marks after it. Swapping
        // either pair would make the window too strict, and changes made during the scan would
        // look like inconsistencies.
        window.goneBefore = board.deleteCommitted;
        window.thereBefore = board.addCommitted;
        std::vector<std::string> found;
        try {
            found = remindersScan(folder, today);
        } catch (const data::Error& e) {
            // A failed scan has no list to check; it still counts in scans, but not in
            // inconsistentScans.
            board.scanErrors++;
            board.noteError(std::string("reminder's scan: ") + e.what());
            board.scans++;
            continue;
        }
        window.keptAfter = board.deleteStarted;
        window.startedBy = board.addStarted;
        if (const std::optional<std::string> why = checkScan(found, window)) {
            board.inconsistentScans++;
            board.noteInconsistency(*why);
        }
        // Adds every entry listed, the stable rows included, whether or not the check passed.
        board.birthdaysSeen += static_cast<std::int64_t>(found.size());
        board.scans++;
    }
}

// A save that fails ends the saver: from there its journal could no longer be trusted.
void runSaver(Board& board, const std::filesystem::path& folder, birthdays::Day today) {
    try {
        // Building the Saver is inside the try too, so a data::Error while opening the table
        // counts as a save error. The temporary is destroyed at the end of this statement, which
        // releases its cursor and connection.
        Saver(board, folder, today).run();
    } catch (const data::Error& e) {
        board.saveErrors++;
        board.noteError(std::string("records window's save: ") + e.what());
    }
}

}  // namespace concurrency
