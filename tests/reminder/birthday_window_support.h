#pragma once
// What the tests of both birthday windows look at: the mouse moving over a control, the
// list's entries, the message boxes as one line each.

#include "common/toolkit/units.h"
#include "tests/support/fake_shell.h"

#include <QAccessible>
#include <QPointer>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

// Failures show texts as texts, not as code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace birthday_window_test {

// A move without buttons, as the desktop delivers it: to the control under the pointer,
// and on to the controls beneath it when that one ignores it.
inline void moveOver(QWidget* control, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, control->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &move);
}
inline void moveOver(QWidget* control) { moveOver(control, control->rect().center()); }

inline QStringList entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// "text | title | icon | buttons", for comparing every box at once.
inline std::vector<std::string> boxLines(const std::vector<testing_support::MessageRecord>& boxes) {
    std::vector<std::string> out;
    for (const auto& box : boxes) {
        const char* icon = box.icon == toolkit::Icon::Critical      ? "critical"
                           : box.icon == toolkit::Icon::Information ? "information"
                                                                    : "none";
        out.push_back((box.text + " | " + box.title).toStdString() + " | " + icon + " | " +
                      (box.buttons == toolkit::Buttons::YesNo ? "yes/no" : "ok"));
    }
    return out;
}

// "THANK U !" in the middle of the frame around it, across; its top as designed.
inline void expectCentredInItsFrame(const QWidget* closer, const QWidget* frame, int designedTopTwips) {
    const QRect c = closer->geometry();
    const QRect f = frame->geometry();
    EXPECT_LE(std::abs((2 * c.x() + c.width()) - (2 * f.x() + f.width())), 2)
        << "label " << c.x() << "+" << c.width() << ", frame " << f.x() << "+" << f.width();
    EXPECT_EQ(c.y(), toolkit::px(designedTopTwips));
}

// How a keyboard or a screen reader leaves a window whose only way out is "THANK U !".
enum class Leave { Space, Return, Enter, ScreenReaderPress };

// The window, shown and active with the focus where it opens, is left only through the
// closing label: Enter and Escape elsewhere do nothing; Tab brings the focus to the label,
// which a screen reader hears as a button named by its text, and Space or Enter on it closes
// the window as a click does.
inline void expectTheKeyboardLeavesOnlyThroughTheCloser(const std::function<QWidget*()>& openWindow,
                                                        const char* closerName) {
    for (Leave leave : {Leave::Space, Leave::Return, Leave::Enter, Leave::ScreenReaderPress}) {
        SCOPED_TRACE(static_cast<int>(leave));
        QWidget* window = openWindow();
        ASSERT_TRUE(window);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        auto* closer = window->findChild<QLabel*>(QLatin1String(closerName));
        ASSERT_TRUE(closer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
        EXPECT_NE(QApplication::focusWidget(), closer) << "the window opens with the focus elsewhere";
        for (Qt::Key refused : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) {
            QTest::keyClick(QApplication::focusWidget(), refused);
            EXPECT_TRUE(window->isVisible()) << "key " << refused << " away from the closing label";
        }
        for (int tabs = 0; tabs < 5 && !closer->hasFocus(); ++tabs) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(closer->hasFocus()) << "Tab reaches the closing label";

        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(closer);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->role(), QAccessible::Button);
        EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("THANK U !"));

        QPointer<QWidget> alive(window);
        switch (leave) {
        case Leave::Space: QTest::keyClick(closer, Qt::Key_Space); break;
        case Leave::Return: QTest::keyClick(closer, Qt::Key_Return); break;
        case Leave::Enter: QTest::keyClick(closer, Qt::Key_Enter, Qt::KeypadModifier); break;
        case Leave::ScreenReaderPress: {
            QAccessibleActionInterface* actions = heard->actionInterface();
            ASSERT_TRUE(actions);
            ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
            actions->doAction(QAccessibleActionInterface::pressAction());
            break;
        }
        }
        EXPECT_TRUE(!alive || !alive->isVisible()) << "closed as by a click";
    }
}

inline const std::string kFileMissing =
    "Microsoft Access Driver Could Not Find The File address.mdb ! | Error ! | critical | ok";
inline const std::string kTableMissing =
    "Microsoft Jet Database Engine Cannot Find The Input Table ! | Error ! | critical | ok";

}  // namespace birthday_window_test
