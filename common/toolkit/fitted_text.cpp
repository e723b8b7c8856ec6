#include "common/toolkit/fitted_text.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>

#include <optional>

namespace toolkit {
namespace {

// Below this a text is no longer read comfortably; it is the smallest the rule goes.
constexpr double kSmallestPoints = 6;
constexpr double kStepPoints = 0.25;

// The size the window gave the control, and the font the rule made of it: a font set
// since is the control's own again.
constexpr char kOwnFont[] = "toolkitOwnFont";
constexpr char kFittedFont[] = "toolkitFittedFont";

// What shows of a rectangle of the control: no more than its container shows, and so on
// up to the window.
QRect shownPart(const QWidget* control, QRect rect) {
    for (const QWidget* w = control; !w->isWindow() && w->parentWidget(); w = w->parentWidget())
        rect = rect.translated(w->pos()).intersected(w->parentWidget()->rect());
    return rect;
}

// A single '&' marks a mnemonic and takes no room; "&&" is one '&'.
QString withoutMnemonic(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

struct Caption {
    QString text;
    QRect room;
    bool wraps;
};

std::optional<Caption> captionOf(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        const int m = label->margin();
        const QString text = label->buddy() ? withoutMnemonic(label->text()) : label->text();
        return Caption{text, shownPart(label, label->contentsRect().adjusted(m, m, -m, -m)), label->wordWrap()};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        option.features = button->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
        if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return Caption{withoutMnemonic(button->text()), shownPart(button, contents), false};
    }
    return std::nullopt;
}

bool fits(const QFont& font, const Caption& caption) {
    const QFontMetrics metrics(font);
    if (!caption.wraps) return metrics.horizontalAdvance(caption.text) <= caption.room.width();
    const QRect needed = metrics.boundingRect(QRect(0, 0, caption.room.width(), 1 << 20), Qt::TextWordWrap, caption.text);
    return needed.height() <= caption.room.height();
}

QFont ownFont(const QWidget* control) {
    const QVariant fitted = control->property(kFittedFont);
    if (fitted.isValid() && fitted.value<QFont>() == control->font()) return control->property(kOwnFont).value<QFont>();
    return control->font();
}

QFont fittedFont(QFont font, const Caption& caption) {
    // A text that lies wholly outside its window is never seen: there is nothing to fit.
    if (caption.text.isEmpty() || caption.room.isEmpty()) return font;
    double points = font.pointSizeF();
    while (!fits(font, caption) && points - kStepPoints >= kSmallestPoints) {
        points -= kStepPoints;
        font.setPointSizeF(points);
    }
    return font;
}

}  // namespace

void fitCaption(QWidget* control) {
    const std::optional<Caption> caption = captionOf(control);
    if (!caption) return;
    const QFont own = ownFont(control);
    const QFont fitted = fittedFont(own, *caption);
    control->setProperty(kOwnFont, own);
    control->setProperty(kFittedFont, fitted);
    if (control->font() != fitted) control->setFont(fitted);
}

void fitCaptions(QWidget* window) {
    for (QWidget* control : window->findChildren<QWidget*>())
        if (control->window() == window && (qobject_cast<QLabel*>(control) || qobject_cast<QPushButton*>(control)))
            fitCaption(control);
}

}  // namespace toolkit
