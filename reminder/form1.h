#pragma once
// The reminder program's one window. Its Load is the whole run up to the window: it ends
// a second copy silently, reads the public table for today's birthdays, says when there
// are none, and asks whether to show them. Most runs end there; the window shows only on
// Yes, or when a failure stopped the reading with the entries found so far.
//
//   Label4, Label6   "Email Id      :" and the maker's e-mail address (also its tool tip)
//   Label5, Label7   "Homepage :" and the maker's homepage, a link: a click opens it
//   Label8           "THANK U !": a click closes the window, and so ends the program
// The list part (Label1..Label3, Text1, List1, Shape1, Shape2) is in birthday_window.h.

#include "reminder/birthday_window.h"

namespace settings {
class InstallSettings;
}

namespace reminder {

class Form1 : public BirthdayWindow {
    Q_OBJECT
public:
    explicit Form1(const settings::InstallSettings& settings);

    // True when the window is to be shown (centred, with today's birthdays); false when the
    // program ends here instead. A missing database file or table has ended it at once.
    bool Load();

    QLabel* Label4;
    QLabel* Label6;
    QLabel* Label5;
    QLabel* Label7;
    QLabel* Label8;

protected:
    void Form_MouseMove() override;

private:
    void Label6_MouseMove();
    void Label7_MouseMove();
    void Label7_Click();
    bool userWantsToSeeThem();
    void underlineHomepage(bool on);

    const settings::InstallSettings& settings_;
};

}  // namespace reminder
