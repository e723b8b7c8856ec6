#include "exchange/vcard/source.h"

#include <cstring>

namespace vcard {
namespace {

// The fuzz build makes the buffer tiny, so that every byte meets a refill somewhere.
#ifdef QUILLORY_VCARD_BUFFER_BYTES
constexpr std::size_t kBufferBytes = QUILLORY_VCARD_BUFFER_BYTES;
#else
constexpr std::size_t kBufferBytes = 64 * 1024;
#endif

}  // namespace

Source::Source(std::istream& in)
    : decoded_(in, text::LineEndForm::Lf), in_(decoded_.stream()), buf_(kBufferBytes) {}

bool Source::fill() {
    pos_ = len_ = 0;
    while (!end_) {
        std::streamsize n = 0;
        try {
            in_.read(buf_.data(), static_cast<std::streamsize>(buf_.size()));
            n = in_.gcount();
        } catch (...) {
            // A stream set to throw: what it read before still counts, then it ends.
            n = in_.gcount();
            end_ = true;
        }
        if (n <= 0) {
            end_ = true;
            break;
        }
        len_ = static_cast<std::size_t>(n);
        if (first_) {
            first_ = false;
            if (len_ >= 3 && std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
        }
        if (pos_ < len_) return true;
        pos_ = len_ = 0;
    }
    return false;
}

}  // namespace vcard
