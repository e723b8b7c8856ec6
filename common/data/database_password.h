#pragma once
// Internal: whether a file's stored hash accepts a database password, read only.

#include <string_view>

namespace data {

class Database;

// A file without the password table, or whose hash does not match: false.
bool acceptsDatabasePassword(Database& db, std::string_view password);

}  // namespace data
