#pragma once
// KeyPress and GotFocus for text boxes, as the design's handlers see them: a KeyPress
// handler gets each typed character code before the box takes it and answers with the
// character the box takes instead, or with none to drop it; GotFocus runs once the box
// holds the focus.

#include <QString>
#include <Qt>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QWidget;

namespace toolkit {

// The characters a key press types, as character codes: Enter 13, Backspace 8, Escape
// 27, Ctrl with a letter its control code (Ctrl+C 3, Ctrl+V 22, Ctrl+Z 26), whatever the
// event's text holds (a test's Ctrl+V carries "v"). Empty for keys that type nothing:
// Tab and Shift+Tab (they move the focus), Delete, arrows, Home, End.
std::u32string typedCharacters(int key, Qt::KeyboardModifiers modifiers, const QString& text);

using KeyPressHandler = std::function<std::optional<char32_t>(char32_t typed)>;

// Every character typed into `box`, by a key or as text an input method composed, goes
// to `handler` first. Text put in any other way (pasting, dropping, the program) does not.
void onKeyPress(QWidget* box, KeyPressHandler handler);

// Runs `handler` when `box` has received the focus and done its own work on it.
void onGotFocus(QWidget* box, std::function<void()> handler);

// A single-line box keeps its caret where it was when the Tab key brings the focus to it;
// it does not select its text by itself.
void keepCaretOnTabFocus(QLineEdit* box);

}  // namespace toolkit
