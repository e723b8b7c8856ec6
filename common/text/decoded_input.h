#pragma once
// The bytes of a text input made UTF-8 on the way: UTF-16, told by its byte-order mark or by
// the NULs of its first lines, is decoded; any other input is passed on as it is. Line ends
// as the files of other programs have them, counted one way for every reader. No Qt.

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace text {

inline constexpr std::size_t kUtf16SampleBytes = 4096;  // the start utf16Of looks at

enum class Utf16 { No, LittleEndian, BigEndian };

// Whether `start`, the first bytes of an input, are UTF-16. With a byte-order mark (but not
// one of UTF-32); without one, when the first of the 16-bit units of the first
// kUtf16SampleBytes and at least half of them are a byte of text with a NUL beside it, the
// NUL always on the same side, and no NUL is beside a control other than tab, CR or LF.
Utf16 utf16Of(std::string_view start);

// `start` decoded when it is UTF-16, else as it is: for a look at the first bytes of an input.
std::string utf8Start(std::string_view start);

// Whether a lone CR ends a line in the input that begins with `start` (its first
// kUtf16SampleBytes, as UTF-8): only where its lines end in CR and none in LF, as in the
// files of old Macs. Where lines end in LF, a lone CR is a character of a value, as other
// programs leave one in an address.
bool loneCrEndsLines(std::string_view start);

// LF, CR LF and CR CR LF (a CR LF put through a second conversion) are each one line end;
// CR CR CR LF is a CR and then CR CR LF. Any other CR ends a line too, or is a character,
// as loneCrEndsLines says.
class LineEnds {
public:
    explicit LineEnds(bool loneCrEndsLine) : loneCr_(loneCrEndsLine) {}

    // What comes before the byte just taken (and before the byte itself when it is no CR
    // or LF): `crs` CRs that are characters, or `ends` line ends.
    struct Step {
        int crs = 0, ends = 0;
    };
    Step take(char c) {
        if (c == '\r') {
            if (pendingCr_ < 2) {
                ++pendingCr_;
                return {};
            }
            return released(1);  // the first of three is no part of the line end
        }
        if (c == '\n') {
            pendingCr_ = 0;
            return {0, 1};
        }
        return finish();
    }
    // At the end of the input: the CRs still waiting for what follows them.
    Step finish() {
        const int n = pendingCr_;
        pendingCr_ = 0;
        return released(n);
    }

    bool waiting() const { return pendingCr_ > 0; }  // for what follows a CR

private:
    Step released(int n) const { return loneCr_ ? Step{0, n} : Step{n, 0}; }
    bool loneCr_;
    int pendingCr_ = 0;
};

// Decodes UTF-16 piece by piece. A unit split between pieces waits for the next one; an odd
// last byte and a surrogate without its other half become U+FFFD, as the rest still reads.
class Utf16Decoder {
public:
    explicit Utf16Decoder(Utf16 order) : little_(order == Utf16::LittleEndian) {}
    void decode(std::string_view bytes, std::string& out);  // appends to `out`
    void finish(std::string& out);

private:
    void unit(unsigned u, std::string& out);
    bool little_;
    int byte_ = -1;     // the first byte of a unit split between pieces
    unsigned high_ = 0;  // a high surrogate waiting for its low one
};

enum class LineEndForm { AsRead, Lf };

// A stream of `in`'s bytes as UTF-8. With LineEndForm::Lf every line end (as LineEnds
// counts them) comes out as one LF. A read of `in` that fails makes this
// stream bad; `in` keeps its own state.
class DecodedInput : private std::streambuf {
public:
    DecodedInput(std::istream& in, LineEndForm form);
    DecodedInput(const DecodedInput&) = delete;
    DecodedInput& operator=(const DecodedInput&) = delete;

    std::istream& stream() { return stream_; }

private:
    int_type underflow() override;
    bool readChunk();  // false at the end of `in`
    void start(std::string_view& sample);
    void take(std::string_view bytes);
    void emit(std::string_view bytes);
    void emitLineEnds(LineEnds::Step step);

    std::istream& in_;
    std::istream stream_;
    LineEndForm form_;
    bool started_ = false, atEnd_ = false, failed_ = false;
    Utf16 utf16_ = Utf16::No;
    Utf16Decoder decoder_{Utf16::LittleEndian};
    LineEnds ends_{true};
    std::vector<char> raw_;
    std::string decoded_, out_;
};

}  // namespace text
