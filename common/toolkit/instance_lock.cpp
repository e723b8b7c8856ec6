#include "common/toolkit/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>

namespace toolkit {
namespace {

bool isPrivateFolderOfOurs(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Makes `folder` (mode 0700) if missing; true when it is then a private folder of ours.
bool ensurePrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivateFolderOfOurs(folder);
}

// Lock files held by this process, by path; their descriptors stay open until exit.
std::map<std::string, int>& heldLocks() {
    static std::map<std::string, int> locks;
    return locks;
}

}  // namespace

std::filesystem::path lockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::filesystem::path base(runtime);
        if (base.is_absolute() && isPrivateFolderOfOurs(base)) return base / "quillory";
    }
    return std::filesystem::path("/tmp") / ("quillory-" + std::to_string(::getuid()));
}

bool anotherCopyRunning(const std::string& program) {
    return anotherCopyRunning(program, lockFolder());
}

bool anotherCopyRunning(const std::string& program, const std::filesystem::path& folder) {
    if (!ensurePrivateFolder(folder)) return false;
    const std::string file = (folder / (program + ".lock")).string();
    if (heldLocks().count(file)) return false;  // this process is the running copy
    // O_CLOEXEC: a browser started from here must not inherit the lock.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    }
    heldLocks().emplace(file, fd);
    return false;
}

}  // namespace toolkit
