#include "common/text/decoded_input.h"

#include "common/text/utf8.h"

#include <algorithm>
#include <ios>
#include <utility>

namespace text {
namespace {

// The fuzz build makes the pieces tiny, so that split units and line ends meet a refill.
#ifdef QUILLORY_TEXT_INPUT_CHUNK_BYTES
constexpr std::size_t kChunkBytes = QUILLORY_TEXT_INPUT_CHUNK_BYTES;
#else
constexpr std::size_t kChunkBytes = 64 * 1024;
#endif

constexpr unsigned kReplacement = 0xFFFD;

bool isTextByte(unsigned char c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; }

// Whether the units of `sample` have their NUL at `side` (0: the first byte, 1: the
// second), beside a text byte, in the first unit and in at least half of them, and nowhere
// beside anything else. Text that begins without one (a card, a header written by us) is
// never taken for UTF-16, whatever NULs its values hold.
bool nulOnSide(std::string_view sample, std::size_t side) {
    const std::size_t units = sample.size() / 2;
    if (units == 0 || sample[side] != '\0') return false;
    std::size_t narrow = 0;
    for (std::size_t i = 0; i < units; ++i) {
        if (sample[2 * i + side] != '\0') continue;
        if (!isTextByte(static_cast<unsigned char>(sample[2 * i + 1 - side]))) return false;
        ++narrow;
    }
    return narrow * 2 >= units;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The byte-order mark of `order` at the start of `bytes`: its length, or 0.
std::size_t bomLength(std::string_view bytes, Utf16 order) {
    if (order == Utf16::LittleEndian && startsWith(bytes, "\xFF\xFE")) return 2;
    if (order == Utf16::BigEndian && startsWith(bytes, "\xFE\xFF")) return 2;
    return 0;
}

}  // namespace

Utf16 utf16Of(std::string_view start) {
    if (startsWith(start, "\xFF\xFE"))
        return startsWith(start, std::string_view("\xFF\xFE\0\0", 4)) ? Utf16::No : Utf16::LittleEndian;
    if (startsWith(start, "\xFE\xFF")) return Utf16::BigEndian;
    const std::string_view sample = start.substr(0, kUtf16SampleBytes);
    if (nulOnSide(sample, 1)) return Utf16::LittleEndian;
    if (nulOnSide(sample, 0)) return Utf16::BigEndian;
    return Utf16::No;
}

bool loneCrEndsLines(std::string_view start) {
    const std::string_view sample = start.substr(0, kUtf16SampleBytes);
    return sample.find('\n') == std::string_view::npos && sample.find('\r') != std::string_view::npos;
}

std::string utf8Start(std::string_view start) {
    const Utf16 order = utf16Of(start);
    if (order == Utf16::No) return std::string(start);
    std::string out;
    Utf16Decoder decoder(order);
    decoder.decode(start.substr(bomLength(start, order)), out);
    decoder.finish(out);
    return out;
}

void Utf16Decoder::decode(std::string_view bytes, std::string& out) {
    out.reserve(out.size() + bytes.size() + bytes.size() / 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (byte_ < 0) {
            byte_ = b;
            continue;
        }
        const auto first = static_cast<unsigned>(byte_);
        byte_ = -1;
        unit(little_ ? (b << 8 | first) : (first << 8 | b), out);
    }
}

void Utf16Decoder::unit(unsigned u, std::string& out) {
    const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
    if (high_ != 0) {
        if (low) {
            appendUtf8(out, 0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00));
            high_ = 0;
            return;
        }
        appendUtf8(out, kReplacement);
        high_ = 0;
    }
    if (high) {
        high_ = u;
    } else {
        appendUtf8(out, low ? kReplacement : u);
    }
}

void Utf16Decoder::finish(std::string& out) {
    if (high_ != 0) appendUtf8(out, kReplacement);
    if (byte_ >= 0) appendUtf8(out, kReplacement);
    high_ = 0;
    byte_ = -1;
}

DecodedInput::DecodedInput(std::istream& in, LineEndForm form)
    : in_(in), stream_(this), form_(form), raw_(std::max(kChunkBytes, kUtf16SampleBytes)) {}

DecodedInput::int_type DecodedInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    out_.clear();
    while (out_.empty() && !atEnd_) {
        if (readChunk()) continue;
        atEnd_ = true;
        if (utf16_ != Utf16::No) {
            decoded_.clear();
            decoder_.finish(decoded_);
            emit(decoded_);
        }
        if (form_ == LineEndForm::Lf) emitLineEnds(ends_.finish());
    }
    if (out_.empty()) return traits_type::eof();
    setg(out_.data(), out_.data(), out_.data() + out_.size());
    return traits_type::to_int_type(out_[0]);
}

bool DecodedInput::readChunk() {
    // Thrown out of here, it makes stream_ bad, which is how its readers see a failed read.
    if (failed_) throw std::ios_base::failure("the input could not be read");
    // The first read takes the whole sample the input is told by.
    const std::size_t want = started_ ? kChunkBytes : raw_.size();
    std::streamsize got = 0;
    try {
        in_.read(raw_.data(), static_cast<std::streamsize>(want));
        got = in_.gcount();
    } catch (const std::ios_base::failure&) {
        got = in_.gcount();  // a stream set to throw at its end; the state below tells a failure
    }
    std::string_view bytes(raw_.data(), static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
    // What was read before the failure still comes; the failure with the next read.
    failed_ = in_.bad() || (in_.fail() && !in_.eof());
    if (bytes.empty()) {
        if (failed_) throw std::ios_base::failure("the input could not be read");
        return false;
    }
    if (!started_) start(bytes);
    // In pieces of kChunkBytes, as if read so.
    for (std::size_t at = 0; at < bytes.size(); at += kChunkBytes) take(bytes.substr(at, kChunkBytes));
    return true;
}

// How the input is told: UTF-16 or not, and whether a lone CR ends a line in it.
void DecodedInput::start(std::string_view& sample) {
    started_ = true;
    utf16_ = utf16Of(sample);
    decoder_ = Utf16Decoder(utf16_);
    sample.remove_prefix(bomLength(sample, utf16_));
    std::string text(sample.substr(0, kUtf16SampleBytes));
    if (utf16_ != Utf16::No) {
        std::string decoded;
        Utf16Decoder(utf16_).decode(text, decoded);
        text = std::move(decoded);
    }
    ends_ = LineEnds(loneCrEndsLines(text));
}

void DecodedInput::take(std::string_view bytes) {
    if (utf16_ == Utf16::No) return emit(bytes);
    decoded_.clear();
    decoder_.decode(bytes, decoded_);
    emit(decoded_);
}

void DecodedInput::emit(std::string_view bytes) {
    if (form_ == LineEndForm::AsRead) {
        out_.append(bytes);
        return;
    }
    out_.reserve(out_.size() + bytes.size() + 2);
    while (!bytes.empty()) {
        if (!ends_.waiting()) {  // up to the next CR, every byte comes out as it is
            const std::size_t cr = bytes.find('\r');
            out_.append(bytes.substr(0, cr));
            if (cr == std::string_view::npos) return;
            bytes.remove_prefix(cr);
        }
        const char c = bytes.front();
        bytes.remove_prefix(1);
        emitLineEnds(ends_.take(c));
        if (c != '\r' && c != '\n') out_.push_back(c);
    }
}

void DecodedInput::emitLineEnds(LineEnds::Step step) {
    out_.append(static_cast<std::size_t>(step.crs), '\r');
    out_.append(static_cast<std::size_t>(step.ends), '\n');
}

}  // namespace text
