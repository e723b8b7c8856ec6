#include "common/toolkit/instance_lock.h"

#include "common/files/descriptor.h"
#include "common/xdg/base_dirs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>

namespace toolkit {
namespace {

bool isFolderOfOurs(const std::filesystem::path& folder, mode_t forbiddenBits) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & forbiddenBits) == 0;
}

// Makes `folder` and any missing folders above it (mode 0700); true when it is then a
// folder of ours that no one else can write to.
bool ensureFolderOfOurs(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT && folder.has_relative_path()) {
        ensureFolderOfOurs(folder.parent_path());
        ::mkdir(folder.c_str(), 0700);
    }
    return isFolderOfOurs(folder, 022);
}

// The per-user configuration folder, where the registry file lives too; empty when the
// user has no home folder.
std::filesystem::path configurationFolder() {
    const std::optional<std::filesystem::path> config = xdg::configHome();
    return config ? *config / "quillory" : std::filesystem::path();
}

// Lock files held by this process, by path; their descriptors stay open until exit.
std::map<std::string, files::Descriptor>& heldLocks() {
    static std::map<std::string, files::Descriptor> locks;
    return locks;
}

}  // namespace

std::filesystem::path lockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::filesystem::path base(runtime);
        if (base.is_absolute() && isFolderOfOurs(base, 077)) return base / "quillory";
    }
    return configurationFolder();
}

bool anotherCopyRunning(const std::string& program) {
    return anotherCopyRunning(program, lockFolder());
}

bool anotherCopyRunning(const std::string& program, const std::filesystem::path& folder) {
    if (folder.empty() || !ensureFolderOfOurs(folder)) return false;
    const std::string file = (folder / (program + ".lock")).string();
    if (heldLocks().count(file)) return false;  // this process is the running copy
    // O_CLOEXEC (which openFile always adds): a browser started from here must not inherit the lock.
    files::Descriptor fd = files::openFile(file, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (!fd) return false;
    if (!fd.lock(LOCK_EX | LOCK_NB)) return errno == EWOULDBLOCK;
    heldLocks().emplace(file, std::move(fd));
    return false;
}

}  // namespace toolkit
