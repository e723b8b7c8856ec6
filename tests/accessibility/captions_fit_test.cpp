// What the eye reads of each window: every caption, label and button text is whole in the
// font the desktop has (DejaVu Sans stands in for Verdana and is wider), inside its box and
// inside the window that holds it.

#include "tests/accessibility/every_window.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace {

using every_window::describe;
using every_window::kWindows;
using every_window::Register;
using every_window::WindowCase;

// What shows of a rectangle of the control: no more than its container, and so on up to
// the window, shows.
QRect shownPart(const QWidget* control, QRect rect) {
    for (const QWidget* w = control; !w->isWindow(); w = w->parentWidget()) {
        rect = rect.translated(w->pos()).intersected(w->parentWidget()->rect());
    }
    return rect;
}

// The text as drawn: a single '&' marks a mnemonic and takes no room.
QString drawnText(QString text) {
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

QRect roomForText(const QLabel* label) {
    return shownPart(label, label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                           -label->margin()));
}

QRect roomForText(const QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.features = button->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
    if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    return shownPart(button, button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button));
}

struct Cut {
    std::string control;
    QString text;
    int needed;
    int room;
    bool operator==(const Cut&) const = default;
};

void PrintTo(const Cut& cut, std::ostream* out) {
    *out << cut.control << " \"" << cut.text.toStdString() << "\" needs " << cut.needed << " px, has " << cut.room;
}

// A word-wrapped label is cut when its lines need more height than it has. A label that
// lies wholly outside its window is never seen.
std::optional<Cut> cutOf(const QLabel* label) {
    const QString text = drawnText(label->text());
    const QRect room = roomForText(label);
    if (text.isEmpty() || label->isHidden() || room.isEmpty()) return std::nullopt;
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
        const int height = metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text).height();
        if (height <= room.height()) return std::nullopt;
        return Cut{describe(label), text, height, room.height()};
    }
    const int width = metrics.horizontalAdvance(text);
    if (width <= room.width()) return std::nullopt;
    return Cut{describe(label), text, width, room.width()};
}

std::optional<Cut> cutOf(const QPushButton* button) {
    const QString text = drawnText(button->text());
    if (text.isEmpty() || button->isHidden()) return std::nullopt;
    const int width = QFontMetrics(button->font()).horizontalAdvance(text);
    const QRect room = roomForText(button);
    if (width <= room.width()) return std::nullopt;
    return Cut{describe(button), text, width, room.width()};
}

std::vector<Cut> cutTexts(QWidget& window) {
    std::vector<Cut> cuts;
    auto note = [&](const std::optional<Cut>& cut) {
        if (cut) cuts.push_back(*cut);
    };
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->window() == &window) note(cutOf(label));
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        if (button->window() == &window) note(cutOf(button));
    return cuts;
}

class EveryWindowText : public ::testing::TestWithParam<WindowCase> {
protected:
    Register reg;
};

TEST_P(EveryWindowText, IsWholeInItsBoxAndItsWindow) {
    QWidget& window = GetParam().open(reg);
    EXPECT_EQ(cutTexts(window), std::vector<Cut>{});
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindowText, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

}  // namespace
