/*
 * Turns an errno into an Error; it arrives as an argument, so building the message cannot change
 * it.
 */
#include "common/files/error.h"

#include <cstring>

namespace files {

std::string systemError(int error) { return std::strerror(error); }

void fail(const char* doing, const std::filesystem::path& path, int error) {
    throw Error(Error::Kind::System, error, std::string("cannot ") + doing + " " + path.string() + ": " + systemError(error));
}

}  // namespace files
