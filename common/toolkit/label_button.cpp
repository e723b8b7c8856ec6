/*
 * Mouse, keyboard and accessibility input all end in press(), so one handler on clicked() serves
 * all three. The first button constructed registers a factory with Qt, once for the process. The
 * interface that factory makes reports the button role and hands its press action back to the
 * widget.
 */
#include "common/toolkit/label_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace toolkit {
namespace {

class AccessibleLabelButton : public QAccessibleWidget {
public:
    explicit AccessibleLabelButton(LabelButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString& name) override {
        if (name == pressAction())
            static_cast<LabelButton*>(widget())->press();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* accessibleLabelButton(const QString& className, QObject* object) {
    // Qt asks again with the names of base classes, so a subclass is matched too; null leaves the
    // object to other factories.
    if (className != QLatin1String(LabelButton::staticMetaObject.className())) return nullptr;
    return new AccessibleLabelButton(static_cast<LabelButton*>(object));
}

}  // namespace

LabelButton::LabelButton(const QString& text, QWidget* parent) : QLabel(text, parent) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleLabelButton);
        return true;
    }();
    (void)installed;
    setAccessibleName(text);
    setFocusPolicy(Qt::StrongFocus);
}

void LabelButton::press() { emit clicked(); }

void LabelButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key acts once; its repeats are still accepted, so that they do not go on to the
        // parent.
        if (!event->isAutoRepeat()) press();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void LabelButton::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) press();
}

// The focus shows as a dotted frame in the text's colour, which the window's colours keep
// apart from the background (the desktop style's own frame is faint on dark windows).
void LabelButton::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
    // A one-pixel pen covers one pixel more than the rectangle's width: for a label 100 wide, 99
    // puts the right edge on column 99, the last one inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace toolkit
