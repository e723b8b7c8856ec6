#pragma once
// Twips, colour references and system colours, in the one place that converts them.

#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QFont>
#include <QRect>

#include <cstdint>

class QWidget;

namespace toolkit {

inline constexpr int kTwipsPerPixel = 15;  // 1440 twips an inch at 96 dpi

int px(int twips);                                        // nearest pixel
QRect twipsRect(int left, int top, int width, int height);

// Colour references are 0x00BBGGRR: red in the lowest byte.
using ColorRef = std::uint32_t;
QColor colorFromRef(ColorRef ref);
ColorRef refFromColor(const QColor& color);

// The system colours the windows name by index.
enum SystemColor { COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9 };
QColor systemColor(SystemColor index);

QFont font(const QString& family, double points, bool bold);

// The program's icon, which every window carries.
QIcon programIcon();
// The pointing-hand mouse pointer (32 x 32), with its hot spot where the window wants it.
QCursor pointingHand(int hotX, int hotY);

// Position and size in twips within the parent.
void place(QWidget* widget, int left, int top, int width, int height);
// Position in twips; the widget takes the size of its contents (auto-size).
void placeAutoSized(QWidget* widget, int left, int top);
// A top-level window in the middle of the primary screen.
void centreOnScreen(QWidget* window);

// Colours of the widget itself; the controls inside keep their own.
void setBackColor(QWidget* widget, ColorRef ref);
void setForeColor(QWidget* widget, ColorRef ref);
// The desktop's colours, whatever the window around it has: menu bars and toolbars.
void useSystemColors(QWidget* widget);
// No background of its own: the parent shows through.
void setTransparent(QWidget* widget);
ColorRef backColor(const QWidget* widget);
ColorRef foreColor(const QWidget* widget);

}  // namespace toolkit
