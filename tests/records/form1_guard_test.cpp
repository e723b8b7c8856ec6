// The records window's guards: menu shortcuts win over the boxes, Exit and the close box
// unload every window, Load keeps or sets the mode colours and blanks an emptied table, and
// the window opens in the middle of the screen.

#include "tests/records/records_fixture.h"

#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/system_menu.h"
#include "common/toolkit/units.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace records_test;
using records::form1;

namespace {

constexpr int kWait = 10000;  // ms: generous on a loaded machine

enum class Mode { Public, Personal };

// A shown, active window over one public and one personal row, in the mode asked for
// (switched as the login leaves it: flag, title, colours of the value controls, Load).
struct ShownWindow : RecordsWindow {
    explicit ShownWindow(Mode mode = Mode::Public) {
        db.addContact("reminder", asha());
        db.addContact("personal", mohan());
        start();
        if (mode == Mode::Personal) switchToPersonal();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), kWait));
    }
    form1& w() { return *window; }

    void switchToPersonal() {
        window->Label45->setText("11");
        window->setWindowTitle("Personal Quillory !");
        setValueColor(records::kPersonalColor);
        window->Load();
    }
    std::vector<QWidget*> valueControls() {
        std::vector<QWidget*> out(window->label32.begin(), window->label32.end());
        for (QWidget* w : std::initializer_list<QWidget*>{window->Label2, window->t1, window->t2}) out.push_back(w);
        return out;
    }
    void setValueColor(toolkit::ColorRef color) {
        for (QWidget* w : valueControls()) toolkit::setBackColor(w, color);
    }
    [[nodiscard]] bool focus(QWidget* box) {
        box->setFocus();
        return QTest::qWaitFor([box] { return box->hasFocus(); }, kWait);
    }
};

struct Shortcut {
    Qt::Key key;
    const char* item;
};
constexpr Shortcut kShortcuts[] = {
    {Qt::Key_A, "addn"},   {Qt::Key_M, "edt"},  {Qt::Key_D, "del"},   {Qt::Key_S, "fnd"},
    {Qt::Key_O, "login"},  {Qt::Key_X, "exit"}, {Qt::Key_F, "mfirst"}, {Qt::Key_P, "mpre"},
    {Qt::Key_N, "mnext"},  {Qt::Key_L, "mlast"}, {Qt::Key_R, "vtrem"}, {Qt::Key_H, "chpass"},
    {Qt::Key_E, "findItem"},
};

QAction* itemOf(form1& w, const Shortcut& s) {
    auto* item = w.findChild<QAction*>(s.item);
    EXPECT_TRUE(item);
    if (item) {
        EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | s.key)) << "the table follows the menus";
    }
    return item;
}

// What a text box shows: its text and the part of it selected, whatever kind of box it is.
struct BoxContent {
    std::string text;
    std::string selected;
    bool operator==(const BoxContent&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const BoxContent& c) {
        return out << '"' << c.text << "\" selected \"" << c.selected << '"';
    }
};

BoxContent contentOf(const QWidget* box) {
    if (auto* line = qobject_cast<const QLineEdit*>(box))
        return {line->text().toStdString(), line->selectedText().toStdString()};
    auto* lines = qobject_cast<const QPlainTextEdit*>(box);
    return {lines->toPlainText().toStdString(), lines->textCursor().selectedText().toStdString()};
}

void fill(QWidget* box, const QString& text, int from, int to) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->setText(text);
        line->setSelection(from, to - from);
        return;
    }
    auto* lines = qobject_cast<QPlainTextEdit*>(box);
    lines->setPlainText(text);
    QTextCursor cursor = lines->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    lines->setTextCursor(cursor);
}

// Every Close a watched window receives, in order, and whether the program was unloading it.
class CloseLog : public QObject {
public:
    void watch(QWidget* window) { window->installEventFilter(this); }
    std::vector<std::pair<std::string, bool>> closes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            auto* window = static_cast<QWidget*>(watched);
            closes.emplace_back(window->objectName().toStdString(), toolkit::isUnloading(window));
        }
        return false;
    }
};

// The search, credits and login windows as the records window holds them when they are open.
struct OtherWindows {
    std::unique_ptr<QWidget> search = make("form6");
    std::unique_ptr<QWidget> credits = make("form4");
    std::unique_ptr<QWidget> loginWindow = make("Form2");
    CloseLog log;

    explicit OtherWindows(form1& w) {
        w.form6 = search.get();
        w.form4 = credits.get();
        w.Form2 = loginWindow.get();
        for (QWidget* other : all()) {
            log.watch(other);
            other->show();
        }
        log.watch(&w);
    }
    std::vector<QWidget*> all() const { return {search.get(), credits.get(), loginWindow.get()}; }

    static std::unique_ptr<QWidget> make(const char* name) {
        auto window = std::make_unique<QWidget>();
        window->setObjectName(name);
        window->resize(100, 50);
        return window;
    }
};

using Closes = std::vector<std::pair<std::string, bool>>;

}  // namespace

// Typed into the address display, each shortcut runs its menu item and the box does not act
// on it (Ctrl+X does not cut the selected text). Change Password is hidden in public mode:
// its shortcut does nothing there, and the key still does not reach the box.
TEST(MenuShortcuts, TypedInTheAddressDisplayTheyReachTheirItems) {
    for (const Shortcut& s : kShortcuts) {
        SCOPED_TRACE(s.item);
        ShownWindow window;  // each item may leave the window in another state
        form1& w = window.w();
        QAction* item = itemOf(w, s);
        ASSERT_TRUE(item);
        ASSERT_TRUE(window.focus(w.t2));
        fill(w.t2, "1 MAIN STREET", 2, 6);  // "MAIN" selected
        QSignalSpy triggered(item, &QAction::triggered);

        QTest::keyClick(w.t2, s.key, Qt::ControlModifier);

        const bool hidden = item == w.chpass;
        EXPECT_EQ(triggered.count(), hidden ? 0 : 1);
        // Add New blanks the display itself; no other item touches the address.
        EXPECT_EQ(contentOf(w.t2).text, item == w.addn ? "" : "1 MAIN STREET");
        EXPECT_EQ(window.shell.beeps, 0);
    }
}

TEST(MenuShortcuts, ChangePasswordShortcutWorksInPersonalMode) {
    ShownWindow window(Mode::Personal);
    form1& w = window.w();
    ASSERT_TRUE(w.chpass->isVisible());
    ASSERT_TRUE(window.focus(w.t2));
    fill(w.t2, "1 MAIN STREET", 2, 6);
    QSignalSpy triggered(w.chpass, &QAction::triggered);
    QTest::keyClick(w.t2, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(contentOf(w.t2), (BoxContent{"1 MAIN STREET", "MAIN"}));
}

// During an add every shortcut still reaches its item, whose handler then does nothing; the
// box keeps its text and its selection (no select-all, no cut, no delete, no cursor move)
// and does not beep. The name box refuses control characters itself; the address box takes
// every character, so only the shortcuts keep Ctrl+X from cutting there. The login and Find
// items are off in an entry state, and Change Password is hidden in public mode: their
// shortcuts do nothing, and the box does not get the key either (Ctrl+E moves no cursor).
TEST(MenuShortcuts, TypedInAnEntryBoxTheyReachTheirItemsAndLeaveTheBoxAlone) {
    for (const Mode mode : {Mode::Public, Mode::Personal}) {
        SCOPED_TRACE(mode == Mode::Public ? "public" : "personal");
        ShownWindow window(mode);
        form1& w = window.w();
        w.Command5->click();
        ASSERT_TRUE(w.Frame1->isVisible());
        window.shell.boxes.clear();
        for (QWidget* box : std::initializer_list<QWidget*>{w.tnam, w.tadd1}) {
            SCOPED_TRACE(box->objectName().toStdString());
            ASSERT_TRUE(window.focus(box));
            for (const Shortcut& s : kShortcuts) {
                SCOPED_TRACE(s.item);
                QAction* item = itemOf(w, s);
                ASSERT_TRUE(item);
                fill(box, "PENDING", 3, 5);  // "DI" selected
                QSignalSpy triggered(item, &QAction::triggered);

                QTest::keyClick(box, s.key, Qt::ControlModifier);

                const bool off = item == w.login || item == w.findItem || (item == w.chpass && mode == Mode::Public);
                EXPECT_EQ(triggered.count(), off ? 0 : 1);
                EXPECT_EQ(contentOf(box), (BoxContent{"PENDING", "DI"}));
                EXPECT_TRUE(box->hasFocus());
            }
        }
        EXPECT_EQ(window.shell.beeps, 0);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.Frame1->isVisible()) << "still adding";
        EXPECT_TRUE(w.Command8->isEnabled());
        EXPECT_EQ(w.rec1->text().toStdString(), mode == Mode::Public ? "8" : "13");
        EXPECT_TRUE(window.shell.boxes.empty());
        EXPECT_TRUE(window.shell.modals.isEmpty());
    }
}

TEST(RecordsExit, UnloadsTheSearchCreditsAndLoginWindowsInOrderThenItself) {
    ShownWindow window;
    form1& w = window.w();
    OtherWindows others(w);

    w.Command10->click();

    const Closes expected = {{"form6", true}, {"form4", true}, {"Form2", true}, {"form1", true}};
    EXPECT_EQ(others.log.closes, expected);
    for (QWidget* other : others.all()) EXPECT_FALSE(other->isVisible()) << other->objectName().toStdString();
    EXPECT_FALSE(w.isVisible());
}

// A close request (the close box) is Exit in the browse state and is refused during an entry.
TEST(RecordsExit, CloseBoxRunsExitInTheBrowseStateAndNothingDuringAnEntry) {
    ShownWindow window;
    form1& w = window.w();
    OtherWindows others(w);

    w.Command5->click();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    for (QWidget* other : others.all()) EXPECT_TRUE(other->isVisible()) << other->objectName().toStdString();
    EXPECT_EQ(others.log.closes, (Closes{{"form1", false}})) << "refused, and nothing unloaded";

    w.Command9->click();  // back to browsing
    others.log.closes.clear();
    EXPECT_TRUE(w.close());
    // The request itself comes first; Exit then unloads the others in order.
    const Closes expected = {{"form1", false}, {"form6", true}, {"form4", true}, {"Form2", true}};
    EXPECT_EQ(others.log.closes, expected);
    for (QWidget* other : others.all()) EXPECT_FALSE(other->isVisible()) << other->objectName().toStdString();
    EXPECT_FALSE(w.isVisible());
}

// The login colours the value controls before it runs Load in personal mode, and Load leaves
// them; on the way back Load itself gives them the public colour.
TEST(RecordsLoad, PersonalModeKeepsTheLoginsColoursPublicModeSetsItsOwn) {
    const struct {
        const char* flag;
        const char* title;
        toolkit::ColorRef expected;
    } cases[] = {
        {"11", "Personal Quillory !", records::kPersonalColor},
        {"10", "Public Quillory !", records::kPublicColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        ShownWindow window;
        form1& w = window.w();
        w.Label45->setText(c.flag);
        w.setWindowTitle(c.title);
        window.setValueColor(records::kPersonalColor);

        w.Load();

        EXPECT_TRUE(window.shell.boxes.empty());
        for (QWidget* value : window.valueControls())
            EXPECT_EQ(toolkit::backColor(value), c.expected) << value->objectName().toStdString();
    }
}

TEST(RecordsLoad, AnEmptiedTableBlanksEveryValueShown) {
    ShownWindow window;
    form1& w = window.w();
    ASSERT_EQ(w.Label2->text(), "asha.example.com");
    window.db.runSql("DELETE FROM reminder");
    window.shell.boxes.clear();

    w.Load();

    for (QWidget* value : window.valueControls()) {
        SCOPED_TRACE(value->objectName().toStdString());
        if (auto* label = qobject_cast<QLabel*>(value)) {
            EXPECT_EQ(label->text().toStdString(), "");
        } else {
            EXPECT_EQ(contentOf(value).text, "");
        }
    }
    ASSERT_EQ(window.shell.boxes.size(), 1u);
    EXPECT_EQ(window.shell.boxes[0].text, "No Records To List !");
    EXPECT_EQ(window.shell.boxes[0].title, "Records !");
    EXPECT_EQ(window.shell.boxes[0].icon, toolkit::Icon::Information);
    EXPECT_EQ(w.Label15->text(), "0");
    EXPECT_TRUE(window.shell.ends.empty());
    EXPECT_TRUE(w.isVisible());
}

TEST(RecordsWindowPlace, CentredWhenFirstShownThenWhereTheUserPutIt) {
    RecordsWindow r;
    r.db.addContact("reminder", asha());
    ASSERT_TRUE(r.start());
    form1& w = *r.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, kWait));
    const QPoint screenCentre = w.screen()->availableGeometry().center();
    const QPoint centre = w.frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - screenCentre.x()), 2) << centre.x() << " vs " << screenCentre.x();
    EXPECT_LE(std::abs(centre.y() - screenCentre.y()), 2) << centre.y() << " vs " << screenCentre.y();

    const QPoint moved = w.pos() + QPoint(-37, 23);
    w.QWidget::move(moved);  // as the user drags it (form1 has a move of its own: browsing)
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.pos() == moved; }, kWait));
    w.hide();  // as the login does
    ASSERT_TRUE(w.showWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, kWait));
    EXPECT_TRUE(w.pos() == moved) << "at " << w.pos().x() << "," << w.pos().y() << ", not " << moved.x() << ","
                                  << moved.y();
}
