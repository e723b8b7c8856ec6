#pragma once
// A scrollable, updatable cursor over one whole table, in stored (rowid) order.
//
// The only query is "Select * from <table>"; the table name is checked against the file's
// tables and quoted, never pasted. The cursor keeps row ids, not rows: it reads ids forward
// in chunks through a statement that is reset before each call returns, and fetches the
// columns of the current row when they are first read. Opening is instant on any size of
// table, and a walk with moveNext costs about one scan. Rows stored through other
// connections are seen at the next move past the rows already read.
//
// Positions: BOF (before the first row), a row, EOF (after the last row). An empty table
// opens with both BOF and EOF true. Reading or writing a column without a current row,
// moveFirst/moveLast on an empty table, moveNext at EOF and movePrevious at BOF fail
// with kNoCurrentRow.

#include "common/data/value.h"

#include <cstdint>
#include <memory>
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
    void remove();        // Delete: the current row only; the position stays on it

private:
    enum class Position { Bof, Row, Eof };

    void requireOpen() const;
    void requireRow() const;
    void storePending();
    void loadRowIfNeeded() const;
    bool readChunkAfter(std::int64_t rowid, bool forward);
    void land(std::int64_t rowid);
    void forgetDeletedRow();

    std::shared_ptr<Database> db_;
    std::string table_;                  // as stored in the file
    std::string quotedTable_;            // "name" with "" doubled
    std::vector<std::string> quotedColumns_;

    Position position_ = Position::Bof;
    std::int64_t rowid_ = 0;                 // the current row, when position_ is Row
    std::vector<std::int64_t> chunk_;        // ids read around the current row, ascending
    std::size_t chunkIndex_ = 0;             // rowid_ == chunk_[chunkIndex_]
    bool deleted_ = false;                   // the current row was removed by remove()

    mutable bool rowLoaded_ = false;
    mutable std::vector<Value> row_;         // the current row's columns, once read

    enum class Edit { None, Adding, Editing };
    Edit edit_ = Edit::None;
    std::vector<Value> pending_;             // columns of the new or edited row
    std::vector<bool> touched_;              // columns written since the edit began
    Position savedPosition_ = Position::Bof; // where cancelUpdate returns after addNew
    std::int64_t savedRowid_ = 0;
};

}  // namespace data
