#pragma once
// A text box of several lines, with a maximum length like the single-line box has.

#include <QPlainTextEdit>

namespace toolkit {

class MultiLineBox : public QPlainTextEdit {
public:
    explicit MultiLineBox(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }
    void setMaxLength(int length) { maxLength_ = length; }
    int maxLength() const { return maxLength_; }

private:
    void dropExcess();

    int maxLength_ = 0;  // 0: no limit
    bool trimming_ = false;
};

}  // namespace toolkit
