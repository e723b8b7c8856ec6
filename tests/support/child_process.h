#pragma once
// Runs a piece of a test in a forked child, so that a call that hangs (a FIFO opened for
// reading) fails the test after a while instead of stalling the whole run.

#include <functional>
#include <optional>

namespace testing_support {

// The child's exit code, or nothing when it had not ended after `seconds` (it is killed)
// or died of a signal. `body` returns the exit code.
std::optional<int> exitCodeWithin(unsigned seconds, const std::function<int()>& body);

}  // namespace testing_support
