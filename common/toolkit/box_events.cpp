#include "common/toolkit/box_events.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QWidget>

namespace toolkit {
namespace {

std::u32string codePoints(const QString& text) {
    std::u32string result;
    for (const uint c : text.toUcs4()) result.push_back(static_cast<char32_t>(c));
    return result;
}

QString fromCodePoints(const std::u32string& text) { return QString::fromUcs4(text.data(), qsizetype(text.size())); }

class KeyPressHook : public QObject {
public:
    KeyPressHook(QWidget* box, KeyPressHandler handler) : QObject(box), handler_(std::move(handler)) {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* box, QEvent* event) override {
        if (replaying_) return false;
        if (event->type() == QEvent::KeyPress) return filterKey(box, *static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::InputMethod) filterComposed(*static_cast<QInputMethodEvent*>(event));
        return false;
    }

private:
    std::u32string take(const std::u32string& typed) const {
        std::u32string taken;
        for (const char32_t c : typed)
            if (const std::optional<char32_t> kept = handler_(c)) taken.push_back(*kept);
        return taken;
    }

    // A key whose characters all pass unchanged goes on as it is, so that the box still
    // sees its shortcuts; a changed character reaches the box as the same key with the
    // new text.
    bool filterKey(QObject* box, const QKeyEvent& key) {
        const std::u32string typed = typedCharacters(key.key(), key.modifiers(), key.text());
        if (typed.empty()) return false;
        const std::u32string taken = take(typed);
        if (taken == typed) return false;
        if (!taken.empty()) {
            QKeyEvent replacement(QEvent::KeyPress, key.key(), key.modifiers(), fromCodePoints(taken),
                                  key.isAutoRepeat(), key.count());
            const QScopedValueRollback replaying(replaying_, true);
            QCoreApplication::sendEvent(box, &replacement);
        }
        return true;
    }

    void filterComposed(QInputMethodEvent& composed) const {
        const std::u32string typed = codePoints(composed.commitString());
        if (typed.empty()) return;
        const std::u32string taken = take(typed);
        if (taken != typed)
            composed.setCommitString(fromCodePoints(taken), composed.replacementStart(), composed.replacementLength());
    }

    KeyPressHandler handler_;
    bool replaying_ = false;
};

class GotFocusHook : public QObject {
public:
    GotFocusHook(QWidget* box, std::function<void()> handler) : QObject(box), handler_(std::move(handler)) {
        box->installEventFilter(this);
    }

protected:
    // The box takes the focus first: a handler that moves the focus on must find it
    // settled here, not half-way in.
    bool eventFilter(QObject* box, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || delivering_) return false;
        {
            const QScopedValueRollback delivering(delivering_, true);
            box->event(event);
        }
        handler_();
        return true;
    }

private:
    std::function<void()> handler_;
    bool delivering_ = false;
};

// Qt's single-line box selects all its text when the Tab key brings the focus, and leaves
// the caret alone when the focus comes any other way: the Tab key's focus goes on as that.
class PlainFocusHook : public QObject {
public:
    explicit PlainFocusHook(QLineEdit* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* box, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return false;
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(box, &plain);
        return true;
    }
};

}  // namespace

std::u32string typedCharacters(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    const bool control =
        modifiers.testFlag(Qt::ControlModifier) && !(modifiers & (Qt::AltModifier | Qt::MetaModifier));
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete: return {};
    case Qt::Key_Return:
    case Qt::Key_Enter: return {control ? U'\n' : U'\r'};
    case Qt::Key_Backspace: return {control ? U'\x7f' : U'\b'};
    case Qt::Key_Escape: return {U'\x1b'};
    default: break;
    }
    if (control && key >= Qt::Key_A && key <= Qt::Key_Z) return {static_cast<char32_t>(key - Qt::Key_A + 1)};
    if (control) return {};  // Ctrl with a digit or a sign types nothing
    return codePoints(text);
}

void onKeyPress(QWidget* box, KeyPressHandler handler) { new KeyPressHook(box, std::move(handler)); }

void onGotFocus(QWidget* box, std::function<void()> handler) { new GotFocusHook(box, std::move(handler)); }

void keepCaretOnTabFocus(QLineEdit* box) { new PlainFocusHook(box); }

}  // namespace toolkit
