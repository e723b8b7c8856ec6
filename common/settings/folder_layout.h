#pragma once
// A program folder's files as delivered: the settings file copied from the delivered one
// and an address.mdb made with its password. What a user has there is never replaced.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace settings {

class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;  // in words for the folder's owner
};

// The user's own folder is someone else's, or others may write into it: nothing of it is
// used, lest the user's contacts go where others can read or replace them.
class FolderRefused : public LayoutError {
public:
    using LayoutError::LayoutError;
};

enum class Layout { Created, Kept };

// `folder` must exist. An existing address.mdb is kept when `keepExisting` and it is one
// of ours; otherwise, or when it is not ours, LayoutError. Builds of address.mdb that
// were killed are cleared away first.
Layout layOutFolder(const std::filesystem::path& folder, const std::filesystem::path& deliveredSettings,
                    bool keepExisting);

// The user's own folder of an installed copy: made (mode 0700) with its parents when
// missing, then laid out keeping what is there. FolderRefused, before anything is written,
// when it is not the user's own (see whyNotOwnFolder).
Layout layOutUserFolder(const std::filesystem::path& folder, const std::filesystem::path& deliveredSettings);

}  // namespace settings
