#pragma once
// The services every window asks of the desktop: message boxes, file and folder dialogs, a line of text, progress
// dialogs, modal windows, the end of the program, the beep, the clock, the previous-instance test, the start command and the
// select-whole-text keystrokes. Each is one call here; tests install a fake.

#include <QDate>
#include <QString>
#include <QTime>

#include <memory>
#include <optional>

class QWidget;

namespace toolkit {

class Progress;

enum class Icon { None, Information, Critical };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

class Shell {
public:
    virtual ~Shell() = default;

    virtual Answer messageBox(const QString& text, const QString& title, Icon icon,
                              Buttons buttons = Buttons::Ok) = 0;
    // The file picked to read or to write, empty when cancelled. `filters` are parted by
    // ";;"; `chosenFilter`, when given, gets the one the file was picked under.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& filters) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& filters,
                                 QString* chosenFilter) = 0;
    // The folder picked, starting in `start` when it is one; empty when cancelled.
    virtual QString folderName(QWidget* parent, const QString& title, const QString& start) = 0;
    // A line typed in answer to `label`, starting from `text`; nothing when cancelled.
    virtual std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                           const QString& text) = 0;
    // The progress of work the user may cancel; it goes away with the returned object.
    virtual std::unique_ptr<Progress> progress(QWidget* parent, const QString& title, const QString& label) = 0;
    // Application-modal; the real one returns when the window has closed.
    virtual void showModal(QWidget& window) = 0;
    // Ends the program at once: no window's closing handler runs.
    virtual void endNow(int exitCode) = 0;
    virtual void beep() = 0;

    virtual QDate today() = 0;
    virtual QTime now() = 0;
    // Seconds since local midnight in single precision: the pause clock of the splash.
    virtual float secondsSinceMidnight() = 0;
    // Lets events run, sleeping while none come, until the pause clock reads `reading` or
    // more, or midnight turns it back.
    virtual void waitForPauseClock(float reading) = 0;

    // True when another copy of `program` runs for this user. The first call claims the
    // program's lock for the rest of this process.
    virtual bool previousInstance(const QString& program) = 0;
    // Hands the address to the user's web browser in the background; failures are ignored.
    virtual void startCommand(const QString& address) = 0;
    // Queues Home and Shift+End; they act on whatever box has the focus when processed.
    virtual void selectWholeText() = 0;
    // Where the platform keeps its system libraries.
    virtual QString systemDirectory() = 0;
    // A screen reader follows the program: what only it needs is worked out for it alone.
    virtual bool screenReaderOn() = 0;
};

Shell& shell();
// Installs `replacement` (not owned); nullptr brings back the real shell.
void setShell(Shell* replacement);

// The real services.
class DesktopShell : public Shell {
public:
    Answer messageBox(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& filters) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& filters,
                         QString* chosenFilter) override;
    QString folderName(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text) override;
    std::unique_ptr<Progress> progress(QWidget* parent, const QString& title, const QString& label) override;
    void showModal(QWidget& window) override;
    void endNow(int exitCode) override;
    void beep() override;
    QDate today() override;
    QTime now() override;
    float secondsSinceMidnight() override;
    void waitForPauseClock(float reading) override;
    bool previousInstance(const QString& program) override;
    void startCommand(const QString& address) override;
    void selectWholeText() override;
    QString systemDirectory() override;
    bool screenReaderOn() override;
};

// Posts Home and Shift+End to the event queue, for the focus widget at delivery time.
void queueSelectWholeText();
// Selections queued and not yet delivered (one may wait for a window to take the keyboard).
int selectionsWaiting();

// Processes pending events, then returns.
void letEventsRun();

}  // namespace toolkit
