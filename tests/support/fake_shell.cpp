/*
 * Stands in for the desktop: calls are written into public lists, and replies come from queues the
 * test fills beforehand. A test creates the fake, which installs itself as the toolkit's shell,
 * then plans answers, drives the window and reads the records. Progress dialogs hold a reference
 * back to the fake, so their steps land in one shared list and they must not outlive it.
 */
#include "tests/support/fake_shell.h"

#include "common/toolkit/progress.h"

namespace testing_support {
namespace {

class FakeProgress : public toolkit::Progress {
public:
    FakeProgress(FakeShell& shell, bool cancelFirst) : shell_(shell), cancelFirst_(cancelFirst) {}
    bool step(double fraction) override {
        shell_.progressSteps.push_back(fraction);
        // The step is counted after being recorded, so 0 never matches. With cancelAtStep 3 and a
        // first dialog of two steps, the second dialog is cancelled at its first; from then on it
        // keeps returning false.
        if (shell_.progressSteps.size() == shell_.cancelAtStep || cancelFirst_) cancelled_ = true;
        return !cancelled_;
    }

private:
    FakeShell& shell_;
    bool cancelFirst_;
    bool cancelled_ = false;
};

}  // namespace

FakeShell::FakeShell() { toolkit::setShell(this); }

FakeShell::~FakeShell() { toolkit::setShell(nullptr); }

toolkit::Answer FakeShell::messageBox(const QString& text, const QString& title, toolkit::Icon icon,
                                      toolkit::Buttons buttons) {
    boxes.push_back({text, title, icon, buttons});
    // Runs before the queue is looked at, so the callback can still plan this box's answer.
    if (onMessage) onMessage(boxes.back());
    if (!answers.empty()) {
        const toolkit::Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return buttons == toolkit::Buttons::YesNo ? toolkit::Answer::No : toolkit::Answer::Ok;
}

QString FakeShell::openFileName(QWidget*, const QString& title, const QString& filters) {
    fileDialogs.push_back({title, filters, false, false, {}});
    if (fileAnswers.empty()) return QString();
    const FileAnswer answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer.file;
}

QString FakeShell::saveFileName(QWidget*, const QString& title, const QString& filters, QString* chosenFilter) {
    fileDialogs.push_back({title, filters, true, false, {}});
    if (fileAnswers.empty()) return QString();
    const FileAnswer answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (chosenFilter) *chosenFilter = answer.filter;
    return answer.file;
}

QString FakeShell::folderName(QWidget*, const QString& title, const QString& start) {
    fileDialogs.push_back({title, QString(), false, true, start});
    if (fileAnswers.empty()) return QString();
    const FileAnswer answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer.file;
}

std::optional<QString> FakeShell::askText(QWidget*, const QString& title, const QString& label, const QString& text) {
    textDialogs.push_back({title, label, text});
    if (textAnswers.empty()) return std::nullopt;
    const std::optional<QString> answer = textAnswers.front();
    textAnswers.pop_front();
    return answer;
}

std::unique_ptr<toolkit::Progress> FakeShell::progress(QWidget*, const QString& title, const QString& label) {
    progressTitles.push_back(title);
    progressLabels.push_back(label);
    // An empty text is contained in every label, so without the first test each dialog would be
    // cancelled.
    return std::make_unique<FakeProgress>(*this, !cancelWhenLabelHas.isEmpty() && label.contains(cancelWhenLabelHas));
}

void FakeShell::showModal(QWidget& window) {
    modals.append(&window);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();  // returns at once: the test drives the window, then closes it
}

void FakeShell::endNow(int exitCode) { ends.push_back(exitCode); }

float FakeShell::secondsSinceMidnight() {
    ++clockReads;
    if (clockIndex_ < clockReadings.size()) {
        lastReading_ = clockReadings[clockIndex_++];
    } else {
        // With no readings planned the clock starts from 43200, where floats are 1/256 apart; the
        // step of 0.0039 rounds to that, while one below half of it would leave the clock
        // standing.
        lastReading_ += clockStep;
    }
    return lastReading_;
}

void FakeShell::waitForPauseClock(float reading) {
    pauseClockWaits.push_back(reading);
    toolkit::letEventsRun();
}

void FakeShell::selectWholeText() {
    ++selections;
    toolkit::queueSelectWholeText();
}

}  // namespace testing_support
