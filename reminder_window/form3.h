#pragma once
// The main program's list of today's birthdays, modal over the records window. Each opening
// reads the table of the current mode (the records window's Label45) anew; the window always
// opens, with an empty list when nobody has a birthday, and only a missing database file or
// table ends the whole program instead.
//
//   Label4   "THANK U !": a click closes the window, and the records window carries on
// The list part (Label1..Label3, Text1, List1, Shape1, Shape2) is in reminder/birthday_window.h.

#include "reminder/birthday_window.h"

namespace records {
class form1;
}

namespace settings {
class InstallSettings;
}

namespace reminder_window {

class Form3 : public reminder::BirthdayWindow {
    Q_OBJECT
public:
    Form3(const records::form1& records, const settings::InstallSettings& settings);

    // Lists today's birthdays of the mode's table, centred; false when it ended the program.
    bool Load();

    QLabel* Label4;

private:
    const records::form1& records_;
    const settings::InstallSettings& settings_;
};

}  // namespace reminder_window
