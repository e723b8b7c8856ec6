#pragma once
// The change-password window, modal over the records window in personal mode: the old
// password, the new one and its confirmation, checked in that order; the new password is
// stored as its hash.
//
//   Text1  old password (disabled when none is set)    Text2  new    Text3  confirmation
//   Text4  invisible: the stored value (hash or marker)
//   Command1  OK, default button (Enter)               Command2  Cancel (Escape does nothing)

#include "access/pass_record.h"
#include "common/settings/install_settings.h"
#include "common/toolkit/shell.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace personal {

class Form7 : public QDialog {
    Q_OBJECT
public:
    explicit Form7(const settings::InstallSettings& settings);

    // Opens the password record; false when it cannot be read (a message has said why).
    bool Load();

    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text3;
    QLineEdit* Text4;
    QPushButton* Command1;
    QPushButton* Command2;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Command1_Click();
    void Command2_Click();
    void refuse(const QString& text, const QString& title, toolkit::Icon icon, QLineEdit* box, bool selectAll);
    [[nodiscard]] bool storeNewPassword();  // false: nothing changed

    const settings::InstallSettings& settings_;
    std::optional<PassRecord> pass_;  // open from Load until the window goes
};

}  // namespace personal
