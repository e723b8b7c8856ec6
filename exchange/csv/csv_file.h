#pragma once
// CSV by RFC 4180 on libcsv: quotes, commas and new lines inside fields, CRLF or LF, a
// last row without a new line. Adds what libcsv leaves to its callers: a byte-order mark
// is passed over, rows are told by the line they start on, and an unterminated quote is
// an error instead of the rest of the file. Streams: one row is held at a time. No Qt.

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

class Reader {
public:
    explicit Reader(std::istream& in);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next row's fields; false at the end. Blank lines are no rows. An unterminated
    // quote or a failed read: Error.
    bool next(std::vector<std::string>& fields);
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
