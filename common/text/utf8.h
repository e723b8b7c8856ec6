#pragma once
// Text from other address books in UTF-8: what is not UTF-8 already is taken for
// windows-1252, the one older encoding such files are commonly in. No Qt.

#include <string>
#include <string_view>

namespace text {

void appendUtf8(std::string& out, unsigned codePoint);  // the code point's UTF-8 bytes
bool isUtf8(std::string_view bytes);  // well formed: no overlongs, surrogates or stray bytes
std::string fromCp1252(std::string_view bytes);  // as browsers read it
std::string utf8OrCp1252(std::string bytes);     // kept when UTF-8, else read as windows-1252

}  // namespace text
