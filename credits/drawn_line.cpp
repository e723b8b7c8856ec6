/*
 * Turns two end points in twips into a child widget one pixel thick that fills itself with a
 * single colour.
 */
#include "credits/drawn_line.h"

#include <QPainter>

#include <algorithm>

namespace credits {

DrawnLine::DrawnLine(QWidget* parent, const char* name, int x1, int y1, int x2, int y2, toolkit::ColorRef colour)
    : QWidget(parent), horizontal_(y1 == y2), colour_(colour) {
    setObjectName(QLatin1String(name));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The ends may come in either order, as with Line10 from 4085 to 15; unsorted they would give
    // a negative length.
    const int from = toolkit::px(horizontal_ ? std::min(x1, x2) : std::min(y1, y2));
    const int to = toolkit::px(horizontal_ ? std::max(x1, x2) : std::max(y1, y2));
    if (horizontal_)
        setGeometry(from, toolkit::px(y1), to - from + 1, 1);
    else
        setGeometry(toolkit::px(x1), from, 1, to - from + 1);
}

void DrawnLine::moveAcross(int twips) {
    if (horizontal_)
        move(x(), toolkit::px(twips));
    else
        move(toolkit::px(twips), y());
}

void DrawnLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toolkit::colorFromRef(colour_));
}

}  // namespace credits
