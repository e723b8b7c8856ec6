#include "common/registry/store_file.h"

#include "common/files/atomic_file.h"
#include "common/files/error.h"
#include "common/files/regular_file.h"
#include "common/files/temp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

namespace registry::detail {
namespace {

// Takes plain pointers so that nothing runs between the failed call and reading errno.
[[noreturn]] void fail(const char* what, const char* path, int error = errno) {
    throw Error(std::string("registry: ") + what + " " + path + ": " + files::systemError(error));
}

// What the file piece says, as the registry's own error: callers know that one type.
[[noreturn]] void failWith(const files::Error& e) { throw Error(std::string("registry: ") + e.what()); }

bool isRegularFile(const files::Descriptor& fd) {
    struct stat st {};
    return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

// Like mkdir -p, each folder made private to the user.
void makeFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) return;
    int error = errno;
    if (error == ENOENT && folder.has_parent_path() && folder.parent_path() != folder) {
        makeFolder(folder.parent_path());
        if (::mkdir(folder.c_str(), 0700) == 0) return;
        error = errno;
    }
    if (error != EEXIST) fail("cannot create folder", folder.c_str(), error);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fail("cannot create folder", folder.c_str(), ENOTDIR);
    }
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

void keepAside(const std::filesystem::path& file) {
    const std::string base = file.string() + ".corrupt-" + timestamp();
    std::string target = base;
    for (int n = 1; !files::linkIfFree(file, target); ++n) target = base + "-" + std::to_string(n);
}

// Under the store's lock, so that no two rewrites race; the temporary files of rewrites
// that were killed go first.
void replaceWith(const std::filesystem::path& file, const std::string& text) {
    files::writeFileAtomically(file, text, {.mode = 0600, .replace = files::Replace::Anything});
}

ExclusiveLock lockBeside(const std::filesystem::path& file) {
    makeFolder(files::folderOf(file));
    return ExclusiveLock(file.string() + ".lock");
}

}  // namespace

// O_NONBLOCK so that a FIFO put there opens at once, and is then refused.
ExclusiveLock::ExclusiveLock(const std::filesystem::path& path)
    : fd_(files::openFile(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600)) {
    if (!fd_) fail("cannot open lock file", path.c_str());
    if (!isRegularFile(fd_)) fail("cannot lock", path.c_str(), EINVAL);
    if (!fd_.lock(LOCK_EX)) fail("cannot lock", path.c_str());
}

ExclusiveLock::~ExclusiveLock() { (void)fd_.lock(LOCK_UN); }

// What is not a regular file (a FIFO would block a plain open for ever) is never read.
std::optional<Store> loadStore(const std::filesystem::path& file) {
    try {
        return Store::parse(files::readRegularFile(file));
    } catch (const files::Error& e) {
        if (e.missing()) return Store();
        if (e.kind() == files::Error::Kind::NotRegular) return std::nullopt;
        failWith(e);
    }
}

LockedStore::LockedStore(std::filesystem::path file) : file_(std::move(file)), lock_(lockBeside(file_)) {
    std::optional<Store> loaded = loadStore(file_);
    unreadable_ = !loaded;
    if (loaded) store_ = std::move(*loaded);
}

void LockedStore::save(bool changed) {
    if (!changed && !unreadable_) return;
    try {
        if (unreadable_) keepAside(file_);
        replaceWith(file_, store_.format());
    } catch (const files::Error& e) {
        failWith(e);
    }
    unreadable_ = false;
}

Store StoreFile::read() const { return loadStore(file_).value_or(Store()); }

void StoreFile::change(const std::function<bool(Store&)>& edit) const {
    // Most calls set what is already there (the start-up writes the same entries each
    // time); they need neither the lock nor a rewrite.
    if (std::optional<Store> store = loadStore(file_); store && !edit(*store)) return;
    LockedStore locked(file_);
    locked.save(edit(locked.store()));
}

}  // namespace registry::detail
