#include "common/toolkit/shortcut_guard.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace toolkit {

ShortcutGuard::ShortcutGuard(QWidget* window, const QList<QAction*>& actions)
    : QObject(window), window_(window) {
    for (const QAction* action : actions)
        if (!action->shortcut().isEmpty()) keys_.append(action->shortcut());
    qApp->installEventFilter(this);
}

ShortcutGuard::~ShortcutGuard() { qApp->removeEventFilter(this); }

bool ShortcutGuard::isGuarded(QObject* receiver, const QKeyEvent& key) const {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != window_) return false;
    const QKeySequence typed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    return keys_.contains(typed);
}

bool ShortcutGuard::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    if (!isGuarded(watched, *static_cast<QKeyEvent*>(event))) return false;
    // ShortcutOverride ignored: the shortcut map gets the key. KeyPress: reached only when
    // no enabled menu item took it, and then nobody may have it.
    event->ignore();
    return true;
}

}  // namespace toolkit
