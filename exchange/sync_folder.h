#pragma once
// Internal to the sync: the vdir as the sync sees it. Only the card files are looked at
// (names ending in ".vcf"; dot files, among them every engine's temporary files and our
// own, are passed over); a link or anything else that is no regular file is listed but
// never read, written or removed, so nothing is followed out of the folder. The folder
// carries the id of its sync state in a marker file, a dot file that sync engines do not
// carry: a folder moved keeps it, a new or replaced folder has none.

#include "common/data/sync_state.h"
#include "exchange/vcard/vcard.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace exchange {

inline constexpr const char* kSyncMarker = ".quillory-sync";

// A file's name as it can be shown: bytes that are not UTF-8 as "?".
std::string shownName(const std::string& name);

class SyncFolder {
public:
    // Error when it is not a folder.
    explicit SyncFolder(std::filesystem::path folder);

    const std::filesystem::path& path() const { return folder_; }

    // The id the marker holds; nothing without a marker; Error when what has its name is
    // not one (a link, another file).
    std::optional<std::string> markerId() const;
    void writeMarker(const std::string& id) const;

    // Every card file, as it is now; the temporary files of card writes that were killed
    // are removed on the way. Error when the folder cannot be read.
    void list(const std::function<void(const data::ListedFile&)>& visit) const;

    struct Read {
        data::FileStamp stamp;  // of what was read
        std::optional<vcard::Card> card;
        std::string why;  // without a card: why not
    };
    Read read(const std::string& name) const;

    // Written under a temporary name and renamed; the stamp of what is there now.
    data::FileStamp write(const std::string& name, const std::string& text) const;
    // Removed only while it is the regular file of `stamp`; false when it is not (changed
    // since it was listed: the caller takes it as a change).
    bool remove(const std::string& name, const data::FileStamp& stamp) const;
    // A copy of the file, byte for byte, as a new file in `folder` named after `stem`
    // and the time; its path.
    std::filesystem::path copyTo(const std::string& name, const std::filesystem::path& folder,
                                 const std::string& stem) const;

private:
    class Listing;
    void readInto(Listing& listing, std::vector<std::filesystem::path>& temporary) const;

    std::filesystem::path folder_;
};

}  // namespace exchange
