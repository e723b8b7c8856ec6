#pragma once
// Internal: the two parts of a connection string the layer uses.
//   "Provider=MSDASQL.1;Persist Security Info=False;Data Source=reminder;password=...;"
// Keys are matched without regard to case; other keys are ignored.

#include <string>
#include <string_view>

namespace data {

struct ConnectionString {
    std::string dataSource;  // "Data Source" or "DSN", trimmed
    std::string password;    // "password" or "PWD", exactly as written
};

ConnectionString parseConnectionString(std::string_view text);

}  // namespace data
