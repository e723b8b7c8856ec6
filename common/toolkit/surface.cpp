/*
 * Keeps what is drawn in a stored image and paints the widget by copying it, so drawing survives
 * repaints. Resizing, or setting a new picture or background, goes through clear(), which discards
 * the drawing.
 */
#include "common/toolkit/surface.h"

#include <QPainter>

namespace toolkit {

Surface::Surface(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Drawing into the returned image schedules no repaint; the caller must call update().
QImage& Surface::image() {
    if (image_.size() != size()) clear();
    return image_;
}

void Surface::setPicture(const QImage& picture) {
    picture_ = picture;
    clear();
}

void Surface::setBackground(const QColor& color) {
    background_ = color;
    clear();
}

void Surface::clear() {
    image_ = QImage(size(), QImage::Format_RGB32);
    image_.fill(background_);
    if (!picture_.isNull()) {
        QPainter painter(&image_);
        painter.drawImage(0, 0, picture_);
    }
    update();
}

void Surface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image());
}

void Surface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    clear();
}

}  // namespace toolkit
