#pragma once
// The one exception of the data layer. The windows tell failures apart by number only.

#include <cstdint>
#include <exception>
#include <string>

namespace data {

using ErrorNumber = std::int64_t;

// The four numbers the windows tell apart.
inline constexpr ErrorNumber kCannotOpen = 0x80004005;          // data source or file cannot be opened
inline constexpr ErrorNumber kTableNotFound = 0x80040E37;       // the table of the query does not exist
inline constexpr ErrorNumber kNoCurrentRow = 3021;              // BOF, EOF, or a deleted row
inline constexpr ErrorNumber kIntegrityViolation = 0x80040E2F;  // a second row with the same RecNo
// And one the records window tells apart: another connection holds the file's write lock
// past the busy timeout (an import, another tool), so the save may succeed later.
inline constexpr ErrorNumber kCurrentlyLocked = 3218;

// Everything else.
inline constexpr ErrorNumber kTypeMismatch = 13;           // a value that is not of the kind asked for
inline constexpr ErrorNumber kInvalidUseOfNull = 94;       // a null turned into text
inline constexpr ErrorNumber kBadCommand = 0x80040E14;     // a query other than "Select * from <table>"
inline constexpr ErrorNumber kBadArgument = 0x800A0BB9;    // a column position out of range, a closed object
inline constexpr ErrorNumber kProviderFailure = 0x80040E21;  // any other failure of the store

class Error : public std::exception {
public:
    Error(ErrorNumber number, std::string description, int sqliteCode = 0)
        : number_(number), description_(std::move(description)), sqliteCode_(sqliteCode) {}

    ErrorNumber number() const noexcept { return number_; }
    int sqliteCode() const noexcept { return sqliteCode_; }  // kept for diagnosis only
    const char* what() const noexcept override { return description_.c_str(); }

private:
    ErrorNumber number_;
    std::string description_;
    int sqliteCode_;
};

}  // namespace data
