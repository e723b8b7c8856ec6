#pragma once
// Runs a piece of a test in a forked child that is killed when it takes too long, so that a
// call that hangs (a FIFO opened for reading) or slows down fails its test instead of
// stalling the whole run.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>

namespace testing_support {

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

}  // namespace testing_support
