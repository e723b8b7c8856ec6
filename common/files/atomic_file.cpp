/*
 * Puts new content in a file's place by way of a temporary file beside it, and holds the rename,
 * link and folder-sync helpers this takes. An AtomicFile creates and locks its temporary file on
 * construction, write() adds to it, and commit() sets the mode, flushes, takes the target's name
 * and syncs the folder. Until commit() has taken that name, the destructor removes the temporary
 * file.
 */
#include "common/files/atomic_file.h"

#include "common/files/temp_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <system_error>

namespace files {

AtomicFile::AtomicFile(std::filesystem::path target, WriteOptions options)
    : target_(std::move(target)), options_(options), temporary_(tempFilePattern(target_)) {
    if (options_.replace == Replace::RegularFile) requireRegularOrNothing(target_);
    // createLocked fills in the trailing X's of temporary_ itself, so from here on it holds the
    // real name that the rename and the unlink need.
    fd_ = createLocked(temporary_);
}

AtomicFile::~AtomicFile() {
    // fd_ is a member and closes only after this body, so the file is still locked while it is
    // unlinked.
    if (!committed_) ::unlink(temporary_.c_str());
}

void AtomicFile::write(std::string_view bytes) {
    if (!fd_.writeAll(bytes)) fail("write", target_);
}

void AtomicFile::commit() {
    // The mode is set before fsync, so that it is flushed with the content and the target's name
    // never shows a file with another mode.
    if (::fchmod(fd_.get(), options_.mode) != 0) fail("set the mode of", target_);
    if (::fsync(fd_.get()) != 0) fail("write", target_);
    // Kept open, and so locked, until it has its name: no clean-up can take it before.
    switch (options_.replace) {
        case Replace::RegularFile:
            requireRegularOrNothing(target_);  // again: something may have come meanwhile
            [[fallthrough]];
        case Replace::Anything:
            if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail("replace", target_);
            break;
        case Replace::Nothing:
            // EEXIST is passed explicitly: when renameIfFree finds the name taken by its lstat,
            // errno need not hold it.
            if (!renameIfFree(temporary_, target_)) fail("write", target_, EEXIST);
            break;
    }
    // Set before the folder is synced: if that throws, the file already has its final name and the
    // destructor has nothing left to remove.
    committed_ = true;
    (void)fd_.close();  // its content is on disk: fsync said so
    syncFolder(folderOf(target_));
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view text, WriteOptions options) {
    removeDeadTempFiles(target);
    AtomicFile file(target, options);
    file.write(text);
    file.commit();
}

void requireRegularOrNothing(const std::filesystem::path& target) {
    struct stat st {};
    // lstat looks at a link itself, so a dangling one counts as something there and not as a free
    // name.
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        fail("write", target);
    }
    if (S_ISLNK(st.st_mode)) throw Error(Error::Kind::NotRegular, 0, target.string() + " is a symbolic link");
    if (!S_ISREG(st.st_mode)) throw Error(Error::Kind::NotRegular, 0, target.string() + " is not a regular file");
}

void syncFolder(const std::filesystem::path& folder) {
    const Descriptor fd = openFile(folder, O_RDONLY | O_DIRECTORY);
    if (!fd) fail("open the folder", folder);
    if (::fsync(fd.get()) != 0 && errno != EINVAL) fail("sync the folder", folder);
}

bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) fail("rename", from);
    // No RENAME_NOREPLACE here: a second link and the removal of the first do the same.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EPERM && errno != EOPNOTSUPP) fail("rename", from);
    // Nor hard links (or a folder): a look first, as close to the rename as it can be.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) fail("rename", from);
    return true;
}

std::filesystem::path datedFreeName(const std::string& prefix, const std::string& extension) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = prefix + stamp;
    std::filesystem::path name = base + extension;
    std::error_code ec;
    // The name is only looked up, not reserved: another process can take it before the caller
    // does, so use it with a call that refuses a taken name.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(name, ec)); ++n)
        name = base + "-" + std::to_string(n) + extension;
    return name;
}

bool linkIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno == EPERM || errno == EOPNOTSUPP) return renameIfFree(from, to);
    fail("link", from);
}

}  // namespace files
