/*
 * Runs a reader callback on a thread of its own and hands what it fills to one consumer, in
 * batches of up to 256 through a queue of at most eight. The reading thread fills a batch without
 * the lock and takes the mutex to queue it; the consumer walks its batch unlocked and comes back
 * to the mutex once that is used up. Used batches return as spares, so their items are filled
 * again instead of being made anew.
 */
#include "exchange/reading_ahead.h"

#include <utility>

namespace exchange {

ReadingAhead::ReadingAhead(ReadNext readNext, std::function<double()> fraction)
    : readNext_(std::move(readNext)), fractionOf_(std::move(fraction)) {
    thread_ = std::thread([this] { run(); });
}

ReadingAhead::~ReadingAhead() {
    {
        // stopping_ is looked at after fill returns, so the join waits for the batch being read.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_one();
    thread_.join();
}

Read* ReadingAhead::next() {
    if (taken_ < taking_.size) return &taking_.items[taken_++];
    std::unique_lock lock(mutex_);
    if (!taking_.items.empty()) spares_.push_back(std::move(taking_));
    // The queue is emptied before failure_ is looked at; the exchange clears it, so a call after
    // the throw gives nullptr.
    read_.wait(lock, [&] { return !queue_.empty() || ended_; });
    if (queue_.empty()) {
        taking_ = Batch();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return nullptr;
    }
    taking_ = std::move(queue_.front());
    queue_.pop_front();
    room_.notify_one();
    taken_ = 1;
    return &taking_.items[0];
}

double ReadingAhead::fraction() const {
    const Batch& b = taking_;
    if (b.from < 0 || b.to < 0 || b.size == 0) return b.to;
    // From 0.2 to 0.4 with 64 of 256 taken gives 0.25.
    return b.from + (b.to - b.from) * static_cast<double>(taken_) / static_cast<double>(b.size);
}

ReadingAhead::Batch ReadingAhead::spare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return Batch();
    Batch batch = std::move(spares_.back());
    spares_.pop_back();
    return batch;
}

bool ReadingAhead::fill(Batch& batch) {
    batch.size = 0;
    batch.from = fractionOf_();
    if (batch.items.size() < kBatch) batch.items.resize(kBatch);
    bool more = true;
    while (more && batch.size < kBatch) {
        more = readNext_(batch.items[batch.size]);
        if (more) ++batch.size;
    }
    batch.to = fractionOf_();
    return more;
}

void ReadingAhead::run() {
    for (bool more = true; more;) {
        Batch batch = spare();
        std::exception_ptr failure;
        try {
            more = fill(batch);
        } catch (...) {
            // batch.size still counts the items finished before the throw, and they are queued
            // below.
            failure = std::current_exception();
            more = false;
        }
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return queue_.size() < kBatchesAhead || stopping_; });
        if (stopping_) return;
        if (batch.size > 0) queue_.push_back(std::move(batch));
        failure_ = failure;
        ended_ = !more;
        read_.notify_one();
    }
}

}  // namespace exchange
