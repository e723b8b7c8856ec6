/*
 * Feeds a view with deleted records in slices and takes rows out as they are restored or removed.
 * entries_ holds what is listed, while oldestRead_ and more_ say where the next slice starts and
 * whether to ask for one. readSlice() throws on failure; fetchMore() wraps it and hands the error
 * to readFailed_. restore() and removeForGood() change the stored records before dropping the row,
 * so a refusal leaves the row listed.
 */
#include "deleted/deleted_list.h"

#include "common/data/deleted_records.h"
#include "common/data/error.h"
#include "common/toolkit/clock_text.h"

#include <QDateTime>
#include <QTimeZone>

#include <climits>

namespace deleted {
namespace {

constexpr int kRecNo = 0;
constexpr int kName = 1;

QString textOf(const data::Value& value) { return value.isNull() ? QString() : QString::fromStdString(value.text()); }

}  // namespace

QString deletedAtText(const std::string& utc) {
    const QString stored = QString::fromStdString(utc);
    // Ten characters of date, "T", eight of time and "Z" make 20, with "T" at 10 and "Z" at 19.
    // The size is tested first, so the indexing stays in range.
    const bool shaped = stored.size() == 20 && stored[10] == u'T' && stored[19] == u'Z';
    const QDate day = QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(stored.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!shaped || !day.isValid() || !time.isValid()) return stored;
    // The local day can differ from the UTC day, so the date shown is taken from the converted
    // value.
    const QDateTime local = QDateTime(day, time, QTimeZone::utc()).toLocalTime();
    return toolkit::dateText(local.date(), toolkit::DatePattern::DayMonthYear) + u' ' +
           local.time().toString(QStringLiteral("hh:mm"));
}

DeletedList::DeletedList(std::unique_ptr<data::DeletedRecords> records, ReadFailure readFailed, QObject* parent)
    : QAbstractTableModel(parent), records_(std::move(records)), readFailed_(std::move(readFailed)) {}

DeletedList::~DeletedList() = default;

int DeletedList::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return entries_.size() > INT_MAX ? INT_MAX : static_cast<int>(entries_.size());
}

int DeletedList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant DeletedList::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    const Entry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case kNumber: return entry.number;
    case kName: return entry.name;
    case kDeleted: return entry.deletedAt;
    default: return {};
    }
}

QVariant DeletedList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case kNumber: return QStringLiteral("Number");
    case kName: return QStringLiteral("Name");
    case kDeleted: return QStringLiteral("Deleted");
    default: return {};
    }
}

bool DeletedList::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && more_; }

void DeletedList::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    try {
        readSlice();
    } catch (const data::Error& e) {
        // Stops the view from asking again and repeating the same failure.
        more_ = false;
        if (readFailed_) readFailed_(e);
    }
}

void DeletedList::readSlice() {
    const std::vector<data::DeletedRecord> slice = records_->list(oldestRead_, kSlice);
    // A full slice may have more behind it. With exactly 256 records, the second read comes back
    // empty and ends the reading.
    more_ = slice.size() == kSlice;
    if (slice.empty()) return;
    oldestRead_ = slice.back().id;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(slice.size()) - 1);
    for (const data::DeletedRecord& record : slice)
        entries_.push_back(Entry{record.id, textOf(record.columns.at(kRecNo)), textOf(record.columns.at(kName)),
                                 deletedAtText(record.deletedAt)});
    endInsertRows();
}

data::Restored DeletedList::restore(int row) {
    const data::Restored back = records_->restore(id(row));
    drop(row);
    return back;
}

void DeletedList::removeForGood(int row) {
    records_->removeForGood(id(row));
    drop(row);
}

void DeletedList::drop(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows(QModelIndex(), row, row);
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
    // fetchMore() rather than readSlice(): a failed read here must not reach the caller as a
    // failed restore or removal.
    if (entries_.empty()) fetchMore(QModelIndex());
}

}  // namespace deleted
