#pragma once
// The table pass: one text column, one row, laid out by the delivery tool. Its value is
// this marker while no password is set, else what the password windows stored.

#include <string_view>

namespace data {

inline constexpr std::string_view kNoPasswordMarker = "QZ";

}  // namespace data
