#include "common/registry/store_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

namespace registry::detail {
namespace {

// Takes plain pointers so that nothing runs between the failed call and reading errno.
[[noreturn]] void fail(const char* what, const char* path, int error = errno) {
    throw Error(std::string("registry: ") + what + " " + path + ": " + std::strerror(error));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // close() can report a failed write-back; the caller must see it.
    int close() noexcept {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// An exclusive flock held for the lifetime of the object.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (!fd_) fail("cannot open lock file", path.c_str());
        int rc;
        while ((rc = ::flock(fd_.get(), LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) fail("cannot lock", path.c_str());
    }
    ~ExclusiveLock() { ::flock(fd_.get(), LOCK_UN); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    FileDescriptor fd_;
};

// A file made by mkstemp beside `target` (so the rename stays on one file system),
// removed again unless it was renamed into place.
class TempFile {
public:
    explicit TempFile(const std::filesystem::path& target)
        : path_(tempPattern(target)), fd_(::mkostemp(path_.data(), O_CLOEXEC)) {
        if (!fd_) fail("cannot create a file beside", target.c_str());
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
    static std::string tempPattern(const std::filesystem::path& target) {
        std::string name = target.filename().string();
        name.insert(0, 1, '.');
        name += ".tmp-XXXXXX";
        return (target.parent_path() / name).string();
    }

    std::string path_;
    FileDescriptor fd_;
    bool committed_ = false;
};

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

// The file's bytes; nothing when it does not exist.
std::optional<std::string> readText(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        fail("cannot open", file.c_str());
    }
    std::string text;
    char buffer[8192];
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

}  // namespace

Store StoreFile::read() const {
    const std::optional<std::string> text = readText(file_);
    if (!text) return Store();
    return Store::parse(*text).value_or(Store());
}

void StoreFile::change(const std::function<bool(Store&)>& edit) const {
    // Most calls set what is already there (the start-up writes the same entries each
    // time); they need neither the lock nor a rewrite.
    if (const std::optional<std::string> text = readText(file_)) {
        if (std::optional<Store> store = Store::parse(*text); store && !edit(*store)) return;
    }
    changeLocked(edit);
}

std::filesystem::path StoreFile::folder() const {
    const std::filesystem::path parent = file_.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

void StoreFile::changeLocked(const std::function<bool(Store&)>& edit) const {
    makeFolder(folder());
    ExclusiveLock lock(file_.string() + ".lock");
    Store store;
    bool keptAside = false;
    if (const std::optional<std::string> text = readText(file_)) {
        if (std::optional<Store> parsed = Store::parse(*text)) {
            store = std::move(*parsed);
        } else {
            keepAside();
            keptAside = true;
        }
    }
    if (edit(store) || keptAside) replaceWith(store.format());
}

void StoreFile::keepAside() const {
    const std::string base = file_.string() + ".corrupt-" + timestamp();
    std::string target = base;
    for (int n = 1; !renameIfFree(file_, target); ++n) target = base + "-" + std::to_string(n);
}

void StoreFile::replaceWith(const std::string& text) const {
    TempFile temp(file_);
    temp.writeDurably(text);
    temp.renameTo(file_);
    syncFolder(folder());
}

}  // namespace registry::detail
