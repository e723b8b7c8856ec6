// form1: saving — Update: the checks of the entry, then the writing and storing of the row.

#include "records/form1.h"

#include "common/data/error.h"
#include "common/data/recordset.h"
#include "common/toolkit/database_messages.h"
#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/shell.h"
#include "records/field_rules.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace records {
namespace {

int currentYear() { return toolkit::shell().today().year(); }

// Pasted text can put anything into the record-number box; only digits make a number.
bool isDigits(const QString& text) {
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return !text.isEmpty();
}

data::Value textValue(const QString& text) { return data::Value(text.toStdString()); }

}  // namespace

// Update
void form1::Command8_Click() {
    validationFailed = false;
    validate();
    if (!validationFailed) update();
}

void form1::validate() {
    using toolkit::Icon;
    birthDate = records::birthDate(cmbdd->currentIndex(), cmbmm->currentIndex(), txtyr->text());
    const QString number = rec1->text();
    if (number.isEmpty())
        return refuse(QStringLiteral("Enter Record Number !"), QStringLiteral("Record Number !"), Icon::Critical, rec1,
                      true);
    if (numericValue(number) == 0 || !isDigits(trimSpaces(number)))
        return refuse(QStringLiteral("Enter Record Number Correctly !"), QStringLiteral("Record Number !"),
                      Icon::Critical, rec1, true);
    const std::optional<QString> sex = sexForCategory(cat1->currentText());
    if (!sex)
        return refuse(QStringLiteral("Please Select a Category !"), QStringLiteral("Category !"), Icon::Information,
                      cat1, false);
    cmbsex->setText(*sex);  // even when a later check fails
    if (tnam->text().isEmpty())
        return refuse(QStringLiteral("Enter The Name of The Person !"), QStringLiteral("Error ?"), Icon::Critical,
                      tnam, true);
    if (!birthDate.isValid())
        return refuse(QStringLiteral("Enter Valid Date Of Birth !"), QStringLiteral("Invalid Option"), Icon::Critical,
                      nullptr, false);
    if (!isYearOfBirthAcceptedOnSave(numericValue(txtyr->text()), currentYear()))
        return refuse(QStringLiteral("Enter Year of Birth Correctly !"), QStringLiteral("Error ?"), Icon::Critical,
                      txtyr, true);
}

// One message, the flag raised, and the focus to the box at fault.
void form1::refuse(const QString& text, const QString& title, toolkit::Icon icon, QWidget* focus, bool selectAll) {
    toolkit::shell().messageBox(text, title, icon);
    validationFailed = true;
    if (focus && selectAll) {
        focusWithWholeText(focus);
    } else if (focus) {
        focus->setFocus();
    }
}

// A locked box (the record number while modifying) cannot take the focus: it stays put.
void form1::focusWithWholeText(QWidget* box) {
    if (!box->isEnabled()) return;
    box->setFocus();
    toolkit::shell().selectWholeText();
}

void form1::update() {
    tage->setText(ageFromYear(currentYear(), txtyr->text()));
    // Set only when it changes: the box keeps its caret and undo for a failed save.
    if (const QString page = webpageOnSave(web1->text()); page != web1->text()) web1->setText(page);
    try {
        writeColumns();
        rs_->update();
    } catch (const data::Error& e) {
        // The entry stays as it is, every value kept, the row still pending.
        if (e.number() == data::kIntegrityViolation) {
            toolkit::shell().messageBox(QStringLiteral("Record Number Already Exists !"), QStringLiteral("Error !"),
                                        toolkit::Icon::Information);
            focusWithWholeText(rec1);
        }
        reportedAsInUse(e);
        return;
    }
    applyState(State::Browse);
    // Counted as soon as the row is stored, so a display that fails cannot leave it out.
    if (Label17->text() == QLatin1String("an")) setRecordCount(recordCount() + 1);
    try {
        movefields();
    } catch (const data::Error&) {
    }
    sayShownRecord(QStringLiteral("Saved"));
}

bool form1::reportedAsInUse(const data::Error& e) {
    if (e.number() != data::kCurrentlyLocked) return false;
    toolkit::shell().messageBox(messages::kInUseMessage, QStringLiteral("Error !"), toolkit::Icon::Critical);
    return true;
}

void form1::writeColumns() {
    rs_->setField(0, textValue(trimSpaces(rec1->text())));
    rs_->setField(1, textValue(tnam->text()));
    rs_->setField(2, data::Value(data::Date{birthDate.year(), birthDate.month(), birthDate.day()}));
    rs_->setField(3, textValue(tage->text()));
    rs_->setField(4, textValue(cmbsex->text()));
    rs_->setField(5, textValue(tph->text()));
    rs_->setField(6, textValue(mob1->text()));
    rs_->setField(7, textValue(trimSpaces(tadd1->text())));
    rs_->setField(8, textValue(trimSpaces(tcty->text())));
    rs_->setField(9, textValue(trimSpaces(tcry->text())));
    rs_->setField(10, textValue(trimSpaces(tem1->text())));
    rs_->setField(11, textValue(trimSpaces(web1->text())));
    rs_->setField(12, textValue(trimSpaces(cat1->currentText())));
}

}  // namespace records
