#include "common/toolkit/spoken.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>
#include <QWidget>

#include <mutex>

namespace toolkit {
namespace {

// Takes no room: it is only ever heard. The reader speaks what happens in the active window
// only, so a phrase for a window that is not active yet (shown again after a login, or behind
// a modal window about to close) is said once it is, after what the activation brings.
class Notice final : public QWidget {
public:
    explicit Notice(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("spokenNotice"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(0, 0);
        window->installEventFilter(this);
    }

    void say(const QString& phrase) {
        setAccessibleName(phrase);
        waiting_ = !window()->isActiveWindow();
        if (!waiting_) announce();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && waiting_) {
            waiting_ = false;
            QTimer::singleShot(0, this, &Notice::announce);
        }
        return false;
    }

private:
    void announce() {
        if (!isVisible()) {
            show();  // shown is what the reader speaks
            return;
        }
        // Already shown: told again that it is, which the reader speaks each time, the same
        // phrase twice too.
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

    bool waiting_ = false;
};

class NoticeInterface final : public QAccessibleWidget {
public:
    explicit NoticeInterface(QWidget* notice) : QAccessibleWidget(notice, QAccessible::Notification) {}
};

QAccessibleInterface* noticeInterface(const QString&, QObject* object) {
    auto* notice = dynamic_cast<Notice*>(object);
    return notice ? new NoticeInterface(notice) : nullptr;
}

Notice* noticeOf(QWidget* window) {
    for (QObject* child : window->children())
        if (auto* notice = dynamic_cast<Notice*>(child)) return notice;
    return nullptr;
}

}  // namespace

QWidget* spokenNotice(QWidget* widget) { return noticeOf(widget->window()); }

void say(QWidget* widget, const QString& phrase) {
    QWidget* window = widget->window();
    if (phrase.isEmpty() || !window->isVisible()) return;
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(noticeInterface); });
    Notice* notice = noticeOf(window);
    if (!notice) notice = new Notice(window);
    notice->say(phrase);
}

}  // namespace toolkit
