// libFuzzer target for the CSV reader over libcsv. Besides crashes, it aborts when:
//   - a row is told by a line before the last row's or past the input's last line (at
//     most one for each CR or LF),
//   - the rows read, written by the writer and read again, are not the same rows,
//   - an error is reported on a line past the input's last line.

#include "exchange/csv/csv_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr std::size_t kMaxRows = 256;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "csv_fuzz: %s\n", what);
        std::abort();
    }
}

// The first `limit` rows up to the first error; `failed` tells whether there was one.
Rows readAll(const std::string& text, long lines, std::size_t limit, bool& failed) {
    std::istringstream in(text);
    csv::Reader reader(in);
    Rows rows;
    std::vector<std::string> fields;
    csv::Skipped skipped;
    long last = 0;
    failed = false;
    try {
        while (rows.size() < limit) {
            const csv::Reader::Result result = reader.next(fields, skipped);
            if (result == csv::Reader::Result::End) break;
            if (result == csv::Reader::Result::Skipped) {
                check(skipped.line >= last && skipped.line >= 1 && skipped.line <= lines, "a row passed over out of order");
                last = skipped.line;
                continue;
            }
            check(reader.line() >= last && reader.line() >= 1 && reader.line() <= lines, "a row told by a line out of order");
            check(!fields.empty(), "a row without fields");
            last = reader.line();
            rows.push_back(fields);
        }
    } catch (const csv::Error& e) {
        check(e.line() >= 1 && e.line() <= lines, "an error on a line past the input");
        failed = true;
    }
    return rows;
}

// At most: each CR or LF ends one line or none.
long linesOf(const std::string& text) {
    return 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n') + std::count(text.begin(), text.end(), '\r'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    bool failed = false;
    const Rows rows = readAll(input, linesOf(input), kMaxRows, failed);

    // A row of its own first: a byte-order mark is only passed over at the very start.
    std::ostringstream out;
    csv::Writer writer(out);
    writer.row({"first"});
    for (const std::vector<std::string>& row : rows) writer.row(row);
    const std::string written = out.str();
    bool failedAgain = false;
    Rows back = readAll(written, linesOf(written), kMaxRows + 1, failedAgain);
    check(!failedAgain, "written rows do not read back");
    check(!back.empty() && back.front() == std::vector<std::string>{"first"}, "the first row written is lost");
    back.erase(back.begin());
    check(back == rows, "written rows read back otherwise");
    return 0;
}
