#include "common/registry/store_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace registry::detail {
namespace {

constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::size_t kTempRandomChars = 6;  // mkstemp's XXXXXX

// Takes plain pointers so that nothing runs between the failed call and reading errno.
[[noreturn]] void fail(const char* what, const char* path, int error = errno) {
    throw Error(std::string("registry: ") + what + " " + path + ": " + std::strerror(error));
}

bool isRegularFile(const FileDescriptor& fd) {
    struct stat st {};
    return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    const std::filesystem::path parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// ".registry.reg.tmp-" for "registry.reg": the names this store's rewrites use.
std::string tempPrefix(const std::filesystem::path& file) {
    std::string prefix = file.filename().string();
    prefix.insert(0, 1, '.');
    prefix += kTempInfix;
    return prefix;
}

bool isTempNameOf(const std::filesystem::path& file, const std::string& name) {
    const std::string prefix = tempPrefix(file);
    if (name.size() != prefix.size() + kTempRandomChars || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// A file made by mkstemp beside `target` (so the rename stays on one file system), locked
// while it is written so that no clean-up takes it for a dead writer's, and removed again
// unless it was renamed into place.
class TempFile {
public:
    explicit TempFile(const std::filesystem::path& target)
        : path_((folderOf(target) / (tempPrefix(target) + "XXXXXX")).string()),
          fd_(::mkostemp(path_.data(), O_CLOEXEC)) {
        if (!fd_) fail("cannot create a file beside", target.c_str());
        // A new file nobody else has open: this cannot block. The store's lock, held
        // from before mkstemp, is what keeps clean-ups away from it.
        (void)::flock(fd_.get(), LOCK_EX | LOCK_NB);
    }
    ~TempFile() {
        if (!committed_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void writeDurably(const std::string& text) {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd_.get(), text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail("cannot write", path_.c_str());
            done += static_cast<std::size_t>(n);
        }
        if (::fsync(fd_.get()) != 0) fail("cannot sync", path_.c_str());
        if (fd_.close() != 0) fail("cannot write", path_.c_str());
    }
    void renameTo(const std::filesystem::path& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) fail("cannot replace", target.c_str());
        committed_ = true;
    }

private:
    std::string path_;
    FileDescriptor fd_;
    bool committed_ = false;
};

// Called under the store's lock: every writer of ours makes and locks its temp file under
// that lock, so one that nobody holds locked is a dead writer's, however fresh it is.
void removeIfStale(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
}

// What rewrites killed before their rename left behind. Best effort: a file that cannot
// be looked at stays, and the rewrite goes on.
void removeStaleTempFiles(const std::filesystem::path& file) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folderOf(file), error), end; !error && it != end; it.increment(error)) {
        if (isTempNameOf(file, it->path().filename().string())) removeIfStale(it->path());
    }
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

void syncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) fail("cannot open folder", folder.c_str());
    // Some file systems cannot sync a folder at all; the rename itself has happened.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) fail("cannot sync folder", folder.c_str());
}

std::string readAll(const FileDescriptor& fd, const std::filesystem::path& file) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot read", file.c_str());
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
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

// rename(), but never over an existing file.
bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) fail("cannot rename", from.c_str());
    // No RENAME_NOREPLACE on this file system; the lock keeps our own writers out.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot rename", from.c_str());
    return true;
}

// A second name for `from`, never over an existing one, so that `from` itself stays until
// the new file is renamed over it. A folder, or a file system without hard links, can only
// be renamed aside.
bool linkIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno == EPERM || errno == EOPNOTSUPP) return renameIfFree(from, to);
    fail("cannot keep aside", from.c_str());
}

void keepAside(const std::filesystem::path& file) {
    const std::string base = file.string() + ".corrupt-" + timestamp();
    std::string target = base;
    for (int n = 1; !linkIfFree(file, target); ++n) target = base + "-" + std::to_string(n);
}

void replaceWith(const std::filesystem::path& file, const std::string& text) {
    removeStaleTempFiles(file);
    TempFile temp(file);
    temp.writeDurably(text);
    temp.renameTo(file);
    syncFolder(folderOf(file));
}

ExclusiveLock lockBeside(const std::filesystem::path& file) {
    makeFolder(folderOf(file));
    return ExclusiveLock(file.string() + ".lock");
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::close() noexcept {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
}

// O_NONBLOCK so that a FIFO put there opens at once, and is then refused.
ExclusiveLock::ExclusiveLock(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600)) {
    if (!fd_) fail("cannot open lock file", path.c_str());
    if (!isRegularFile(fd_)) fail("cannot lock", path.c_str(), EINVAL);
    int rc;
    while ((rc = ::flock(fd_.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) fail("cannot lock", path.c_str());
}

ExclusiveLock::~ExclusiveLock() { ::flock(fd_.get(), LOCK_UN); }

// O_NONBLOCK so that a FIFO (which would block a plain open for ever) opens at once; what
// is not a regular file is never read.
std::optional<Store> loadStore(const std::filesystem::path& file) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT || errno == ENOTDIR) return Store();
        fail("cannot open", file.c_str());
    }
    if (!isRegularFile(fd)) return std::nullopt;
    return Store::parse(readAll(fd, file));
}

LockedStore::LockedStore(std::filesystem::path file) : file_(std::move(file)), lock_(lockBeside(file_)) {
    std::optional<Store> loaded = loadStore(file_);
    unreadable_ = !loaded;
    if (loaded) store_ = std::move(*loaded);
}

void LockedStore::save(bool changed) {
    if (!changed && !unreadable_) return;
    if (unreadable_) keepAside(file_);
    replaceWith(file_, store_.format());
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
