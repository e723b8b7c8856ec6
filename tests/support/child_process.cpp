/*
 * Runs a body in a forked child under an alarm and hands its exit code back to the parent.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testing_support {

std::optional<int> exitCodeWithin(unsigned seconds, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::alarm(seconds);  // SIGALRM ends a child that hangs
        // _Exit skips atexit handlers and static destructors, which belong to the parent's run.
        std::_Exit(body());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace testing_support
