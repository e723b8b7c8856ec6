#include "common/toolkit/system_menu.h"

#include <QVariant>
#include <QWindow>
#include <QWidget>

namespace toolkit {
namespace {

constexpr const char* kCloseRemoved = "quillory_closeRemoved";
constexpr const char* kUnloading = "quillory_unloading";

void setCloseButton(QWidget* window, bool present) {
    Qt::WindowFlags flags = window->windowFlags() | Qt::CustomizeWindowHint;
    flags.setFlag(Qt::WindowCloseButtonHint, present);
    // A shown window changes its hints in place: new widget flags would unmap and map it
    // again, and the window would lose its activation and the focus of its boxes.
    if (QWindow* handle = window->windowHandle(); handle && window->isVisible()) {
        handle->setFlags(flags);
        window->overrideWindowFlags(flags);
        return;
    }
    window->setWindowFlags(flags);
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
