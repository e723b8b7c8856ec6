// What a screen reader hears of each window, as Qt's accessibility bridge hands it on:
// every control that can take the focus has a name (a list to choose from: a caption that
// labels it), and a toolbar offers no button without one.

#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/toolbar.h"
#include "tests/accessibility/every_window.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

using every_window::describe;
using every_window::kWindows;
using every_window::Register;
using every_window::WindowCase;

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
