#pragma once
// The search window, modal over the records window: one record of the mode's table by its
// number, or every record with "*", and the details of the listed record selected. It reads
// through a connection of its own and never writes.
//
//   Label4(0..10)  captions: (9) beside Text1, (10) the "*" hint, (0..8) the detail boxes
//   Text1          record number typed; Command1 "Search" is the default button
//   List1          the listed records (FoundRecords), in the order the cursor gave them; a
//                  long listing grows slice by slice, the window usable meanwhile
//   Frame1         the detail boxes Text3, Text4, Text6, Text7, Text11, Text9, Text10
//   Text8, Text2   address and e-mail boxes, over Frame2 in line with Frame1's boxes
//   Label1         result line; its back colour, like Label4(0)'s, names the mode's table
//   Text5          hidden, unused: the date is written from the stored date directly

#include "common/data/connection.h"
#include "common/data/recordset.h"
#include "search/found_records.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;

namespace records {
class form1;
}

namespace settings {
class InstallSettings;
}

namespace toolkit {
class MultiLineBox;
}

namespace search {

class form6 : public QDialog {
    Q_OBJECT
public:
    form6(const records::form1& records, const settings::InstallSettings& settings);

    // The no-records message, when the records window counts none.
    static void search1(const records::form1& records);
    static bool hasRecordsToSearch(const records::form1& records);

    void Load();
    void Command1_Click();
    void clear1();
    // A search's walk of the table is still going on: the listing and its result line are
    // not complete yet.
    bool listing() const { return walk_.has_value(); }
    // A slice of a listing keeps the event loop waiting about this long at most. Tests shorten
    // it so that a listing is seen under way on any machine.
    void setSliceMilliseconds(qint64 milliseconds) { sliceMilliseconds_ = milliseconds; }

    std::array<QLabel*, 11> Label4{};
    QLineEdit* Text1;
    QPushButton* Command1;
    QLineEdit* Text5;
    QGroupBox* Frame2;
    QListView* List1;
    QGroupBox* Frame1;
    QLineEdit* Text3;
    QLineEdit* Text4;
    QLineEdit* Text6;
    QLineEdit* Text7;
    QLineEdit* Text11;
    QLineEdit* Text9;
    QLineEdit* Text10;
    toolkit::MultiLineBox* Text8;
    toolkit::MultiLineBox* Text2;
    QLabel* Label1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;  // QueryUnload

private:
    void makeEntryRow();
    void makeFrames();
    void makeDetailBoxes();
    void installTypingRules();
    void setModeColour(bool personal);
    void fitNumberLength(std::string_view table);
    // Lists the rows of `table` whose RecNo text is `number`, or every row when `all`: the
    // first slice at once, the rest from the event loop.
    void listRecords(std::string_view table, bool all, const QString& number);
    void continueListing();
    bool listSlice();  // true once the walk is at the end
    void endListing(bool complete);
    void stopListing();
    void List1_Click(const QModelIndex& current);
    void showDetails(const FoundRecord& record);
    void showDataFailure(std::int64_t number);

    // A search's walk, reading the record number of each row only.
    struct Walk {
        bool all;
        QString number;
        data::Recordset rows;
    };

    const records::form1& records_;
    const settings::InstallSettings& settings_;
    data::Connection connection_;
    FoundRecords* found_;
    std::optional<Walk> walk_;
    QTimer* nextSlice_;
    qint64 sliceMilliseconds_ = 20;
    data::Recordset details_;  // on the listed table, moved to the selected record
};

}  // namespace search
