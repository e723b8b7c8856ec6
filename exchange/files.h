#pragma once
// The files of an exchange: read only when they are regular files (a FIFO, a folder or a
// device under a contact file's name would hang or mislead the reader), and written under
// a temporary name beside their own, so that a failed or cancelled export never leaves
// half a file under the user's name. Only a regular file is ever replaced.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace files {
class AtomicFile;
}

namespace exchange {

// Whatever stops an exchange before it could run or finish: said to the user as it is.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputFile {
public:
    // A regular file, symbolic links followed; anything else: Error, in words.
    explicit InputFile(const std::filesystem::path& file);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::istream& stream();
    std::uintmax_t size() const { return size_; }

private:
    struct Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::istream> stream_;
    std::uintmax_t size_ = 0;
};

// ".vcf" of "Jane.VCF": a file name's extension in lower case, as formats are told by it.
std::string lowerExtension(const std::filesystem::path& file);

// A vdir's file name for a card: the UID itself where it makes a plain file name, a
// stable digest of it otherwise.
std::string cardFileName(const std::string& uid);

// The content of a small regular file that is not a link, or nothing (missing, larger than
// `limit`, or not a regular file).
std::optional<std::string> smallFileContent(const std::filesystem::path& file, std::size_t limit);

// The temporary files that exports of `file` left when they were killed (those that nobody
// holds locked): removed.
void removeDeadTemporaryFiles(const std::filesystem::path& file);
// ... of the cards in a vdir.
void removeDeadTemporaryCards(const std::filesystem::path& folder);

class ReplacingFile {
public:
    // The temporary file, mode 0600, in `target`'s folder. Error when something that is no
    // regular file (a FIFO, a device, a link) has the target's name.
    explicit ReplacingFile(std::filesystem::path target);
    ~ReplacingFile();  // not committed: the temporary file is removed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::ostream& stream();
    // Written out, on disk, and in the target's place.
    void commit();

private:
    class Buffer;
    std::unique_ptr<files::AtomicFile> file_;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
};

}  // namespace exchange
