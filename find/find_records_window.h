#pragma once
// The find window, modal over the records window: as the user types, the records of the
// mode's table that match are listed, best first, a screenful or two of them; the one picked
// (Enter or a double-click) is shown in the records window and the window closes. Escape
// closes it too. The mode's colour shows which table it is; it reads through a connection of
// its own and never writes, apart from the find index that the data layer keeps.
//
//   Label1    caption of Text1
//   Text1     the text to find; Up, Down, Page Up and Page Down move in the list
//   List1     the records found (FoundContacts), the best selected
//   Command1  "&Show", the default button: the selected record in the records window
//   Command2  "&Close"

#include "common/data/connection.h"

#include <QDialog>

#include <cstddef>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace data {
class ContactFinder;
class Error;
}  // namespace data

namespace records {
class form1;
}

namespace settings {
class InstallSettings;
}

namespace find {

class FoundContacts;

class FindWindow : public QDialog {
    Q_OBJECT
public:
    FindWindow(records::form1& records, const settings::InstallSettings& settings);
    ~FindWindow() override;

    // Opens the mode's table and makes its find index, with progress when it is large. False,
    // and said why, when it cannot be read or the user cancelled: the window is not shown.
    bool Load();
    // The records that match Text1, listed anew.
    void Text1_Change();
    // The selected record shown in the records window, and the window closed.
    void Command1_Click();
    // As many as the list shows at once, twice: enough to scroll a screen on.
    std::size_t listLimit() const;

    QLabel* Label1;
    QLineEdit* Text1;
    QTreeView* List1;
    QPushButton* Command1;
    QPushButton* Command2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeControls();
    void makeList();
    void setModeColour(bool personal);
    void sayFailure(const data::Error& e);

    records::form1& records_;
    const settings::InstallSettings& settings_;
    data::Connection connection_;
    std::unique_ptr<data::ContactFinder> finder_;  // made by Load
    FoundContacts* found_;
};

}  // namespace find
