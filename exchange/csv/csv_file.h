#pragma once
// CSV by RFC 4180 on libcsv: quotes, commas and new lines inside fields, any line ends
// (LF, CRLF, CR CR LF, a lone CR), a last row without a new line. Adds what libcsv leaves
// to its callers: UTF-16 is made UTF-8, a byte-order mark is passed over, rows are told by
// the line they start on, a row too large to hold is passed over, and an unterminated
// quote is an error instead of the rest of the file. Streams: one row is held at a time,
// so memory stays bounded whatever the input. No Qt.

#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace csv {

class Error : public std::runtime_error {
public:
    Error(long line, const std::string& what) : std::runtime_error(what), line_(line) {}
    long line() const noexcept { return line_; }  // where the bad row starts, from 1

private:
    long line_;
};

// What a row may hold; no address book's file comes near. A row past one of them is
// passed over as it streams by.
inline constexpr std::size_t kMaxFieldBytes = 1 << 20;  // one field
inline constexpr std::size_t kMaxRowBytes = 16 << 20;   // all the fields of a row
inline constexpr std::size_t kMaxFields = 4096;         // the fields of a row

struct Skipped {
    long line = 0;    // where the row starts
    std::string why;  // in words: "a field runs over 1 MiB", ...
};

class Reader {
public:
    explicit Reader(std::istream& in);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    enum class Result { Row, Skipped, End };
    // The next row's fields, or the next row too large to hold, passed over (the rows after
    // it still come), or the end. Blank lines are no rows. An unterminated quote or a failed
    // read: Error.
    Result next(std::vector<std::string>& fields, Skipped& skipped);
    long line() const;  // the line the row last returned starts on, from 1

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Rows of fields, each quoted only when it must be, rows ended by CRLF.
class Writer {
public:
    explicit Writer(std::ostream& out) : out_(out) {}
    void row(const std::vector<std::string>& fields);

private:
    std::ostream& out_;
};

}  // namespace csv
