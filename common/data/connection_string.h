#pragma once
// The two parts of a connection string the layer uses.
//   "Provider=MSDASQL.1;Persist Security Info=False;Data Source=reminder;password=...;"
// Keys are matched without regard to case; other keys are ignored. A value that holds ";"
// or braces, or starts or ends with a blank, is written in braces with "}" doubled:
//   password={a;b}}c}   is the password  a;b}c

#include <string>
#include <string_view>

namespace data {

struct ConnectionString {
    std::string dataSource;  // "Data Source" or "DSN", trimmed
    std::string password;    // "password" or "PWD", exactly as written
};

ConnectionString parseConnectionString(std::string_view text);

// `value` as it must stand after "key=" so that parseConnectionString gives it back.
std::string connectionStringValue(std::string_view value);

}  // namespace data
