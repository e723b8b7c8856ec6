// What a window that says a phrase offers the screen reader: one unseen notification, named
// by the last phrase, and the focus left where it was; and a list that the keyboard reaches
// starts at an entry to speak. (Offscreen, Qt hands its events to no bridge at all: that each
// phrase and entry is heard is the end-to-end test's part.)

#include "common/toolkit/spoken.h"

#include "common/toolkit/accessibility.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Window {
    QWidget w;
    QLineEdit* box = new QLineEdit(&w);
    QPushButton* next = new QPushButton(QStringLiteral("Next"), &w);
    Window() {
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(box);
        layout->addWidget(next);
    }
    // Shown and in front, the focus on Next.
    void show() {
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        next->setFocus();
    }
};

int noticesIn(QWidget* window) {
    int count = 0;
    for (QWidget* child : window->findChildren<QWidget*>())
        if (QAccessible::queryAccessibleInterface(child)->role() == QAccessible::Notification) ++count;
    return count;
}

TEST(Spoken, OneNotificationPerWindowNamedByTheLastPhraseTheFocusKept) {
    Window window;
    window.show();
    ASSERT_EQ(window.w.focusWidget(), window.next);
    toolkit::say(window.box, QStringLiteral("Record 2 of 3, BOB SMITH"));
    toolkit::say(window.next, QStringLiteral("Record 3 of 3, ANN LEE"));

    QWidget* notice = toolkit::spokenNotice(window.next);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->parentWidget(), &window.w);
    EXPECT_EQ(noticesIn(&window.w), 1) << "said from any control, it is the window's one notice";
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(notice);
    EXPECT_EQ(heard->role(), QAccessible::Notification);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Record 3 of 3, ANN LEE"));
    EXPECT_FALSE(heard->state().invisible) << "a reader speaks a notification that is shown";
    EXPECT_EQ(window.w.focusWidget(), window.next);
    EXPECT_EQ(notice->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(notice->size().isEmpty()) << "it takes no room in the window";
}

TEST(Spoken, NothingIsSaidForAnEmptyPhraseOrAWindowNotShown) {
    Window hidden;
    toolkit::say(hidden.next, QStringLiteral("Record 1 of 1, ANN LEE"));
    EXPECT_EQ(toolkit::spokenNotice(hidden.next), nullptr);
    EXPECT_EQ(noticesIn(&hidden.w), 0);

    Window shown;
    shown.show();
    toolkit::say(shown.next, QString());
    EXPECT_EQ(toolkit::spokenNotice(shown.next), nullptr);
}

// Shown behind another window (as the records window is while a login or a find closes): the
// phrase names the notice at once and is told once the window is in front.
TEST(Spoken, AWindowBehindAnotherIsToldWhenItComesToTheFront) {
    Window behind;
    behind.w.show();
    Window front;
    front.show();
    toolkit::say(behind.next, QStringLiteral("Personal Mode, Record 1 of 2, ANN LEE"));
    QWidget* notice = toolkit::spokenNotice(behind.next);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->accessibleName(), QStringLiteral("Personal Mode, Record 1 of 2, ANN LEE"));
    EXPECT_FALSE(notice->isVisible()) << "nothing is told to a window the reader does not follow";
    behind.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }));
}

// A list reached by the keyboard with nothing chosen starts at its first entry; a click, a
// list already somewhere and an empty list are left as they are.
TEST(ListStart, TheKeyboardBringsAListToItsFirstEntry) {
    const struct {
        const char* name;
        int entries;
        int chosen;  // -1: none before the focus comes
        Qt::FocusReason reason;
        int current;
    } cases[] = {
        {"Tab", 3, -1, Qt::TabFocusReason, 0},
        {"Shift+Tab", 3, -1, Qt::BacktabFocusReason, 0},
        {"a click", 3, -1, Qt::MouseFocusReason, -1},
        {"already at an entry", 3, 2, Qt::TabFocusReason, 2},
        {"empty", 0, -1, Qt::TabFocusReason, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* before = new QLineEdit(&window);
        auto* list = new QListWidget(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(list);
        for (int i = 0; i < c.entries; ++i) list->addItem(QStringLiteral("entry %1").arg(i));
        if (c.chosen >= 0) list->setCurrentRow(c.chosen);
        toolkit::startAtFirstEntry(list);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        list->setFocus(c.reason);
        EXPECT_EQ(list->currentRow(), c.current);
        if (c.current >= 0) {
            EXPECT_TRUE(list->item(c.current)->isSelected()) << "chosen as Down would choose it";
        }
    }
}

}  // namespace
