// What a screen reader hears of each window, as Qt's accessibility bridge hands it on:
// every control that can take the focus has a name (a list to choose from: a caption that
// labels it), and a toolbar offers no button without one.

#include "access/form2.h"
#include "access/form7.h"
#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/toolbar.h"
#include "credits/form4.h"
#include "reminder/form1.h"
#include "reminder_window/form3.h"
#include "search/form6.h"
#include "startup/form5.h"
#include "tests/records/records_fixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

QAccessibleInterface* accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

QString spokenName(QObject* object) {
    QAccessibleInterface* face = accessible(object);
    return face ? face->text(QAccessible::Name) : QString();
}

// The captions a screen reader announces for the control: its "labelled by" labels.
QStringList captionsOf(QWidget* control) {
    QStringList captions;
    for (const auto& [label, relation] : accessible(control)->relations(QAccessible::Label))
        if (label) captions << label->text(QAccessible::Name);
    captions.removeAll(QString());
    return captions;
}

std::string describe(const QObject* object) {
    const QObject* parent = object->parent();
    return ((parent ? parent->objectName() + '/' : QString()) + object->objectName() + " (" +
            object->metaObject()->className() + ')')
        .toStdString();
}

// A list to choose from is named by its current item, whatever its accessible name says:
// only a caption tells what it is for.
bool heardWithWhatItIsFor(QWidget* control) {
    if (qobject_cast<QComboBox*>(control)) return !captionsOf(control).isEmpty();
    return !spokenName(control).isEmpty();
}

// Controls of the window itself: a list's drop-down and a menu are windows of their own.
std::vector<QWidget*> focusableControls(QWidget& window) {
    std::vector<QWidget*> found;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->window() == &window && w->focusPolicy() != Qt::NoFocus) found.push_back(w);
    return found;
}

bool isButtonRole(QAccessible::Role role) {
    return role == QAccessible::Button || role == QAccessible::ButtonMenu || role == QAccessible::ButtonDropDown ||
           role == QAccessible::CheckBox;
}

// Every window built over one program folder, each as it is before it shows.
struct Register : records_test::RecordsWindow {
    Register() {
        db.addContact("reminder", records_test::asha());
        start();
    }
    ~Register() { made.clear(); }  // before the records window they read
    template <typename Window>
    Window& keep(std::unique_ptr<Window> window) {
        Window& kept = *window;
        made.push_back(std::move(window));
        return kept;
    }
    std::vector<std::unique_ptr<QWidget>> made;
};

struct WindowCase {
    const char* name;
    std::function<QWidget&(Register&)> open;
};

const WindowCase kWindows[] = {
    {"Records", [](Register& r) -> QWidget& { return *r.window; }},
    {"Login",
     [](Register& r) -> QWidget& {
         auto& login = r.keep(std::make_unique<personal::Form2>(*r.window, r.db.settings()));
         login.Load();
         return login;
     }},
    {"ChangePassword",
     [](Register& r) -> QWidget& {
         auto& change = r.keep(std::make_unique<personal::Form7>(r.db.settings()));
         change.Load();
         return change;
     }},
    {"Search",
     [](Register& r) -> QWidget& {
         auto& found = r.keep(std::make_unique<search::form6>(*r.window, r.db.settings()));
         found.Load();
         return found;
     }},
    {"ReminderWindow",
     [](Register& r) -> QWidget& {
         auto& today = r.keep(std::make_unique<reminder_window::Form3>(*r.window, r.db.settings()));
         today.Load();
         return today;
     }},
    {"ReminderProgram",
     [](Register& r) -> QWidget& { return r.keep(std::make_unique<reminder::Form1>(r.db.settings())); }},
    {"Credits",
     [](Register& r) -> QWidget& {
         auto& credits = r.keep(std::make_unique<credits::form4>(r.window.get()));
         credits.Load();
         return credits;
     }},
    {"Splash",
     [](Register& r) -> QWidget& {
         return r.keep(std::make_unique<startup::Form5>(r.db.folder(), std::nullopt, [] { return true; }));
     }},
};

void PrintTo(const WindowCase& window, std::ostream* out) { *out << window.name; }

class EveryWindow : public ::testing::TestWithParam<WindowCase> {
protected:
    Register reg;
};

TEST_P(EveryWindow, EachControlThatTakesTheFocusSaysWhatItIsFor) {
    QWidget& window = GetParam().open(reg);
    QStringList unnamed;
    for (QWidget* control : focusableControls(window))
        if (!heardWithWhatItIsFor(control)) unnamed << QString::fromStdString(describe(control));
    EXPECT_TRUE(unnamed.isEmpty()) << "heard without a name: " << unnamed.join(", ").toStdString();
}

TEST_P(EveryWindow, ToolbarButtonsAreNamedByTheirTooltipsAndNoneIsUnnamed) {
    QWidget& window = GetParam().open(reg);
    for (toolkit::Toolbar* toolbar : window.findChildren<toolkit::Toolbar*>()) {
        for (int i = 1; i <= toolbar->count(); ++i) {
            toolkit::ToolbarButton* button = toolbar->button(i);
            if (!button->toolTip().isEmpty()) {
                EXPECT_EQ(spokenName(button).toStdString(), button->toolTip().toStdString()) << describe(button);
            }
        }
        QAccessibleInterface* bar = accessible(toolbar);
        for (int i = 0; i < bar->childCount(); ++i) {
            QAccessibleInterface* child = bar->child(i);
            if (isButtonRole(child->role())) {
                EXPECT_FALSE(child->text(QAccessible::Name).isEmpty())
                    << "unnamed button: " << describe(child->object());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindow, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// The display frame's values are not controls, but a screen reader reads them one by one:
// each is announced by the caption that says what it shows, and a label's value follows as
// its description (the name no longer carries it).
TEST(RecordsDisplay, EachValueIsLabelledAndNamedByItsCaptionAndDescribedByWhatItShows) {
    Register reg;
    records::form1& w = *reg.window;
    std::vector<QWidget*> values(w.label32.begin(), w.label32.end());
    for (QWidget* value : std::initializer_list<QWidget*>{w.t1, w.t2, w.Label2}) values.push_back(value);
    for (QWidget* value : values) {
        const QStringList captions = captionsOf(value);
        ASSERT_EQ(captions.size(), 1) << describe(value);
        EXPECT_EQ(spokenName(value).toStdString(), captions.front().toStdString()) << describe(value);
        if (auto* label = qobject_cast<QLabel*>(value)) {
            EXPECT_FALSE(label->text().isEmpty()) << describe(value);
            EXPECT_EQ(accessible(label)->text(QAccessible::Description).toStdString(), label->text().toStdString())
                << describe(value);
        }
    }
}

// One caption, "Date of Birth", stands beside three controls: each part says which it is.
TEST(RecordsEntry, TheDatePartsAreToldApart) {
    Register reg;
    records::form1& w = *reg.window;
    const std::pair<QWidget*, const char*> parts[] = {
        {w.cmbdd, "Date of Birth: day"}, {w.cmbmm, "Date of Birth: month"}, {w.txtyr, "Date of Birth: year"}};
    for (const auto& [part, caption] : parts) {
        EXPECT_EQ(captionsOf(part).join(" | ").toStdString(), caption) << describe(part);
    }
}

}  // namespace
