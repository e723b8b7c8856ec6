#pragma once
// The login window: asks for the personal-mode password while the records window is
// hidden, and on an accepted password switches the records window to personal mode.
//
//   txtPass   the password box ("*"); disabled when no password is set
//   Text1     below the window's edge, never seen: the stored value (hash or marker)
//   cmdOK     default button (Enter)      cmdCancel   cancel button (Escape)

#include "common/settings/install_settings.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace records {
class form1;
}

namespace personal {

class Form2 : public QDialog {
    Q_OBJECT
public:
    Form2(records::form1& records, const settings::InstallSettings& settings);

    // Reads the stored password; false when it cannot be read (a message has said why).
    bool Load();

    QLineEdit* txtPass;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* lblLabels1;
    QLineEdit* Text1;

protected:
    void reject() override;  // Escape: Cancel
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();
    void switchRecordsToPersonalMode();

    records::form1& records_;
    const settings::InstallSettings& settings_;
};

}  // namespace personal
