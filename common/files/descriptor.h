#pragma once
// The one owner of a file descriptor: closed exactly once, whatever happens. Calls that a
// signal can cut short (open, read, write, flock) are repeated here and nowhere else.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <utility>

namespace files {

class Descriptor {
public:
    Descriptor() noexcept = default;
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() { (void)close(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up to a new owner; this one then holds none.
    int release() noexcept { return std::exchange(fd_, -1); }
    // 0, or -1 with errno: a close can report a write-back that failed, which a writer must
    // see. The descriptor is gone either way (Linux never closes it twice).
    int close() noexcept;

    // read(2): the bytes read, 0 at the end, -1 with errno.
    ssize_t readSome(void* buffer, std::size_t size) const noexcept;
    // false with errno when not every byte could be written.
    bool writeAll(std::string_view bytes) const noexcept;
    // pread(2) and a whole pwrite(2) at `offset`, as readSome and writeAll.
    ssize_t readSomeAt(void* buffer, std::size_t size, off_t offset) const noexcept;
    bool writeAllAt(std::string_view bytes, off_t offset) const noexcept;
    // flock(2) with `operation` (LOCK_EX, LOCK_EX | LOCK_NB, ...): false with errno.
    bool lock(int operation) const noexcept;

private:
    int fd_ = -1;
};

// open(2), without O_CLOEXEC ever forgotten; an invalid Descriptor with errno on failure.
Descriptor openFile(const std::filesystem::path& path, int flags, mode_t mode = 0) noexcept;

}  // namespace files
