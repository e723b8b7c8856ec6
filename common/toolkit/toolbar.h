#pragma once
// A toolbar of picture buttons taken from an image list, in the way the windows lay out
// theirs: buttons numbered from 1, each with a key, an image number and a style.

#include <QList>
#include <QPixmap>
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace toolkit {

// Pictures numbered from 1, each with a key; pixels of the mask colour are transparent.
class ImageList {
public:
    void add(const QString& key, const QPixmap& picture, const QColor& mask);
    QPixmap picture(int index) const;  // null outside 1..count()
    QString key(int index) const;
    int count() const { return static_cast<int>(pictures_.size()); }

private:
    QList<QPixmap> pictures_;
    QStringList keys_;
};

class ToolbarButton : public QToolButton {
public:
    ToolbarButton(QWidget* parent, const ImageList& images, QString key, int image);
    const QString& key() const { return key_; }
    int image() const { return image_; }
    void setImage(int image);
    bool pressed() const { return isChecked(); }  // check buttons only

protected:
    bool event(QEvent* event) override;  // a button of pictures is named by its tooltip

private:
    const ImageList& images_;
    QString key_;
    int image_;
};

class Toolbar : public QWidget {
    Q_OBJECT
public:
    enum class Style { Push, Check, Separator };

    Toolbar(QWidget* parent, const ImageList& images);

    // Appends button number count()+1. A separator has no key, image or tooltip.
    ToolbarButton* addButton(const QString& key, int image, const QString& tooltip, Style style);
    ToolbarButton* button(int index) const;  // from 1
    int count() const { return static_cast<int>(buttons_.size()); }
    // Hidden buttons take no room; call after showing or hiding one.
    void arrange();

signals:
    void buttonClick(toolkit::ToolbarButton* button);

private:
    const ImageList& images_;
    QList<ToolbarButton*> buttons_;
};

}  // namespace toolkit
