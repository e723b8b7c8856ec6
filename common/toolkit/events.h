#pragma once
// Click and MouseMove for controls that have no such signal of their own (labels, images).

#include <functional>

class QWidget;

namespace toolkit {

void onClick(QWidget* control, std::function<void()> handler);
void onMouseMove(QWidget* control, std::function<void()> handler);

}  // namespace toolkit
