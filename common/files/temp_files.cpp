#include "common/files/temp_files.h"

#include "common/files/error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

namespace files {
namespace {

constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::string_view kRandomPart = "XXXXXX";  // mkstemp's

bool isRandomPart(std::string_view part) {
    if (part.size() != kRandomPart.size()) return false;
    for (const char c : part) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Still the file under `name`: a clean-up that took it for a dead writer's in the moment
// before it was locked has removed it.
bool isNamed(const Descriptor& fd, const std::string& name) {
    struct stat opened {}, named {};
    return ::fstat(fd.get(), &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}


}  // namespace

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

Descriptor createLocked(std::string& pattern) {
    const std::string blank = pattern;
    for (int attempt = 0; attempt < 100; ++attempt) {
        pattern = blank;
        Descriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!fd) fail("create", blank);
        if (fd.lock(LOCK_EX | LOCK_NB)) {
            if (isNamed(fd, pattern)) return fd;
            continue;  // removed before it was locked: try another name
        }
        // Held by a clean-up that is removing it: try another name. Where the file system
        // has no flock, no clean-up can lock it either, so it is never taken for dead.
        if (errno == EWOULDBLOCK) continue;
        return fd;
    }
    fail("create", blank, EWOULDBLOCK);
}

Descriptor lockIfAbandoned(const std::filesystem::path& file) {
    Descriptor fd = openFile(file, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    struct stat st {};
    if (fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && fd.lock(LOCK_EX | LOCK_NB)) return fd;
    return Descriptor();
}

std::string tempFilePattern(const std::filesystem::path& target) {
    return (folderOf(target) / ("." + target.filename().string() + std::string(kTempInfix) + std::string(kRandomPart)))
        .string();
}

std::string targetOfTempName(std::string_view name) {
    const std::size_t suffix = kTempInfix.size() + kRandomPart.size();
    if (name.size() <= 1 + suffix || name.front() != '.') return {};
    const std::string_view target = name.substr(1, name.size() - 1 - suffix);
    const std::string_view rest = name.substr(1 + target.size());
    if (!rest.starts_with(kTempInfix) || !isRandomPart(rest.substr(kTempInfix.size()))) return {};
    return std::string(target);
}

void removeDeadTempFiles(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& isOurs) {
    std::vector<std::filesystem::path> dead;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string target = targetOfTempName(it->path().filename().string());
        if (!target.empty() && isOurs(target)) dead.push_back(it->path());
    }
    for (const std::filesystem::path& file : dead) {
        if (const Descriptor held = lockIfAbandoned(file)) ::unlink(file.c_str());
    }
}

void removeDeadTempFiles(const std::filesystem::path& target) {
    const std::string name = target.filename().string();
    removeDeadTempFiles(folderOf(target), [&](std::string_view of) { return of == name; });
}

}  // namespace files
