#pragma once
// The store file on disk: read without a lock (every write is one rename, so a reader sees
// the old or the new text, never a torn one), and changed under a lock beside it.

#include "common/registry/store.h"

#include <filesystem>
#include <functional>

namespace registry::detail {

class StoreFile {
public:
    explicit StoreFile(std::filesystem::path file) : file_(std::move(file)) {}

    // A missing or unparseable file reads as an empty registry.
    Store read() const;

    // Runs `edit` on the current content; when it reports a change, the whole file is
    // rewritten. Under the lock: re-read, keep an unparseable file aside, edit, replace.
    void change(const std::function<bool(Store&)>& edit) const;

private:
    std::filesystem::path folder() const;
    void changeLocked(const std::function<bool(Store&)>& edit) const;
    void keepAside() const;
    void replaceWith(const std::string& text) const;

    std::filesystem::path file_;
};

}  // namespace registry::detail
