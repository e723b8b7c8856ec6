#pragma once
// The records window: the program's main window once the splash has gone. It shows one
// contact at a time from the table of the current mode and holds the program's one
// long-lived connection and cursor. Other windows read its shared state from its controls:
//
//   Label45   mode flag: "10" public (table reminder), "11" personal (table personal)
//   Label15   record count, decimal text; kept by the record counter, +1 on an added
//             record, -1 on a deletion
//   Label17   entry kind: "an" adding, "md" modifying (keeps its last value)
//   Frame5    display frame (browse state), label32(0..9), t1, t2, Label2 show the row
//   Frame1    entry frame (add and modify states), one entry box per column
//   Frame2    action buttons Command5..Command10, Command12
//   Frame3    navigation buttons Command1..Command4 and the three hidden labels
//   Toolbar1  buttons 1 add, 2 sav, 3 del, 5 login/chpass (by image), 7 time (check), 8 hidden
//   Frame4    the clock inside the toolbar: Label18 date, Label19 time, ticked by Timer1

#include "common/settings/install_settings.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/toolbar.h"
#include "common/toolkit/units.h"
#include "credits/record_counter.h"
#include "records/windows.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace data {
class Connection;
class Error;
class ContactTable;
class Recordset;
struct Restored;
}  // namespace data

namespace exchange {
struct Options;
struct Summary;
}  // namespace exchange

namespace modes {
enum class Mode;
}

namespace toolkit {
class MultiLineBox;
class ShortcutGuard;
}  // namespace toolkit

namespace records {

struct ExchangeWords;

inline constexpr toolkit::ColorRef kPublicColor = 0x404000;
inline constexpr toolkit::ColorRef kPersonalColor = 0x694525;

class form1 : public QMainWindow {
    Q_OBJECT
public:
    // browse: the display frame shows the current row; add: a new row is pending; modify:
    // the entry frame holds a copy of the displayed row.
    enum class State { Browse, Add, Modify };

    explicit form1(const settings::InstallSettings& settings, QWidget* parent = nullptr);
    ~form1() override;

    // Shows the window, running its Load first when it is not loaded yet. Returns false when
    // Load ended the program instead.
    bool showWindow();
    // Opens the table of the current mode and shows its first row; runs again at every
    // switch of mode.
    void Load();

    void movefields();
    void clearfield();
    // A move, a save or a delete leaves the focus where it was: the screen reader is told
    // where it led, by the place among the rows and the name shown, after `lead` (what was
    // done) when there is one.
    void sayShownRecord(const QString& lead = QString());
    // Update's two steps: the checks, then the writing and storing of the row. (`update`
    // hides QWidget::update in this class; the window never repaints itself by name.)
    void validate();
    void update();
    void noclose();
    void close1();

    data::Recordset& recordset() { return *rs_; }

    // The mode colour: of the window and its frames; of the value labels and boxes.
    void setFrameColor(toolkit::ColorRef color);
    void setDisplayColor(toolkit::ColorRef color);

    // A deleted record put back into the mode's table (by Undo Delete or the deleted records
    // window): the cursor moves to it and the count grows by one; a number that had to
    // change is said.
    void showRestored(const data::Restored& restored);
    // A record picked in the find window, by its row id: the cursor moves to it and it is
    // shown. False when it is gone meanwhile; the display stays as it was.
    bool showFound(std::int64_t row);

    // The mode, by the flag label.
    modes::Mode currentMode() const;

    // The windows this one opens; main installs them before the window is shown.
    void setWindows(Windows windows) { windows_ = std::move(windows); }

    // Controls, named as designed.
    toolkit::Toolbar* Toolbar1;
    QGroupBox* Frame4;
    QLabel* Label18;
    QLabel* Label19;
    QGroupBox* Frame1;
    QGroupBox* Frame2;
    QGroupBox* Frame3;
    QGroupBox* Frame5;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command6;
    QPushButton* Command7;
    QPushButton* Command8;
    QPushButton* Command9;
    QPushButton* Command10;
    QPushButton* Command11;
    QPushButton* Command12;
    QLabel* Label45;
    QLabel* Label15;
    QLabel* Label17;
    std::array<QLabel*, 26> Label1{};
    std::array<QLabel*, 10> label32{};
    toolkit::MultiLineBox* t1;
    toolkit::MultiLineBox* t2;
    QLabel* Label2;
    QLineEdit* rec1;
    QComboBox* cat1;
    QLineEdit* tnam;
    QComboBox* cmbdd;
    QComboBox* cmbmm;
    QLineEdit* txtyr;
    QLineEdit* tage;
    QLineEdit* cmbsex;
    QLineEdit* tph;
    QLineEdit* mob1;
    toolkit::MultiLineBox* tadd1;
    QLineEdit* tcty;
    QLineEdit* tcry;
    toolkit::MultiLineBox* tem1;
    toolkit::MultiLineBox* web1;
    QTimer* Timer1;

    QMenu* rec;
    QAction* addn;
    QAction* edt;
    QAction* del;
    QAction* undel;    // Undo Delete
    QAction* deleted;  // Deleted Records...
    QAction* fnd;
    QAction* findItem;  // Find...
    QAction* login;
    QAction* imp;
    QAction* expo;
    QAction* sync;        // Sync
    QAction* syncFolder;  // Sync Folder...
    QAction* bkup;  // Back Up...
    QAction* rstr;  // Restore...
    QAction* exit;
    QMenu* nav;
    QAction* mfirst;
    QAction* mpre;
    QAction* mnext;
    QAction* mlast;
    QMenu* rem;
    QAction* vtrem;
    QAction* chpass;
    QAction* atLogin;  // checked while reminder starts at the user's login
    QAction* cred;

    toolkit::ImageList ImageList1;

    // Windows that Exit unloads before this one, when they are loaded.
    QPointer<QWidget> form6;
    QPointer<QWidget> form4;
    QPointer<QWidget> Form2;

protected:
    void closeEvent(QCloseEvent* event) override;  // QueryUnload

private:
    void buildImageList();
    void buildToolbar(QWidget* client);
    void buildActionButtons(QWidget* client);
    void buildNavigationFrame(QWidget* client);
    void buildDisplayFrame(QWidget* client);
    void buildEntryFrame(QWidget* client);
    void buildMenus();
    void nameControlsForScreenReaders();
    void wireEvents();

    // Entry: what each state enables, applied in one place (Add New, Modify, Cancel and a
    // successful save all come through here).
    void applyState(State state);
    void proposeRecordNumber();
    void showRecordNumber(const QString& number);
    void copyDisplayToEntry();
    void deleteCurrentRow();
    void showLastRowAfterCancel();
    int recordCount() const;
    void setRecordCount(int count);
    // Browsing: one move, then the display; a failure blanks it.
    void move(void (data::Recordset::*step)(), bool (data::Recordset::*outside)() const = nullptr,
              void (data::Recordset::*back)() = nullptr);

    // Saving
    void refuse(const QString& text, const QString& title, toolkit::Icon icon, QWidget* focus, bool selectAll);
    void writeColumns();
    void focusWithWholeText(QWidget* box);
    // A save that met the file locked by another program: said, so that nothing is lost in
    // silence. True when `e` was that.
    bool reportedAsInUse(const data::Error& e);

    // Field rules: the key, focus and choice handlers of the entry boxes.
    void installFieldRules();
    void installKeyRules();
    void installFocusRules();
    void installCategoryRule();
    void tph_GotFocus();
    void cat1_Click(int index);

    void openModeTable();
    void reportLoadFailure(long long number);
    void endProgram(const QString& message);
    void startClock();
    void fillDateLists();

    void Toolbar1_ButtonClick(toolkit::ToolbarButton* button);
    void Timer1_Timer();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Label2_Click();
    void Label2_MouseMove();
    void label32_MouseMove(int index);
    void login_Click();
    void switchToPublicMode();
    void vtrem_Click();
    void chpass_Click();
    void cred_Click();
    // The birthday check at login: the check mark shows whether the autostart entry is there.
    void atLogin_Click(bool on);
    void showAtLogin();
    // Import and Export: contacts from a file into the mode's table, or the table into a file.
    void imp_Click();
    void expo_Click();
    // The work's report of what it did; nothing when the user cancelled.
    using ExchangeWork = std::function<std::optional<std::string>(data::ContactTable&, const exchange::Options&)>;
    // Runs `work` on the mode's table with a progress dialog and says how it went; true
    // when it finished (not cancelled, no failure).
    bool runExchange(const ExchangeWords& words, const QString& file, const ExchangeWork& work);
    // The same without the summary box: the report, or nothing once a failure or a cancel
    // has been said.
    std::optional<std::string> runWithProgress(const ExchangeWords& words, const QString& file,
                                               const ExchangeWork& work);
    // Sync: the mode's table and the folder chosen for it (asked for first when there is
    // none yet) brought level in one pass, or in two with the mode's command between them;
    // Sync Folder: the folder and the command chosen, kept per mode.
    void sync_Click();
    void syncFolder_Click();
    QString chooseSyncFolder();
    // The command run to its end with a progress dialog whose Cancel stops it; false once
    // its failure or the cancel has been said.
    bool runSyncCommand(const QString& command);
    // Deleted records and whole copies of the file: Undo Delete, Back Up and Restore.
    void undel_Click();
    void deleted_Click();
    // Find...: the find window; and the find index of the loaded table made beforehand.
    void findItem_Click();
    void prepareFind();
    void bkup_Click();
    void rstr_Click();
    std::filesystem::path databaseFile() const;
    void Exit();
    // Makes a window with `factory` and shows it modally, kept in `holder` while it lives;
    // nothing without a factory.
    void openModal(const WindowFactory& factory, QPointer<QWidget>* holder = nullptr);

    const settings::InstallSettings& settings_;
    Windows windows_;
    QString proposedRecNo;  // Add New's proposal, shown in rec1
    bool validationFailed = false;
    QDate birthDate;  // set by validate from the three date controls
    std::unique_ptr<data::Connection> cn_;
    std::unique_ptr<data::Recordset> rs_;
    std::unique_ptr<credits::RecordCounter> counter_;
    toolkit::ShortcutGuard* shortcuts_ = nullptr;
    bool loaded_ = false;
    bool ended_ = false;
    bool exiting_ = false;
    bool preparingFind_ = false;  // its progress lets events run: one started meanwhile leaves it the work
};

}  // namespace records
