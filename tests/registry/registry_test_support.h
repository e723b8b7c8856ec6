#pragma once
// For the tests of the registry and its users: store files full of other programs' keys,
// and work run in a child process that is killed when it takes too long, so that a hang or
// a slow-down fails its test instead of stalling it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

struct ChildRun {
    bool finished = false;   // false: still running at the limit, and killed
    bool succeeded = false;  // the work returned true
    double seconds = 0;      // how long the work took, measured in the child
};

inline ChildRun runInChild(const std::function<bool()>& work, std::chrono::duration<double> limit) {
    struct Report {
        bool succeeded;
        double seconds;
    };
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        const auto start = std::chrono::steady_clock::now();
        bool succeeded = false;
        try {
            succeeded = work();
        } catch (...) {
        }
        const Report r{succeeded, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
        const bool written = ::write(report[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        ::_exit(written ? 0 : 1);
    }
    ::close(report[1]);
    ChildRun run;
    pollfd wait{report[0], POLLIN, 0};
    const auto millis = static_cast<int>(std::ceil(limit.count() * 1000));
    Report r{};
    if (pid > 0 && ::poll(&wait, 1, millis) > 0 && ::read(report[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) {
        run = ChildRun{true, r.succeeded, r.seconds};
    }
    if (pid > 0) {
        if (!run.finished) ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(report[0]);
    return run;
}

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
