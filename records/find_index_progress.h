#pragma once
// The find index of a table made before a find needs it, with a progress dialog while a
// large table is taken in, so that the first keystroke of a find does not wait for it.

#include <string_view>

class QWidget;

namespace data {
class Connection;
}

namespace records {

// Makes the find index of `table` when there is work for it; a dialog over `parent` shows
// the progress once the table is more than one slice (fewer rows are in before a dialog
// could be read). False when the user cancelled: the index is left as it was. A failure of
// the data layer is data::Error.
bool makeFindIndexWithProgress(QWidget* parent, const data::Connection& connection, std::string_view table);

}  // namespace records
