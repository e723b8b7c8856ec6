#pragma once
// Internal to the reader: logical lines, read in two steps. First the head (group, name
// and parameters, up to the first ':' outside a quoted parameter value, capped at
// kMaxHeadBytes), then the value, streamed in buffer-sized pieces and either kept (up to
// a limit) or passed over.

#include "exchange/vcard/source.h"
#include "exchange/vcard/vcard.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

inline constexpr std::size_t kMaxHeadBytes = 64 * 1024;  // the name and parameters of a line

enum class HeadKind { End, Blank, NoColon, TooLong, Colon };

struct Head {
    HeadKind kind = HeadKind::End;
    long line = 0;
    std::string text;         // unfolded; for Colon the part before the ':'
    std::string valueStart;   // Colon after an unclosed quote: the value read along with the head
    bool lineEnded = false;   // that value already met its line end
};

// The last byte of the physical line being read, for "=" soft breaks. The source ends
// every line with one LF, so no CR is left to take off.
struct Tail {
    std::size_t n = 0;
    char last = 0;
    void add(std::string_view s) {
        if (s.empty()) return;
        last = s.back();
        n += s.size();
    }
    bool softBreak() const { return n > 0 && last == '='; }  // the line ends with '='
};

struct ValueMode {
    bool quotedPrintable = false;
    bool keep = true;
    std::size_t limit = kMaxValueBytes;
};

// Reads a value to the end of its logical line. With `mode.keep` it goes into `value`
// until it passes the limit; then `value` is emptied and `overflow` set.
void readValue(Source& src, const ValueMode& mode, std::string& value, bool& overflow, bool atLineEnd,
               Tail tail);

// Reads the head of the next logical line: up to the first ':' outside a quoted parameter
// value, or to the line's end, or kMaxHeadBytes.
// `h` is reused from line to line, so its buffers are.
void readHead(Source& src, Head& h);

// The group, name and parameters of a head into `p`. `parts` is scratch space, kept by
// the caller from line to line.
void parseHead(std::string_view head, Property& p, std::vector<std::string_view>& parts);

// The name of a head without parsing its parameters: "BEGIN" of "begin:vcard".
std::string headName(std::string_view head);

// A piece of a base64 value kept as text: blanks taken out; base64 is ASCII, and
// anything else in it is made UTF-8 like any value.
std::string packBase64(std::string_view v);

}  // namespace vcard
