#include "common/toolkit/units.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace toolkit {

int px(int twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

QRect twipsRect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

QColor colorFromRef(ColorRef ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

ColorRef refFromColor(const QColor& color) {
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
    widget->adjustSize();
}

void setBackColor(QWidget* widget, ColorRef ref) {
    QPalette palette = widget->palette();
    const QColor color = colorFromRef(ref);
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setForeColor(QWidget* widget, ColorRef ref) {
    QPalette palette = widget->palette();
    const QColor color = colorFromRef(ref);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

void setTransparent(QWidget* widget) {
    widget->setAutoFillBackground(false);
}

ColorRef backColor(const QWidget* widget) {
    return refFromColor(widget->palette().color(widget->backgroundRole()));
}

ColorRef foreColor(const QWidget* widget) {
    return refFromColor(widget->palette().color(widget->foregroundRole()));
}

}  // namespace toolkit
