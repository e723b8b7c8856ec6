// What an import reads on its own thread comes to the import whole, in order, with the
// reading's failure after what was read before it, and stops when the import stops.

#include "exchange/reading_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace exchange_tests {
namespace {

using exchange::Read;
using exchange::ReadingAhead;

// Reads `count` contacts named by their number, then throws when `thenThrow`.
struct Numbers {
    int count = 0;
    bool thenThrow = false;
    std::atomic<int> read{0};

    bool operator()(Read& out) {
        if (read == count) {
            if (thenThrow) throw std::runtime_error("broken after the last");
            return false;
        }
        out = Read();
        out.in.contact.name = std::to_string(read++);
        out.passedOver = read % 7 == 0;
        return true;
    }
    double fraction() const { return count == 0 ? 1.0 : double(read) / double(count); }
};

TEST(ReadingAhead, HandsOverEverythingInOrderWithHowFarItWas) {
    for (const int count : {0, 1, 255, 256, 257, 10'000}) {
        SCOPED_TRACE(count);
        Numbers numbers{count};
        ReadingAhead ahead([&](Read& out) { return numbers(out); }, [&] { return numbers.fraction(); });
        int n = 0;
        double before = 0;
        while (Read* read = ahead.next()) {
            ASSERT_EQ(read->in.contact.name, std::to_string(n));
            EXPECT_EQ(read->passedOver, (n + 1) % 7 == 0);
            EXPECT_GE(ahead.fraction(), before);
            EXPECT_LE(ahead.fraction(), 1.0);
            before = ahead.fraction();
            ++n;
        }
        EXPECT_EQ(n, count);
        EXPECT_EQ(ahead.next(), nullptr) << "the end stays the end";
    }
}

TEST(ReadingAhead, AFailureComesAfterWhatWasReadBeforeIt) {
    Numbers numbers{1'000, true};
    ReadingAhead ahead([&](Read& out) { return numbers(out); }, [&] { return numbers.fraction(); });
    int n = 0;
    try {
        while (ahead.next()) ++n;
        FAIL() << "the reading's failure was not told";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "broken after the last");
    }
    EXPECT_EQ(n, 1'000);
}

// A Cancel after the first contact, while the reading waits for room far ahead.
TEST(ReadingAhead, StopsWhenTheImportStops) {
    Numbers numbers{1'000'000};
    {
        ReadingAhead ahead([&](Read& out) { return numbers(out); }, [&] { return numbers.fraction(); });
        ASSERT_NE(ahead.next(), nullptr);
    }
    EXPECT_LT(numbers.read, 1'000'000) << "it read on with no one taking";
}

}  // namespace
}  // namespace exchange_tests
