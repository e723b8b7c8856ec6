/*
 * Lays out picture buttons in a row and reports their clicks through one signal. Buttons and
 * toolbar hold the image list by reference, so it must outlive them. A button looks its picture up
 * when setImage() runs, so a picture added to the list later does not appear until setImage() is
 * called again. Adding a button lays the row out anew.
 */
#include "common/toolkit/toolbar.h"

#include "common/toolkit/units.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBitmap>
#include <QEvent>

namespace toolkit {
namespace {

constexpr int kButtonWidth = 39;
constexpr int kButtonHeight = 36;
constexpr int kSeparatorWidth = 8;
constexpr int kMargin = 2;

bool isSeparator(const QWidget* button) { return button->property("separator").toBool(); }

// A separator is a gap to a screen reader, not a button without a name.
QAccessibleInterface* separatorForScreenReaders(const QString&, QObject* object) {
    auto* button = dynamic_cast<ToolbarButton*>(object);
    // A null result lets Qt go on to its other factories, so ordinary buttons keep their usual
    // accessible interface.
    return button && isSeparator(button) ? new QAccessibleWidget(button, QAccessible::Separator) : nullptr;
}

}  // namespace

void ImageList::add(const QString& key, const QPixmap& picture, const QColor& mask) {
    QPixmap masked = picture;
    masked.setMask(picture.createMaskFromColor(mask, Qt::MaskInColor));
    pictures_.append(masked);
    keys_.append(key);
}

QPixmap ImageList::picture(int index) const {
    return index >= 1 && index <= count() ? pictures_.at(index - 1) : QPixmap();
}

QString ImageList::key(int index) const {
    return index >= 1 && index <= count() ? keys_.at(index - 1) : QString();
}

ToolbarButton::ToolbarButton(QWidget* parent, const ImageList& images, QString key, int image)
    : QToolButton(parent), images_(images), key_(std::move(key)), image_(0) {
    setIconSize(QSize(32, 32));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setImage(image);
}

bool ToolbarButton::event(QEvent* event) {
    // Qt sends this event from setToolTip(), so a later change of tooltip renames the button for
    // screen readers too.
    if (event->type() == QEvent::ToolTipChange) setAccessibleName(toolTip());
    return QToolButton::event(event);
}

void ToolbarButton::setImage(int image) {
    image_ = image;
    setIcon(QIcon(images_.picture(image)));
}

Toolbar::Toolbar(QWidget* parent, const ImageList& images) : QWidget(parent), images_(images) {
    // A static is initialised once, so the factory is installed with the first toolbar and not
    // again for later ones.
    [[maybe_unused]] static const bool separatorsKnown =
        (QAccessible::installFactory(separatorForScreenReaders), true);
    useSystemColors(this);
    setAutoFillBackground(true);
}

ToolbarButton* Toolbar::addButton(const QString& key, int image, const QString& tooltip, Style style) {
    auto* button = new ToolbarButton(this, images_, key, image);
    // Marked first: a screen reader's view of a control is made once, at its first event.
    if (style == Style::Separator) {
        button->setProperty("separator", true);
        button->setEnabled(false);
        button->setAutoRaise(true);
    }
    // The button is not in the list yet, hence the + 1: the first is named Toolbar1.Buttons(1).
    button->setObjectName(QStringLiteral("Toolbar1.Buttons(%1)").arg(buttons_.size() + 1));
    button->setToolTip(tooltip);
    button->setCheckable(style == Style::Check);
    connect(button, &QToolButton::clicked, this, [this, button] { emit buttonClick(button); });
    buttons_.append(button);
    arrange();
    return button;
}

ToolbarButton* Toolbar::button(int index) const {
    return index >= 1 && index <= count() ? buttons_.at(index - 1) : nullptr;
}

void Toolbar::arrange() {
    int x = kMargin;
    for (ToolbarButton* button : buttons_) {
        // isHidden() stays false for buttons merely waiting for their toolbar to be shown, so the
        // row can be laid out beforehand; a test of isVisible() would skip them.
        if (button->isHidden()) continue;
        const int width = isSeparator(button) ? kSeparatorWidth : kButtonWidth;
        button->setGeometry(x, kMargin, width, kButtonHeight);
        // Two push buttons and a separator start at x = 2, 41 and 80, and the next button at 88.
        x += width;
    }
}

}  // namespace toolkit
