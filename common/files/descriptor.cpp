#include "common/files/descriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace files {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        (void)close();
        fd_ = other.release();
    }
    return *this;
}

int Descriptor::close() noexcept {
    if (fd_ < 0) return 0;
    const int rc = ::close(std::exchange(fd_, -1));
    // On Linux the descriptor is released even when a signal interrupts close(); trying
    // again could close one that another thread has just been given.
    if (rc != 0 && errno == EINTR) return 0;
    return rc;
}

ssize_t Descriptor::readSome(void* buffer, std::size_t size) const noexcept {
    ssize_t n;
    while ((n = ::read(fd_, buffer, size)) < 0 && errno == EINTR) {
    }
    return n;
}

bool Descriptor::writeAll(std::string_view bytes) const noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {  // nothing taken and no reason given: a full disk, as far as we can tell
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

ssize_t Descriptor::readSomeAt(void* buffer, std::size_t size, off_t offset) const noexcept {
    ssize_t n;
    while ((n = ::pread(fd_, buffer, size, offset)) < 0 && errno == EINTR) {
    }
    return n;
}

bool Descriptor::writeAllAt(std::string_view bytes, off_t offset) const noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {  // as in writeAll
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

bool Descriptor::lock(int operation) const noexcept {
    int rc;
    while ((rc = ::flock(fd_, operation)) != 0 && errno == EINTR) {
    }
    return rc == 0;
}

Descriptor openFile(const std::filesystem::path& path, int flags, mode_t mode) noexcept {
    int fd;
    while ((fd = ::open(path.c_str(), flags | O_CLOEXEC, mode)) < 0 && errno == EINTR) {
    }
    return Descriptor(fd);
}

}  // namespace files
