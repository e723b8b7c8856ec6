/*
 * Serves the contacts of the latest find to a view as a flat, read-only table. The contacts stay
 * in found_ as they came, and data() makes the text of a cell when the view asks for it; show()
 * swaps the whole set at once.
 */
#include "find/found_contacts.h"

#include <QString>

#include <array>

namespace find {
namespace {

// In the order of FoundContacts::Column, which is the index used; a column added or moved there
// has to be changed here too.
const std::array<QString, FoundContacts::kColumnCount> kHeadings{
    QStringLiteral("Number"), QStringLiteral("Name"),   QStringLiteral("Phone"),
    QStringLiteral("Mobile"), QStringLiteral("E-mail"), QStringLiteral("City"),
};

QString text(const data::FoundContact& contact, int column) {
    switch (column) {
    case FoundContacts::kNumber: return QString::number(contact.recNo);
    case FoundContacts::kName: return QString::fromStdString(contact.name);
    case FoundContacts::kPhone: return QString::fromStdString(contact.phone);
    case FoundContacts::kMobile: return QString::fromStdString(contact.mobile);
    case FoundContacts::kEmail: return QString::fromStdString(contact.email);
    case FoundContacts::kCity: return QString::fromStdString(contact.city);
    default: return QString();
    }
}

}  // namespace

int FoundContacts::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children. Any other answer would make a tree
    // view look for rows beneath rows.
    return parent.isValid() ? 0 : static_cast<int>(found_.size());
}

int FoundContacts::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant FoundContacts::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const data::FoundContact& contact = found_[static_cast<std::size_t>(index.row())];
    // A long value that does not fit its column can still be read whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return text(contact, index.column());
    return {};
}

QVariant FoundContacts::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount) return {};
    return kHeadings[static_cast<std::size_t>(section)];
}

void FoundContacts::show(std::vector<data::FoundContact> found) {
    // The reset makes views drop their indexes into the old rows, selection and current row
    // included, so the caller has to choose a row again.
    beginResetModel();
    found_ = std::move(found);
    endResetModel();
}

}  // namespace find
