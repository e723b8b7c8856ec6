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
        .recNo = text(kRecNo),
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

QString listEntry(const FoundRecord& record) { return QStringLiteral("Record Number >> ") + record.recNo; }

int FoundRecords::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return records_.size() > INT_MAX ? INT_MAX : static_cast<int>(records_.size());
}

QVariant FoundRecords::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return listEntry(records_[static_cast<std::size_t>(index.row())]);
}

void FoundRecords::clear() {
    beginResetModel();
    records_.clear();
    endResetModel();
}

void FoundRecords::append(std::vector<FoundRecord> records) {
    if (records.empty()) return;
    const int first = rowCount();
    const std::size_t last = records_.size() + records.size() - 1;
    beginInsertRows(QModelIndex(), first, last > INT_MAX ? INT_MAX : static_cast<int>(last));
    records_.insert(records_.end(), std::make_move_iterator(records.begin()),
                    std::make_move_iterator(records.end()));
    endInsertRows();
}

}  // namespace search
