#pragma once
// The deleted records window, modal over the records window: the deleted records of the
// mode's table, newest first, each brought back into the table (the records window then
// shows it) or removed for good. The mode's colour shows which table it is; personal ones
// are seen only in personal mode. It works through a connection of its own, and closes
// once no record is left in its list.
//
//   List1     the records, three columns (Number, Name, Deleted), the newest selected
//   Command1  "&Restore", the default button
//   Command2  "Remove For &Good", after a Yes to its question
//   Command3  "&Close"; Escape also closes

#include "common/data/connection.h"

#include <QDialog>

#include <optional>

class QPushButton;
class QTreeView;

namespace data {
class Error;
}  // namespace data

namespace records {
class form1;
}

namespace settings {
class InstallSettings;
}

namespace deleted {

class DeletedList;

class DeletedRecordsWindow : public QDialog {
    Q_OBJECT
public:
    DeletedRecordsWindow(records::form1& records, const settings::InstallSettings& settings);

    // Reads the first records. False, and said why, when there are none or they cannot be
    // read: the window is not to be shown.
    bool Load();
    void Command1_Click();
    void Command2_Click();

    QTreeView* List1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;

private:
    void makeList();
    void makeButtons();
    void setModeColour(bool personal);
    std::optional<int> selectedRow() const;
    // After a record left the list: the one after it selected, or the window closed once
    // none is left.
    void selectAfter(int row);
    // A refused restore or removal of the record at `row`, said by what it met.
    void refused(const data::Error& e, int row, const QString& whatFailed);

    records::form1& records_;
    const settings::InstallSettings& settings_;
    data::Connection connection_;
    DeletedList* list_ = nullptr;  // made by Load, with the table's deleted records
};

}  // namespace deleted
