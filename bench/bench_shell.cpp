/*
 * Stands in as the toolkit's shell while it lives, answering message boxes without a user and
 * recording their count and last text.
 */
#include "bench/bench_shell.h"

#include "common/toolkit/progress.h"

namespace bench {
namespace {

class NoProgress : public toolkit::Progress {
public:
    bool step(double) override { return true; }
};

}  // namespace

BenchShell::BenchShell() { toolkit::setShell(this); }

// Clears the shell instead of restoring an earlier one, so two instances must not overlap: the
// first to end would uninstall the other.
BenchShell::~BenchShell() { toolkit::setShell(nullptr); }

toolkit::Answer BenchShell::messageBox(const QString& text, const QString&, toolkit::Icon, toolkit::Buttons buttons) {
    ++messages_;
    lastMessage_ = text;
    return buttons == toolkit::Buttons::YesNo ? toolkit::Answer::No : toolkit::Answer::Ok;
}

std::unique_ptr<toolkit::Progress> BenchShell::progress(QWidget*, const QString&, const QString&) {
    return std::make_unique<NoProgress>();
}

}  // namespace bench
