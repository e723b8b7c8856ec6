/*
 * Checks the CSV reader and writer against exact bytes, line numbers and errors. The reading tests
 * go through nextRow, which fails the test on a skipped row; readAll gathers rows until the input
 * ends, and readUntilError gathers them until a csv::Error. The writer is checked first by its
 * output and then by reading that output back. The last test feeds the reader from a stream buffer
 * that makes its rows on demand, so a large input needs no file.
 */
#include "exchange/csv/csv_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// The two lists run in step: rows[i] begins on lines[i], counted from 1.
struct Read {
    Rows rows;
    std::vector<long> lines;
};

// The next row; none of these inputs has a row too large to hold.
bool nextRow(csv::Reader& reader, Row& row) {
    csv::Skipped skipped;
    const csv::Reader::Result result = reader.next(row, skipped);
    EXPECT_NE(result, csv::Reader::Result::Skipped) << skipped.line << ": " << skipped.why;
    return result == csv::Reader::Result::Row;
}

Read readAll(const std::string& text) {
    std::istringstream in(text);
    csv::Reader reader(in);
    Read out;
    Row row;
    while (nextRow(reader, row)) {
        out.rows.push_back(row);
        // Has to be asked before the next row is read, as the reader tells the line on which its
        // latest row began.
        out.lines.push_back(reader.line());
    }
    return out;
}

TEST(CsvReader, SmallInputs) {
    const struct {
        const char* name;
        std::string text;
        Rows rows;
        std::vector<long> lines;
    } cases[] = {
        {"LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"last row without a new line", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"last row without a new line, CRLF before", "a\r\nb", {{"a"}, {"b"}}, {1, 2}},
        {"last row quoted, no new line", "a,\"b\nc\"", {{"a", "b\nc"}}, {1}},
        {"last row ends in a comma", "a,", {{"a", ""}}, {1}},
        {"comma in quotes", "\"a,b\",c\n", {{"a,b", "c"}}, {1}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}, {1}},
        {"LF in quotes", "\"one\ntwo\",x\nnext\n", {{"one\ntwo", "x"}, {"next"}}, {1, 3}},
        {"CRLF in quotes", "\"one\r\ntwo\",x\r\nnext\r\n", {{"one\r\ntwo", "x"}, {"next"}}, {1, 3}},
        {"CR alone in quotes", "\"one\rtwo\",x\n", {{"one\rtwo", "x"}}, {1}},
        {"BOM", "\xEF\xBB\xBF" "a,b\n", {{"a", "b"}}, {1}},
        {"BOM before a quote", "\xEF\xBB\xBF\"a\",b\n", {{"a", "b"}}, {1}},
        {"BOM alone", "\xEF\xBB\xBF", {}, {}},
        {"BOM only at the start", "a\n\xEF\xBB\xBF" "b\n", {{"a"}, {"\xEF\xBB\xBF" "b"}}, {1, 2}},
        {"blank lines", "\n\na\n\n\nb\n\n", {{"a"}, {"b"}}, {3, 6}},
        {"blank CRLF lines", "\r\n\r\na\r\n\r\nb", {{"a"}, {"b"}}, {3, 5}},
        {"lines of blanks", "  \n\t\na\n", {{"a"}}, {3}},
        {"nothing", "", {}, {}},
        {"only new lines", "\n\r\n\n", {}, {}},
        {"empty fields", ",,\na,,b\na,\n,a\n", {{"", "", ""}, {"a", "", "b"}, {"a", ""}, {"", "a"}}, {1, 2, 3, 4}},
        {"quoted empty field", "\"\"\n", {{""}}, {1}},
        {"quoted empty fields", "\"\",\"\"\n", {{"", ""}}, {1}},
        {"a field of one quote", "\"\"\"\"\n", {{"\""}}, {1}},
        {"a field of two quotes", "\"\"\"\"\"\",x\n", {{"\"\"", "x"}}, {1}},
        {"stray quote in an unquoted field", "ab\"c,d\n", {{"ab\"c", "d"}}, {1}},
        {"stray quote at the end, no new line", "ab\"", {{"ab\""}}, {1}},
        {"unquoted fields lose their outer blanks", "  a  , b \n", {{"a", "b"}}, {1}},
        {"quoted fields keep them", "\"  a  \",\" b\t\"\n", {{"  a  ", " b\t"}}, {1}},
        {"UTF-8", "Zoë,Ünal,日本\n", {{"Zoë", "Ünal", "日本"}}, {1}},
        {"ragged rows", "a\nb,c,d\n", {{"a"}, {"b", "c", "d"}}, {1, 2}},
    };
    for (const auto& c : cases) {
        const Read got = readAll(c.text);
        EXPECT_EQ(got.rows, c.rows) << c.name;
        EXPECT_EQ(got.lines, c.lines) << c.name;
    }
}

TEST(CsvReader, RowsAfterMultiLineFieldsAreToldByTheirLine) {
    const std::string text =
        "h1,h2\n"           // 1
        "\"a\nb\nc\",x\n"   // 2-4
        "next,1\n"          // 5
        "\"p\r\nq\",y\r\n"  // 6-7
        "\n"                // 8
        "   \"s\",\"t\n"    // 9
        "\",z\n"            // 10
        "last,2";           // 11
    const Read got = readAll(text);
    EXPECT_EQ(got.rows, (Rows{{"h1", "h2"}, {"a\nb\nc", "x"}, {"next", "1"}, {"p\r\nq", "y"}, {"s", "t\n", "z"}, {"last", "2"}}));
    EXPECT_EQ(got.lines, (std::vector<long>{1, 2, 5, 6, 9, 11}));
}

// Reads rows until the Error; the rows before it and the line it names.
struct Failed {
    Rows rows;
    // Stays 0 if no error comes, which matches no expected line, as lines count from 1.
    long line = 0;
    std::string what;
};

Failed readUntilError(std::istream& in) {
    // Declared outside the try block so that the handler can ask the same reader again after the
    // error.
    csv::Reader reader(in);
    Failed out;
    Row row;
    try {
        while (nextRow(reader, row)) out.rows.push_back(row);
        ADD_FAILURE() << "no error";
    } catch (const csv::Error& e) {
        out.line = e.line();
        out.what = e.what();
        EXPECT_THROW(nextRow(reader, row), csv::Error) << "the error stays";
    }
    return out;
}

Failed readUntilError(const std::string& text) {
    std::istringstream in(text);
    return readUntilError(in);
}

TEST(CsvReader, AnUnterminatedQuoteIsAnErrorOnTheLineItsRowStarts) {
    const struct {
        const char* name;
        std::string text;
        Rows before;
        long line;
    } cases[] = {
        {"at the start", "\"open", {}, 1},
        {"after rows", "a,b\nc,\"open\nmore,\"\"x\"\"\nstuff\n", {{"a", "b"}}, 2},
        {"after a multi-line field", "\"x\ny\",1\n\nz,\"oops\n", {{"x\ny", "1"}}, 4},
        {"after CRLF rows", "a\r\nb\r\n\"c\r\n", {{"a"}, {"b"}}, 3},
        {"a doubled quote keeps it open", "a\n\"ab\"\"", {{"a"}}, 2},
        {"three quotes", "\"\"\"", {}, 1},
        {"text after a closing quote reopens it", "a\n\"ab\"x,y\nz\n", {{"a"}}, 2},
        {"after a BOM", "\xEF\xBB\xBF\"open\n", {}, 1},
    };
    for (const auto& c : cases) {
        const Failed got = readUntilError(c.text);
        EXPECT_EQ(got.rows, c.before) << c.name;
        EXPECT_EQ(got.line, c.line) << c.name;
        EXPECT_NE(got.what.find("unterminated quote"), std::string::npos) << c.name << ": " << got.what;
    }
}

// Bytes from a string, then a read failure.
class FailingBuf : public std::streambuf {
public:
    explicit FailingBuf(std::string text) : text_(std::move(text)) {
        // The stream reads straight from text_, so the string must stay unchanged for as long as
        // the buffer is in use.
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    // Called once the text is used up. The stream catches the exception and sets its bad bit,
    // which is what sets a failed read apart from a plain end of input.
    int_type underflow() override { throw std::runtime_error("disk gone"); }

private:
    std::string text_;
};

TEST(CsvReader, AFailedReadIsAnError) {
    FailingBuf buf("a,b\nc,d\n");
    std::istream in(&buf);
    const Failed got = readUntilError(in);
    EXPECT_TRUE(in.bad());
    EXPECT_NE(got.what.find("could not be read"), std::string::npos) << got.what;

    // A stream that never opened must give an error too and not pass for an empty file. The helper
    // itself fails the test if none comes, so its result is not needed.
    std::ifstream missing("/nonexistent/quillory/no.csv", std::ios::binary);
    ASSERT_FALSE(missing.is_open());
    readUntilError(missing);
}

// Quotes are due for a comma, a quote, a CR or LF, or a blank at either end; a blank inside needs
// none. A row of one empty field is written as two quotes, since a bare line end would be read
// back as a blank line and the row lost.
TEST(CsvWriter, QuotesOnlyWhatMustBeQuoted) {
    const struct {
        Row row;
        const char* written;
    } cases[] = {
        {{"a", "b c", "d"}, "a,b c,d\r\n"},
        {{"a,b"}, "\"a,b\"\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"\""}, "\"\"\"\"\r\n"},
        {{"one\ntwo", "cr\rx", "crlf\r\ny"}, "\"one\ntwo\",\"cr\rx\",\"crlf\r\ny\"\r\n"},
        {{" lead", "trail ", "\ttab", "in side"}, "\" lead\",\"trail \",\"\ttab\",in side\r\n"},
        {{"a", "", "b"}, "a,,b\r\n"},
        {{"", ""}, ",\r\n"},
        {{""}, "\"\"\r\n"},
        {{"Zoë", "日本"}, "Zoë,日本\r\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        csv::Writer(out).row(c.row);
        EXPECT_EQ(out.str(), c.written);
    }
}

TEST(CsvWriter, RoundTripsAwkwardFields) {
    const Rows rows = {
        {"plain", "two words", "", "=1+2"},
        {"a,b", "say \"hi\"", "\"", "\"\"", "\"quoted\""},
        {"line1\nline2", "cr\ralone", "crlf\r\nin", "\n", "\r\n"},
        {" lead", "trail ", "\ttab", " ", "\t"},
        {""},
        {"", ""},
        {"ünïcödé", "日本語", "\xEF\xBB\xBF" "bom inside"},
        {"last"},
    };
    std::ostringstream out;
    csv::Writer writer(out);
    std::vector<long> lines;
    for (const Row& row : rows) {
        // Each call of str returns a new string, so one copy is kept for both begin and end.
        const std::string sofar = out.str();
        lines.push_back(1 + static_cast<long>(std::count(sofar.begin(), sofar.end(), '\n')));
        writer.row(row);
    }
    const std::string written = out.str();
    const Read got = readAll(written);
    EXPECT_EQ(got.rows, rows);
    EXPECT_EQ(got.lines, lines);
}

// A generated input, made a row at a time as the reader asks for bytes: row i is
// "i,name i,<third>" where every 1000th row's third field spans two lines, and odd rows
// end in CRLF. Counts what it has produced.
class GeneratedRows : public std::streambuf {
public:
    explicit GeneratedRows(long count) : count_(count) {}
    // True for 999, 1999 and so on up to 199999: 200 rows of the 200,000.
    static bool multiLine(long i) { return i % 1000 == 999; }
    std::size_t produced() const { return produced_; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (next_ == count_) return traits_type::eof();
        const long i = next_++;
        // Replaces the row that the stream has just used up, so the read pointers must be set
        // again below before a byte is handed out.
        row_ = std::to_string(i) + ",\"name " + std::to_string(i) + "\"," + (multiLine(i) ? "\"two\nlines\"" : "x") +
               (i % 2 ? "\r\n" : "\n");
        produced_ += row_.size();
        setg(row_.data(), row_.data(), row_.data() + row_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    long count_;
    long next_ = 0;
    std::string row_;
    std::size_t produced_ = 0;
};

TEST(CsvReader, StreamsALargeInput) {
    constexpr long kRows = 200000;
    GeneratedRows source(kRows);
    std::istream in(&source);
    csv::Reader reader(in);
    Row row;
    long count = 0;
    long expectedLine = 1;
    // Counted and checked once at the end, so that one slip in the line count does not print a
    // failure for every row after it.
    long wrongLines = 0;
    long lastLine = 0;
    while (nextRow(reader, row)) {
        if (count == 0) {
            // The whole input runs to more than four million bytes, so a reader that took it all
            // in before giving its first row would go far over this limit.
            EXPECT_LT(source.produced(), 200u * 1024) << "the reader reads in bounded chunks";
        }
        if (reader.line() != expectedLine) ++wrongLines;
        // Multiples of 50,000 are never multi-line rows, so the third field is "x" in each of
        // them.
        if (count % 50000 == 0) {
            EXPECT_EQ(row, (Row{std::to_string(count), "name " + std::to_string(count), "x"}));
        }
        if (GeneratedRows::multiLine(count)) {
            EXPECT_EQ(row.size(), 3u);
            if (row.size() == 3) {
                EXPECT_EQ(row[2], "two\nlines");
            }
        }
        // Moved on after the check, so that it holds the first line of the next row: two further
        // after a multi-line row, otherwise one.
        expectedLine += GeneratedRows::multiLine(count) ? 2 : 1;
        lastLine = reader.line();
        ++count;
    }
    EXPECT_EQ(count, kRows);
    EXPECT_EQ(wrongLines, 0);
    // 199,999 rows before the last, 199 of them on two lines.
    EXPECT_EQ(lastLine, kRows + 199);
    // The call that found the end of the input must have left the row as it was, so it still holds
    // the last one.
    EXPECT_EQ(row, (Row{"199999", "name 199999", "two\nlines"}));
}

}  // namespace
