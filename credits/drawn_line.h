#pragma once
// A line drawn on a window, one pixel wide, across or down. The pointer passes through it
// to whatever lies beneath, as over a drawing.

#include "common/toolkit/units.h"

#include <QWidget>

namespace credits {

class DrawnLine : public QWidget {
public:
    // End points in twips within the parent; the line is horizontal when y1 == y2.
    DrawnLine(QWidget* parent, const char* name, int x1, int y1, int x2, int y2, toolkit::ColorRef colour);

    bool horizontal() const { return horizontal_; }
    // Moves the line across its length (its y when horizontal, else its x), in twips; its
    // length stays.
    void moveAcross(int twips);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool horizontal_;
    toolkit::ColorRef colour_;
};

}  // namespace credits
