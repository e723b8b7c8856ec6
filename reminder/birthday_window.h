#pragma once
// What the reminder program's window Form1 and the main program's reminder window Form3
// share: the list of today's birthdays under today's date, the "THANK U !" label that
// closes the window, and the reading of a table for that list.
//
//   Label2   "Date ::"                Label3  today's date
//   Label1   the list's caption       Text1   heading line above the list, read by nothing
//   List1    the entries, in the birthday rule's text order
//   Shape2   frame around the closing label
//   Shape1   inner frame, shown while the pointer is on the closing label
//
// The window has no Close command: only the closing label closes it, with a click or, once
// Tab has brought the focus to it, with Space or Enter.

#include "common/toolkit/label_button.h"
#include "common/toolkit/units.h"

#include <QDialog>

#include <string_view>

class QLabel;
class QLineEdit;
class QListWidget;

namespace settings {
class InstallSettings;
}

namespace reminder {

// A rectangle's outline. The pointer passes through it to the window, as over a drawing.
class Shape : public QWidget {
public:
    Shape(QWidget* parent, const char* name, toolkit::ColorRef border);
    toolkit::ColorRef borderColor() const { return border_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    toolkit::ColorRef border_;
};

// What differs between the two windows. Places and sizes in twips.
struct BirthdayWindowLook {
    int width;  // client area
    int height;
    toolkit::ColorRef dateText;     // Label2, Label3
    toolkit::ColorRef captionText;  // Label1
    toolkit::ColorRef outerFrame;   // Shape2
    toolkit::ColorRef innerFrame;   // Shape1
    int frameLeft;                  // Shape2; Shape1 lies 60, 75 inside it
    int frameTop;
    const char* closerName;  // the "THANK U !" label, in the middle of Shape2 across
    int closerTop;
    toolkit::ColorRef closerText;      // as designed
    toolkit::ColorRef closerTextOver;  // while the pointer is on it
    toolkit::ColorRef closerTextAway;  // once the pointer has crossed the window background
};

class BirthdayWindow : public QDialog {
    Q_OBJECT
public:
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label1;
    QLineEdit* Text1;
    QListWidget* List1;
    Shape* Shape2;
    Shape* Shape1;

protected:
    explicit BirthdayWindow(const BirthdayWindowLook& look);

    enum class Reading { Complete, Stopped, ProgramEnded };
    // Today's date into Label3, then the entries of the table's birthday rows into List1,
    // read through the data source reminder. A missing file or table is said, and the
    // program ends at once (ProgramEnded); any other failure stops the reading silently
    // with the entries found so far (Stopped).
    Reading listTodaysBirthdays(const settings::InstallSettings& settings, std::string_view table);
    // The window and every label on it; the list, the heading box and the frames keep
    // their own colours.
    void setBackColor(toolkit::ColorRef color);
    QLabel* closer() const { return closer_; }

    // MouseMove over the window itself, not over one of its controls.
    virtual void Form_MouseMove();

    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape: there is no cancel button

private:
    void makeCaptions(const BirthdayWindowLook& look);
    void makeList();
    void makeClosingLabel(const BirthdayWindowLook& look);
    void closer_MouseMove();
    void closer_Click();

    toolkit::LabelButton* closer_;
    toolkit::ColorRef closerTextOver_;
    toolkit::ColorRef closerTextAway_;
};

}  // namespace reminder
