/*
 * Checks that a window can lose its close command and get it back while it stays shown, active and
 * focused. The window here asks refuseClose in its close event, so the tests see the effect
 * through what close() returns.
 */
#include "common/toolkit/system_menu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Stands for a program window: an ignored close event makes close() return false and leaves the
// window shown.
class Window : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override {
        if (toolkit::refuseClose(this)) event->ignore();
    }
};

}  // namespace

TEST(SystemMenu, TrimmedCloseRefusesTheDesktopButNotTheProgram) {
    Window w;
    w.show();
    toolkit::TrimSystemMenu(&w, true, true);
    // Qt hides a shown window when its flags change, until it is shown again.
    EXPECT_TRUE(w.isVisible()) << "changing the close button must not hide the window";
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    // The close command is still removed here, yet the program's own unload gets through.
    EXPECT_TRUE(toolkit::unload(&w));
    EXPECT_FALSE(w.isVisible());
}

TEST(SystemMenu, ResetBringsCloseBack) {
    Window w;
    w.show();
    toolkit::TrimSystemMenu(&w, true);
    toolkit::TrimSystemMenu(&w, false);  // a clear flag changes nothing
    EXPECT_TRUE(toolkit::closeCommandRemoved(&w));
    toolkit::resetSystemMenu(&w);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(w.close());
}

TEST(SystemMenu, TakingCloseAwayKeepsTheWindowActiveAndItsFocus) {
    Window w;
    auto* layout = new QVBoxLayout(&w);
    auto* first = new QLineEdit(&w);
    auto* second = new QLineEdit(&w);
    layout->addWidget(first);
    layout->addWidget(second);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The second box is used because a focus merely set afresh could land on the first.
    second->setFocus();

    toolkit::TrimSystemMenu(&w, true);
    EXPECT_TRUE(w.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), second);
    toolkit::resetSystemMenu(&w);
    EXPECT_TRUE(w.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), second);
}
