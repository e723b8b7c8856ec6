/*
 * Works the folders out from the environment afresh at each call, without creating them or
 * checking that they exist.
 */
#include "common/xdg/base_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace xdg {
namespace {

std::optional<std::filesystem::path> absoluteFolder(const char* name) {
    if (!name || !*name) return std::nullopt;
    std::filesystem::path folder(name);
    if (!folder.is_absolute()) return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> underHome(const char* variable, const char* fallback) {
    // With XDG_CONFIG_HOME set to the relative path "conf", this yields nothing and the result is
    // .config under the home folder.
    if (auto set = absoluteFolder(std::getenv(variable))) return set;
    if (auto home = homeFolder()) return *home / fallback;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> homeFolder() {
    if (auto home = absoluteFolder(std::getenv("HOME"))) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found still null, so both are tested. pw_dir points
    // into buffer and is copied into a path before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return absoluteFolder(found->pw_dir);
    return std::nullopt;
}

std::optional<std::filesystem::path> configHome() { return underHome("XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> dataHome() { return underHome("XDG_DATA_HOME", ".local/share"); }

}  // namespace xdg
