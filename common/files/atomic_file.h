#pragma once
// Replacing a file so that its readers see the old content or the new, never a part: the
// new content goes into a temporary file beside it (locked while written), is flushed to
// disk with its mode set, and is renamed over the old name; then the folder is synced.
// Whatever fails, the target is as it was and the temporary file is gone.

#include "common/files/descriptor.h"
#include "common/files/error.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace files {

enum class Replace {
    Anything,     // whatever has the name; a link there is replaced, never followed
    RegularFile,  // a regular file or nothing; anything else there: Error(NotRegular), kept
    Nothing,      // only a free name; taken: Error(System, EEXIST), what is there kept
};

struct WriteOptions {
    mode_t mode = 0600;  // exactly, whatever the umask
    Replace replace = Replace::Anything;
};

class AtomicFile {
public:
    // The temporary file; the target is looked at first, so that a refused one costs no work.
    explicit AtomicFile(std::filesystem::path target, WriteOptions options = {});
    ~AtomicFile();  // not committed: the temporary file is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    void write(std::string_view bytes);
    // Flushed to disk, its mode set, in the target's place, the folder synced.
    void commit();

private:
    std::filesystem::path target_;
    WriteOptions options_;
    std::string temporary_;
    Descriptor fd_;
    bool committed_ = false;
};

// `text` as the whole of `target`, through an AtomicFile, after removing the temporary
// files that writers of `target` left when they died.
void writeFileAtomically(const std::filesystem::path& target, std::string_view text, WriteOptions options = {});

// Error(NotRegular) when something that is no regular file (a link included) has the name.
void requireRegularOrNothing(const std::filesystem::path& target);

// Makes a rename or a new name in `folder` survive a crash. A file system that cannot sync
// a folder at all is taken at its word that it needs none.
void syncFolder(const std::filesystem::path& folder);

// rename(2), never over something that has the name: false then, and `from` stays.
[[nodiscard]] bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to);

// `prefix` + the local time as YYYYMMDD-HHMMSS + `extension`, or with "-2", "-3", ... after
// the time while something (a dangling link included) has the name: for a kept copy.
std::filesystem::path datedFreeName(const std::string& prefix, const std::string& extension = "");

// A second name for `from`, never over something that has it: false then. A folder, or a
// file system without hard links, can only be renamed there.
[[nodiscard]] bool linkIfFree(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace files
