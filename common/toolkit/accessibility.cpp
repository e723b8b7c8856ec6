#include "common/toolkit/accessibility.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace toolkit {
namespace {

QString spokenCaption(QString text) {
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == u':' || text.back() == u'.')) text.chop(1);
    return text;
}

}  // namespace

void nameByCaption(QWidget* control, QLabel* caption) {
    const QString name = spokenCaption(caption->text());
    control->setAccessibleName(name);
    // The typing part of a list one can type into is a control of its own to a screen reader.
    if (auto* list = qobject_cast<QComboBox*>(control); list && list->lineEdit())
        list->lineEdit()->setAccessibleName(name);
    // Qt looks for a control's labels among its siblings only.
    if (caption->parentWidget() == control->parentWidget()) caption->setBuddy(control);
}

QLabel* nameByUnseenCaption(QWidget* control, const QString& text) {
    auto* caption = new QLabel(text, control->parentWidget());
    caption->setObjectName(control->objectName() + QStringLiteral("Caption"));
    caption->hide();
    nameByCaption(control, caption);
    return caption;
}

}  // namespace toolkit
