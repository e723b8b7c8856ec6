#pragma once
// The window's Close command. Taking it away leaves the window without a close button
// and makes it ignore close requests from the desktop (close box, Alt+F4); the program
// itself still closes the window with unload().

class QCloseEvent;
class QWidget;

namespace toolkit {

// Deletes system-menu items by their place in the standard menu: Close (6), then the
// separator above it (5). Only Close has an effect on this desktop.
void TrimSystemMenu(QWidget* window, bool closeItem, bool separatorItem = false);
// Gives the window its default system menu back, Close included.
void resetSystemMenu(QWidget* window);
bool closeCommandRemoved(const QWidget* window);

// Closes the window on the program's behalf (the closing handlers still run).
bool unload(QWidget* window);
bool isUnloading(const QWidget* window);
// For a window's closeEvent: true when the request must be refused because the window
// has no Close command and the program is not unloading it.
bool refuseClose(const QWidget* window);

}  // namespace toolkit
