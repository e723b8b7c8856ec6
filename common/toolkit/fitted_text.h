#pragma once
// Captions were sized for Verdana; the font that stands in for it here (DejaVu Sans) is
// wider, so a caption can be cut at its designed width. A label's or button's text that does
// not fit the room its box gives it (no more than shows inside its window) is shown at a
// smaller size of the same font until it fits. The box keeps its place and its size.

class QWidget;

namespace toolkit {

// Every label and push button of the window, with the texts they hold now.
void fitCaptions(QWidget* window);
// One label or push button, after its text changed: a text that fits again is shown at the
// size the control had before it was fitted.
void fitCaption(QWidget* control);

}  // namespace toolkit
