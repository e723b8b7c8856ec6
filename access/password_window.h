#pragma once
// What the login and change-password windows have in common: the window itself, the
// password boxes, the box that holds the stored value unseen, and the box that no password
// set makes unusable.

#include "common/toolkit/units.h"

#include <QString>

class QDialog;
class QLineEdit;
class QWidget;

namespace personal {

inline constexpr toolkit::ColorRef kPasswordWindowBack = 0x404080;

// Named, titled, with the program's icon, a fixed client size in twips and no minimise or
// maximise button.
void setUpPasswordWindow(QDialog* window, const char* name, const QString& title, int widthTwips, int heightTwips);

// A box that shows "*" for each of at most 20 characters, on white.
QLineEdit* makePasswordBox(QWidget* window, const char* name);

// Lies outside what is seen and never takes the focus; holds the stored value (hash or
// marker), never a typed one.
QLineEdit* makeStoredValueBox(QWidget* window, const char* name, int left, int top, int width, int height);

// Unusable, in the menu colour, when no password is set; otherwise usable, on white.
// Returns whether a password is set.
bool showPasswordSet(QLineEdit* box, const QString& stored);

}  // namespace personal
