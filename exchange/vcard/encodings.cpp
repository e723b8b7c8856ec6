/*
 * Turns the raw bytes of a property value into UTF-8 text. Quoted-printable is undone first, as
 * that gives back bytes still in the property's charset, and toUtf8() then converts them. It
 * settles the common charset names itself and leaves the others to Iconv, which keeps one
 * descriptor open so that a run of values in one charset opens it once.
 */
#include "exchange/vcard/encodings.h"

#include "exchange/vcard/ascii.h"

#include "common/text/utf8.h"

#include <cerrno>
#include <utility>

namespace vcard {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool Iconv::convert(const std::string& charset, std::string_view in, std::string& out) {
    if (charset != name_) {
        close();
        name_ = charset;
        cd_ = iconv_open("UTF-8", charset.c_str());
    }
    // A failed open is remembered too: name_ keeps the charset and cd_ stays -1, so the next value
    // with that name fails here without another iconv_open().
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    // A value that failed midway may have left a shift state behind, so the descriptor goes back
    // to its initial state first.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    std::string input(in);
    char* src = input.data();
    std::size_t srcLeft = input.size();
    char buf[4096];
    for (;;) {
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        std::size_t r = iconv(cd_, srcLeft ? &src : nullptr, srcLeft ? &srcLeft : nullptr, &dst, &dstLeft);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (r != static_cast<std::size_t>(-1)) {
            if (srcLeft == 0) {
                // Flush any shift state.
                dst = buf;
                dstLeft = sizeof buf;
                iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
                out.append(buf, static_cast<std::size_t>(dst - buf));
                return text::isUtf8(out);
            }
            continue;
        }
        // Only buf was full; iconv has moved src and srcLeft past what it converted, so the next
        // round goes on from there.
        if (errno == E2BIG) continue;
        return false;  // EILSEQ, EINVAL: not text in that charset
    }
}

void Iconv::close() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    cd_ = reinterpret_cast<iconv_t>(-1);
    name_.clear();
}

std::string toUtf8(std::string value, std::string_view charsetParam, Iconv& iconv) {
    std::string charset = upper(trim(charsetParam));
    if (charset.empty() || charset == "UTF-8" || charset == "UTF8" || charset == "US-ASCII" ||
        charset == "ASCII")
        return text::utf8OrCp1252(std::move(value));
    // ISO-8859-1 is read as windows-1252, as browsers do: the writers that say it mean it.
    if (charset == "ISO-8859-1" || charset == "ISO8859-1" || charset == "ISO_8859-1" || charset == "LATIN1" ||
        charset == "LATIN-1" || charset == "WINDOWS-1252" || charset == "CP1252" || charset == "X-CP1252")
        return text::fromCp1252(value);
    bool ascii = true;
    for (char c : value)
        if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
    std::string out;
    // Tried even when all bytes are ASCII, since charsets such as ISO-2022-JP write other
    // characters in bytes below 0x80.
    if (iconv.convert(charset, value, out)) return out;
    if (ascii) return value;
    return text::utf8OrCp1252(std::move(value));
}

std::string decodeQuotedPrintable(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // In "=C3=A9" the first step makes 12 * 16 + 3 = 195 and moves i past both digits. An "="
        // with fewer than two bytes after it is copied below.
        if (v[i] == '=' && i + 2 < v.size()) {
            int hi = hexDigit(v[i + 1]), lo = hexDigit(v[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(v[i]);
    }
    return out;
}

}  // namespace vcard
