// The cursor against a real delivered file: positions and moves, columns by position,
// adding, editing, cancelling, deleting, refused saves, several connections, and the
// promise that no statement stays active between calls.

#include "common/data/connection.h"
#include "common/data/error.h"
#include "common/data/recordset.h"
#include "common/data/value.h"
#include "tests/data/data_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using data::Date;
using data::ErrorNumber;
using data::Recordset;
using data::Value;
using data_tests::DataFolder;
using data_tests::RawFile;

using data_tests::failureOf;

namespace {

// Rows the cursor reads per statement run (recordset.cpp): a few on a jump to either end,
// many on the walk from there. Walks must cross both kinds of boundary.
constexpr int kEndChunk = 32;
constexpr int kChunk = 2048;
constexpr int kColumns = 13;

// Where the cursor is, as one word: "BOF", "EOF", "empty", the current RecNo, or the
// error number that reading the current row fails with.
std::string where(const Recordset& rs) {
    if (rs.bof() && rs.eof()) return "empty";
    if (rs.bof()) return "BOF";
    if (rs.eof()) return "EOF";
    try {
        return rs.field(0).text();
    } catch (const data::Error& e) {
        return "error " + std::to_string(e.number());
    }
}

std::vector<std::string> storedRecNos(const DataFolder& folder, const std::string& table = "reminder") {
    return RawFile(folder.database()).rows("SELECT RecNo FROM \"" + table + "\" ORDER BY rowid");
}

// Schema and every row of every table: what a refused or hostile call must leave alone.
std::vector<std::string> wholeFile(const DataFolder& folder) {
    RawFile raw(folder.database());
    std::vector<std::string> out = raw.rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    for (const char* table : {"reminder", "personal", "pass"}) {
        for (const std::string& row : raw.rows(std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
            out.push_back(std::string(table) + ": " + row);
        }
    }
    return out;
}

// A contact as the records window writes it: text in every column but the date of birth,
// empty text in the optional ones.
std::vector<Value> contact(const std::string& recNo, const std::string& name) {
    return {recNo, name, Date{1990, 5, 7}, "34", "MALE", "", "", "", "", "", "", "No Webpage", "Mr."};
}

void writeColumns(Recordset& rs, const std::vector<Value>& values) {
    for (int i = 0; i < static_cast<int>(values.size()); ++i) rs.setField(i, values[i]);
}

// Another program on the same file, with no busy timeout so that a held lock shows at once.
// A statement left un-reset holds a read transaction, and then a full checkpoint after a
// write cannot finish; a transaction left open stops the write itself.
class OtherProgram {
public:
    explicit OtherProgram(const DataFolder& folder) : raw_(folder.database()) {
        raw_.exec("CREATE TABLE IF NOT EXISTS scratch (n INTEGER)");
    }

    // Empty while the file is free; otherwise what stood in the way.
    std::string blockedBy() {
        if (raw_.exec("INSERT INTO scratch VALUES (1)") != SQLITE_OK) return "a write lock";
        const std::vector<std::string> checkpoint = raw_.rows("PRAGMA wal_checkpoint(TRUNCATE)");
        if (checkpoint.size() != 1 || checkpoint[0].rfind("0|", 0) != 0) return "a read transaction";
        if (raw_.exec("BEGIN IMMEDIATE") != SQLITE_OK) return "a write lock";
        raw_.exec("ROLLBACK");
        return "";
    }

private:
    RawFile raw_;
};

// A delivered file and a cursor on one of its tables.
struct Cursor {
    void openOn(const std::string& table = "reminder") {
        connection = folder.connect();
        rs.open("Select * from " + table, connection);
    }

    DataFolder folder;
    data::Connection connection;
    Recordset rs;  // after the connection: closed first
};

class RecordsetTest : public ::testing::Test, protected Cursor {};

// --- Moves ----------------------------------------------------------------------------

enum class Move { First, Last, Next, Previous };

// A row removed at `at` (index in stored order) of `rows`, then the move `then`, which
// lands on the record number `landsOn` (or "BOF", "EOF").
struct RemovedRowCase {
    const char* name;
    int rows;
    int at;
    Move then;
    std::string landsOn;
};

// Where a removed row leaves the cursor: still there, neither BOF nor EOF, but it can be
// neither read, written nor deleted.
void expectOnARemovedRow(Recordset& rs) {
    EXPECT_FALSE(rs.bof());
    EXPECT_FALSE(rs.eof());
    EXPECT_EQ(failureOf([&] { rs.field(0); }), data::kNoCurrentRow);
    EXPECT_EQ(failureOf([&] { rs.setField(1, "X"); }), data::kNoCurrentRow);
    EXPECT_EQ(failureOf([&] { rs.remove(); }), data::kNoCurrentRow);
}

void apply(Recordset& rs, Move move) {
    switch (move) {
    case Move::First: rs.moveFirst(); return;
    case Move::Last: rs.moveLast(); return;
    case Move::Next: rs.moveNext(); return;
    case Move::Previous: rs.movePrevious(); return;
    }
}

// What the moves must do over `size` rows: -1 is BOF, `size` is EOF.
class PositionModel {
public:
    explicit PositionModel(int size) : size_(size), at_(size > 0 ? 0 : -1) {}

    bool bof() const { return size_ == 0 || at_ == -1; }
    bool eof() const { return size_ == 0 || at_ == size_; }
    std::optional<int> row() const { return bof() || eof() ? std::nullopt : std::optional<int>(at_); }

    // A refused move leaves the position alone.
    std::optional<ErrorNumber> apply(Move move) {
        switch (move) {
        case Move::First:
        case Move::Last:
            if (size_ == 0) return data::kNoCurrentRow;
            at_ = move == Move::First ? 0 : size_ - 1;
            return std::nullopt;
        case Move::Next:
            if (eof()) return data::kNoCurrentRow;
            ++at_;
            return std::nullopt;
        case Move::Previous:
            if (bof()) return data::kNoCurrentRow;
            --at_;
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    int size_;
    int at_;
};

struct WalkCase {
    const char* name;
    int rows;
    bool gaps;  // rows removed here and there, so row ids are not consecutive
};

class RecordsetWalkTest : public RecordsetTest, public ::testing::WithParamInterface<WalkCase> {
protected:
    // Stored order differs from RecNo order: the cursor must not sort.
    void seed() {
        const int rows = GetParam().rows;
        const int half = rows / 2;
        if (rows > half) folder.seed(half + 1, rows);
        if (half > 0) folder.seed(1, half);
        if (GetParam().gaps) folder.exec("DELETE FROM reminder WHERE rowid % 97 = 0");
        expected = storedRecNos(folder);
    }

    // The position, the row's columns, and the 3021 of reading or writing without a row.
    void expectAt(const PositionModel& model, const std::string& after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(rs.bof(), model.bof());
        EXPECT_EQ(rs.eof(), model.eof());
        if (const std::optional<int> row = model.row()) {
            const std::string& recNo = expected[static_cast<std::size_t>(*row)];
            EXPECT_EQ(rs.field(0).text(), recNo);
            EXPECT_EQ(rs.field(1).text(), "N" + recNo);
            EXPECT_EQ(rs.absolutePosition(), *row + 1);
        } else {
            EXPECT_EQ(failureOf([&] { rs.field(0); }), data::kNoCurrentRow);
            EXPECT_EQ(failureOf([&] { rs.field(12); }), data::kNoCurrentRow);
            EXPECT_EQ(failureOf([&] { rs.setField(1, "X"); }), data::kNoCurrentRow);
            EXPECT_EQ(failureOf([&] { rs.absolutePosition(); }), data::kNoCurrentRow);
        }
    }

    std::vector<std::string> walkForward() {
        std::vector<std::string> seen;
        for (; !rs.eof(); rs.moveNext()) seen.push_back(rs.field(0).text());
        return seen;
    }

    std::vector<std::string> walkBackward() {
        std::vector<std::string> seen;
        for (rs.moveLast(); !rs.bof(); rs.movePrevious()) seen.push_back(rs.field(0).text());
        return seen;
    }

    std::vector<std::string> expected;  // RecNo in stored order
};

TEST_P(RecordsetWalkTest, WalksBothWaysInStoredOrder) {
    seed();
    openOn();
    if (expected.empty()) {
        EXPECT_EQ(where(rs), "empty");
        return;
    }
    EXPECT_EQ(walkForward(), expected);
    const std::vector<std::string> backward = walkBackward();
    EXPECT_EQ(std::vector<std::string>(backward.rbegin(), backward.rend()), expected);
}

// Random runs of moves against the model, long enough to cross chunks and both ends, with
// another program checking after each run that the cursor holds nothing on the file.
TEST_P(RecordsetWalkTest, EveryMoveAgreesWithThePositionModel) {
    OtherProgram other(folder);
    seed();
    openOn();
    PositionModel model(static_cast<int>(expected.size()));
    expectAt(model, "open");

    std::mt19937 random(3021);
    std::uniform_int_distribution<int> action(0, 9);
    std::uniform_int_distribution<int> length(1, static_cast<int>(expected.size()) + 2);
    for (int run = 0; run < 40 && !HasFailure(); ++run) {
        const int a = action(random);
        const Move move = a == 0 ? Move::First : a == 1 ? Move::Last : a < 6 ? Move::Next : Move::Previous;
        const int steps = move == Move::First || move == Move::Last ? 1 : length(random);
        for (int step = 0; step < steps && !HasFailure(); ++step) {
            const std::string trace = "run " + std::to_string(run) + ", step " + std::to_string(step);
            EXPECT_EQ(failureOf([&] { apply(rs, move); }), model.apply(move)) << trace;
            expectAt(model, trace);
        }
        EXPECT_EQ(other.blockedBy(), "") << "after run " << run;
    }
}

// Jumps land anywhere: the place is counted there, and followed by the steps after it.
TEST_P(RecordsetWalkTest, APlaceAfterAJumpIsCountedAndFollowedFromThere) {
    seed();
    openOn();
    if (expected.size() < 2) return;
    std::vector<Recordset::Bookmark> marks;
    for (; !rs.eof(); rs.moveNext()) marks.push_back(rs.bookmark());
    const std::size_t size = marks.size();
    for (const std::size_t at : {std::size_t{0}, size / 3, size / 2, size - 2, size - 1}) {
        SCOPED_TRACE("row " + std::to_string(at));
        rs.moveTo(marks[at]);
        EXPECT_EQ(rs.absolutePosition(), static_cast<std::int64_t>(at + 1));
        rs.moveNext();
        if (at + 1 < size) {
            EXPECT_EQ(rs.absolutePosition(), static_cast<std::int64_t>(at + 2));
        }
        rs.moveTo(marks[at]);
        rs.movePrevious();
        if (at > 0) {
            EXPECT_EQ(rs.absolutePosition(), static_cast<std::int64_t>(at));
        }
    }
    rs.moveLast();
    EXPECT_EQ(rs.absolutePosition(), static_cast<std::int64_t>(size));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecordsetWalkTest,
                         ::testing::Values(WalkCase{"Empty", 0, false}, WalkCase{"OneRow", 1, false},
                                           WalkCase{"TwoRows", 2, false},
                                           WalkCase{"OneEndChunkAndOne", kEndChunk + 1, false},
                                           WalkCase{"OneShortOfAChunk", kChunk - 1, false},
                                           WalkCase{"OneChunk", kChunk, false},
                                           WalkCase{"OneChunkAndOne", kChunk + 1, false},
                                           WalkCase{"ThreeChunksWithGaps", 3 * kChunk + 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Columns --------------------------------------------------------------------------

TEST_F(RecordsetTest, ColumnsAreAddressedByPosition) {
    folder.exec("INSERT INTO reminder VALUES (7, 'C1', '1990-05-07', 'C3', 'C4', 'C5', 'C6', 'C7', 'C8', 'C9',"
                " 'C10', 'C11', 'C12')");
    openOn();
    ASSERT_EQ(rs.fieldCount(), kColumns);
    EXPECT_EQ(rs.field(0).text(), "7");
    EXPECT_EQ(rs.field(2).date(), (Date{1990, 5, 7}));
    for (int i = 3; i < kColumns; ++i) EXPECT_EQ(rs.field(i).text(), "C" + std::to_string(i)) << i;

    for (int i = 1; i < kColumns; ++i) rs.setField(i, "W" + std::to_string(i));
    rs.update();
    EXPECT_EQ(RawFile(folder.database()).rows("SELECT * FROM reminder"),
              std::vector<std::string>{"7|W1|W2|W3|W4|W5|W6|W7|W8|W9|W10|W11|W12"});

    for (const int outside : {-1, kColumns}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(failureOf([&] { rs.field(outside); }), data::kBadArgument);
        EXPECT_EQ(failureOf([&] { rs.setField(outside, "X"); }), data::kBadArgument);
    }
}

// What the records window's save and display rely on: kinds, empty text, the number.
TEST_F(RecordsetTest, AStoredContactReadsBackAsWritten) {
    openOn();
    rs.addNew();
    writeColumns(rs, contact("0012", "JOHN SMITH"));
    rs.update();

    EXPECT_EQ(RawFile(folder.database()).rows("SELECT *, typeof(RecNo), typeof(Phone) FROM reminder"),
              std::vector<std::string>{"12|JOHN SMITH|1990-05-07|34|MALE|||||||No Webpage|Mr.|integer|text"});
    EXPECT_EQ(rs.field(0).text(), "12");
    EXPECT_EQ(rs.field(0).number() + 1, 13);  // the next proposal
    EXPECT_EQ(rs.field(2).date(), (Date{1990, 5, 7}));
    for (int i = 5; i <= 10; ++i) {
        const Value optional = rs.field(i);
        EXPECT_FALSE(optional.isNull()) << i;
        EXPECT_EQ(optional.text(), "") << i;
    }
    EXPECT_EQ(rs.field(11).text(), "No Webpage");
}

TEST_F(RecordsetTest, RecordNumbersReadBackAsTheSameNumber) {
    const struct {
        Value written;
        const char* read;
    } cases[] = {
        {"1", "1"}, {"9999", "9999"}, {"10000", "10000"}, {"2147483648", "2147483648"}, {77, "77"},
    };
    openOn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        rs.addNew();
        writeColumns(rs, contact("", "A"));
        rs.setField(0, c.written);
        rs.update();
        EXPECT_EQ(rs.field(0).text(), c.read);
    }
}

// --- Columns read when first asked ---------------------------------------------------------

// The moves read ids only: the columns must still be those of the row landed on.
// A walk that reads every row reads rows ahead: each row still gives its own values, both
// ways, across chunks and past rows whose values fill the read-ahead budget.
TEST(RecordsetFirstReadTest, AWalkThatReadsEveryRowGivesEachItsOwnValues) {
    Cursor t;
    constexpr int kRows = kEndChunk + kChunk + 300;  // past two chunks
    t.folder.seed(1, kRows);
    ASSERT_EQ(t.folder.exec("UPDATE reminder SET Address = printf('%.*c', 700000, 'A') WHERE RecNo IN (3, 700)"),
              SQLITE_OK);
    t.openOn();
    for (int expected = 1; expected <= kRows; ++expected, t.rs.moveNext())
        ASSERT_EQ(t.rs.field(0).text(), std::to_string(expected));
    ASSERT_TRUE(t.rs.eof());
    t.rs.moveLast();
    for (int expected = kRows; expected >= 1; --expected, t.rs.movePrevious())
        ASSERT_EQ(t.rs.field(0).text(), std::to_string(expected));
    ASSERT_TRUE(t.rs.bof());
}

// A walk reads ahead only the columns it has asked for: a column first asked later in the
// walk, on any row, still gives that row's value, and so do the walk's columns after it.
TEST(RecordsetFirstReadTest, AColumnFirstAskedMidWalkGivesTheRowsOwnValue) {
    const struct {
        const char* name;
        int askedFrom;  // the row, from 1, where the walk starts asking for the City column too
        bool backward;
    } cases[] = {
        {"on the second row", 2, false},
        {"mid-walk", 300, false},
        {"after several reads ahead", 700, false},
        {"walking back", 200, true},
    };
    constexpr int kRows = 1100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cursor t;
        t.folder.seed(1, kRows);
        ASSERT_EQ(t.folder.exec("UPDATE reminder SET City = 'C' || RecNo"), SQLITE_OK);
        t.openOn();
        if (c.backward) t.rs.moveLast();
        for (int n = c.backward ? kRows : 1; n >= 1 && n <= kRows; n += c.backward ? -1 : 1) {
            ASSERT_EQ(t.rs.field(0).text(), std::to_string(n));
            const bool asking = c.backward ? n <= c.askedFrom : n >= c.askedFrom;
            if (asking) {
                ASSERT_EQ(t.rs.field(8).text(), "C" + std::to_string(n));
            }
            ASSERT_EQ(t.rs.field(1).text(), "N" + std::to_string(n));
            c.backward ? t.rs.movePrevious() : t.rs.moveNext();
        }
        EXPECT_TRUE(c.backward ? t.rs.bof() : t.rs.eof());
    }
}

// Rows read ahead are read again after the cursor writes or jumps: a row another
// connection changed meanwhile then shows its new values.
TEST(RecordsetFirstReadTest, AJumpReadsRowsAheadAgain) {
    Cursor t;
    t.folder.seed(1, 10);
    t.openOn();
    t.rs.field(1);
    t.rs.moveNext();
    t.rs.field(1);  // the walk reads ahead here
    ASSERT_EQ(t.folder.exec("UPDATE reminder SET Name = 'CHANGED' WHERE RecNo = 3"), SQLITE_OK);
    t.rs.moveFirst();
    t.rs.moveNext();
    t.rs.moveNext();
    EXPECT_EQ(t.rs.field(1).text(), "CHANGED");
}

TEST(RecordsetFirstReadTest, AWalkThatReadsNoFieldThenReadsTheLastRowsFields) {
    const struct {
        const char* name;
        std::function<void(Recordset&)> walk;
    } cases[] = {
        {"to the end and back one", [](Recordset& rs) { while (!rs.eof()) rs.moveNext(); rs.movePrevious(); }},
        {"onto the last row", [](Recordset& rs) { for (int i = 0; i < kEndChunk + kChunk + 5; ++i) rs.moveNext(); }},
        {"to the start, then last", [](Recordset& rs) { while (!rs.bof()) rs.movePrevious(); rs.moveLast(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cursor t;
        t.folder.seed(1, kEndChunk + kChunk + 5);
        t.folder.exec("INSERT INTO reminder VALUES (9000, 'C1', '1990-05-07', 'C3', 'C4', 'C5', 'C6', 'C7', 'C8',"
                      " 'C9', 'C10', 'C11', 'C12')");
        t.openOn();
        c.walk(t.rs);
        EXPECT_EQ(t.rs.field(0).text(), "9000");
        EXPECT_EQ(t.rs.field(1).text(), "C1");
        EXPECT_EQ(t.rs.field(2).date(), (Date{1990, 5, 7}));
        for (int i = 3; i < kColumns; ++i) EXPECT_EQ(t.rs.field(i).text(), "C" + std::to_string(i)) << i;
        t.rs.movePrevious();
        EXPECT_EQ(where(t.rs), std::to_string(kEndChunk + kChunk + 5));
    }
}

// A row's columns are read at its first field read and kept until the cursor moves off it.
TEST(RecordsetFirstReadTest, ARowChangedElsewhereBeforeItsFirstReadShowsTheNewValues) {
    const struct {
        const char* name;
        int forward;  // moves from the first row
    } cases[] = {
        {"the row opened on", 0},
        {"a row moved onto", 1},
        {"a row past a chunk read", kEndChunk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cursor t;
        t.folder.seed(1, kEndChunk + 5);
        t.openOn();
        for (int i = 0; i < c.forward; ++i) t.rs.moveNext();
        const std::string recNo = std::to_string(c.forward + 1);
        ASSERT_EQ(t.folder.exec("UPDATE reminder SET Name = 'CHANGED' WHERE RecNo = " + recNo), SQLITE_OK);
        EXPECT_EQ(t.rs.field(1).text(), "CHANGED");

        ASSERT_EQ(t.folder.exec("UPDATE reminder SET Name = 'LATER' WHERE RecNo = " + recNo), SQLITE_OK);
        EXPECT_EQ(t.rs.field(1).text(), "CHANGED");
        t.rs.moveNext();
        t.rs.movePrevious();
        EXPECT_EQ(t.rs.field(1).text(), "LATER");
    }
}

// Found gone at the first field read, the row is what remove leaves: the position stays on
// it, it can be neither read, written nor deleted, and the moves go on from where it was.
TEST(RecordsetFirstReadTest, ARowRemovedElsewhereBeforeItsFirstReadIsARemovedRow) {
    const RemovedRowCase cases[] = {
        {"first row, previous", 3, 0, Move::Previous, "BOF"},
        {"middle row, next", 3, 1, Move::Next, "3"},
        {"middle row, previous", 3, 1, Move::Previous, "1"},
        {"last row, next", 3, 2, Move::Next, "EOF"},
        {"end of the end chunk, next", kEndChunk + 5, kEndChunk - 1, Move::Next, std::to_string(kEndChunk + 1)},
        {"start of a chunk, previous", kEndChunk + 5, kEndChunk, Move::Previous, std::to_string(kEndChunk)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cursor t;
        t.folder.seed(1, c.rows);
        t.openOn();
        for (int i = 0; i < c.at; ++i) t.rs.moveNext();
        const std::string removed = std::to_string(c.at + 1);
        ASSERT_EQ(t.folder.exec("DELETE FROM reminder WHERE RecNo = " + removed), SQLITE_OK);

        EXPECT_EQ(failureOf([&] { t.rs.field(1); }), data::kNoCurrentRow);
        expectOnARemovedRow(t.rs);

        apply(t.rs, c.then);
        EXPECT_EQ(where(t.rs), c.landsOn);
        if (c.landsOn != "BOF" && c.landsOn != "EOF") {  // the rows after the removed one moved up
            const int recNo = std::stoi(c.landsOn);
            EXPECT_EQ(t.rs.absolutePosition(), recNo > c.at + 1 ? recNo - 1 : recNo);
        }
        EXPECT_EQ(storedRecNos(t.folder).size(), static_cast<std::size_t>(c.rows - 1));
    }
}

// An edit begun before the row was read, on a row removed elsewhere: the move that stores it
// finds no row, drops the edit, and the next move goes on from where the row was.
TEST_F(RecordsetTest, AnEditOfARowRemovedElsewhereBeforeItsFirstReadIsDropped) {
    folder.seed(1, 5);
    openOn();
    rs.moveNext();
    rs.setField(1, "EDITED");
    ASSERT_EQ(folder.exec("DELETE FROM reminder WHERE RecNo = 2"), SQLITE_OK);
    EXPECT_EQ(rs.field(1).text(), "EDITED");  // what is pending needs no read
    EXPECT_EQ(failureOf([&] { rs.field(0); }), data::kNoCurrentRow);
    EXPECT_EQ(failureOf([&] { rs.moveNext(); }), data::kNoCurrentRow);
    rs.moveNext();
    EXPECT_EQ(where(rs), "3");
    rs.movePrevious();
    EXPECT_EQ(where(rs), "1");
    EXPECT_EQ(folder.contents(), (std::vector<std::string>{"1|N1", "3|N3", "4|N4", "5|N5"}));
}

// --- Adding and cancelling ----------------------------------------------------------------

TEST(RecordsetAddTest, AStoredNewRowStaysCurrentAndIsTheLastRow) {
    const struct {
        const char* name;
        int rows;
        std::vector<Move> before;  // where the cursor is taken before AddNew
    } cases[] = {
        {"empty table", 0, {}},
        {"first row", 3, {}},
        {"last row", 3, {Move::Last}},
        {"EOF", 3, {Move::Last, Move::Next}},
        {"BOF", 3, {Move::Previous}},
        {"first chunk of several", 2 * kChunk + 88, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cursor t;
        if (c.rows > 0) t.folder.seed(1, c.rows);
        t.openOn();
        for (const Move move : c.before) apply(t.rs, move);

        t.rs.addNew();
        EXPECT_FALSE(t.rs.bof());
        EXPECT_FALSE(t.rs.eof());
        writeColumns(t.rs, contact("9000", "NEW"));
        EXPECT_EQ(t.rs.field(1).text(), "NEW");  // writes go to the new row
        t.rs.update();

        EXPECT_EQ(where(t.rs), "9000");
        EXPECT_EQ(t.rs.field(1).text(), "NEW");
        EXPECT_EQ(t.rs.absolutePosition(), c.rows + 1);
        const std::vector<std::string> stored = storedRecNos(t.folder);
        EXPECT_EQ(stored.size(), static_cast<std::size_t>(c.rows + 1));
        EXPECT_EQ(stored.back(), "9000");
        t.rs.moveNext();
        EXPECT_EQ(where(t.rs), "EOF");
        t.rs.moveFirst();
        t.rs.moveLast();
        EXPECT_EQ(where(t.rs), "9000");
        t.rs.movePrevious();
        EXPECT_EQ(where(t.rs), c.rows > 0 ? std::to_string(c.rows) : "BOF");
    }
}

TEST(RecordsetAddTest, CancelUpdateDropsTheNewRowAndReturnsToTheRowBefore) {
    const struct {
        const char* name;
        int rows;
        std::vector<Move> before;
        const char* position;
    } cases[] = {
        {"empty table", 0, {}, "empty"},
        {"first row", 3, {}, "1"},
        {"middle row", 3, {Move::Next}, "2"},
        {"last row", 3, {Move::Last}, "3"},
        {"EOF", 3, {Move::Last, Move::Next}, "EOF"},
        {"BOF", 3, {Move::Previous}, "BOF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cursor t;
        if (c.rows > 0) t.folder.seed(1, c.rows);
        const std::vector<std::string> before = wholeFile(t.folder);
        t.openOn();
        for (const Move move : c.before) apply(t.rs, move);
        ASSERT_EQ(where(t.rs), c.position);

        t.rs.addNew();
        writeColumns(t.rs, contact("900", "NEW"));
        t.rs.cancelUpdate();
        EXPECT_EQ(where(t.rs), c.position);
        t.rs.update();  // nothing is pending any more
        EXPECT_EQ(where(t.rs), c.position);
        EXPECT_EQ(wholeFile(t.folder), before);
        if (c.rows > 0) {
            t.rs.moveLast();
            EXPECT_EQ(where(t.rs), std::to_string(c.rows));
        }
    }
}

TEST_F(RecordsetTest, CancelUpdateDropsPendingChanges) {
    folder.seed(1, 3);
    const std::vector<std::string> before = wholeFile(folder);
    openOn();
    rs.moveNext();
    EXPECT_EQ(rs.field(1).text(), "N2");
    writeColumns(rs, contact("2", "CHANGED"));
    EXPECT_EQ(rs.field(1).text(), "CHANGED");
    rs.cancelUpdate();

    EXPECT_EQ(rs.field(0).text(), "2");
    EXPECT_EQ(rs.field(1).text(), "N2");
    EXPECT_TRUE(rs.field(2).isNull());
    rs.update();
    EXPECT_EQ(wholeFile(folder), before);
    rs.moveNext();
    rs.movePrevious();
    EXPECT_EQ(rs.field(1).text(), "N2");
}

TEST_F(RecordsetTest, AnEditIsStoredByUpdateAndSeenByTheNextRead) {
    folder.seed(1, 3);
    openOn();
    rs.moveNext();
    writeColumns(rs, contact("2", "EDITED"));  // its own RecNo again, as the window writes it
    rs.update();
    EXPECT_EQ(rs.field(1).text(), "EDITED");
    EXPECT_EQ(folder.contents(), (std::vector<std::string>{"1|N1", "2|EDITED", "3|N3"}));
}

TEST_F(RecordsetTest, ClosingDropsWhatIsPending) {
    folder.seed(1, 2);
    const std::vector<std::string> before = wholeFile(folder);
    openOn();
    writeColumns(rs, contact("1", "EDITED"));
    rs.close();
    rs.open("Select * from reminder", connection);
    rs.addNew();
    writeColumns(rs, contact("900", "NEW"));
    rs = Recordset();
    EXPECT_EQ(wholeFile(folder), before);
}

// --- Refused saves ------------------------------------------------------------------------

// The window keeps the entry open after a refusal: the values stay pending, a second
// Update retries, then a free number is stored, or Cancel drops everything.
TEST(RecordsetRefusedSaveTest, ASecondRecNoIsRefusedAndNothingIsStored) {
    const struct {
        const char* name;
        bool adding;  // otherwise an edit of the last row, RecNo 3
        Value recNo;
    } cases[] = {
        {"new row, same text", true, "2"},
        {"new row, leading zeros", true, "0002"},
        {"new row, same number", true, 2},
        {"edit to another row's number", false, "1"},
    };
    for (const auto& c : cases) {
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (cancel ? ", then cancel" : ", then a free number"));
            Cursor t;
            t.folder.seed(1, 3);
            t.folder.seed(5, 5, "personal");
            OtherProgram other(t.folder);
            const std::vector<std::string> before = wholeFile(t.folder);
            t.openOn();
            t.rs.moveLast();
            if (c.adding) t.rs.addNew();
            writeColumns(t.rs, contact("", "REFUSED"));
            t.rs.setField(0, c.recNo);

            for (int attempt = 1; attempt <= 2; ++attempt) {
                SCOPED_TRACE(attempt);
                EXPECT_EQ(failureOf([&] { t.rs.update(); }), data::kIntegrityViolation);
                EXPECT_EQ(wholeFile(t.folder), before);
                EXPECT_EQ(t.rs.field(1).text(), "REFUSED");
                EXPECT_EQ(other.blockedBy(), "");
            }
            if (cancel) {
                t.rs.cancelUpdate();
                EXPECT_EQ(where(t.rs), "3");
                EXPECT_EQ(t.rs.field(1).text(), "N3");
                t.rs.update();
                EXPECT_EQ(wholeFile(t.folder), before);
            } else {
                t.rs.setField(0, "77");
                t.rs.update();
                EXPECT_EQ(where(t.rs), "77");
                const std::vector<std::string> stored =
                    c.adding ? std::vector<std::string>{"1|N1", "2|N2", "3|N3", "77|REFUSED"}
                             : std::vector<std::string>{"1|N1", "2|N2", "77|REFUSED"};
                EXPECT_EQ(t.folder.contents(), stored);
                EXPECT_EQ(t.folder.contents("personal"), std::vector<std::string>{"5|N5"});
            }
        }
    }
}

TEST_F(RecordsetTest, RecordNumbersAreUniquePerTable) {
    folder.seed(1, 3);
    openOn("personal");
    rs.addNew();
    writeColumns(rs, contact("2", "PRIVATE"));
    rs.update();
    EXPECT_EQ(folder.contents("personal"), std::vector<std::string>{"2|PRIVATE"});
    EXPECT_EQ(folder.contents(), (std::vector<std::string>{"1|N1", "2|N2", "3|N3"}));
}

// --- Deleting -------------------------------------------------------------------------

TEST(RecordsetDeleteTest, DeleteRemovesOnlyTheCurrentRowAndKeepsThePosition) {
    const RemovedRowCase cases[] = {
        {"only row, next", 1, 0, Move::Next, "EOF"},
        {"only row, previous", 1, 0, Move::Previous, "BOF"},
        {"first row, next", 3, 0, Move::Next, "2"},
        {"first row, previous", 3, 0, Move::Previous, "BOF"},
        {"middle row, next", 3, 1, Move::Next, "3"},
        {"middle row, previous", 3, 1, Move::Previous, "1"},
        {"last row, next", 3, 2, Move::Next, "EOF"},
        {"last row, previous", 3, 2, Move::Previous, "2"},
        {"last row, last", 3, 2, Move::Last, "2"},
        {"end of the end chunk, next", kEndChunk + 5, kEndChunk - 1, Move::Next, std::to_string(kEndChunk + 1)},
        {"end of the end chunk, previous", kEndChunk + 5, kEndChunk - 1, Move::Previous, std::to_string(kEndChunk - 1)},
        {"start of a chunk, next", kEndChunk + 5, kEndChunk, Move::Next, std::to_string(kEndChunk + 2)},
        {"start of a chunk, previous", kEndChunk + 5, kEndChunk, Move::Previous, std::to_string(kEndChunk)},
        {"end of a full chunk, next", kEndChunk + kChunk + 5, kEndChunk + kChunk - 1, Move::Next,
         std::to_string(kEndChunk + kChunk + 1)},
        {"start of a chunk after a full one, previous", kEndChunk + kChunk + 5, kEndChunk + kChunk, Move::Previous,
         std::to_string(kEndChunk + kChunk)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cursor t;
        t.folder.seed(1, c.rows);
        t.openOn();
        for (int i = 0; i < c.at; ++i) t.rs.moveNext();
        const std::string removed = t.rs.field(0).text();

        t.rs.remove();
        expectOnARemovedRow(t.rs);

        apply(t.rs, c.then);
        EXPECT_EQ(where(t.rs), c.landsOn);
        std::vector<std::string> left;
        for (int n = 1; n <= c.rows; ++n) {
            if (std::to_string(n) != removed) left.push_back(std::to_string(n));
        }
        EXPECT_EQ(storedRecNos(t.folder), left);
    }
}

TEST_F(RecordsetTest, DeletingTheOnlyRowLeavesNoLastRow) {
    folder.seed(1, 1);
    openOn();
    rs.remove();
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(failureOf([&] { rs.moveLast(); }), data::kNoCurrentRow);
    EXPECT_EQ(where(rs), "empty");
}

// Deleting a row that another program removed meanwhile deletes nothing: no current row,
// and the cursor goes on from where the row was.
TEST_F(RecordsetTest, DeletingARowRemovedElsewhereFindsNoRow) {
    folder.seed(1, 3);
    openOn();
    rs.moveNext();
    ASSERT_EQ(folder.exec("DELETE FROM reminder WHERE RecNo = 2"), 0);
    EXPECT_EQ(failureOf([&] { rs.remove(); }), data::kNoCurrentRow);
    EXPECT_EQ(failureOf([&] { rs.field(0); }), data::kNoCurrentRow);
    rs.moveNext();
    EXPECT_EQ(where(rs), "3");
    EXPECT_EQ(storedRecNos(folder), (std::vector<std::string>{"1", "3"}));
}

// A chunk read can fail (a busy or failing disk; here another program renames the table
// away for a moment). The browsing window passes such a failure over and the user goes on:
// the cursor must still be on its row, and Delete and the moves must act from there.
TEST(RecordsetFailedReadTest, AFailedMoveLeavesTheCursorOnItsRow) {
    const struct {
        const char* name;
        int forward;  // moves from the first row
        Move failing;
    } cases[] = {
        {"next at the end of a chunk", kEndChunk - 1, Move::Next},
        {"previous at the start of a chunk", kEndChunk, Move::Previous},
        {"first", kEndChunk - 1, Move::First},
        {"last", kEndChunk - 1, Move::Last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cursor t;
        t.folder.seed(1, kChunk + 10);
        t.openOn();
        for (int i = 0; i < c.forward; ++i) t.rs.moveNext();
        const int at = c.forward + 1;
        ASSERT_EQ(t.folder.exec("ALTER TABLE reminder RENAME TO away"), SQLITE_OK);
        const std::optional<ErrorNumber> failure = failureOf([&] { apply(t.rs, c.failing); });
        ASSERT_EQ(t.folder.exec("ALTER TABLE away RENAME TO reminder"), SQLITE_OK);
        ASSERT_TRUE(failure.has_value());

        EXPECT_EQ(where(t.rs), std::to_string(at));
        t.rs.remove();
        t.rs.movePrevious();
        EXPECT_EQ(where(t.rs), std::to_string(at - 1));
        t.rs.moveNext();
        EXPECT_EQ(where(t.rs), std::to_string(at + 1));
        EXPECT_EQ(storedRecNos(t.folder).size(), static_cast<std::size_t>(kChunk + 9));
    }
}

// --- Several connections ----------------------------------------------------------------

// Two programs' connections, through both data sources, on one file.
TEST_F(RecordsetTest, ConnectionsSeeEachOthersStoredRows) {
    folder.seed(1, 3);
    folder.registerSource("personal", folder.database());
    data::Connection mine = folder.connect();
    data::Connection theirs = folder.connect(data_tests::connectionString("personal"));
    Recordset a;
    Recordset b;
    a.open("Select * from reminder", mine);
    b.open("Select * from reminder", theirs);
    EXPECT_EQ(b.field(1).text(), "N1");  // read once, before the other side changes it

    b.moveLast();  // rows stored from here on lie past what it has read
    a.moveLast();
    a.addNew();
    writeColumns(a, contact("4", "ADDED"));
    a.update();
    b.moveNext();
    EXPECT_EQ(where(b), "4");

    a.moveFirst();
    writeColumns(a, contact("1", "EDITED"));
    a.update();
    b.moveFirst();
    EXPECT_EQ(b.field(1).text(), "EDITED");

    b.moveLast();
    b.moveNext();  // at EOF
    a.addNew();
    writeColumns(a, contact("5", "AFTER"));
    a.update();
    b.movePrevious();
    EXPECT_EQ(where(b), "5");

    a.moveFirst();
    a.moveNext();
    a.remove();
    Recordset fresh;
    fresh.open("Select * from reminder", theirs);
    std::vector<std::string> seen;
    for (; !fresh.eof(); fresh.moveNext()) seen.push_back(fresh.field(0).text());
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "3", "4", "5"}));

    b.addNew();
    writeColumns(b, contact("3", "TAKEN"));
    EXPECT_EQ(failureOf([&] { b.update(); }), data::kIntegrityViolation);
    b.cancelUpdate();
}

TEST_F(RecordsetTest, ACursorOpenedOnAnEmptyTableFindsRowsStoredLater) {
    openOn("personal");
    EXPECT_EQ(where(rs), "empty");
    folder.seed(1, 2, "personal");
    rs.moveFirst();
    EXPECT_EQ(where(rs), "1");
    rs.moveNext();
    rs.moveNext();
    EXPECT_EQ(where(rs), "EOF");
}

// --- Nothing held between calls ------------------------------------------------------------

// Each call on its own, then another program writes, checkpoints and takes the write lock.
TEST_F(RecordsetTest, NoCallLeavesAStatementActive) {
    using Call = std::function<void(Recordset&)>;
    const auto refused = [](Call call, ErrorNumber number) -> Call {
        return [call, number](Recordset& rs) { EXPECT_EQ(failureOf([&] { call(rs); }), number); };
    };
    OtherProgram other(folder);
    folder.seed(1, kChunk + 20);
    openOn();
    const struct {
        const char* name;
        Call call;
    } steps[] = {
        {"open", [](Recordset&) {}},
        {"read a column", [](Recordset& rs) { rs.field(1); }},
        {"walk across a chunk", [](Recordset& rs) { for (int i = 0; i < kChunk + 3; ++i) rs.moveNext(); }},
        {"walk back across it", [](Recordset& rs) { for (int i = 0; i < 10; ++i) rs.movePrevious(); }},
        {"move last", [](Recordset& rs) { rs.moveLast(); }},
        {"move first", [](Recordset& rs) { rs.moveFirst(); }},
        {"write a column", [](Recordset& rs) { rs.setField(1, "EDITED"); }},
        {"store the edit", [](Recordset& rs) { rs.update(); }},
        {"start a new row", [](Recordset& rs) { rs.addNew(); writeColumns(rs, contact("1", "DUPLICATE")); }},
        {"refused save", refused([](Recordset& rs) { rs.update(); }, data::kIntegrityViolation)},
        {"cancel", [](Recordset& rs) { rs.cancelUpdate(); }},
        {"add and store", [](Recordset& rs) { rs.addNew(); writeColumns(rs, contact("9000", "NEW")); rs.update(); }},
        {"delete", [](Recordset& rs) { rs.remove(); }},
        {"read the deleted row", refused([](Recordset& rs) { rs.field(0); }, data::kNoCurrentRow)},
        {"move past the end", refused([](Recordset& rs) { rs.moveNext(); rs.moveNext(); }, data::kNoCurrentRow)},
        {"close", [](Recordset& rs) { rs.close(); }},
    };
    for (const auto& step : steps) {
        step.call(rs);
        EXPECT_EQ(other.blockedBy(), "") << "after " << step.name;
    }
}

// The check above is only worth something if it sees a statement left stepping.
TEST(OtherProgramTest, SeesAStatementLeftActive) {
    const DataFolder folder;
    folder.seed(1, 3);
    OtherProgram other(folder);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(folder.database().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close_v2);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT * FROM reminder", -1, &statement, nullptr), SQLITE_OK);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> select(statement, sqlite3_finalize);

    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(other.blockedBy(), "a read transaction");
    sqlite3_reset(statement);
    EXPECT_EQ(other.blockedBy(), "");
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(other.blockedBy(), "a write lock");
}

// --- The one query ------------------------------------------------------------------------

TEST_F(RecordsetTest, AHostileTableNameNeverReachesTheFile) {
    folder.seed(1, 3);
    folder.seed(1, 2, "personal");
    const std::vector<std::string> before = wholeFile(folder);
    const std::string withNul = std::string("Select * from reminder") + '\0' + "; DROP TABLE pass";
    const std::string queries[] = {
        "Select * from reminder; DROP TABLE personal",
        "Select * from reminder;DROP TABLE personal--",
        "Select * from \"reminder\"; DROP TABLE pass; --",
        "Select * from reminder\"; DROP TABLE pass; --",
        "Select * from reminder' OR '1'='1",
        "Select * from [personal]",
        "Select * from `personal`",
        "Select * from reminder--",
        "Select * from reminder/**/",
        "Select * from reminder\n",
        "Select * from personal UNION SELECT * FROM pass",
        "Select * from reminder WHERE 1; DELETE FROM reminder",
        "Select * from remind%",
        "Select * from reminde_",  // a LIKE wildcard, not a name
        "Select * from pass_",
        withNul,
    };
    openOn();
    for (const std::string& query : queries) {
        SCOPED_TRACE(query);
        Recordset hostile;
        const std::optional<ErrorNumber> failure = failureOf([&] { hostile.open(query, connection); });
        EXPECT_TRUE(failure == data::kBadCommand || failure == data::kTableNotFound)
            << (failure ? std::to_string(*failure) : "opened");
        EXPECT_FALSE(hostile.isOpen());
    }
    EXPECT_EQ(wholeFile(folder), before);
    EXPECT_EQ(where(rs), "1");
}

// --- A closed cursor ----------------------------------------------------------------------

TEST_F(RecordsetTest, AClosedCursorRefusesEveryCall) {
    const struct {
        const char* name;
        std::function<void(Recordset&)> call;
    } calls[] = {
        {"eof", [](Recordset& rs) { rs.eof(); }},
        {"bof", [](Recordset& rs) { rs.bof(); }},
        {"move first", [](Recordset& rs) { rs.moveFirst(); }},
        {"move last", [](Recordset& rs) { rs.moveLast(); }},
        {"move next", [](Recordset& rs) { rs.moveNext(); }},
        {"move previous", [](Recordset& rs) { rs.movePrevious(); }},
        {"read", [](Recordset& rs) { rs.field(0); }},
        {"write", [](Recordset& rs) { rs.setField(0, "1"); }},
        {"add new", [](Recordset& rs) { rs.addNew(); }},
        {"update", [](Recordset& rs) { rs.update(); }},
        {"cancel", [](Recordset& rs) { rs.cancelUpdate(); }},
        {"delete", [](Recordset& rs) { rs.remove(); }},
    };
    folder.seed(1, 2);
    openOn();
    rs.close();
    Recordset never;
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { c.call(rs); }), data::kBadArgument);
        EXPECT_EQ(failureOf([&] { c.call(never); }), data::kBadArgument);
    }
    EXPECT_EQ(storedRecNos(folder), (std::vector<std::string>{"1", "2"}));
}

}  // namespace

// --- Bookmarks ----------------------------------------------------------------------------

TEST_F(RecordsetTest, ABookmarkBringsTheCursorBackToItsRowAndTheMovesGoOnFromThere) {
    folder.seed(1, kEndChunk + kChunk + 5);
    openOn();
    for (int i = 0; i < kEndChunk + 10; ++i) rs.moveNext();
    const Recordset::Bookmark mark = rs.bookmark();
    const std::string marked = where(rs);
    rs.moveLast();

    rs.moveTo(mark);
    EXPECT_EQ(where(rs), marked);
    EXPECT_EQ(rs.field(1).text(), "N" + marked);
    rs.moveNext();
    EXPECT_EQ(where(rs), std::to_string(std::stoi(marked) + 1));
    rs.moveTo(mark);
    rs.movePrevious();
    EXPECT_EQ(where(rs), std::to_string(std::stoi(marked) - 1));
}

TEST_F(RecordsetTest, ABookmarkedRowRemovedElsewhereFailsAndTheCursorStays) {
    folder.seed(1, 5);
    openOn();
    rs.moveNext();
    const Recordset::Bookmark mark = rs.bookmark();
    rs.moveLast();
    ASSERT_EQ(folder.exec("DELETE FROM reminder WHERE RecNo = 2"), SQLITE_OK);

    EXPECT_EQ(failureOf([&] { rs.moveTo(mark); }), data::kNoCurrentRow);
    EXPECT_EQ(where(rs), "5");
    EXPECT_EQ(failureOf([&] { rs.moveFirst(), rs.remove(), rs.bookmark(); }), data::kNoCurrentRow);
}

// Going back to a bookmark is a move: a pending edit is stored first.
TEST_F(RecordsetTest, GoingToABookmarkStoresAPendingEdit) {
    folder.seed(1, 3);
    openOn();
    const Recordset::Bookmark mark = rs.bookmark();
    rs.moveLast();
    rs.setField(1, "EDITED");
    rs.moveTo(mark);
    EXPECT_EQ(folder.contents(), (std::vector<std::string>{"1|N1", "2|N2", "3|EDITED"}));
}
