#include "common/toolkit/system_menu.h"

#include <QVariant>
#include <QWidget>

namespace toolkit {
namespace {

constexpr const char* kCloseRemoved = "quillory_closeRemoved";
constexpr const char* kUnloading = "quillory_unloading";

void setCloseButton(QWidget* window, bool present) {
    const bool wasVisible = window->isVisible();
    const QPoint position = window->pos();
    window->setWindowFlag(Qt::CustomizeWindowHint, true);
    window->setWindowFlag(Qt::WindowCloseButtonHint, present);
    if (wasVisible) {  // new window flags hide a shown window
        window->move(position);
        window->show();
    }
}

}  // namespace

void TrimSystemMenu(QWidget* window, bool closeItem, bool /*separatorItem*/) {
    if (!closeItem || closeCommandRemoved(window)) return;
    window->setProperty(kCloseRemoved, true);
    setCloseButton(window, false);
}

void resetSystemMenu(QWidget* window) {
    if (!closeCommandRemoved(window)) return;
    window->setProperty(kCloseRemoved, false);
    setCloseButton(window, true);
}

bool closeCommandRemoved(const QWidget* window) {
    return window->property(kCloseRemoved).toBool();
}

bool unload(QWidget* window) {
    window->setProperty(kUnloading, true);
    const bool closed = window->close();
    window->setProperty(kUnloading, false);
    return closed;
}

bool isUnloading(const QWidget* window) { return window->property(kUnloading).toBool(); }

bool refuseClose(const QWidget* window) {
    return closeCommandRemoved(window) && !isUnloading(window);
}

}  // namespace toolkit
