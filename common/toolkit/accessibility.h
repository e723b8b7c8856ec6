#pragma once
// Controls named for screen readers by the captions the user sees beside them, and lists
// that the keyboard brings to an entry to speak.

class QLabel;
class QListView;
class QString;
class QWidget;

namespace toolkit {

// The caption's text, without the colons and dots that end it for the eye, becomes the
// control's accessible name; when both lie in one container the caption is also its
// "labelled by" label. A list to choose from is known to a screen reader only by that
// label: its accessible name is always its current item.
void nameByCaption(QWidget* control, QLabel* caption);

// A caption nobody sees, beside a control whose seen caption names a group of controls
// (the day, month and year of one date).
QLabel* nameByUnseenCaption(QWidget* control, const QString& text);

// A list the keyboard brings the focus to, with no entry chosen yet, starts at its first
// entry, chosen as Down would choose it: a screen reader then speaks that entry, not only
// how many there are.
void startAtFirstEntry(QListView* list);

}  // namespace toolkit
