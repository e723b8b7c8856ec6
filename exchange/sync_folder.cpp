/*
 * Lists, reads, writes and removes the card files of one folder, and keeps the marker that ties
 * the folder to its sync state. Listing gives each file a stamp; read and write return the stamp
 * of the file they dealt with, and remove takes one back to tell whether the file is still the one
 * that was seen. Listing runs on two threads that meet in a bounded queue, while the other
 * operations are plain file calls on the caller's thread.
 */
#include "exchange/sync_folder.h"

#include "common/files/atomic_file.h"
#include "common/files/regular_file.h"
#include "common/files/temp_files.h"
#include "common/text/utf8.h"
#include "exchange/files.h"

#include <ext/stdio_filebuf.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace exchange {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLargestMarker = 256;
constexpr const char* kMarkerWord = "quillory-sync ";

// The time is in nanoseconds: 2 s and 5 ns give 2000000005. The inode can tell a file renamed into
// place from the one it replaced even when size and time are equal.
data::FileStamp stampOf(const struct stat& st) {
    return {static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<std::int64_t>(st.st_ino)};
}

// The length check asks for something before the extension, so "a.vcf" with its 5 characters
// passes.
bool isCardName(const char* name) {
    const std::size_t n = std::strlen(name);
    return name[0] != '.' && n > 4 && lowerExtension(name) == ".vcf";
}

struct CloseDir {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

// Reads errno, so it has to be called before another library call can change it.
std::string reason() { return std::strerror(errno); }

}  // namespace

std::string shownName(const std::string& name) {
    if (text::isUtf8(name)) return name;
    std::string out;
    for (const unsigned char c : name) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

SyncFolder::SyncFolder(fs::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    // With the error code, a path that is missing or cannot be examined also gives false and ends
    // in this Error instead of a filesystem exception.
    if (!fs::is_directory(folder_, ec)) throw Error(folder_.string() + " is not a folder");
}

std::optional<std::string> SyncFolder::markerId() const {
    const fs::path marker = folder_ / kSyncMarker;
    struct stat st {};
    // A dangling link under the marker's name counts as something there and goes on to the checks
    // below; stat would report ENOENT for it and the folder would look new.
    if (::lstat(marker.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw Error("cannot read " + marker.string() + ": " + reason());
    }
    const std::optional<std::string> text = smallFileContent(marker, kLargestMarker);
    const std::string word = kMarkerWord;
    if (!text || text->rfind(word, 0) != 0 || text->size() < word.size() + 2 || text->back() != '\n')
        throw Error(marker.string() + " is not a sync marker; move it away to sync this folder afresh");
    // "quillory-sync abc" and its newline are 18 bytes: from 14 on, 18 - 14 - 1 = 3 characters,
    // "abc". The size check above guarantees at least one.
    return text->substr(word.size(), text->size() - word.size() - 1);
}

void SyncFolder::writeMarker(const std::string& id) const {
    try {
        files::writeFileAtomically(folder_ / kSyncMarker, kMarkerWord + id + "\n",
                                   {.mode = 0600, .replace = files::Replace::Nothing});
    } catch (const files::Error& e) {
        throw Error(e.what());
    }
}

// The listing's batches from the thread that reads the folder to the one that takes them,
// a few at a time, so that the folder's status calls and the caller's work overlap.
class SyncFolder::Listing {
public:
    using Batch = std::vector<data::ListedFile>;

    // False once the taker has stopped.
    bool put(Batch batch) {
        std::unique_lock lock(mutex_);
        // A slow taker holds the reader back here instead of letting the queue grow. stopped_ is
        // part of the condition so that a taker that has left does not strand the reader.
        room_.wait(lock, [&] { return batches_.size() < kBatchesHeld || stopped_; });
        if (stopped_) return false;
        batches_.push_back(std::move(batch));
        ready_.notify_one();
        return true;
    }
    void finish(std::string error) {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        error_ = std::move(error);
        ready_.notify_one();
    }
    // False at the end; Error when the folder could not be read.
    bool take(Batch& batch) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !batches_.empty() || finished_; });
        // Queued batches go out before the end or the error is reported, so files listed before a
        // failure are still visited.
        if (batches_.empty()) {
            if (!error_.empty()) throw Error(error_);
            return false;
        }
        batch = std::move(batches_.front());
        batches_.pop_front();
        room_.notify_one();
        return true;
    }
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        room_.notify_all();
    }

    // At most 8 * 1024 = 8192 files wait in the queue.
    static constexpr std::size_t kBatchSize = 1024, kBatchesHeld = 8;

private:
    std::mutex mutex_;
    std::condition_variable room_, ready_;
    std::deque<Batch> batches_;
    bool finished_ = false, stopped_ = false;
    std::string error_;
};

// Runs on the listing's own thread. Failures go to finish() as text and take() throws them on the
// caller's thread, since an exception leaving a thread's function ends the program. Each return
// passes through finish(), without which take() would wait for ever.
void SyncFolder::readInto(Listing& listing, std::vector<fs::path>& temporary) const {
    const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder_.c_str()));
    if (!dir) return listing.finish("cannot read the folder " + folder_.string() + ": " + reason());
    const int fd = ::dirfd(dir.get());
    Listing::Batch batch;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) return listing.finish("cannot read the folder " + folder_.string() + ": " + reason());
            break;
        }
        // Only noted here; list() removes them once the reading has ended.
        if (entry->d_name[0] == '.' && lowerExtension(files::targetOfTempName(entry->d_name)) == ".vcf")
            temporary.push_back(folder_ / entry->d_name);
        if (!isCardName(entry->d_name)) continue;
        struct stat st {};
        // Looked up relative to the open directory, so the folder's path may change meanwhile. As
        // links are not followed, a link fails S_ISREG and is listed as not regular.
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        batch.push_back(data::ListedFile{entry->d_name, S_ISREG(st.st_mode), stampOf(st)});
        // The exchange leaves an empty batch to fill next. False from put() means the taker has
        // left, so the rest of the folder need not be read.
        if (batch.size() == Listing::kBatchSize && !listing.put(std::exchange(batch, {}))) return listing.finish({});
    }
    if (!batch.empty()) listing.put(std::move(batch));
    listing.finish({});
}

void SyncFolder::list(const std::function<void(const data::ListedFile&)>& visit) const {
    Listing listing;
    std::vector<fs::path> temporary;  // of card writes
    {
        // Declared before stopOnLeaving and so destroyed after it: when visit throws, stop() first
        // wakes a reader blocked in put(), and only then is the thread joined. In the other order
        // the join could wait for ever. The temporary names are used here only after the join, so
        // they need no lock.
        std::jthread reader([&] { readInto(listing, temporary); });
        struct StopOnLeaving {  // before the reader is joined, whatever leaves the loop
            Listing& listing;
            ~StopOnLeaving() { listing.stop(); }
        } stopOnLeaving{listing};
        Listing::Batch batch;
        while (listing.take(batch))
            for (const data::ListedFile& file : batch) visit(file);
    }
    // Those whose writer died (nobody holds them locked) go, as every writer of the folder's
    // cards removes them.
    for (const fs::path& file : temporary)
        if (const files::Descriptor held = files::lockIfAbandoned(file)) ::unlink(file.c_str());
}

SyncFolder::Read SyncFolder::read(const std::string& name) const {
    Read out;
    files::OpenedFile opened;
    try {
        // A file that cannot be opened becomes a reason in `why`, not an exception, so one such
        // file need not end a pass.
        opened = files::openRegularFile(folder_ / name, files::Links::Refuse);
    } catch (const files::Error& e) {
        out.why = e.kind() == files::Error::Kind::NotRegular ? "not a regular file (a link?): left alone"
                                                              : std::string("cannot be read: ") + e.what();
        return out;
    }
    struct stat st {};
    // Asked of the open descriptor, so the stamp belongs to the file being read even if its name
    // is replaced meanwhile. It is taken before the reading, so that a later write can show as a
    // different stamp.
    if (::fstat(opened.fd.get(), &st) != 0) {
        out.why = "cannot be read: " + reason();
        return out;
    }
    out.stamp = stampOf(st);
    // release() gives up the descriptor; with two owners it would be closed twice.
    __gnu_cxx::stdio_filebuf<char> buffer(opened.fd.release(), std::ios::in, 1 << 16);  // closes it
    std::istream in(&buffer);
    vcard::Reader reader(in, vcard::ReadOptions{.keepBinary = true});  // kept with the contact
    vcard::Card card, second;
    vcard::Skipped skipped;
    const vcard::Reader::Result first = reader.next(card, skipped);
    if (first == vcard::Reader::Result::Skipped) {
        out.why = "not a readable vCard (line " + std::to_string(skipped.line) + ": " + skipped.why + "): left alone";
        return out;
    }
    if (first == vcard::Reader::Result::End) {
        out.why = in.bad() ? "cannot be read" : "not a vCard: left alone";
        return out;
    }
    // Anything but End refuses the file, an unreadable second card too, because rewriting it from
    // the first card alone would lose the rest.
    if (reader.next(second, skipped) != vcard::Reader::Result::End) {
        out.why = "holds more than one card, where a vdir file holds one: left alone";
        return out;
    }
    // A failed read can look like the end of the file, so the card is accepted only if the stream
    // did not go bad.
    if (in.bad()) {
        out.why = "cannot be read";
        return out;
    }
    out.card = std::move(card);
    return out;
}

data::FileStamp SyncFolder::write(const std::string& name, const std::string& text) const {
    const fs::path target = folder_ / name;
    ReplacingFile file(target);
    file.stream() << text;
    file.commit();
    struct stat st {};
    // Stamped after the commit, since the file now in place is a new one with its own inode.
    if (::lstat(target.c_str(), &st) != 0) throw Error("cannot write " + target.string() + ": " + reason());
    return stampOf(st);
}

bool SyncFolder::remove(const std::string& name, const data::FileStamp& stamp) const {
    const fs::path target = folder_ / name;
    struct stat st {};
    // A file already gone counts as removed; any other failed lookup returns false.
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode) || !(stampOf(st) == stamp)) return false;
    if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        throw Error("cannot remove " + target.string() + ": " + reason());
    return true;
}

fs::path SyncFolder::copyTo(const std::string& name, const fs::path& folder, const std::string& stem) const {
    // Makes only the last level of the path: an existing folder is accepted, a missing parent is
    // an error.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error("cannot make the folder " + folder.string() + ": " + reason());
    try {
        const files::OpenedFile from = files::openRegularFile(folder_ / name, files::Links::Refuse);
        const fs::path copy = files::datedFreeName((folder / (stem + "-")).string(), ".vcf");
        files::AtomicFile to(copy, {.mode = 0600, .replace = files::Replace::Nothing});
        std::string chunk(1 << 16, '\0');
        for (;;) {
            const ssize_t n = from.fd.readSome(chunk.data(), chunk.size());
            if (n < 0) throw Error("cannot read " + (folder_ / name).string() + ": " + reason());
            if (n == 0) break;
            to.write(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        }
        to.commit();
        return copy;
    } catch (const files::Error& e) {
        throw Error(e.what());
    }
}

}  // namespace exchange
