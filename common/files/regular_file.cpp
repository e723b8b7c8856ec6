/*
 * Opens a file, makes sure it is a regular one and reads it whole, up to a limit. readRegularFile
 * chains the two steps: openRegularFile hands over a checked descriptor with its size, and readAll
 * reads from that same descriptor to the end.
 */
#include "common/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace files {

OpenedFile openRegularFile(const std::filesystem::path& file, Links links) {
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    Descriptor fd = openFile(file, O_RDONLY | O_NONBLOCK | noFollow);
    if (!fd) {
        if (errno == ELOOP && links == Links::Refuse)
            throw Error(Error::Kind::NotRegular, 0, file.string() + " is a symbolic link");
        fail("read", file);
    }
    struct stat st {};
    // Asked of the open descriptor, not the name, so what is checked is what will be read even if
    // the name is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) fail("read", file);
    if (!S_ISREG(st.st_mode)) throw Error(Error::Kind::NotRegular, 0, file.string() + " is not a regular file");
    // Regular files ignore it, but a stream over the descriptor should never see EAGAIN.
    if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) fail("read", file);
    return OpenedFile{std::move(fd), static_cast<std::uintmax_t>(st.st_size)};
}

std::string readAll(const Descriptor& fd, const std::filesystem::path& file, std::size_t limit) {
    std::string text;
    char buffer[65536];
    for (;;) {
        // One byte past the limit tells a file of exactly `limit` bytes from a larger one.
        const std::size_t room = limit - text.size();
        // With limit 10, an 11-byte file can yield 11 bytes and is refused, while a 10-byte one
        // yields 10, then 0 for the one byte more. room + 1 cannot overflow, as room is below the
        // buffer size there.
        const ssize_t n = fd.readSome(buffer, room < sizeof buffer ? room + 1 : sizeof buffer);
        if (n < 0) fail("read", file);
        if (n == 0) return text;
        if (static_cast<std::size_t>(n) > room)
            throw Error(Error::Kind::TooLarge, 0, file.string() + " is larger than " + std::to_string(limit) + " bytes");
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string readRegularFile(const std::filesystem::path& file, const ReadOptions& options) {
    const OpenedFile opened = openRegularFile(file, options.links);
    // An early refusal before any reading; the file may still grow, so readAll counts for itself.
    if (opened.size > options.limit)
        throw Error(Error::Kind::TooLarge, 0, file.string() + " is larger than " + std::to_string(options.limit) + " bytes");
    return readAll(opened.fd, file, options.limit);
}

}  // namespace files
