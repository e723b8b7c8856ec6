#include "common/data/recordset.h"

#include "common/data/connection.h"
#include "common/data/database.h"
#include "common/data/deleted_records.h"
#include "common/data/error.h"
#include "common/data/table_names.h"
#include "common/text/ascii.h"

#include <algorithm>

namespace data {
namespace {

// Row ids read per statement run. A jump to either end reads a few, so that opening and
// browsing are instant; a walk on from there reads many, so that it costs about one scan.
constexpr int kEndChunkSize = 32;
constexpr int kChunkSize = 2048;
// Rows read ahead by a walk that reads fields: few enough to stay small, and never more
// than about this many bytes of values besides the row asked for.
constexpr int kReadAheadRows = 256;
constexpr std::size_t kReadAheadBytes = 1 << 20;

[[noreturn]] void noCurrentRow() { throw Error(kNoCurrentRow, "no current row"); }

bool isPlainName(std::string_view name) {
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    return !name.empty() && isLetter(name.front()) &&
           std::all_of(name.begin() + 1, name.end(), [&](char c) { return isLetter(c) || isDigit(c); });
}

// The one query the programs send: "Select * from <table>".
std::string_view tableOfQuery(std::string_view query) {
    constexpr std::string_view kPrefix = "select * from ";
    const std::string_view name = text::startsWithIgnoringCase(query, kPrefix) ? query.substr(kPrefix.size()) : "";
    if (!isPlainName(name)) throw Error(kBadCommand, "only \"Select * from <table>\" is understood");
    return name;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

std::string parameter(std::size_t number) {
    std::string out = std::to_string(number);
    out.insert(0, 1, '?');
    return out;
}

}  // namespace

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

void Recordset::open(std::string_view query, const Connection& connection, int, int, int) {
    const std::string_view name = tableOfQuery(query);
    std::shared_ptr<Database> db = connection.database();
    close();
    table_ = storedTableName(*db, name);
    quotedColumns_ = quotedColumnsOf(*db, table_);
    walkColumns_.assign(quotedColumns_.size(), false);

    const std::string from = " FROM " + quotedName(table_);
    const std::string ids = "SELECT rowid" + from;
    const std::string endLimit = " LIMIT " + std::to_string(kEndChunkSize);
    const std::string limit = " LIMIT " + std::to_string(kChunkSize);
    sql_.first = ids + " ORDER BY rowid" + endLimit;
    sql_.last = ids + " ORDER BY rowid DESC" + endLimit;
    sql_.after = ids + " WHERE rowid>?1 ORDER BY rowid" + limit;
    sql_.before = ids + " WHERE rowid<?1 ORDER BY rowid DESC" + limit;
    sql_.row = "SELECT " + joined(quotedColumns_, ",") + from + " WHERE rowid=?1";
    sql_.exists = ids + " WHERE rowid=?1";
    sql_.remove = "DELETE" + from + " WHERE rowid=?1";

    db_ = std::move(db);
    try {
        if (readChunk(sql_.first, std::nullopt, false)) {
            land(0);
            place_ = 1;
        } else {
            leaveRows(Position::Empty);
        }
    } catch (...) {
        close();
        throw;
    }
}

void Recordset::close() {
    forgetWalk();
    db_.reset();
    table_.clear();
    quotedColumns_.clear();
    sql_ = {};
    leaveRows(Position::Empty);
    chunk_.clear();
    removed_ = false;
    endEdit();  // a pending add or edit is dropped, never stored on the way out
}

void Recordset::moveFirst() {
    requireOpen();
    storePending();
    if (!readChunk(sql_.first, std::nullopt, false)) {
        leaveRows(Position::Empty);
        noCurrentRow();
    }
    land(0);
    place_ = 1;
}

void Recordset::moveLast() {
    requireOpen();
    storePending();
    if (!readChunk(sql_.last, std::nullopt, true)) {
        leaveRows(Position::Empty);
        noCurrentRow();
    }
    land(chunk_.size() - 1);
}

void Recordset::moveNext() {
    if (eof()) noCurrentRow();
    storePending();
    if (position_ == Position::Row) {
        stepForward();
    } else if (readChunk(sql_.first, std::nullopt, false)) {  // from BOF
        land(0);
    } else {
        leaveRows(Position::Empty);
    }
}

void Recordset::movePrevious() {
    if (bof()) noCurrentRow();
    storePending();
    if (position_ == Position::Row) {
        stepBack();
    } else if (readChunk(sql_.last, std::nullopt, true)) {  // from EOF
        land(chunk_.size() - 1);
    } else {
        leaveRows(Position::Empty);
    }
}

// The chunk's next id, or the next run of ids after the current one: rows stored since
// the last read are found here, as the end of the table is never remembered.
void Recordset::stepForward() {
    const std::size_t next = removed_ ? chunkIndex_ : chunkIndex_ + 1;
    const std::int64_t from = rowid_;
    if (next < chunk_.size()) {
        land(next, Arrival::Forward);
    } else if (readingWalk() && readAhead(Arrival::Forward, false)) {
        land(0, Arrival::Forward);
    } else if (readChunk(sql_.after, rowid_, false)) {
        land(0, Arrival::Forward);
    } else {
        leaveRows(Position::Eof);
        return;
    }
    cameFrom_ = from;
}

void Recordset::stepBack() {
    const std::int64_t from = rowid_;
    if (chunkIndex_ > 0) {
        land(chunkIndex_ - 1, Arrival::Backward);
    } else if (readingWalk() && readAhead(Arrival::Backward, false)) {
        land(chunk_.size() - 1, Arrival::Backward);
    } else if (readChunk(sql_.before, rowid_, true)) {
        land(chunk_.size() - 1, Arrival::Backward);
    } else {
        leaveRows(Position::Bof);
        return;
    }
    cameFrom_ = from;
}

bool Recordset::eof() const {
    requireOpen();
    return edit_ != Edit::Adding && (position_ == Position::Eof || position_ == Position::Empty);
}

bool Recordset::bof() const {
    requireOpen();
    return edit_ != Edit::Adding && (position_ == Position::Bof || position_ == Position::Empty);
}

int Recordset::fieldCount() const {
    requireOpen();
    return static_cast<int>(quotedColumns_.size());
}

Value Recordset::field(int index) const {
    requireOpen();
    requireIndex(index);
    if (edit_ == Edit::Adding) return pending_[index];
    requireRow();
    if (edit_ == Edit::Editing && touched_[index]) return pending_[index];
    return currentColumn(index);
}

void Recordset::setField(int index, Value value) {
    requireOpen();
    requireIndex(index);
    if (edit_ == Edit::None) {
        requireRow();
        beginEdit(Edit::Editing);
    }
    pending_[index] = std::move(value);
    touched_[index] = true;
}

void Recordset::addNew() {
    requireOpen();
    storePending();
    beginEdit(Edit::Adding);
}

void Recordset::update() {
    requireOpen();
    forgetWalk();  // what it writes may change what the walk reads next
    if (edit_ == Edit::Adding) {
        insertPending();
    } else if (edit_ == Edit::Editing) {
        updatePending();
    }
}

void Recordset::cancelUpdate() {
    requireOpen();
    endEdit();
}

void Recordset::remove() {
    requireOpen();
    if (edit_ == Edit::Adding) {  // the new row was never stored: it simply goes
        endEdit();
        return;
    }
    requireRow();
    forgetWalk();
    bool erased = false;
    {
        Transaction transaction(*db_);
        keepDeletedRow(*db_, table_, rowid_);
        {
            Statement erase(*db_, sql_.remove);
            erase.bind(1, rowid_);
            erase.step();
            erased = db_->changes() > 0;
        }
        transaction.commit();
    }
    endEdit();  // changes to a removed row go with it
    forgetCurrentRow();
    // Another program removed it first: there was no row to delete.
    if (!erased) throw Error(kNoCurrentRow, "the row is no longer in the table");
}

Recordset::Bookmark Recordset::bookmark() const {
    requireOpen();
    requireRow();
    return Bookmark{rowid_};
}

void Recordset::moveTo(Bookmark bookmark) {
    requireOpen();
    storePending();
    const auto id = static_cast<std::int64_t>(bookmark);
    if (readIds(sql_.exists, id).empty()) noCurrentRow();
    forgetWalk();
    chunk_.assign(1, id);  // the next move reads on from it, either way
    land(0);
}

std::int64_t Recordset::absolutePosition() const {
    requireOpen();
    requireRow();
    if (!place_) place_ = countPlace();
    return *place_;
}

// A count of the rows on the nearer side, judged by the ids at the ends (two index looks).
std::int64_t Recordset::countPlace() const {
    const std::string from = " FROM " + quotedName(table_);
    // Each end in a query of its own: the engine finds a lone min() or max() in one look, but
    // both in one query scan the whole table.
    Statement ends(*db_, "SELECT (SELECT min(rowid)" + from + "), (SELECT max(rowid)" + from + ")");
    ends.step();
    const std::int64_t first = ends.integer(0);
    const std::int64_t last = ends.integer(1);
    const bool nearerTheEnd = rowid_ - first > last - rowid_;
    Statement count(*db_, nearerTheEnd ? "SELECT count(*), (SELECT count(*)" + from + ")" + from + " WHERE rowid>?1"
                                       : "SELECT count(*)" + from + " WHERE rowid<?1");
    count.bind(1, rowid_);
    count.step();
    return nearerTheEnd ? count.integer(1) - count.integer(0) : count.integer(0) + 1;
}

void Recordset::requireOpen() const {
    if (!db_) throw Error(kBadArgument, "the cursor is closed");
}

void Recordset::requireIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(quotedColumns_.size())) {
        throw Error(kBadArgument, "no column at that position");
    }
}

void Recordset::requireRow() const {
    if (position_ != Position::Row || removed_) noCurrentRow();
}

void Recordset::storePending() {
    if (edit_ != Edit::None) update();
}

std::vector<std::int64_t> Recordset::readIds(const std::string& sql, std::optional<std::int64_t> from) const {
    Statement read(*db_, sql);
    if (from) read.bind(1, *from);
    std::vector<std::int64_t> ids;
    ids.reserve(kChunkSize);
    while (read.step()) ids.push_back(read.integer(0));
    return ids;
}

std::optional<Recordset::Row> Recordset::readRow(std::int64_t id) const {
    Statement read(*db_, sql_.row);
    read.bind(1, id);
    if (!read.step()) return std::nullopt;
    Row row{id, {}};
    const int count = static_cast<int>(quotedColumns_.size());
    row.columns.reserve(quotedColumns_.size());
    for (int column = 0; column < count; ++column) row.columns.push_back(read.value(column));
    return row;
}

// The row as it is now, not as it was at the move: another connection may have changed or
// removed it since.
const Value& Recordset::currentColumn(int index) const {
    const auto column = static_cast<std::size_t>(index);
    const Value* value = heldValue(column);
    if (!value) {
        readCurrent(index);
        value = heldValue(column);
    }
    walkColumns_[column] = true;
    lastRead_ = rowid_;
    return *value;
}

// Where the current row's column is held: the row's own columns, or its place among the
// rows read ahead. None before the first read, or for a column the read ahead left out.
const Value* Recordset::heldValue(std::size_t column) const {
    if (!read_) return nullptr;
    if (!fromAhead_) return &current_[column];
    const int place = ahead_.places[column];
    return place < 0 ? nullptr : &ahead_.values[aheadRow_ * ahead_.columns.size() + static_cast<std::size_t>(place)];
}

// Rows read ahead hold the walk's columns; a row that lacks the one asked (only a row read
// ahead lacks any) grows the walk's columns, and the rows ahead are read again with it.
void Recordset::readCurrent(int index) const {
    if (read_ || walking()) {
        if (!read_ && takeReadAhead() && heldValue(static_cast<std::size_t>(index))) return;
        walkColumns_[static_cast<std::size_t>(index)] = true;
        if (readAhead(arrival_, true) && takeReadAhead()) return;
    } else {
        forgetWalk();
    }
    std::optional<Row> row = readRow(rowid_);
    if (!row) {
        forgetCurrentRow();
        throw Error(kNoCurrentRow, "the row is no longer in the table");
    }
    holdRow(std::move(row->columns));
}

void Recordset::holdRow(Columns columns) const {
    current_ = std::move(columns);
    fromAhead_ = false;
    read_ = true;
}

bool Recordset::walking() const {
    return arrival_ != Arrival::Jump && lastRead_ == cameFrom_;
}

// The current row's columns from those read ahead, when they are the next there: they stay
// where they were read.
bool Recordset::takeReadAhead() const {
    ReadAhead& ahead = ahead_;
    if (ahead.next >= ahead.ids.size()) return false;
    if (ahead.ids[ahead.next] != rowid_) {
        forgetReadAhead();  // the walk went elsewhere
        return false;
    }
    aheadRow_ = ahead.next++;
    fromAhead_ = true;
    read_ = true;
    return true;
}

// The rows in the walk's direction, in one statement, with the columns the walk reads. From
// the current row, one that is gone is left to the single read, which tells it. The ids are
// as fresh as a chunk's, so they become the chunk.
bool Recordset::readAhead(Arrival direction, bool fromCurrent) const {
    const bool forward = direction == Arrival::Forward;
    forgetReadAhead();
    ReadAhead& ahead = ahead_;
    ahead.places.assign(walkColumns_.size(), -1);
    for (std::size_t column = 0; column < walkColumns_.size(); ++column) {
        if (!walkColumns_[column]) continue;
        ahead.places[column] = static_cast<int>(ahead.columns.size());
        ahead.columns.push_back(column);
    }
    ahead.values.reserve(kReadAheadRows * ahead.columns.size());
    Statement read(*db_, readAheadSql(forward, fromCurrent));
    read.bind(1, rowid_);
    std::size_t bytes = 0;
    while (read.step()) {
        const std::int64_t id = read.integer(0);
        if (fromCurrent && ahead.ids.empty() && id != rowid_) break;
        ahead.ids.push_back(id);
        for (int field = 1; field <= static_cast<int>(ahead.columns.size()); ++field) {
            ahead.values.push_back(read.value(field, bytes));
        }
        if (bytes > kReadAheadBytes) break;
    }
    if (ahead.ids.empty()) return false;
    chunk_ = ahead.ids;
    if (!forward) std::reverse(chunk_.begin(), chunk_.end());
    if (fromCurrent) chunkIndex_ = forward ? 0 : chunk_.size() - 1;
    return true;
}

std::string Recordset::readAheadSql(bool forward, bool fromCurrent) const {
    std::string sql = "SELECT rowid";
    for (const std::size_t column : ahead_.columns) sql += "," + quotedColumns_[column];
    sql += " FROM " + quotedName(table_);
    sql += forward ? (fromCurrent ? " WHERE rowid>=?1" : " WHERE rowid>?1") + std::string(" ORDER BY rowid")
                   : (fromCurrent ? " WHERE rowid<=?1" : " WHERE rowid<?1") + std::string(" ORDER BY rowid DESC");
    return sql + " LIMIT " + std::to_string(kReadAheadRows);
}

bool Recordset::readingWalk() const {
    return lastRead_ == rowid_ && !removed_ && std::find(walkColumns_.begin(), walkColumns_.end(), true) != walkColumns_.end();
}

void Recordset::forgetReadAhead() const {
    if (fromAhead_) read_ = false;  // the current row's columns go with them
    fromAhead_ = false;
    ahead_.ids.clear();
    ahead_.columns.clear();
    ahead_.values.clear();
    ahead_.next = 0;
}

// The next field read starts a walk afresh, with the columns it asks for.
void Recordset::forgetWalk() const {
    forgetReadAhead();
    lastRead_.reset();
    walkColumns_.assign(quotedColumns_.size(), false);
}

bool Recordset::readChunk(const std::string& sql, std::optional<std::int64_t> from, bool descending) {
    std::vector<std::int64_t> ids = readIds(sql, from);
    forgetReadAhead();  // rows others stored since are seen from here on
    if (descending) std::reverse(ids.begin(), ids.end());
    chunk_ = std::move(ids);
    return !chunk_.empty();
}

// Once only: a row found gone at a field read may still have an edit that a move stores.
void Recordset::forgetCurrentRow() const {
    if (removed_) return;
    chunk_.erase(chunk_.begin() + static_cast<std::ptrdiff_t>(chunkIndex_));
    read_ = false;
    removed_ = true;
}

void Recordset::land(std::size_t chunkIndex, Arrival arrival) {
    if (place_ && arrival == Arrival::Forward && !removed_) {
        ++*place_;
    } else if (place_ && arrival == Arrival::Backward) {
        --*place_;
    } else if (arrival == Arrival::Jump) {
        place_.reset();
    }
    position_ = Position::Row;
    chunkIndex_ = chunkIndex;
    rowid_ = chunk_[chunkIndex];
    removed_ = false;
    read_ = false;
    arrival_ = arrival;
}

void Recordset::leaveRows(Position position) {
    place_.reset();
    position_ = position;
    read_ = false;
    arrival_ = Arrival::Jump;
}

// Stores the new row and makes it current. On failure everything stays as it was: the
// add is still pending with its values.
void Recordset::insertPending() {
    std::vector<std::string> columns;
    std::vector<std::string> parameters;
    for (std::size_t i = 0; i < touched_.size(); ++i) {
        if (!touched_[i]) continue;
        columns.push_back(quotedColumns_[i]);
        parameters.push_back(parameter(parameters.size() + 1));
    }
    const std::string sql = columns.empty() ? "INSERT INTO " + quotedName(table_) + " DEFAULT VALUES"
                                            : "INSERT INTO " + quotedName(table_) + " (" + joined(columns, ",") +
                                                  ") VALUES (" + joined(parameters, ",") + ")";
    std::optional<Row> stored = writePending(sql, std::nullopt);
    endEdit();
    chunk_.assign(1, stored->id);  // the next move reads on from the new row, either way
    land(0);
    holdRow(std::move(stored->columns));
}

// Writes the changed columns. On failure the changes stay pending.
void Recordset::updatePending() {
    std::vector<std::string> assignments;
    for (std::size_t i = 0; i < touched_.size(); ++i) {
        if (touched_[i]) assignments.push_back(quotedColumns_[i] + "=" + parameter(assignments.size() + 1));
    }
    if (assignments.empty()) {
        endEdit();
        return;
    }
    const std::string sql = "UPDATE " + quotedName(table_) + " SET " + joined(assignments, ",") + " WHERE rowid=" +
                            parameter(assignments.size() + 1);
    std::optional<Row> stored = writePending(sql, rowid_);
    endEdit();
    if (!stored) {  // removed through another connection
        forgetCurrentRow();
        noCurrentRow();
    }
    holdRow(std::move(stored->columns));
}

// One transaction: the touched columns, then the row read back before the commit, so that
// what the cursor holds is the row as stored. `id`: the row an update writes; none for an
// insert, whose new row must be there or nothing is stored.
std::optional<Recordset::Row> Recordset::writePending(const std::string& sql, std::optional<std::int64_t> id) {
    Transaction transaction(*db_);
    {
        Statement write(*db_, sql);
        int number = 0;
        for (std::size_t i = 0; i < touched_.size(); ++i) {
            if (touched_[i]) write.bind(++number, pending_[i]);
        }
        if (id) write.bind(++number, *id);
        write.step();
    }
    std::optional<Row> stored = readRow(id ? *id : db_->lastInsertRowid());
    if (!stored && !id) throw Error(kProviderFailure, "the new row cannot be read back");
    transaction.commit();
    return stored;
}

void Recordset::beginEdit(Edit kind) {
    edit_ = kind;
    pending_.assign(quotedColumns_.size(), Value());
    touched_.assign(quotedColumns_.size(), false);
}

void Recordset::endEdit() {
    edit_ = Edit::None;
    pending_.clear();
    touched_.clear();
}

}  // namespace data
