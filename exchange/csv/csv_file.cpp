#include "exchange/csv/csv_file.h"

#include "common/text/decoded_input.h"

#include <csv.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <ios>
#include <optional>
#include <utility>

namespace csv {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kFieldBlockBytes = 4096;  // libcsv grows a field's buffer by this much

// What libcsv passes over between rows (its default space and terminator tests): a row
// begins at the first other byte.
bool betweenRows(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string mib(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

// The input is fed to libcsv in pieces that end just after a CR or an LF. libcsv ends a
// row only on such a byte (or at csv_fini), so a row can only end at the end of a piece,
// and at most one row comes out of each piece. Lines are counted byte by byte as
// text::LineEnds counts them (a lone CR ends a row, but a line only in a file of lone-CR
// line ends): the line a row starts on is the line of its first byte that,
// between rows, is not a blank, CR or LF.
//
// A row past a limit is passed over: its fields are let go and the rest of them are not
// kept, and after each piece the field libcsv is building is cut back to the bytes it may
// still take back (a closing quote and the blanks after it), so its buffer stays within a
// field's limit and a piece. libcsv itself still tells where the row ends.
struct Reader::Impl {
    explicit Impl(std::istream& source)
        : decoded(source, text::LineEndForm::AsRead), in(decoded.stream()), buffer(kChunkBytes) {
        csv_init(&parser, CSV_APPEND_NULL);
        csv_set_blk_size(&parser, kFieldBlockBytes);
    }
    ~Impl() { csv_free(&parser); }

    text::DecodedInput decoded;
    std::istream& in;  // decoded's
    csv_parser parser{};
    std::vector<char> buffer;
    std::size_t pos = 0;  // the next byte of the buffer to feed
    std::size_t end = 0;  // the bytes the buffer holds
    bool firstChunk = true;
    bool atEnd = false;     // the stream has no more bytes
    bool finished = false;  // csv_fini was called

    text::LineEnds lineEnds{true};  // told by the first chunk
    long lineNow = 1;    // the physical line of the last byte fed
    bool inRow = false;  // libcsv has begun a row it has not ended
    long rowStart = 0;   // the line that row starts on

    std::vector<std::string> fields;  // of the row libcsv is building
    std::size_t rowBytes = 0;         // what those fields hold
    std::string tooLarge;             // why that row is passed over, once it is
    std::optional<std::vector<std::string>> ready;
    std::optional<Skipped> readySkip;
    long readyLine = 0;
    long lastLine = 0;  // of the row last returned

    std::exception_ptr callbackFailure;  // never thrown through libcsv's C frames
    std::optional<Error> failure;        // thrown once the rows before it are returned

    long errorLine() const { return inRow ? rowStart : lineNow; }

    // The row being built goes past a limit: from now on nothing of it is kept.
    void passOver(std::string why) {
        if (!tooLarge.empty()) return;
        tooLarge = std::move(why);
        std::vector<std::string>().swap(fields);
        rowBytes = 0;
    }

    void keepField(const char* text, std::size_t length) {
        if (!tooLarge.empty()) return;
        if (length > kMaxFieldBytes) return passOver("a field runs over " + mib(kMaxFieldBytes));
        if (fields.size() == kMaxFields)
            return passOver("the row has more than " + std::to_string(kMaxFields) + " fields");
        if (rowBytes + length > kMaxRowBytes) return passOver("the row runs over " + mib(kMaxRowBytes));
        fields.emplace_back(text, length);
        rowBytes += length;
    }

    // After each piece: the field libcsv is building, held to the limits.
    void holdField() {
        if (tooLarge.empty()) {
            if (parser.entry_pos > kMaxFieldBytes) passOver("a field runs over " + mib(kMaxFieldBytes));
            else if (rowBytes + parser.entry_pos > kMaxRowBytes) passOver("the row runs over " + mib(kMaxRowBytes));
        }
        if (tooLarge.empty()) return;
        // libcsv takes back `spaces` bytes at the field's end, one more after a closing
        // quote; only whether any blanks were met counts after that.
        parser.spaces = std::min<std::size_t>(parser.spaces, 1);
        parser.entry_pos = std::min(parser.entry_pos, parser.spaces + 1);
    }

    static void onField(void* text, std::size_t length, void* self) {
        Impl& impl = *static_cast<Impl*>(self);
        if (impl.callbackFailure) return;
        try {
            impl.keepField(text ? static_cast<const char*>(text) : "", text ? length : 0);
        } catch (...) {
            impl.callbackFailure = std::current_exception();
        }
    }

    static void onRow(int, void* self) {
        Impl& impl = *static_cast<Impl*>(self);
        if (impl.callbackFailure) return;
        try {
            const long line = impl.inRow ? impl.rowStart : impl.lineNow;
            if (impl.tooLarge.empty()) {
                impl.ready.emplace(std::move(impl.fields));
            } else {
                impl.readySkip.emplace(Skipped{line, std::move(impl.tooLarge)});
            }
            impl.fields.clear();
            impl.rowBytes = 0;
            impl.tooLarge.clear();
            impl.readyLine = line;
            impl.inRow = false;
        } catch (...) {
            impl.callbackFailure = std::current_exception();
        }
    }

    void fill() {
        pos = end = 0;
        std::streamsize got = 0;
        try {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            got = in.gcount();
        } catch (const std::ios_base::failure&) {
            got = in.gcount();  // the state below tells a failure from an end met with exceptions on
        }
        if (in.bad() || (in.fail() && !in.eof())) {
            failure.emplace(errorLine(), "the CSV input could not be read");
            return;
        }
        end = static_cast<std::size_t>(got);
        if (end < buffer.size()) atEnd = true;
        if (firstChunk) {
            firstChunk = false;
            if (end >= 3 && buffer[0] == '\xEF' && buffer[1] == '\xBB' && buffer[2] == '\xBF') pos = 3;
            lineEnds = text::LineEnds(text::loneCrEndsLines(std::string_view(buffer.data() + pos, end - pos)));
        }
    }

    // The lines of the bytes of a piece, and where a row starts among them.
    void countLines(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            lineNow += lineEnds.take(buffer[i]).ends;
            if (!inRow && !betweenRows(static_cast<unsigned char>(buffer[i]))) {
                inRow = true;
                rowStart = lineNow;
            }
        }
    }

    void feedPiece() {
        std::size_t stop = pos;
        while (stop < end && buffer[stop] != '\n' && buffer[stop] != '\r') ++stop;
        if (stop < end) ++stop;  // the CR or LF belongs to the piece
        countLines(pos, stop);
        const std::size_t length = stop - pos;
        const std::size_t fed = csv_parse(&parser, buffer.data() + pos, length, onField, onRow, this);
        if (callbackFailure) std::rethrow_exception(callbackFailure);
        if (fed != length) {
            failure.emplace(errorLine(), std::string("the CSV input could not be parsed: ") +
                                             csv_strerror(csv_error(&parser)));
            return;
        }
        holdField();
        pos = stop;
    }

    void finish() {
        finished = true;
        lineNow += lineEnds.finish().ends;
        // CSV_STRICT_FINI only acts together with CSV_STRICT. Turned on only now, it makes
        // csv_fini refuse a quoted field left open while the parse itself stayed lenient.
        csv_set_opts(&parser, static_cast<unsigned char>(csv_get_opts(&parser) | CSV_STRICT | CSV_STRICT_FINI));
        const int result = csv_fini(&parser, onField, onRow, this);
        if (callbackFailure) std::rethrow_exception(callbackFailure);
        if (result != 0) {
            failure.emplace(errorLine(), "unterminated quote: the quoted field of the row starting on line " +
                                             std::to_string(errorLine()) + " is never closed");
        }
    }

    Result next(std::vector<std::string>& out, Skipped& skipped) {
        for (;;) {
            if (ready) {
                out = std::move(*ready);
                ready.reset();
                lastLine = readyLine;
                return Result::Row;
            }
            if (readySkip) {
                skipped = std::move(*readySkip);
                readySkip.reset();
                return Result::Skipped;
            }
            if (failure) throw *failure;
            if (finished) return Result::End;
            if (pos < end) {
                feedPiece();
            } else if (atEnd) {
                finish();
            } else {
                fill();
            }
        }
    }
};

Reader::Reader(std::istream& in) : impl_(std::make_unique<Impl>(in)) {}

Reader::~Reader() = default;

Reader::Result Reader::next(std::vector<std::string>& fields, Skipped& skipped) { return impl_->next(fields, skipped); }

long Reader::line() const { return impl_->lastLine; }

namespace {

bool mustQuote(const std::string& field) {
    if (field.find_first_of(",\"\r\n") != std::string::npos) return true;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !field.empty() && (blank(field.front()) || blank(field.back()));
}

}  // namespace

void Writer::row(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        if (i > 0) line += ',';
        // A lone empty field is quoted too: written bare, its row would be a blank line,
        // which is no row.
        if (mustQuote(field) || (fields.size() == 1 && field.empty())) {
            line += '"';
            for (const char c : field) {
                if (c == '"') line += '"';
                line += c;
            }
            line += '"';
        } else {
            line += field;
        }
    }
    line += "\r\n";
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace csv
