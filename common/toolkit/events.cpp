/*
 * Runs a callback on a widget's left click or mouse move, through an event filter that is a child
 * of the widget and so is deleted with it.
 */
#include "common/toolkit/events.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace toolkit {
namespace {

class EventHook : public QObject {
public:
    EventHook(QWidget* control, QEvent::Type type, std::function<void()> handler)
        : QObject(control), type_(type), handler_(std::move(handler)) {
        control->installEventFilter(this);
        // Without tracking, Qt sends moves only while a button is held down.
        if (type == QEvent::MouseMove) control->setMouseTracking(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != type_) return false;
        if (type_ == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* control = static_cast<QWidget*>(watched);
            // Qt sends the release to the widget that was pressed, even when the pointer has since
            // left it; such a release is no click.
            if (mouse->button() != Qt::LeftButton || !control->rect().contains(mouse->position().toPoint()))
                return false;
        }
        handler_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> handler_;
};

}  // namespace

void onClick(QWidget* control, std::function<void()> handler) {
    new EventHook(control, QEvent::MouseButtonRelease, std::move(handler));
}

void onMouseMove(QWidget* control, std::function<void()> handler) {
    new EventHook(control, QEvent::MouseMove, std::move(handler));
}

}  // namespace toolkit
