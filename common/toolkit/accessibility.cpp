#include "common/toolkit/accessibility.h"

#include <QAccessible>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

namespace toolkit {
namespace {

QString spokenCaption(QString text) {
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == u':' || text.back() == u'.')) text.chop(1);
    return text;
}

class FirstEntryStart final : public QObject {
public:
    explicit FirstEntryStart(QListView* list) : QObject(list), list_(list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
            chooseFirst();
            // Qt tells of the list's own focus after this event, and the reader then speaks
            // the list alone: the entry is told of once that is done.
            QTimer::singleShot(0, list_, [list = list_] { tellOfCurrentEntry(list); });
        }
        return false;
    }

private:
    void chooseFirst() {
        const QAbstractItemModel* model = list_->model();
        if (!model || list_->currentIndex().isValid()) return;
        const QModelIndex first = model->index(0, 0, list_->rootIndex());
        if (first.isValid()) list_->setCurrentIndex(first);
    }

    // As the list tells of a move to an entry: a list's rows are its accessible children.
    static void tellOfCurrentEntry(QListView* list) {
        const QModelIndex current = list->currentIndex();
        if (!list->hasFocus() || !current.isValid()) return;
        QAccessibleEvent focus(list, QAccessible::Focus);
        focus.setChild(current.row());
        QAccessible::updateAccessibility(&focus);
    }

    QListView* list_;
};

}  // namespace

void startAtFirstEntry(QListView* list) { list->installEventFilter(new FirstEntryStart(list)); }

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
