#pragma once
// A window or picture box with a persistent image: drawing goes into an off-screen image
// that the widget repaints itself from, and a clear resets it to the background picture.

#include <QColor>
#include <QImage>
#include <QWidget>

namespace toolkit {

class Surface : public QWidget {
public:
    explicit Surface(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The persistent image, made at the widget's size on first use.
    QImage& image();
    void setPicture(const QImage& picture);  // what a clear resets the image to
    void setBackground(const QColor& color);
    QColor background() const { return background_; }
    void clear();

    QColor foreground() const { return foreground_; }
    void setForeground(const QColor& color) { foreground_ = color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
    QImage picture_;
    QColor background_ = Qt::white;
    QColor foreground_ = Qt::black;
};

}  // namespace toolkit
