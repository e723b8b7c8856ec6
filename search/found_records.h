#pragma once
// The records a search listed (the result cache) and the list entries they show. Every
// listed record is held, however many the table has, and the list view asks only for the
// entries it draws.

#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <vector>

namespace data {
class Recordset;
}

namespace search {

// A listed record as the detail boxes show it: a null column is an empty text, and the
// date of birth is already "dd/mm/yyyy" (empty when it is null or not a date).
struct FoundRecord {
    QString recNo, name, dateOfBirth, phone, address, city, country, email, sex, mobile;
};

// The current row of `rows`, read by column position.
FoundRecord readFoundRecord(const data::Recordset& rows);

// "Record Number >> " and the record number.
QString listEntry(const FoundRecord& record);

class FoundRecords : public QAbstractListModel {
public:
    explicit FoundRecords(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void clear();
    void append(std::vector<FoundRecord> records);
    std::int64_t count() const { return static_cast<std::int64_t>(records_.size()); }
    const FoundRecord& at(std::size_t index) const { return records_.at(index); }

private:
    std::vector<FoundRecord> records_;
};

}  // namespace search
