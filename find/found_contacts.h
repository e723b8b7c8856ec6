#pragma once
// The contacts a find gave, as the find window lists them: one row each, best first, in six
// columns. Each holds the row id that the records window's cursor moves to.

#include "common/data/contact_finder.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

namespace find {

class FoundContacts : public QAbstractTableModel {
public:
    enum Column { kNumber, kName, kPhone, kMobile, kEmail, kCity, kColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list replaced by the outcome of the latest find.
    void show(std::vector<data::FoundContact> found);
    std::int64_t rowId(int row) const { return found_.at(static_cast<std::size_t>(row)).row; }

private:
    std::vector<data::FoundContact> found_;
};

}  // namespace find
