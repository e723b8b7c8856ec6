#pragma once
// The splash window's two effects: a backdrop copied from the screen behind the window,
// and a per-cent bar whose label shows inverted where the bar covers it.

#include "common/toolkit/units.h"

#include <QImage>
#include <QString>

namespace toolkit {
class Surface;
}

namespace startup {

inline constexpr toolkit::ColorRef kDefaultTint = 0xC80000;  // blue 200

// Makes the window's background a copy of the screen under it, tinted with the mask pen
// (white keeps it as it is; 0 means the default tint), and shows the window. Every step
// that fails is skipped.
void CaptureBackdrop(toolkit::Surface& window, toolkit::ColorRef tint);
// The mask pen over the whole image: each pixel keeps only the colour bits of the tint.
void tintWithMaskPen(QImage& image, toolkit::ColorRef tint);

// Draws the bar for `value` per cent from scratch: the label "###%" centred, then the left
// `value` hundredths of the box inverted with the not-xor pen.
void DrawProgressBar(toolkit::Surface& box, double value);
// The bar's label: the whole per cent without leading zeros, then "%"; 0 has no digits.
QString percentLabel(double value);

}  // namespace startup
