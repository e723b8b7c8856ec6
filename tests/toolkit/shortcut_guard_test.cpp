/*
 * Checks who gets a key press when a menu shortcut and a text box both want it. Each test builds
 * its own window, types into the focused box, then looks at the count of menu triggers and at the
 * text left in the box.
 */
#include "common/toolkit/shortcut_guard.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A window with a menu item on Ctrl+X and a text box holding selected text.
struct GuardedWindow {
    // Declared first because the box and the menu item are built from it.
    QMainWindow window;
    QLineEdit* box = new QLineEdit(&window);
    QAction* item = window.menuBar()->addMenu("&Record")->addAction("E&xit");
    toolkit::ShortcutGuard* guard;
    int triggered = 0;

    GuardedWindow() {
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
        guard = new toolkit::ShortcutGuard(&window, {item});
        QObject::connect(item, &QAction::triggered, [this] { ++triggered; });
        window.setCentralWidget(box);
        box->setText("some text");
        window.show();
        window.activateWindow();
        box->setFocus();
        // Ctrl+X cuts nothing without a selection, so the unchanged text proves something just
        // because all of it is selected.
        box->selectAll();
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    }
};

}  // namespace

TEST(ShortcutGuard, MenuItemWinsOverTheBoxesOwnCut) {
    GuardedWindow w;
    QTest::keyClick(w.box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.triggered, 1);
    EXPECT_EQ(w.box->text(), "some text");
}

TEST(ShortcutGuard, DisabledMenuItemDoesNotLetTheBoxCut) {
    GuardedWindow w;
    w.item->setEnabled(false);
    QTest::keyClick(w.box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.triggered, 0);
    EXPECT_EQ(w.box->text(), "some text");
}

TEST(ShortcutGuard, OtherKeysStillReachTheBox) {
    GuardedWindow w;
    // End also drops the selection, which the "!" would otherwise replace.
    QTest::keyClick(w.box, Qt::Key_End);
    QTest::keyClicks(w.box, "!");
    EXPECT_EQ(w.box->text(), "some text!");
}
