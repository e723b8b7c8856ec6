/*
 * Holds an input in a nameless temporary file and gives stretches of it back as streams. The
 * constructor fixes the limit from the folder's free space and opens the file; append copies a
 * stream to the end in 64 KiB chunks, checking the limit before each write. read puts an istream
 * over a Window, a stream buffer that keeps its own position and reads the shared descriptor at
 * explicit offsets, so reading moves no file offset.
 */
#include "exchange/spool.h"

#include "exchange/files.h"
#include "common/files/error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {
namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr const char* kNamePrefix = ".quillory-import-";

using files::systemError;

std::uintmax_t thirdOfFreeSpace(const std::filesystem::path& folder) {
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 3,000,000
    // blocks of 4096 bytes give a limit of 4,096,000,000.
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) throw Error("its folder " + folder.string() + ": " + systemError());
    return static_cast<std::uintmax_t>(st.f_bavail) * st.f_frsize / 3;
}

std::string inWords(std::uintmax_t bytes) {
    // Units change at ten of the next one, so at least two digits are shown: 9,999 stays in bytes,
    // 10,000 is "10 kB", 9,999,999 is "9999 kB". The division rounds down.
    if (bytes >= 10'000'000) return std::to_string(bytes / 1'000'000) + " MB";
    if (bytes >= 10'000) return std::to_string(bytes / 1'000) + " kB";
    return std::to_string(bytes) + " bytes";
}

// Names a kill left between the making of a named spool and the removal of its name.
void removeLeftNames(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().starts_with(kNamePrefix)) std::filesystem::remove(entry.path(), ec);
    }
}

files::Descriptor openUnnamed(const std::filesystem::path& folder) {
    removeLeftNames(folder);
    files::Descriptor fd = files::openFile(folder, O_TMPFILE | O_RDWR, 0600);
    if (fd) return fd;
    // Not every file system makes files without a name: one whose name goes at once.
    std::string name = (folder / kNamePrefix).string() + "XXXXXX";
    // mkostemp writes the chosen name over the X's in place, so the unlink below removes the file
    // just made.
    files::Descriptor named(::mkostemp(name.data(), O_CLOEXEC));  // mode 0600
    if (!named) throw Error("it cannot be held in " + folder.string() + ": " + systemError());
    ::unlink(name.c_str());
    return named;
}

}  // namespace

// A stretch of the spool, read with pread: positions count from the stretch's start.
struct Spool::Window : std::streambuf {
    Window(const files::Descriptor& fd, std::uintmax_t begin, std::uintmax_t length)
        : fd_(fd), begin_(begin), length_(length) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        // next_ never passes length_, as seekpos refuses positions beyond it and a read asks for
        // no more than is left; the subtraction cannot wrap.
        const std::uintmax_t left = length_ - next_;
        if (left == 0) return traits_type::eof();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(left, buffer_.size()));
        const ssize_t n = fd_.readSomeAt(buffer_.data(), want, static_cast<off_t>(begin_ + next_));
        if (n <= 0) return traits_type::eof();
        next_ += static_cast<std::uintmax_t>(n);
        setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
        return traits_type::to_int_type(*gptr());
    }
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
        // next_ is where the buffer ends, so the unread part is taken off: with 65536 read in and
        // 100 bytes unread, the reader is at 65436.
        const auto here = static_cast<off_type>(next_) - (egptr() - gptr());
        if (dir == std::ios::cur && off == 0) return here;  // asked for the progress: the buffer stays
        const off_type base = dir == std::ios::beg ? 0 : dir == std::ios::cur ? here : static_cast<off_type>(length_);
        return seekpos(base + off, std::ios::in);
    }
    pos_type seekpos(pos_type to, std::ios::openmode) override {
        if (to < 0 || static_cast<std::uintmax_t>(to) > length_) return pos_type(off_type(-1));
        next_ = static_cast<std::uintmax_t>(to);
        // An empty get area makes the next underflow read from next_, even when the target was
        // already in the buffer.
        setg(buffer_.data(), buffer_.data(), buffer_.data());
        return to;
    }

private:
    const files::Descriptor& fd_;
    std::uintmax_t begin_;
    std::uintmax_t length_;
    std::uintmax_t next_ = 0;  // of the stretch, read into the buffer so far
    std::vector<char> buffer_ = std::vector<char>(kChunk);
};

Spool::Spool(const std::filesystem::path& folder) : folder_(folder), limit_(thirdOfFreeSpace(folder)) {
    fd_ = openUnnamed(folder);
    // The mode given at opening is cut by the umask; this sets it exactly.
    if (::fchmod(fd_.get(), 0600) != 0) throw Error("it cannot be held in " + folder.string() + ": " + systemError());
}

Spool::~Spool() = default;

void Spool::requireRoomFor(std::uintmax_t bytes) const {
    // Subtracting instead of adding avoids overflow, and size_ stays within limit_ because append
    // checks first. With a limit of 900 and 600 held, 300 more fit and 301 throw.
    if (bytes > limit_ - size_)
        throw Error("it is larger than " + inWords(limit_) + ", a third of the free space in " + folder_.string() +
                    " (room for it, the journal and the new rows)");
}

bool Spool::append(std::istream& in) {
    std::vector<char> chunk(kChunk);
    while (in) {
        // The last read usually comes up short and sets eofbit and failbit; gcount still tells
        // what arrived, and that is written before the loop ends.
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        requireRoomFor(n);
        if (!fd_.writeAllAt(std::string_view(chunk.data(), n), static_cast<off_t>(size_)))
            throw Error("it cannot be held in " + folder_.string() + ": " + systemError());
        size_ += n;
    }
    // A normal end sets failbit too, so badbit alone tells a broken input.
    return !in.bad();
}

std::istream& Spool::read(std::uintmax_t offset, std::uintmax_t length) {
    // The old stream points into the old window, so it goes first. A reference from an earlier
    // call ends here.
    stream_.reset();
    window_ = std::make_unique<Window>(fd_, offset, length);
    stream_ = std::make_unique<std::istream>(window_.get());
    return *stream_;
}

}  // namespace exchange
