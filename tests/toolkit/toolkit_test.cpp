/*
 * Checks the toolkit's small helpers against real Qt widgets: unit and colour conversion, date
 * texts, toolbar, modal windows, message boxes, pictures and caption fitting. Where a call blocks
 * until its window closes, the test first queues a zero timer, which then runs inside that call's
 * event loop and acts as the user. The tests share no state, but some go through a table of cases
 * in order.
 */
#include "common/toolkit/clock_text.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/toolbar.h"
#include "common/toolkit/units.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Units, ColourReferencesHoldRedInTheLowestByte) {
    // The bytes from the lowest up are 0x25 = 37 red, 0x45 = 69 green and 0x69 = 105 blue.
    EXPECT_EQ(toolkit::colorFromRef(0x694525), QColor(37, 69, 105));
    EXPECT_EQ(toolkit::colorFromRef(0x404000), QColor(0, 64, 64));
    EXPECT_EQ(toolkit::refFromColor(QColor(37, 69, 105)), 0x694525u);
    // Fifteen twips make a pixel here, rounded to the nearest: 25 / 15 = 1.67 gives 2, 620 / 15 =
    // 41.33 gives 41, and 7335 and 3540 divide evenly into 489 and 236.
    EXPECT_EQ(toolkit::twipsRect(25, 620, 7335, 3540), QRect(2, 41, 489, 236));
}

TEST(ClockText, DatePatterns) {
    // A one-digit day shows the zero padding, and a day unlike the month shows their order.
    const QDate date(1985, 11, 7);
    const QString sep = toolkit::dateSeparator();
    EXPECT_EQ(toolkit::dateText(date, toolkit::DatePattern::DayMonthYear), "07" + sep + "11" + sep + "1985");
    EXPECT_EQ(toolkit::dateText(date, toolkit::DatePattern::MonthDayYear), "11" + sep + "07" + sep + "1985");
    EXPECT_EQ(toolkit::dateText(date, toolkit::DatePattern::Year), "1985");
    EXPECT_FALSE(toolkit::timeText(QTime(9, 5, 7)).isEmpty());
    // The whole time text is left open; just the minutes, padded to two digits, are required.
    EXPECT_TRUE(toolkit::timeText(QTime(9, 5, 7)).contains("05"));
}

TEST(SelectWholeText, ActsOnTheBoxFocusedWhenProcessed) {
    QWidget window;
    auto* first = new QLineEdit("first", &window);
    auto* second = new QLineEdit("second", &window);
    second->move(0, 40);
    window.show();
    window.activateWindow();
    first->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }));
    // Nothing is selected during this call. The work waits for the event loop, which runs again in
    // qWaitFor below, and by then the second box has the focus.
    toolkit::queueSelectWholeText();
    second->setFocus();  // the focus moves before the keystrokes are processed
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->selectedText() == "second"; }));
    EXPECT_EQ(first->selectedText(), "");
}

TEST(Toolbar, ButtonsAreNumberedFromOneAndDisabledOnesRaiseNoClick) {
    toolkit::ImageList images;
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    images.add("add", picture, QColor(0xC0, 0xC0, 0xC0));
    toolkit::Toolbar bar(nullptr, images);
    bar.addButton("add", 1, "Add", toolkit::Toolbar::Style::Push);
    bar.addButton("time", 1, "Time", toolkit::Toolbar::Style::Check)->setChecked(true);
    QSignalSpy clicks(&bar, &toolkit::Toolbar::buttonClick);
    bar.show();

    // The check button starts out checked, so this click raises the signal and also turns it off.
    bar.button(2)->click();
    EXPECT_FALSE(bar.button(2)->pressed());
    bar.button(1)->setEnabled(false);
    bar.button(1)->click();
    // The one click counted is button 2's, as click() on a disabled button does nothing.
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(bar.button(1)->key(), "add");
    // Two buttons were added, so 3 is the first number past the end and gives null, not a failure.
    EXPECT_EQ(bar.button(3), nullptr);
}

// The caller of a modal window goes on only when the window is closed, not when the user
// minimises it.
TEST(DesktopShell, ModalWaitEndsWhenTheWindowClosesNotWhenItIsMinimised) {
    QWidget window;
    toolkit::DesktopShell desktop;
    std::vector<std::string> seen;
    // Queued before showModal because that call does not return until the wait is over.
    QTimer::singleShot(0, &window, [&] {
        window.showMinimized();
        seen.push_back("minimised");
        QTimer::singleShot(0, &window, [&] {  // runs only while the wait goes on
            seen.push_back("still waiting");
            window.close();
        });
    });
    desktop.showModal(window);
    seen.push_back("returned");
    // Had minimising ended the wait, "returned" would come before "still waiting", or the second
    // timer would not have run at all.
    EXPECT_EQ(seen, (std::vector<std::string>{"minimised", "still waiting", "returned"}));
}

// The desktop's message box: what it shows, and which button the answer names.
TEST(DesktopShell, MessageBoxShowsItsTextAndAnswersTheButtonPressed) {
    const struct {
        toolkit::Icon icon;
        toolkit::Buttons buttons;
        QMessageBox::StandardButton press;
        QMessageBox::Icon shownIcon;
        toolkit::Answer answer;
    } cases[] = {
        {toolkit::Icon::Information, toolkit::Buttons::Ok, QMessageBox::Ok, QMessageBox::Information, toolkit::Answer::Ok},
        {toolkit::Icon::Critical, toolkit::Buttons::Ok, QMessageBox::Ok, QMessageBox::Critical, toolkit::Answer::Ok},
        {toolkit::Icon::None, toolkit::Buttons::YesNo, QMessageBox::Yes, QMessageBox::NoIcon, toolkit::Answer::Yes},
        {toolkit::Icon::Information, toolkit::Buttons::YesNo, QMessageBox::No, QMessageBox::Information, toolkit::Answer::No},
    };
    toolkit::DesktopShell desktop;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.press));
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttonCount = 0;
        // messageBox blocks, so its box can be looked at just from a timer that fires while it is
        // open. The captured locals outlive the timer's run, as the call returns after the click.
        QTimer::singleShot(0, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<QMessageBox*>(w); found && found->isVisible()) box = found;
            }
            if (!box) {
                ADD_FAILURE() << "no message box shown";
                // Closing the windows gives a blocked messageBox call a chance to return, so that
                // the test reports a failure and does not hang.
                return QApplication::closeAllWindows();
            }
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            buttonCount = static_cast<int>(box->buttons().size());
            // The click comes last: it ends the box, so its text, title, icon and buttons must
            // have been read by then.
            box->button(c.press)->click();
        });
        EXPECT_EQ(desktop.messageBox("Records message", "Records !", c.icon, c.buttons), c.answer);
        EXPECT_EQ(text, "Records message");
        EXPECT_EQ(title, "Records !");
        EXPECT_EQ(icon, c.shownIcon);
        EXPECT_EQ(buttonCount, c.buttons == toolkit::Buttons::YesNo ? 2 : 1);
    }
}

// Linked in from the toolkit's own resources: a program that links nothing else has them.
TEST(Pictures, TheIconAndThePointingHandAreThere) {
    EXPECT_FALSE(toolkit::programIcon().isNull());
    // The two arguments come back as the hot spot, the pixel of the 32 by 32 picture that does the
    // pointing.
    const QCursor hand = toolkit::pointingHand(5, 0);
    EXPECT_EQ(hand.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(hand.hotSpot(), QPoint(5, 0));
}

// A text too wide for its box is shown smaller in the same font until it fits; the box
// keeps its place and size, and a text that fits again gets the control's own size back.
TEST(FittedText, ATextTooWideForItsBoxIsShownSmallerInTheSameFontUntilItFits) {
    QWidget window;
    // The height matters to the last case: the unseen label starts at y = 120, below the window's
    // 100.
    window.resize(300, 100);
    const QFont own = toolkit::font("Verdana", 9, true);
    const QString longText = "Enter * in Record Number Field To Search All The Records";
    struct Case {
        const char* name;
        QWidget* control;
        QString text;
        bool smaller;
    };
    auto* label = new QLabel(&window);
    auto* wrapped = new QLabel(&window);
    wrapped->setWordWrap(true);
    auto* button = new QPushButton(&window);
    auto* unseen = new QLabel(&window);
    const std::pair<QWidget*, QRect> places[] = {{label, QRect(10, 10, 140, 14)},
                                                 {wrapped, QRect(10, 30, 140, 30)},
                                                 {button, QRect(160, 10, 60, 25)},
                                                 {unseen, QRect(0, 120, 50, 14)}};
    for (const auto& [control, place] : places) {
        control->setFont(own);
        control->setGeometry(place);
    }
    // Each control is a label or a push button, so one of the two casts gives null and is passed
    // over.
    auto setText = [](QWidget* control, const QString& text) {
        if (auto* l = qobject_cast<QLabel*>(control)) l->setText(text);
        if (auto* b = qobject_cast<QPushButton*>(control)) b->setText(text);
    };
    // The order counts, because cases share controls: the third needs the label already shrunk by
    // the second, to show that its own size comes back.
    const Case cases[] = {
        {"a caption that fits", label, "Name", false},
        {"a caption too wide", label, "Enter Record Number Here", true},
        {"the caption fits again", label, "Name", false},
        {"wrapped lines that fit", wrapped, "List of Persons", false},
        {"wrapped lines too many", wrapped, longText, true},
        {"a button that fits", button, "&Add", false},
        {"a button too wide", button, "&Search For It", true},
        {"a label outside its window", unseen, longText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect before = c.control->geometry();
        setText(c.control, c.text);
        toolkit::fitCaption(c.control);
        const QFont shown = c.control->font();
        EXPECT_EQ(c.control->geometry(), before) << "nothing moved";
        EXPECT_EQ(shown.family(), own.family());
        EXPECT_EQ(shown.bold(), own.bold());
        // Compares two truths: whether the font shrank, and whether this case says it should. A
        // caption that fits must therefore keep its full size.
        EXPECT_EQ(shown.pointSizeF() < own.pointSizeF(), c.smaller) << shown.pointSizeF();
        // Just the plain label is measured on one line. The wrapped one breaks its text, and a
        // button needs room for its frame.
        if (c.control == label && c.smaller) {
            EXPECT_LE(QFontMetrics(shown).horizontalAdvance(c.text), label->contentsRect().width());
            QFont larger = shown;
            // A quarter point more must already be too wide, so the chosen size lies within a
            // quarter point of the largest that fits.
            larger.setPointSizeF(shown.pointSizeF() + 0.25);
            EXPECT_GT(QFontMetrics(larger).horizontalAdvance(c.text), label->contentsRect().width())
                << "no smaller than needed";
        }
    }
}

// A font the window sets after a fitting is the control's own from then on.
TEST(FittedText, AFontSetAfterFittingIsTheOneFittedNextTime) {
    QWidget window;
    window.resize(300, 100);
    auto* label = new QLabel("A caption much too wide for its box", &window);
    label->setFont(toolkit::font("Verdana", 9, true));
    label->setGeometry(0, 0, 80, 14);
    // The caption is far wider than 80 pixels, so this fitting leaves the label in a shrunken
    // font, with 9 points as its own size.
    toolkit::fitCaption(label);
    // Differs from the first font in both size and underline, so putting back the old 9-point font
    // would show in the comparison.
    const QFont underlined = [&] {
        QFont f = toolkit::font("Verdana", 12, true);
        f.setUnderline(true);
        return f;
    }();
    label->setFont(underlined);
    label->setText("Fits");
    toolkit::fitCaption(label);
    // "Fits" needs no shrinking, so the label must show exactly the font set last, underline
    // included.
    EXPECT_EQ(label->font(), underlined);
}
