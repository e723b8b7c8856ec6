/*
 * Reads regular files and replaces files as a whole, on POSIX descriptors. Both ways of reading
 * open through openRegular: InputFile offers a stream, smallFileContent the full content or
 * nothing. ReplacingFile collects its output in a temporary file that takes the target's name only
 * in commit(); without a commit the target stays untouched and the temporary file is removed.
 */
#include "common/exchange/files.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace exchange {
namespace {

std::string systemError() { return std::strerror(errno); }

// Closes its descriptor on every way out, exceptions included. release() hands it on and leaves
// -1, which the destructor passes over.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Opened without waiting (a FIFO with no writer would block), then made blocking again.
int openRegular(const std::filesystem::path& file, int extraFlags, std::uintmax_t& size) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags));
    if (fd.get() < 0) throw Error(file.string() + ": " + systemError());
    struct stat st {};
    // Asked of the open descriptor, not the path, so the file checked is the one read even if the
    // name is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) throw Error(file.string() + ": " + systemError());
    if (!S_ISREG(st.st_mode)) throw Error(file.string() + " is not a regular file");
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    size = static_cast<std::uintmax_t>(st.st_size);
    return fd.release();
}

// A rename is recorded in the folder, which needs its own fsync to outlast a power cut. Failures
// are ignored, since the new file is in place by then.
void syncFolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

struct InputFile::Buffer : __gnu_cxx::stdio_filebuf<char> {
    // The filebuf closes the descriptor itself, so no Descriptor holds it as well.
    explicit Buffer(int fd) : stdio_filebuf(fd, std::ios::in, 1 << 16) {}
};

InputFile::InputFile(const std::filesystem::path& file) {
    buffer_ = std::make_unique<Buffer>(openRegular(file, 0, size_));
    stream_ = std::make_unique<std::istream>(buffer_.get());
}

InputFile::~InputFile() = default;

std::istream& InputFile::stream() { return *stream_; }

std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // tolower is undefined for negative values, which a plain char may have. The dot stays: ".VCF"
    // becomes ".vcf".
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::optional<std::string> smallFileContent(const std::filesystem::path& file, std::size_t limit) {
    std::uintmax_t size = 0;
    int raw = -1;
    try {
        // O_NOFOLLOW refuses a symbolic link as the last part of the path, which InputFile would
        // follow.
        raw = openRegular(file, O_NOFOLLOW, size);
    } catch (const Error&) {
        return std::nullopt;
    }
    Descriptor fd(raw);
    if (size > limit) return std::nullopt;
    // The spare byte reveals growth: for a size of 10 the buffer holds 11, and after 10 bytes the
    // next read must return 0. If it fills the 11th, the file has grown.
    std::string content(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got == content.size()) return std::nullopt;  // grew meanwhile: not small
    }
    // The file may also have shrunk since its size was taken.
    content.resize(got);
    return content;
}

struct ReplacingFile::Buffer : __gnu_cxx::stdio_filebuf<char> {
    explicit Buffer(int fd) : stdio_filebuf(fd, std::ios::out, 1 << 16) {}
};

ReplacingFile::ReplacingFile(std::filesystem::path target) : target_(std::move(target)) {
    // Beside the target, since rename can't move a file to another file system.
    temporary_ = target_.string() + ".tmp-XXXXXX";
    // mkostemp writes the name it chose over the X's, so it needs a writable, null-terminated
    // copy.
    std::vector<char> name(temporary_.begin(), temporary_.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) throw Error("cannot write into " + target_.parent_path().string() + ": " + systemError());
    temporary_.assign(name.data());
    buffer_ = std::make_unique<Buffer>(fd);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
}

ReplacingFile::~ReplacingFile() {
    if (!committed_) ::unlink(temporary_.c_str());
}

std::ostream& ReplacingFile::stream() { return *stream_; }

void ReplacingFile::commit() {
    // The order matters: flush hands the data to the kernel, fsync puts it on disk, and only then
    // does the rename show it. Renamed earlier, a crash could leave an incomplete file under the
    // target's name.
    stream_->flush();
    if (!*stream_ || ::fsync(buffer_->fd()) != 0)
        throw Error("cannot write " + target_.string() + ": " + systemError());
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw Error("cannot write " + target_.string() + ": " + systemError());
    // Not reached when a step above fails, so the destructor then removes the temporary file.
    committed_ = true;
    syncFolderOf(target_);
}

}  // namespace exchange
