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
// every row it passes reads the columns of the next rows with the one it asks for, as
// many as fit in a small budget, so that it too costs about one scan; a row read ahead
// shows what it held at that read, as a chunk did.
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

private:
    // Empty: BOF and EOF both true, no row found in either direction.
    enum class Position { Bof, Row, Eof, Empty };
    enum class Edit { None, Adding, Editing };

    // The statement texts of this cursor's table, made once at open.
    struct Statements {
        std::string first, last, after, before, row, remove;
        std::string rowsAfter, rowsBefore;  // a row and the ones after it, with their columns
    };
    using Columns = std::vector<Value>;
    struct Row {
        std::int64_t id = 0;
        Columns columns;
    };

    void requireOpen() const;
    void requireIndex(int index) const;
    void requireRow() const;  // on a row that is there: not BOF, EOF or removed
    void storePending();      // a move stores a pending add or edit first
    std::vector<std::int64_t> readIds(const std::string& sql, std::optional<std::int64_t> from) const;
    std::optional<Row> readRow(std::int64_t id) const;
    bool walkingForward() const;   // the previous row in stored order was read last
    bool walkingBackward() const;  // the next one was
    bool takeReadAhead() const;
    void readAhead(bool forward) const;
    void forgetReadAhead() const;
    // Read at the row's first field read; a row gone by then is forgotten: kNoCurrentRow.
    const Columns& currentColumns() const;
    // Replaces the chunk only when the read succeeds: a failed move leaves the cursor as it was.
    bool readChunk(const std::string& sql, std::optional<std::int64_t> from, bool descending);
    void forgetCurrentRow() const;  // the current row is gone: the position stays on it
    void land(std::size_t chunkIndex);
    void leaveRows(Position position);  // to BOF, EOF or empty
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
    std::size_t chunkIndex_ = 0;  // rowid_ == chunk_[chunkIndex_]; once removed, the index of
                                  // the next id (the removed one is erased)
    // What a field read learns of the current row: its columns, or that it is gone.
    mutable std::vector<std::int64_t> chunk_;  // ids read around the current row, ascending
    mutable bool removed_ = false;             // the current row is gone: removed, or found missing
    mutable std::optional<Columns> columns_;   // the current row's, once a field of it was read
    // The columns of the rows after the current one in the walk's direction, read with it.
    mutable std::vector<Row> ahead_;
    mutable std::optional<std::int64_t> lastRead_;  // the row whose columns were read last

    // An add leaves the position alone: cancelUpdate then simply returns to it.
    Edit edit_ = Edit::None;
    Columns pending_;                     // columns of the new or edited row
    std::vector<bool> touched_;           // columns written since the edit began
};

}  // namespace data
