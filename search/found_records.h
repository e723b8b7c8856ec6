#pragma once
// The records a search listed and the list entries they show. A listed record is held as
// where it lies in its table and its record number: its details are read when it is
// selected, so a listing of every record costs a few bytes a record, and the list view
// asks only for the entries it draws.

#include "common/data/recordset.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace search {

// The details of a listed record as the boxes show them: a null column is an empty text,
// and the date of birth is already "dd/mm/yyyy" (empty when it is null or not a date).
struct FoundRecord {
    QString name, dateOfBirth, phone, address, city, country, email, sex, mobile;
};

// The current row of `rows`, read by column position.
FoundRecord readFoundRecord(const data::Recordset& rows);

// The record number of the current row of `rows` (empty when null): the only column a
// listing reads.
QString readRecNo(const data::Recordset& rows);

// "Record Number >> " and the record number.
QString listEntry(QStringView recNo);

class FoundRecords : public QAbstractListModel {
public:
    using Bookmark = data::Recordset::Bookmark;

    explicit FoundRecords(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Asked for every row at each layout of the list: no round of calls through the model.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;

    void clear();
    // Records are added one by one and shown together, in one insert of the list's rows.
    void add(Bookmark bookmark, QStringView recNo);
    void showAdded();
    std::int64_t count() const { return static_cast<std::int64_t>(shown_); }  // those shown
    std::int64_t added() const { return static_cast<std::int64_t>(entries_.size() - shown_); }  // not shown yet
    Bookmark bookmark(std::size_t index) const { return entries_.at(index).bookmark; }
    QStringView recNo(std::size_t index) const;

private:
    struct Entry {
        Bookmark bookmark;
        qsizetype end;  // where its record number ends in recNos_, the one before's end its start
    };
    std::vector<Entry> entries_;
    QString recNos_;  // every record number, end to end
    std::size_t shown_ = 0;
};

}  // namespace search
