#include "common/toolkit/multi_line_box.h"

#include <QTextCursor>

namespace toolkit {

MultiLineBox::MultiLineBox(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &MultiLineBox::dropExcess);
}

// Typing stops at the maximum length: what goes past it is taken out again at once.
void MultiLineBox::dropExcess() {
    if (trimming_ || maxLength_ <= 0) return;
    const int excess = toPlainText().size() - maxLength_;
    if (excess <= 0) return;
    trimming_ = true;
    QTextCursor cursor = textCursor();
    const int end = cursor.position();
    cursor.setPosition(qMax(0, end - excess), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
    trimming_ = false;
}

}  // namespace toolkit
