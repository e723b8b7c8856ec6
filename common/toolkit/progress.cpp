#include "common/toolkit/progress.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace toolkit {
namespace {

constexpr int kShowAfterMs = 500;
constexpr int kSteps = 1000;

}  // namespace

ProgressDialog::ProgressDialog(QWidget* parent, const QString& title, const QString& label)
    : dialog_(label, QStringLiteral("Cancel"), 0, kSteps, parent) {
    dialog_.setWindowTitle(title);
    dialog_.setWindowModality(Qt::ApplicationModal);
    dialog_.setAutoReset(false);
    // Shown by showWhenLasting alone: its own timer restarts at every value of the minimum.
    dialog_.setMinimumDuration(std::numeric_limits<int>::max());
    running_.start();
}

bool ProgressDialog::step(double fraction) {
    if (fraction >= 0) {
        if (dialog_.maximum() == 0) dialog_.setRange(0, kSteps);
        dialog_.setValue(static_cast<int>(std::lround(std::min(fraction, 1.0) * kSteps)));
    } else if (dialog_.maximum() != 0) {
        dialog_.setRange(0, 0);  // busy
    }
    showWhenLasting();
    // Until the dialog is up, nothing it would block may reach the window behind it.
    QCoreApplication::processEvents(dialog_.isVisible() ? QEventLoop::AllEvents
                                                        : QEventLoop::ExcludeUserInputEvents);
    return !dialog_.wasCanceled();
}

void ProgressDialog::showWhenLasting() {
    if (dialog_.isVisible() || dialog_.wasCanceled() || running_.elapsed() < kShowAfterMs) return;
    dialog_.show();
    dialog_.activateWindow();  // no window manager may be there to do it
}

}  // namespace toolkit
