#pragma once
// What an import reads, read on a thread of its own while the rows read before are stored,
// so that taking a large file apart and writing its rows overlap. Handed over in batches,
// in the order read; what the reading threw is thrown to the import after everything read
// before it.

#include "common/data/value.h"
#include "exchange/contact.h"
#include "exchange/summary.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace exchange {

// One thing read: a contact, or a place passed over and why.
struct Read {
    Incoming in;
    std::vector<data::Value> columns;  // the contact's, where the import makes them
    Place where;
    bool passedOver = false;
    std::string why;  // of a place passed over
};

class ReadingAhead {
public:
    // `readNext` fills its argument with the next thing read and says true, or says false at
    // the end; `fraction` tells how far the reading is. Both are called on the reading thread
    // only, and nothing else may touch what they read meanwhile.
    using ReadNext = std::function<bool(Read&)>;
    ReadingAhead(ReadNext readNext, std::function<double()> fraction);
    ~ReadingAhead();  // the reading stops where it is
    ReadingAhead(const ReadingAhead&) = delete;
    ReadingAhead& operator=(const ReadingAhead&) = delete;

    // The next thing read, the caller's until the next call; nullptr after the last.
    // Throws what the reading threw, once everything read before it was handed over.
    Read* next();
    // About how far the reading was when what next() gave was read: told for each batch,
    // and shared out over its contacts.
    double fraction() const;

private:
    static constexpr std::size_t kBatch = 256;
    static constexpr std::size_t kBatchesAhead = 8;
    struct Batch {
        std::vector<Read> items;
        std::size_t size = 0;  // of items, the ones read
        double from = -1, to = -1;  // how far the reading was before and after it
    };

    void run();
    bool fill(Batch& batch);  // false once the reading ended
    Batch spare();

    ReadNext readNext_;
    std::function<double()> fractionOf_;
    Batch taking_;             // being handed over
    std::size_t taken_ = 0;    // of its items
    std::mutex mutex_;
    std::condition_variable read_, room_;
    std::deque<Batch> queue_;  // read, not yet handed over
    std::vector<Batch> spares_;  // handed over, to be filled again
    bool ended_ = false;       // nothing more is read
    bool stopping_ = false;    // the import wants no more
    std::exception_ptr failure_;
    std::thread thread_;  // last: started once everything it uses is made
};

}  // namespace exchange
