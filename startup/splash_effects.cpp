/*
 * Paints the splash window's pictures straight into the images of the surfaces handed in, using
 * raster operations that combine pixels bit by bit. The backdrop path grabs the screen while the
 * window is hidden and tints the copy; the bar path redraws the whole box for each value, the
 * label first and the bar over it.
 */
#include "startup/splash_effects.h"

#include "common/toolkit/shell.h"
#include "common/toolkit/surface.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cmath>

namespace startup {
namespace {

QImage screenUnder(const QWidget& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QPoint origin = window.pos();
    return screen->grabWindow(0, origin.x(), origin.y(), window.width(), window.height()).toImage();
}

}  // namespace

QString percentLabel(double value) {
    const long long whole = std::llround(value);
    return (whole == 0 ? QString() : QString::number(whole)) + QLatin1Char('%');
}

// A bitwise AND: under 0xC80000 a pixel of red 255, green 120, blue 60 becomes 0, 0, 8. A tint of
// 0 would blacken the picture, hence the default.
void tintWithMaskPen(QImage& image, toolkit::ColorRef tint) {
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.fillRect(image.rect(), toolkit::colorFromRef(tint == 0 ? kDefaultTint : tint));
}

void CaptureBackdrop(toolkit::Surface& window, toolkit::ColorRef tint) {
    window.hide();
    // The hiding has to reach the screen before the grab, or the window would copy itself.
    toolkit::letEventsRun();
    const QImage backdrop = screenUnder(window);
    if (!backdrop.isNull()) window.setPicture(backdrop.convertToFormat(QImage::Format_RGB32));
    window.show();
    window.activateWindow();
    tintWithMaskPen(window.image(), tint);
    window.update();
}

void DrawProgressBar(toolkit::Surface& box, double value) {
    box.clear();
    QImage& image = box.image();
    const double unit = image.width() / 100.0;  // the box is 100 units wide
    const QString label = percentLabel(value);
    const QFontMetrics metrics(box.font());

    QPainter painter(&image);
    painter.setFont(box.font());
    painter.setPen(box.foreground());
    const int x = static_cast<int>(std::lround(50 * unit - metrics.horizontalAdvance(label) / 2.0));
    const int y = (image.height() - metrics.height()) / 2;
    painter.drawText(x, y + metrics.ascent(), label);

    // Over white the bar takes the foreground colour, and label pixels of that colour turn white.
    // At 45 per cent a box 200 pixels wide is covered up to pixel 90.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.fillRect(QRectF(0, 0, value * unit, image.height()), box.foreground());
    painter.end();
    box.repaint();
}

}  // namespace startup
