#pragma once
// Internal to the reader: the bytes of the input through a fixed buffer, UTF-16 made
// UTF-8, a byte-order mark taken off, every line end one LF, the physical lines counted.

#include "common/text/decoded_input.h"

#include <cstddef>
#include <istream>
#include <string_view>
#include <vector>

namespace vcard {

class Source {
public:
    explicit Source(std::istream& in);

    // The next byte without taking it, or -1 at the end.
    int peek() {
        if (pos_ == len_ && !fill()) return -1;
        return static_cast<unsigned char>(buf_[pos_]);
    }
    int get() {
        int c = peek();
        if (c >= 0) take(1, c == '\n');
        return c;
    }
    // What the buffer holds now: at least one byte, or none at the end.
    std::string_view window() {
        if (pos_ == len_ && !fill()) return {};
        return {buf_.data() + pos_, len_ - pos_};
    }
    // Takes n bytes of window(); `endsLine` when the last of them is the '\n'.
    void take(std::size_t n, bool endsLine) {
        pos_ += n;
        if (endsLine) {
            ++line_;
            partial_ = false;
        } else if (n) {
            partial_ = true;
        }
    }
    long line() const { return line_; }  // of the next byte
    long linesRead() const { return line_ - 1 + (partial_ ? 1 : 0); }

private:
    bool fill();

    text::DecodedInput decoded_;
    std::istream& in_;  // decoded_'s
    std::vector<char> buf_;
    std::size_t pos_ = 0, len_ = 0;
    bool end_ = false, first_ = true, partial_ = false;
    long line_ = 1;
};

}  // namespace vcard
