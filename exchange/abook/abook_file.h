#pragma once
// abook's address book file ("addressbook"), read as a stream of entries. It is INI-like
// text: a "[format]" section naming the program, then one section per contact ("[0]",
// "[1]", ...) of "field=value" lines; "#" starts a comment line. No Qt.
//
// Only one entry is ever held. A line whose field name runs over kMaxNameBytes, or an
// entry whose values run over kMaxEntryBytes, passes its entry over with the line and
// why; a value over kMaxValueBytes passes its field over, named in Entry::dropped.

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace abook {

inline constexpr std::size_t kMaxNameBytes = 64 * 1024;
inline constexpr std::size_t kMaxValueBytes = 1 << 20;
inline constexpr std::size_t kMaxEntryBytes = 16 << 20;

struct Field {
    std::string name;   // lower-cased, blanks around it trimmed
    std::string value;  // as written, a closing CR taken off; in UTF-8, else read as windows-1252
};

struct Entry {
    long line = 0;              // of its "[...]"
    std::vector<Field> fields;  // in file order; a field given twice has its last value, as abook reads it
    std::vector<std::string> dropped;  // "notes (a value over 1 MiB on line 12)"

    // The value of the field named `name`, or "".
    std::string_view value(std::string_view name) const;
};

struct Skipped {
    long line = 0;    // of the entry's "[...]"
    std::string why;  // "line 12: the field name runs over 64 KiB", ...
};

class Reader {
public:
    explicit Reader(std::istream& in);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    enum class Result { Entry, Skipped, End };
    // The next entry, or the next one passed over (the ones after it still come), or the
    // end of the input. Lines outside entries, and those without "=", are passed over.
    Result next(Entry& entry, Skipped& skipped);

private:
    bool readLine();  // false at the end of the input
    void begin(long line);
    Result finish(Entry& entry, Skipped& skipped);
    void take(std::string_view line);
    void set(std::string name, std::string_view value);

    std::streambuf& in_;
    bool first_ = true;
    std::string line_;        // the physical line read, cut after kLineBytes
    bool cut_ = false;        // ... and it was longer
    long lineNo_ = 0;
    bool open_ = false;       // an entry is being read
    Entry entry_;
    std::size_t held_ = 0;    // bytes of values in entry_
    std::string why_;         // set once the entry is to be passed over
};

// Whether `start`, the first bytes of a file, begin like abook's file: after a byte-order
// mark, blank lines and comments, the line "[format]".
bool looksLikeAbook(std::string_view start);

}  // namespace abook
