#pragma once
// What changed in a window, said by the screen reader while the focus stays where it was
// (a move to another record, a search's result). Qt's bridge passes a changed name or
// description of the focused control on in a form the reader cannot speak, and a changed
// label is not heard at all; what it does speak is a notification being shown. So each
// window has one unseen notification, and saying a phrase names it anew and shows it.

class QString;
class QWidget;

namespace toolkit {

// Has the screen reader say `phrase` once, in the window that holds `widget`: at once when
// the window is in front, otherwise once it comes there. Nothing is said for a window not
// shown, nor for an empty phrase.
void say(QWidget* widget, const QString& phrase);

// The window's notification, once something has been said in it (tests look for it).
QWidget* spokenNotice(QWidget* widget);

}  // namespace toolkit
