/*
 * Opens, reads and replaces the files of an exchange through the shared file layer, whose errors
 * come out as the exchange's own Error or, for small files, as an empty result. Reading goes
 * through InputFile, which puts an istream over the opened descriptor. Writing goes through
 * ReplacingFile: text put into its stream gathers in a Buffer, passes from there to the
 * AtomicFile, and takes the target's name only at commit(). Without that last call the target
 * stays as it was.
 */
#include "exchange/files.h"

#include "common/files/atomic_file.h"
#include "common/files/regular_file.h"
#include "common/files/temp_files.h"
#include "common/text/ascii.h"

#include <ext/stdio_filebuf.h>

#include <algorithm>
#include <cstdio>
#include <streambuf>
#include <utility>
#include <vector>

namespace exchange {
namespace {

// The file piece's words, as the exchange's own error.
[[noreturn]] void failWith(const files::Error& e) { throw Error(e.what()); }

}  // namespace

struct InputFile::Buffer : __gnu_cxx::stdio_filebuf<char> {
    explicit Buffer(int fd) : stdio_filebuf(fd, std::ios::in, 1 << 16) {}
};

InputFile::InputFile(const std::filesystem::path& file) {
    try {
        files::OpenedFile opened = files::openRegularFile(file, files::Links::Follow);
        size_ = opened.size;
        buffer_ = std::make_unique<Buffer>(opened.fd.release());  // the buffer closes it
    } catch (const files::Error& e) {
        failWith(e);
    }
    stream_ = std::make_unique<std::istream>(buffer_.get());
}

// Defaulted here rather than in the header, because unique_ptr can only delete Buffer where its
// definition is known.
InputFile::~InputFile() = default;

std::istream& InputFile::stream() { return *stream_; }

std::string lowerExtension(const std::filesystem::path& file) { return text::lowered(file.extension().string()); }

std::optional<std::string> smallFileContent(const std::filesystem::path& file, std::size_t limit) {
    try {
        return files::readRegularFile(file, {.links = files::Links::Refuse, .limit = limit});
    } catch (const files::Error&) {
        // Each failure looks the same to the caller; the vdir export compares the result with the
        // new card's text, so nothing counts as different and the card is written.
        return std::nullopt;
    }
}

namespace {

// With no slash allowed and no leading dot, a UID such as "../x" cannot lead out of the folder or
// make a hidden file; it gets the digest name instead.
bool isSafeFileName(const std::string& uid) {
    return !uid.empty() && uid.size() <= 100 && uid.front() != '.' &&
           std::all_of(uid.begin(), uid.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '@';
           });
}

}  // namespace

std::string cardFileName(const std::string& uid) {
    if (isSafeFileName(uid)) return uid + ".vcf";
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    // The bytes are taken as unsigned, since a signed char above 0x7F would be sign-extended and
    // change the digest from one platform to another.
    for (const unsigned char c : uid) hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.vcf", static_cast<unsigned long long>(hash));
    return name;
}

void removeDeadTemporaryFiles(const std::filesystem::path& file) { files::removeDeadTempFiles(file); }

void removeDeadTemporaryCards(const std::filesystem::path& folder) {
    files::removeDeadTempFiles(folder, [](std::string_view card) { return card.ends_with(".vcf"); });
}

// What the export writes, handed to the file 64 KiB at a time; the first failure is kept,
// with the system's reason, for commit() to say.
class ReplacingFile::Buffer : public std::streambuf {
public:
    explicit Buffer(files::AtomicFile& file) : file_(file), space_(1 << 16) { reset(); }

    void throwIfFailed() const {
        if (failure_) throw *failure_;
    }

protected:
    // Called when the space is full: it is emptied first, then `c` becomes the first character of
    // the new run. Returning eof makes the ostream set its badbit.
    int_type overflow(int_type c) override {
        if (!handOver()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return handOver() ? 0 : -1; }

private:
    void reset() { setp(space_.data(), space_.data() + space_.size()); }
    bool handOver() {
        if (failure_) return false;
        try {
            file_.write(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
        } catch (const files::Error& e) {
            // Kept rather than thrown, because an ostream's output functions swallow exceptions
            // into badbit and the reason would be lost.
            failure_ = Error(e.what());
            return false;
        }
        reset();
        return true;
    }

    files::AtomicFile& file_;
    std::vector<char> space_;
    std::optional<Error> failure_;
};

// Only a regular file is replaced: a FIFO, a device or a link under the target's name may
// stand for something that is not the user's to replace (/dev/null, as root).
ReplacingFile::ReplacingFile(std::filesystem::path target) {
    try {
        file_ = std::make_unique<files::AtomicFile>(std::move(target),
                                                    files::WriteOptions{.mode = 0600, .replace = files::Replace::RegularFile});
    } catch (const files::Error& e) {
        failWith(e);
    }
    buffer_ = std::make_unique<Buffer>(*file_);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
}

ReplacingFile::~ReplacingFile() = default;  // not committed: the file removes its temporary

std::ostream& ReplacingFile::stream() { return *stream_; }

void ReplacingFile::commit() {
    // The flush hands over the last partial block, so it must precede both checks; the kept
    // failure is asked first because it carries the reason, which the stream's state does not.
    stream_->flush();
    buffer_->throwIfFailed();
    if (!*stream_) throw Error("cannot write " + file_->target().string());
    try {
        file_->commit();
    } catch (const files::Error& e) {
        failWith(e);
    }
}

}  // namespace exchange
