#pragma once
// Lets a window's menu shortcuts win over a text box's own bindings (Ctrl+A, Ctrl+X, ...).
// A box claims those keys through ShortcutOverride; the guard refuses that claim so the
// menu gets them, and swallows the key itself when the menu item is disabled, so that a
// disabled Exit never lets Ctrl+X cut.

#include <QKeySequence>
#include <QList>
#include <QObject>

class QAction;
class QKeyEvent;
class QWidget;

namespace toolkit {

class ShortcutGuard : public QObject {
public:
    // Guards the shortcuts of `actions` for keys typed anywhere in `window`.
    ShortcutGuard(QWidget* window, const QList<QAction*>& actions);
    ~ShortcutGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isGuarded(QObject* receiver, const QKeyEvent& key) const;

    QWidget* window_;
    QList<QKeySequence> keys_;
};

}  // namespace toolkit
