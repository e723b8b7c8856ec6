/*
 * Converts twips and packed colour numbers to Qt's pixels and colours, and applies them to
 * widgets. Positions and sizes go through px(). The colour setters change one role in a copy of
 * the widget's palette and set the copy back; the getters pick the role through the same
 * backRole() and foreRole(), so they read what the setters wrote.
 */
#include "common/toolkit/units.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace toolkit {

// Rounds instead of cutting off: 100 twips are 6.67 pixels and give 7, and -100 give -7.
int px(int twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

// Each measure is rounded on its own, so edges can shift by a pixel: left 7 and width 7 both give
// 0, though 14 twips together would give 1.
QRect twipsRect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

// 0x00336699 gives red 0x99, green 0x66 and blue 0x33; the top byte is ignored.
QColor colorFromRef(ColorRef ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

ColorRef refFromColor(const QColor& color) {
    // Alpha is dropped, so a translucent colour comes back opaque after a round trip.
    return static_cast<ColorRef>(color.red()) | static_cast<ColorRef>(color.green()) << 8 |
           static_cast<ColorRef>(color.blue()) << 16;
}

QColor systemColor(SystemColor index) {
    const QPalette palette = QApplication::palette();
    switch (index) {
    case COLOR_MENU: return palette.color(QPalette::Button);
    case COLOR_WINDOW: return palette.color(QPalette::Base);
    case COLOR_WINDOWTEXT: return palette.color(QPalette::Text);
    case COLOR_CAPTIONTEXT: return palette.color(QPalette::HighlightedText);
    }
    // Reached only by a number cast to SystemColor that matches no enumerator.
    return palette.color(QPalette::Window);
}

QFont font(const QString& family, double points, bool bold) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipsRect(left, top, width, height));
}

void placeAutoSized(QWidget* widget, int left, int top) {
    widget->move(px(left), px(top));
    // Sizes the widget once, to its contents as they are now; a later change of text needs another
    // call.
    widget->adjustSize();
}

// The roles the widget itself paints with: a window or frame its Window, a box its Base,
// a button its Button. Only those are set, so that a frame's colour stays on the frame and
// the boxes and buttons inside keep their own.
QPalette::ColorRole backRole(const QWidget* widget) {
    return qobject_cast<const QAbstractScrollArea*>(widget) ? QPalette::Base : widget->backgroundRole();
}

QPalette::ColorRole foreRole(const QWidget* widget) {
    return qobject_cast<const QAbstractScrollArea*>(widget) ? QPalette::Text : widget->foregroundRole();
}

void setBackColor(QWidget* widget, ColorRef ref) {
    QPalette palette = widget->palette();
    palette.setColor(backRole(widget), colorFromRef(ref));
    widget->setPalette(palette);
    // Qt does not fill a plain child widget's background unless asked, so the colour would not
    // show there without this.
    widget->setAutoFillBackground(true);
}

void setForeColor(QWidget* widget, ColorRef ref) {
    QPalette palette = widget->palette();
    palette.setColor(foreRole(widget), colorFromRef(ref));
    widget->setPalette(palette);
}

void useSystemColors(QWidget* widget) {
    // Asks the application, not the parent, whose palette may carry a colour from setBackColor().
    const QPalette system = QApplication::palette(widget);
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                           QPalette::Button, QPalette::ButtonText}) {
        // A role set here counts as the widget's own, so a later palette change in the parent no
        // longer replaces it.
        palette.setColor(role, system.color(role));
    }
    widget->setPalette(palette);
}

QIcon programIcon() { return QIcon(QStringLiteral(":/toolkit/images/quillory.png")); }

QCursor pointingHand(int hotX, int hotY) {
    return QCursor(QPixmap(QStringLiteral(":/toolkit/images/hand.png")), hotX, hotY);
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    // In twips, as the window's own layout is.
    const int left = (area.width() * kTwipsPerPixel - window->width() * kTwipsPerPixel) / 2;
    const int top = (area.height() * kTwipsPerPixel - window->height() * kTwipsPerPixel) / 2;
    // The area's origin is added because the primary screen need not start at 0,0. For a width of
    // 1920 and a window of 801, left is 8392 twips, which gives 559 pixels.
    window->move(area.x() + px(left), area.y() + px(top));
}

void setTransparent(QWidget* widget) {
    // The palette is left alone, so backColor() still returns the colour set before.
    widget->setAutoFillBackground(false);
}

ColorRef backColor(const QWidget* widget) {
    return refFromColor(widget->palette().color(backRole(widget)));
}

ColorRef foreColor(const QWidget* widget) {
    return refFromColor(widget->palette().color(foreRole(widget)));
}

}  // namespace toolkit
