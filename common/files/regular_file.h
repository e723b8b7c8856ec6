#pragma once
// Reading a file someone else may have put there: only a regular file is read, and opening
// it never blocks (a FIFO with no writer, or a device, would stall a plain open for ever).

#include "common/files/descriptor.h"
#include "common/files/error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

namespace files {

enum class Links {
    Follow,  // a link to a regular file is read
    Refuse,  // a link is refused as no regular file (O_NOFOLLOW)
};

struct OpenedFile {
    Descriptor fd;  // blocking, as any regular file's
    std::uintmax_t size = 0;
};

// Error(System) when it cannot be opened (missing() when there is nothing), Error(NotRegular)
// when what is there is no regular file.
OpenedFile openRegularFile(const std::filesystem::path& file, Links links = Links::Follow);

struct ReadOptions {
    Links links = Links::Follow;
    // The most bytes the caller takes; a file with more, whatever its size says: Error(TooLarge).
    std::size_t limit = std::numeric_limits<std::size_t>::max();
};

// The whole content of a regular file; the errors of openRegularFile, or Error(TooLarge).
std::string readRegularFile(const std::filesystem::path& file, const ReadOptions& options = {});

// The rest of an open file, at most `limit` bytes; `file` only names it in an Error.
std::string readAll(const Descriptor& fd, const std::filesystem::path& file,
                    std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace files
