#pragma once
// For the tests of the registry and its users: store files full of other programs' keys,
// and a bound on how a registry call's time grows with the store.

#include "tests/support/child_process.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace registry_testing {

// A REGEDIT4 text of `count` keys of one value each, about 110 bytes a key, spread over
// 500 vendors as another program's settings might be.
inline std::string foreignKeys(int count) {
    std::string text = "REGEDIT4\n\n";
    char line[160];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line,
                      "[HKEY_CURRENT_USER\\SOFTWARE\\Vendor%03d\\Product%06d]\n\"Setting\"=\"value %06d of another "
                      "program\"\n\n",
                      i % 500, i, i);
        text += line;
    }
    return text;
}

using testing_support::ChildRun;
using testing_support::runInChild;

// Whether `work` on a store `scale` times larger than the small one takes at most about
// `scale` times as long. The small case's time is the fastest of several runs, and the
// large one gets three tries: load on the machine only ever adds time. `prepare(large)`
// lays out the store before each run, untimed.
struct Scaling {
    bool linear = false;
    double small = 0;  // seconds
    double large = 0;  // the fastest try, or how long the last one was let run
};

inline Scaling measureScaling(const std::function<void(bool large)>& prepare, const std::function<bool()>& work,
                              int scale) {
    constexpr double kSlack = 8;  // for caches that the large store outgrows, and for noise
    Scaling result;
    result.small = 1e9;
    for (int i = 0; i < 5; ++i) {
        prepare(false);
        const ChildRun run = runInChild(work, std::chrono::seconds(60));
        if (!run.finished || !run.succeeded) return result;
        result.small = std::min(result.small, run.seconds);
    }
    const double bound = result.small * scale * kSlack;
    result.large = 1e9;
    for (int i = 0; i < 3 && !result.linear; ++i) {
        prepare(true);
        // Let it run twice the bound before it is killed: the limit counts the fork too.
        const ChildRun run = runInChild(work, std::chrono::duration<double>(2 * bound));
        result.large = std::min(result.large, run.finished ? run.seconds : 2 * bound);
        result.linear = run.finished && run.succeeded && run.seconds <= bound;
    }
    return result;
}

}  // namespace registry_testing
