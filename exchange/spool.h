#pragma once
// An import's input held whole before any of it is stored, so that the write transaction
// lasts only as long as the writing: input that comes slowly (a pipe from a download, a
// file on a slow mount) would otherwise hold the file's write lock until it ends, and every
// save of the programs meanwhile would be refused.
//
// The spool is a file without a name in the database's folder (mode 0600): it goes when
// the import ends, however it ends, a kill included. Where the system cannot make such a
// file it is made under a name and the name removed at once; a name left by a kill between
// the two is removed by the next import in that folder (its content is only ever reached
// through the descriptor of the import that made it, so removing any such name is safe).
//
// Its size is bounded by the room the import needs beside it: the spool, then as much
// again for the journal and for the rows in the file. So an input may take at most a third
// of the folder's free space as it was when the import began; more is refused in words
// before anything is stored.

#include "common/files/descriptor.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>

namespace exchange {

class Spool {
public:
    // Empty, in `folder`, bounded by that folder's free space now.
    explicit Spool(const std::filesystem::path& folder);
    ~Spool();  // out of line: Window is known there
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // Nothing when `bytes` more fit in; else the Error an append past the limit gives.
    void requireRoomFor(std::uintmax_t bytes) const;
    // `in` to its end, after what the spool holds; false when `in` failed before its end.
    // Past the limit, or the spool not written: Error.
    [[nodiscard]] bool append(std::istream& in);
    std::uintmax_t size() const { return size_; }
    // The bytes from `offset` for `length`, as a stream of their own (one at a time).
    std::istream& read(std::uintmax_t offset, std::uintmax_t length);
    std::istream& readAll() { return read(0, size_); }

private:
    struct Window;
    std::filesystem::path folder_;
    files::Descriptor fd_;
    std::uintmax_t limit_ = 0;
    std::uintmax_t size_ = 0;
    std::unique_ptr<Window> window_;
    std::unique_ptr<std::istream> stream_;
};

}  // namespace exchange
