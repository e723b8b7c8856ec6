#pragma once
// What stops a file from being read or written: the file's name and the system's reason in
// words, and what kind of stop it was, for the callers that tell them apart.

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace files {

// The system's words for `error`; read errno at once, before another call can change it.
std::string systemError(int error = errno);

class Error : public std::runtime_error {
public:
    enum class Kind {
        System,      // a call failed; code() is its errno
        NotRegular,  // something that is not a regular file is there
        TooLarge,    // larger than the caller would read
    };

    Error(Kind kind, int code, const std::string& what) : std::runtime_error(what), kind_(kind), code_(code) {}

    Kind kind() const noexcept { return kind_; }
    int code() const noexcept { return code_; }
    // Nothing under that name, or a folder on the way is none.
    bool missing() const noexcept { return kind_ == Kind::System && (code_ == ENOENT || code_ == ENOTDIR); }

private:
    Kind kind_;
    int code_;
};

// Error(System) "cannot <doing> <path>: <the system's words>".
[[noreturn]] void fail(const char* doing, const std::filesystem::path& path, int error = errno);

}  // namespace files
