#include "common/toolkit/shell.h"

#include "common/toolkit/instance_lock.h"
#include "common/toolkit/progress.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace toolkit {
namespace {

Shell* installed = nullptr;

constexpr int kMsecsPerDay = 86'400'000;

// The pause clock at a millisecond of the day.
float pauseClockAt(int msecs) { return static_cast<float>(msecs / 1000.0); }

// The first millisecond from `from` on at which the pause clock reads `reading` or more;
// midnight when none is left today. Rounding to the nearest float can reach a reading
// up to half a step (4 ms at most) before its exact time: the search starts before that.
int firstMsecReading(float reading, int from) {
    int msecs = std::max(from, static_cast<int>(std::floor(reading * 1000.0)) - 8);
    while (msecs < kMsecsPerDay && pauseClockAt(msecs) < reading) ++msecs;
    return std::min(msecs, kMsecsPerDay);
}

QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Quits a local event loop when the watched window is hidden or goes away. Minimising
// hides it too, but it is still open: the caller goes on waiting.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget& window, QEventLoop& loop) : window_(window), loop_(loop) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Destroy || (event->type() == QEvent::Hide && !window_.isVisible())) {
            loop_.quit();
        }
        return false;
    }

private:
    QWidget& window_;
    QEventLoop& loop_;
};

// Delivers the two selection keystrokes to the focus widget when the event is processed.
// Like keystrokes in the input queue, they wait while no window has the keyboard (a message
// box just closed, its window not yet active again), for a second at most.
class SelectWholeTextEvent : public QObject {
public:
    // Owned by the application until it is delivered, so that one still waiting when the
    // program ends goes with it.
    SelectWholeTextEvent() : QObject(QCoreApplication::instance()) { ++waiting_; }
    ~SelectWholeTextEvent() override {
        if (!delivered_) --waiting_;
    }
    static int waiting() { return waiting_; }

    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (!QApplication::focusWidget() && ++waits_ <= kMaxWaits) {
            QTimer::singleShot(kWaitMs, this, [this] { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); });
            return true;
        }
        if (QWidget* target = QApplication::focusWidget()) {
            QKeyEvent homePress(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
            QKeyEvent homeRelease(QEvent::KeyRelease, Qt::Key_Home, Qt::NoModifier);
            QKeyEvent endPress(QEvent::KeyPress, Qt::Key_End, Qt::ShiftModifier);
            QKeyEvent endRelease(QEvent::KeyRelease, Qt::Key_End, Qt::ShiftModifier);
            QApplication::sendEvent(target, &homePress);
            QApplication::sendEvent(target, &homeRelease);
            QApplication::sendEvent(target, &endPress);
            QApplication::sendEvent(target, &endRelease);
        }
        delivered_ = true;
        --waiting_;
        deleteLater();
        return true;
    }

private:
    static constexpr int kMaxWaits = 50;
    static constexpr int kWaitMs = 20;
    int waits_ = 0;
    bool delivered_ = false;
    static inline int waiting_ = 0;  // the user-interface thread's only
};

// Runs the dialog modally and gives back the activation, as a message box does; the
// picked file, or empty.
// "vCard 4.0 (*.vcf)" gives "vcf"; a filter of every file gives none.
QString suffixOfFilter(const QString& filter) {
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch found = firstPattern.match(filter);
    return found.hasMatch() ? found.captured(1) : QString();
}

QString pickedFile(QFileDialog& dialog, QString* chosenFilter) {
    dialog.setWindowModality(Qt::ApplicationModal);
    const QPointer<QWidget> before = QApplication::activeWindow();
    dialog.show();
    dialog.activateWindow();  // no window manager may be there to do it
    const bool picked = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (before && before->isVisible()) before->activateWindow();
    if (!picked) return QString();
    if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

}  // namespace

Shell& shell() {
    static DesktopShell desktop;
    return installed ? *installed : desktop;
}

void setShell(Shell* replacement) { installed = replacement; }

Answer DesktopShell::messageBox(const QString& text, const QString& title, Icon icon, Buttons buttons) {
    QMessageBox box(boxIcon(icon), title, text,
                    buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    const QPointer<QWidget> before = QApplication::activeWindow();
    box.show();
    box.activateWindow();  // no window manager may be there to do it
    const int answer = box.exec();
    // Nor to give the activation back: the focus and selection that a handler sets after the
    // box must land in its window.
    if (before && before->isVisible()) before->activateWindow();
    switch (answer) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Ok;
    }
}

QString DesktopShell::openFileName(QWidget* parent, const QString& title, const QString& filters) {
    QFileDialog dialog(parent, title, QString(), filters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return pickedFile(dialog, nullptr);
}

QString DesktopShell::saveFileName(QWidget* parent, const QString& title, const QString& filters,
                                   QString* chosenFilter) {
    QFileDialog dialog(parent, title, QString(), filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The chosen kind's extension goes on a bare name before the dialog asks about
    // replacing a file, so that the file it asks about is the one written.
    const auto useSuffixOf = [&dialog](const QString& filter) { dialog.setDefaultSuffix(suffixOfFilter(filter)); };
    useSuffixOf(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, useSuffixOf);
    return pickedFile(dialog, chosenFilter);
}

QString DesktopShell::folderName(QWidget* parent, const QString& title, const QString& start) {
    QFileDialog dialog(parent, title, start);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return pickedFile(dialog, nullptr);
}

std::optional<QString> DesktopShell::askText(QWidget* parent, const QString& title, const QString& label,
                                            const QString& text) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setWindowModality(Qt::ApplicationModal);
    for (QLineEdit* box : dialog.findChildren<QLineEdit*>()) box->setAccessibleName(label);
    const QPointer<QWidget> before = QApplication::activeWindow();
    dialog.show();
    dialog.activateWindow();  // no window manager may be there to do it
    const bool answered = dialog.exec() == QDialog::Accepted;
    if (before && before->isVisible()) before->activateWindow();
    if (!answered) return std::nullopt;
    return dialog.textValue();
}

std::unique_ptr<Progress> DesktopShell::progress(QWidget* parent, const QString& title, const QString& label) {
    return std::make_unique<ProgressDialog>(parent, title, label);
}

void DesktopShell::showModal(QWidget& window) {
    QEventLoop loop;
    HideWatcher watcher(window, loop);
    QPointer<QWidget> guard(&window);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.activateWindow();
    if (guard && guard->isVisible()) loop.exec();
}

void DesktopShell::endNow(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void DesktopShell::beep() { QApplication::beep(); }

QDate DesktopShell::today() { return QDate::currentDate(); }

QTime DesktopShell::now() { return QTime::currentTime(); }

float DesktopShell::secondsSinceMidnight() { return pauseClockAt(QTime::currentTime().msecsSinceStartOfDay()); }

void DesktopShell::waitForPauseClock(float reading) {
    const int now = QTime::currentTime().msecsSinceStartOfDay();
    const int wait = firstMsecReading(reading, now) - now;
    if (wait <= 0) {
        letEventsRun();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(wait, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool DesktopShell::previousInstance(const QString& program) {
    return anotherCopyRunning(program.toStdString());
}

void DesktopShell::startCommand(const QString& address) {
    // One argument, no shell: the address cannot become a command.
    QProcess::startDetached(QStringLiteral("xdg-open"), {address});
}

void DesktopShell::selectWholeText() { queueSelectWholeText(); }

QString DesktopShell::systemDirectory() { return QStringLiteral("/usr/lib"); }

bool DesktopShell::screenReaderOn() { return QAccessible::isActive(); }

void queueSelectWholeText() {
    QCoreApplication::postEvent(new SelectWholeTextEvent, new QEvent(QEvent::User));
}

int selectionsWaiting() { return SelectWholeTextEvent::waiting(); }

void letEventsRun() { QCoreApplication::processEvents(); }

}  // namespace toolkit
