#pragma once
// A fresh folder under the system temp folder, removed with everything in it.

#include <filesystem>
#include <string>

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A file's whole contents, bytes as they are; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace testing_support
