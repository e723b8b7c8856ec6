/*
 * Lowers a copy byte by byte, so the length stays the same.
 */
#include "common/text/ascii.h"

namespace text {

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

}  // namespace text
