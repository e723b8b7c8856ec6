#pragma once
// Internal to the reader: values in other encodings made UTF-8 text.

#include <iconv.h>

#include <string>
#include <string_view>

namespace vcard {

// Converts through glibc's iconv, holding the last descriptor opened.
class Iconv {
public:
    Iconv() = default;
    ~Iconv() { close(); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // False when iconv does not know `charset` or the bytes are not in it.
    bool convert(const std::string& charset, std::string_view in, std::string& out);

private:
    void close();
    std::string name_;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

// A value in the CHARSET a property names, in UTF-8; one that is not in it is taken for
// UTF-8, or else windows-1252.
std::string toUtf8(std::string value, std::string_view charsetParam, Iconv& iconv);

// "=XX" becomes the byte; an "=" without two hex digits after it stays.
std::string decodeQuotedPrintable(std::string_view v);

}  // namespace vcard
