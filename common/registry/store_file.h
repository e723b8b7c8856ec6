#pragma once
// The store file on disk: read without a lock (every write is one rename, so a reader sees
// the old or the new text, never a torn one), and changed under a lock beside it.

#include "common/files/descriptor.h"
#include "common/registry/store.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace registry::detail {

// An exclusive flock on a regular file, held for the lifetime of the object.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const std::filesystem::path& path);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    files::Descriptor fd_;
};

// The store under the file's name: empty when there is none, nothing when what is there
// is no store (text that does not parse, or not a regular file, which is never read).
std::optional<Store> loadStore(const std::filesystem::path& file);

// The store read under the lock, for changes that end in at most one rewrite.
class LockedStore {
public:
    explicit LockedStore(std::filesystem::path file);  // makes the folder, locks, reads

    Store& store() { return store_; }

    // Rewrites the file when `changed`, or when what was there is no store: that is kept
    // aside first, under a name of its own.
    void save(bool changed);

private:
    std::filesystem::path file_;
    ExclusiveLock lock_;
    Store store_;
    bool unreadable_ = false;
};

class StoreFile {
public:
    explicit StoreFile(std::filesystem::path file) : file_(std::move(file)) {}

    // A missing or unreadable file reads as an empty registry.
    Store read() const;

    // Runs `edit` on the current content; when it reports a change, the whole file is
    // rewritten under the lock, `edit` running again on what the file holds then.
    void change(const std::function<bool(Store&)>& edit) const;

private:
    std::filesystem::path file_;
};

}  // namespace registry::detail
