#include "tests/support/fake_shell.h"

namespace testing_support {

FakeShell::FakeShell() { toolkit::setShell(this); }

FakeShell::~FakeShell() { toolkit::setShell(nullptr); }

toolkit::Answer FakeShell::messageBox(const QString& text, const QString& title, toolkit::Icon icon,
                                      toolkit::Buttons buttons) {
    boxes.push_back({text, title, icon, buttons});
    if (onMessage) onMessage(boxes.back());
    if (!answers.empty()) {
        const toolkit::Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return buttons == toolkit::Buttons::YesNo ? toolkit::Answer::No : toolkit::Answer::Ok;
}

void FakeShell::showModal(QWidget& window) {
    modals.append(&window);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();  // returns at once: the test drives the window, then closes it
}

void FakeShell::endNow(int exitCode) { ends.push_back(exitCode); }

float FakeShell::secondsSinceMidnight() {
    if (clockIndex_ < clockReadings.size()) {
        lastReading_ = clockReadings[clockIndex_++];
    } else {
        lastReading_ += clockStep;
    }
    return lastReading_;
}

void FakeShell::selectWholeText() {
    ++selections;
    toolkit::queueSelectWholeText();
}

}  // namespace testing_support
