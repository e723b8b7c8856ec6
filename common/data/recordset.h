#pragma once
// A scrollable, updatable cursor over one whole table, in stored (rowid) order.
//
// The only query is "Select * from <table>"; the table name is checked against the file's
// tables and quoted, never pasted. The cursor never holds the table: the moves read chunks
// of row ids only, and a row's columns are read (one read by its id) when a field of it is
// first read, then kept until the cursor moves off it. So a walk that reads no field costs
// about a scan of the ids, and memory follows the rows shown, not the rows walked. Every
// read runs a statement that is reset before the call returns. Opening is instant on any
// size of table. Rows stored through other connections are seen at the next chunk read:
// moveFirst, moveLast, or a move past the ids already read. A row that another connection
// changes after the cursor moved onto it, but before its first field read, shows the new
// values; one it removes by then is a removed row (below). A walk that reads a field of
// every row it passes reads the next rows with the one it asks for, as many as fit in a
// small budget, and of them only the columns the walk has asked for; their ids are the next
// chunk, so that such a walk reads each row once and costs about one scan of those columns.
// A row read ahead shows what it held at that read; a column the walk had not asked for
// before is read with the rows ahead again, from the current one.
//
// Positions: BOF (before the first row), a row, EOF (after the last row). An empty table
// opens with both BOF and EOF true. Reading or writing a column without a current row,
// moveFirst/moveLast on an empty table, moveNext at EOF and movePrevious at BOF fail
// with kNoCurrentRow. A removed row (by remove, or found gone) keeps the position: reading or
// writing it fails with kNoCurrentRow, and the moves go on from where it was.

#include "common/data/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class Connection;
class Database;

class Recordset {
public:
    static constexpr int adOpenDynamic = 2;
    static constexpr int adLockOptimistic = 3;
    static constexpr int adCmdText = 1;

    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // query: "Select * from <table>". Unknown table: kTableNotFound.
    void open(std::string_view query, const Connection& connection, int cursorType = adOpenDynamic,
              int lockType = adLockOptimistic, int options = adCmdText);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    bool eof() const;
    bool bof() const;

    int fieldCount() const;
    Value field(int index) const;              // Fields(i).Value, read
    void setField(int index, Value value);     // Fields(i).Value, write: starts an edit

    void addNew();        // a new, empty row becomes the current row
    void update();        // store the new or edited row; a second RecNo: kIntegrityViolation
    void cancelUpdate();  // drop the new row or the pending changes
    void remove();        // Delete: the current row only; the position stays on it. A row
                          // that another connection removed first: kNoCurrentRow

    // The current row, to come back to: a pending add or edit is stored first, as by a
    // move. A bookmarked row that is gone by then: kNoCurrentRow, and the cursor stays.
    enum class Bookmark : std::int64_t {};
    Bookmark bookmark() const;
    void moveTo(Bookmark bookmark);

    // The current row's place in stored order, 1 for the first. Known at once after
    // moveFirst and followed through the steps from there; after a jump (moveLast, moveTo,
    // a stored new row) it is counted at the first asking, from whichever end is nearer.
    // Rows others store or remove before a followed place are seen at the next jump or end.
    std::int64_t absolutePosition() const;

private:
    // Empty: BOF and EOF both true, no row found in either direction.
    enum class Position { Bof, Row, Eof, Empty };
    enum class Edit { None, Adding, Editing };

    // The statement texts of this cursor's table, made once at open.
    struct Statements {
        std::string first, last, after, before, row, exists, remove;
    };
    using Columns = std::vector<Value>;
    using ColumnSet = std::vector<bool>;  // by column position
    struct Row {
        std::int64_t id = 0;
        Columns columns;
    };
    // Rows read ahead, the walk's columns of each side by side, taken in order.
    struct ReadAhead {
        std::vector<std::int64_t> ids;
        std::vector<std::size_t> columns;  // the positions read, in the order of `values`
        std::vector<Value> values;         // columns.size() of each row
        std::vector<int> places;           // by column: its place in a row's values, or -1
        std::size_t next = 0;              // the next row to take
    };
    enum class Arrival { Jump, Forward, Backward };  // how the cursor came to the current row

    void requireOpen() const;
    void requireIndex(int index) const;
    void requireRow() const;  // on a row that is there: not BOF, EOF or removed
    void storePending();      // a move stores a pending add or edit first
    std::vector<std::int64_t> readIds(const std::string& sql, std::optional<std::int64_t> from) const;
    std::optional<Row> readRow(std::int64_t id) const;
    bool walking() const;  // moved on by one from the row whose fields were read last
    bool takeReadAhead() const;
    void holdRow(Columns columns) const;  // every column of the current row, as read
    const Value* heldValue(std::size_t column) const;
    // The rows from the current one (or after it) in the walk's direction; their ids become
    // the chunk, so that the walk reads each row once. False when there were none.
    bool readAhead(Arrival direction, bool fromCurrent) const;
    std::string readAheadSql(bool forward, bool fromCurrent) const;  // of ahead_'s columns
    bool readingWalk() const;  // the walk read fields of the current row
    void forgetReadAhead() const;
    void forgetWalk() const;
    // Read at the row's first field read, or at the first read of a column the rows read
    // ahead lack; a row gone by then is forgotten: kNoCurrentRow.
    const Value& currentColumn(int index) const;
    void readCurrent(int index) const;
    // Replaces the chunk only when the read succeeds: a failed move leaves the cursor as it was.
    bool readChunk(const std::string& sql, std::optional<std::int64_t> from, bool descending);
    void forgetCurrentRow() const;  // the current row is gone: the position stays on it
    void land(std::size_t chunkIndex, Arrival arrival = Arrival::Jump);
    void leaveRows(Position position);  // to BOF, EOF or empty
    std::int64_t countPlace() const;
    void stepForward();
    void stepBack();
    void insertPending();
    void updatePending();
    std::optional<Row> writePending(const std::string& sql, std::optional<std::int64_t> id);
    void beginEdit(Edit kind);
    void endEdit();

    std::shared_ptr<Database> db_;
    std::string table_;                       // as stored in the file
    std::vector<std::string> quotedColumns_;  // "name" with "" doubled, in table order
    Statements sql_;

    Position position_ = Position::Empty;
    std::int64_t rowid_ = 0;      // the current row, when position_ is Row
    mutable std::size_t chunkIndex_ = 0;  // rowid_ == chunk_[chunkIndex_]; once removed, the index of
                                  // the next id (the removed one is erased)
    // What a field read learns of the current row: its columns, or that it is gone.
    mutable std::vector<std::int64_t> chunk_;  // ids read around the current row, ascending
    mutable bool removed_ = false;             // the current row is gone: removed, or found missing
    // The current row's columns, once a field of it was read: its own, or those read ahead.
    mutable bool read_ = false;
    mutable bool fromAhead_ = false;
    mutable std::size_t aheadRow_ = 0;  // its place among the rows read ahead
    mutable Columns current_;
    // The rows after the current one in the walk's direction, read with it.
    mutable ReadAhead ahead_;
    mutable std::optional<std::int64_t> lastRead_;  // the row whose columns were read last
    mutable ColumnSet walkColumns_;                 // the columns the walk has read
    Arrival arrival_ = Arrival::Jump;
    std::int64_t cameFrom_ = 0;  // the row the last step left, when arrival_ is a step
    // The current row's place, while it is known; a removed row's is that of the row after it.
    mutable std::optional<std::int64_t> place_;

    // An add leaves the position alone: cancelUpdate then simply returns to it.
    Edit edit_ = Edit::None;
    Columns pending_;                     // columns of the new or edited row
    std::vector<bool> touched_;           // columns written since the edit began
};

}  // namespace data
