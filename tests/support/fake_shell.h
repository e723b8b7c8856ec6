#pragma once
// A scripted desktop for window tests: records every message box and returns planned
// answers, answers file and folder dialogs from one queue, runs progress that cancels when told, records beeps, ends, started commands and modal windows, and has a settable
// clock whose readings and waits it counts. Installed for its lifetime.

#include "common/toolkit/shell.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTime>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace testing_support {

struct MessageRecord {
    QString text;
    QString title;
    toolkit::Icon icon;
    toolkit::Buttons buttons;
};

struct FileDialogRecord {
    QString title;
    QString filters;
    bool save;
    bool folder = false;
    QString start;  // a folder dialog's starting folder
};

struct TextDialogRecord {
    QString title;
    QString label;
    QString text;  // what the box started with
};

// A file dialog's planned answer: the file (empty: cancelled) and the filter it was picked under.
struct FileAnswer {
    QString file;
    QString filter;
};

class FakeShell : public toolkit::Shell {
public:
    FakeShell();
    ~FakeShell() override;

    toolkit::Answer messageBox(const QString& text, const QString& title, toolkit::Icon icon,
                               toolkit::Buttons buttons) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& filters) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& filters,
                         QString* chosenFilter) override;
    QString folderName(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text) override;
    std::unique_ptr<toolkit::Progress> progress(QWidget* parent, const QString& title, const QString& label) override;
    void showModal(QWidget& window) override;
    void endNow(int exitCode) override;
    void beep() override { ++beeps; }
    QDate today() override { return todayDate; }
    QTime now() override { return nowTime; }
    float secondsSinceMidnight() override;
    // Returns at once, after letting pending events run; records the reading waited for.
    void waitForPauseClock(float reading) override;
    bool previousInstance(const QString& program) override { return running.contains(program); }
    void startCommand(const QString& address) override { started.push_back(address); }
    void selectWholeText() override;
    QString systemDirectory() override { return QStringLiteral("/usr/lib"); }
    bool screenReaderOn() override { return screenReader; }

    // Planned answers, used in order; with none left a box answers Ok (or No for Yes/No).
    std::deque<toolkit::Answer> answers;
    std::vector<MessageRecord> boxes;
    // Runs when a box is shown, before it answers (a test's look at the window then).
    std::function<void(const MessageRecord&)> onMessage;

    // Used in order, by file and folder dialogs alike; with none left a dialog is cancelled.
    std::deque<FileAnswer> fileAnswers;
    std::vector<FileDialogRecord> fileDialogs;
    // Used in order; with none left a text box is cancelled.
    std::deque<std::optional<QString>> textAnswers;
    std::vector<TextDialogRecord> textDialogs;
    // Progress: the titles and labels of the dialogs made, every fraction stepped through, and the step
    // (counted from 1 over the shell's life) at which the user presses Cancel; 0 never.
    std::vector<QString> progressTitles;
    std::vector<QString> progressLabels;
    // A dialog whose label holds this text is cancelled at its first step, whatever came before.
    QString cancelWhenLabelHas;
    std::vector<double> progressSteps;
    std::size_t cancelAtStep = 0;

    int beeps = 0;
    std::vector<int> ends;  // exit codes of endNow calls
    std::vector<QString> started;
    QList<QPointer<QWidget>> modals;
    int selections = 0;
    bool screenReader = true;  // listening, so that what is said can be checked

    QDate todayDate{2026, 12, 22};
    QTime nowTime{12, 0, 0};
    // The pause clock: each reading returns the next value; past the end, the last one
    // plus one step per reading.
    std::vector<float> clockReadings;
    float clockStep = 0.0039f;
    int clockReads = 0;
    std::vector<float> pauseClockWaits;
    QSet<QString> running;

private:
    std::size_t clockIndex_ = 0;
    float lastReading_ = 43200.0f;
};

}  // namespace testing_support
