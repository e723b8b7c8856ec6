/*
 * Turns table rows into display text and keeps the list model that a search fills. add stores an
 * entry without telling the view; showAdded then raises shown_ and announces the waiting rows in
 * one insert. rowCount and index go by shown_, so the view does not ask for entries that are still
 * waiting.
 */
#include "search/found_records.h"

#include "common/data/error.h"
#include "common/data/recordset.h"
#include "common/toolkit/clock_text.h"

#include <climits>

namespace search {
namespace {

// Column positions of the table.
enum Column { kRecNo = 0, kName = 1, kDob = 2, kSex = 4, kPhone = 5, kMobile = 6, kAddress = 7, kCity = 8,
              kCountry = 9, kEmail = 10 };

QString textOf(const data::Value& value) {
    return value.isNull() ? QString() : QString::fromStdString(value.text());
}

// Straight from the stored date: a round trip through a short date text could swap day and
// month or lose the century.
QString dateOfBirthText(const data::Value& value) {
    if (value.isNull()) return QString();
    try {
        const data::Date born = value.date();
        if (!born.isValid()) return QString();
        return toolkit::dateText(QDate(born.year, born.month, born.day), toolkit::DatePattern::DayMonthYear);
    } catch (const data::Error&) {
        return QString();  // not a date: the record is still listed
    }
}

}  // namespace

FoundRecord readFoundRecord(const data::Recordset& rows) {
    const auto text = [&rows](Column column) { return textOf(rows.field(column)); };
    return FoundRecord{
        .name = text(kName),
        .dateOfBirth = dateOfBirthText(rows.field(kDob)),
        .phone = text(kPhone),
        .address = text(kAddress),
        .city = text(kCity),
        .country = text(kCountry),
        .email = text(kEmail),
        .sex = text(kSex),
        .mobile = text(kMobile),
    };
}

QString readRecNo(const data::Recordset& rows) { return textOf(rows.field(kRecNo)); }

QString listEntry(QStringView recNo) { return QStringLiteral("Record Number >> ").append(recNo); }

int FoundRecords::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Qt counts rows in int, so a larger number is capped instead of wrapping to a negative one.
    return shown_ > INT_MAX ? INT_MAX : static_cast<int>(shown_);
}

QVariant FoundRecords::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return listEntry(recNo(static_cast<std::size_t>(index.row())));
}

QModelIndex FoundRecords::index(int row, int column, const QModelIndex& parent) const {
    const bool listed = row >= 0 && static_cast<std::size_t>(row) < shown_ && column == 0 && !parent.isValid();
    return listed ? createIndex(row, column) : QModelIndex();
}

// Cuts one number out of the joined text. After adding "7", "12" and "305", recNos_ is "712305"
// and the ends are 1, 3 and 6, so index 1 gives the two characters from position 1, "12". The view
// points into recNos_, so it must not be kept across add or clear.
QStringView FoundRecords::recNo(std::size_t index) const {
    const qsizetype start = index == 0 ? 0 : entries_.at(index - 1).end;
    return QStringView(recNos_).sliced(start, entries_.at(index).end - start);
}

void FoundRecords::clear() {
    beginResetModel();
    entries_.clear();
    recNos_.clear();
    shown_ = 0;
    endResetModel();
}

void FoundRecords::add(Bookmark bookmark, QStringView recNo) {
    recNos_.append(recNo);
    entries_.push_back(Entry{bookmark, recNos_.size()});
}

void FoundRecords::showAdded() {
    // With nothing waiting, first would lie past last, which is no valid range for an insert.
    if (shown_ == entries_.size()) return;
    const int first = rowCount();
    const std::size_t last = entries_.size() - 1;
    beginInsertRows(QModelIndex(), first, last > INT_MAX ? INT_MAX : static_cast<int>(last));
    // shown_ has to change between the begin and end calls, as Qt expects the row count to. With 2
    // shown and 5 entries, rows 2 to 4 are announced.
    shown_ = entries_.size();
    endInsertRows();
}

}  // namespace search
