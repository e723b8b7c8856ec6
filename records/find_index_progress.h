#pragma once
// The find index of a table made before a find needs it, with a progress dialog while a
// large table is taken in, so that the first keystroke of a find does not wait for it.

#include <cstdint>
#include <string_view>

class QWidget;

namespace data {
class Connection;
}

namespace records {

// Rows the data layer takes in at a time: fewer are in before a progress dialog could be
// read, so a table of no more is indexed by the find window itself as it opens.
inline constexpr std::int64_t kRowsPerFindSlice = 5000;

// Makes the find index of `table` when there is work for it; a dialog over `parent` shows
// the progress once the table is more than one slice. False when the user cancelled: the
// index is left as it was. A failure of the data layer is data::Error.
bool makeFindIndexWithProgress(QWidget* parent, const data::Connection& connection, std::string_view table);

}  // namespace records
