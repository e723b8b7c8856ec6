// form1: field rules — what each entry box takes as it is typed into, what happens when it
// receives the focus, and the choice of a form of address.

#include "records/form1.h"

#include "common/toolkit/box_events.h"
#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/shell.h"
#include "records/field_rules.h"
#include "records/key_rules.h"

#include <QComboBox>
#include <QLineEdit>

namespace records {
namespace {

// A refused character is dropped, with the beep its rule asks for.
std::optional<char32_t> takeTyped(const KeyRule& rule, char32_t typed) {
    const KeyDecision decision = decideKey(rule, typed);
    if (decision.beep) toolkit::shell().beep();
    return decision.taken;
}

}  // namespace

void form1::installFieldRules() {
    installKeyRules();
    installFocusRules();
    installCategoryRule();
}

void form1::installKeyRules() {
    const std::pair<QWidget*, EntryBox> boxes[] = {
        {rec1, EntryBox::rec1}, {cat1, EntryBox::cat1}, {tnam, EntryBox::tnam},   {txtyr, EntryBox::txtyr},
        {tph, EntryBox::tph},   {mob1, EntryBox::mob1}, {tadd1, EntryBox::tadd1}, {tcty, EntryBox::tcty},
        {tcry, EntryBox::tcry}, {tem1, EntryBox::tem1}, {web1, EntryBox::web1},
    };
    for (const auto& [box, name] : boxes)
        toolkit::onKeyPress(box, [rule = keyRule(name)](char32_t typed) { return takeTyped(rule, typed); });
}

// Most single-line boxes select their whole text on the focus, so typing replaces the old
// value; the year box keeps its caret where it was.
void form1::installFocusRules() {
    for (QWidget* box : std::initializer_list<QWidget*>{rec1, tnam, mob1, tcty, tcry})
        toolkit::onGotFocus(box, [] { toolkit::shell().selectWholeText(); });
    toolkit::onGotFocus(tph, [this] { tph_GotFocus(); });
    toolkit::keepCaretOnTabFocus(txtyr);
}

// The phone box follows the year box: entering it fills the age, or sends the user back
// to a year that cannot be right. The selection then falls on whichever box has the focus.
void form1::tph_GotFocus() {
    const QString year = txtyr->text();
    const int currentYear = toolkit::shell().today().year();
    if (!year.isEmpty()) {
        if (isYearOfBirthAcceptedOnEntry(numericValue(year), currentYear)) {
            tage->setText(ageFromYear(currentYear, year));
        } else {
            toolkit::shell().messageBox(QStringLiteral("Enter Your Year of Birth Correctly !"),
                                        QStringLiteral("Error ?"), toolkit::Icon::Critical);
            txtyr->setFocus();
        }
    }
    toolkit::shell().selectWholeText();
}

// Only a choice from the list sets the sex; the save derives it from typed text. An
// editable combo box would take typed text that matches an item as a choice of it when
// editing ends (leaving the box, Enter): that link is cut.
void form1::installCategoryRule() {
    QObject::disconnect(cat1->lineEdit(), &QLineEdit::editingFinished, cat1, nullptr);
    connect(cat1, &QComboBox::activated, this, &form1::cat1_Click);
}

void form1::cat1_Click(int index) {
    if (const std::optional<QString> sex = sexForCategory(cat1->itemText(index))) cmbsex->setText(*sex);
}

}  // namespace records
