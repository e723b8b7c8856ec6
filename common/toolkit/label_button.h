#pragma once
// A label that is a window's button: a click on it acts, and so, for those who use no mouse,
// do Space and Enter once Tab has brought the focus to it. A screen reader hears a button
// named by its text, and can press it.

#include <QLabel>

namespace toolkit {

class LabelButton : public QLabel {
    Q_OBJECT
public:
    LabelButton(const QString& text, QWidget* parent);

    // What a click does; the keyboard and a screen reader's press do the same.
    void press();

signals:
    void clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace toolkit
