// Hostile texts typed and pasted into every free-text box of the records window: what a
// box holds after its typing rules is what is stored and read back, byte for byte, by the
// display, the search window and an export and import; the tables stay as they were.

#include "hostile_figures.h"
#include "hostile_texts.h"
#include "records/field_rules.h"
#include "search/form6.h"
#include "search/search_window.h"
#include "tests/records/records_fixture.h"
#include "common/toolkit/multi_line_box.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace records_test;
using records::form1;

namespace {

// Typed text passes the box as single key events, pasted text arrives in one piece from the
// clipboard, so a box's rules can treat the two differently.
enum class Way { Typed, Pasted };

// A box of the entry frame, the column it is stored in, and where it is shown again.
struct Field {
    const char* name;
    // Functions of the window and not pointers, because the tests build a new window for each run
    // while this table is built once.
    std::function<QWidget*(form1&)> box;
    // Index into a row as the fixture reads it; column 0 is the record number.
    int column;
    bool trimmed;  // the save takes the blanks off both ends
    std::function<QString(form1&)> display;
    std::function<QString(search::form6&)> detail;  // null: the search window does not show it
};

// Whatever is not a QLineEdit is taken for a MultiLineBox without a check. A field with another
// kind of widget needs a branch of its own here and in enter().
QString textOf(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) return line->text();
    return static_cast<toolkit::MultiLineBox*>(box)->text();
}

// The order matters: the test keeps the held texts in a list with the same indexes, and treats
// entry 0 as the name, the one box that may not stay empty.
const std::vector<Field>& fields() {
    static const std::vector<Field> all = {
        {"name", [](form1& w) { return w.tnam; }, 1, false, [](form1& w) { return w.label32[2]->text(); },
         [](search::form6& s) { return s.Text3->text(); }},
        {"phone", [](form1& w) { return w.tph; }, 5, false, [](form1& w) { return w.label32[6]->text(); },
         [](search::form6& s) { return s.Text7->text(); }},
        {"mobile", [](form1& w) { return w.mob1; }, 6, false, [](form1& w) { return w.label32[7]->text(); },
         [](search::form6& s) { return s.Text11->text(); }},
        {"address", [](form1& w) { return w.tadd1; }, 7, true, [](form1& w) { return w.t2->text(); },
         [](search::form6& s) { return s.Text8->text(); }},
        {"city", [](form1& w) { return w.tcty; }, 8, true, [](form1& w) { return w.label32[8]->text(); },
         [](search::form6& s) { return s.Text9->text(); }},
        {"country", [](form1& w) { return w.tcry; }, 9, true, [](form1& w) { return w.label32[9]->text(); },
         [](search::form6& s) { return s.Text10->text(); }},
        {"e-mail", [](form1& w) { return w.tem1; }, 10, true, [](form1& w) { return w.t1->text(); },
         [](search::form6& s) { return s.Text2->text(); }},
        {"web page", [](form1& w) { return w.web1; }, 11, true, [](form1& w) { return w.Label2->text(); }, nullptr},
    };
    return all;
}

// The labels that show stored text: markup in them is shown as the text it is.
bool showsAsMarkup(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The key a keyboard presses for a character, as its event carries it; any other
// character comes as text alone, as an input method gives it.
std::pair<int, Qt::KeyboardModifiers> keyFor(char32_t c) {
    switch (c) {
    case U'\t': return {Qt::Key_Tab, Qt::NoModifier};
    case U'\r': return {Qt::Key_Return, Qt::NoModifier};
    // A line feed and a NUL have no key of their own; they come as Ctrl+J and Ctrl+@.
    case U'\n': return {Qt::Key_J, Qt::ControlModifier};
    case 0x1b: return {Qt::Key_Escape, Qt::NoModifier};
    case 0: return {Qt::Key_At, Qt::ControlModifier};
    default: break;
    }
    // Qt has one key code for both cases of a letter, equal to the capital's code: 'c' gives Key_C
    // alone, 'C' gives Key_C with Shift.
    if (c >= U'a' && c <= U'z') return {Qt::Key_A + static_cast<int>(c - U'a'), Qt::NoModifier};
    if (c >= U'A' && c <= U'Z') return {Qt::Key_A + static_cast<int>(c - U'A'), Qt::ShiftModifier};
    // Has to stand after the letters: the code of 'a' is not the key code of A.
    if (c < 0x7f) return {static_cast<int>(c), Qt::NoModifier};  // digits and signs: their key is their code
    return {0, Qt::NoModifier};
}

// Goes by code points, not UTF-16 units, so a character outside the basic plane comes as one press
// whose text holds both surrogates. The events are sent straight to the box and handled before the
// next one, so a tab that moves the focus doesn't lead the rest of the text elsewhere.
void typeInto(QWidget* box, const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        const auto [key, modifiers] = keyFor(c);
        const QString typed = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, typed);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, typed);
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
}

// The box is not cleared first; the text goes in at the cursor. Pasting replaces what the
// clipboard held.
void enter(QWidget* box, const QString& text, Way way) {
    box->setFocus();
    if (way == Way::Typed) {
        typeInto(box, text);
        return;
    }
    QApplication::clipboard()->setText(text);
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->paste();
    } else {
        static_cast<toolkit::MultiLineBox*>(box)->paste();
    }
}

// The records window over a register of two contacts, one in each table, with the search window
// attached. The tests build a new one for each run, so the row counts they expect don't depend on
// earlier texts.
struct Register : RecordsWindow {
    Register() {
        db.addContact("reminder", asha());  // 7
        db.addContact("personal", mohan());
        make();
        // Filled with the search window before it is handed over; openSearch() relies on that
        // entry.
        records::Windows windows;
        search::addSearchWindow(windows, db.settings());
        window->setWindows(windows);
        window->showWindow();
        // Messages from the start are dropped, so that a box found later belongs to what the test
        // did.
        shell.boxes.clear();
    }
    // Runs before the base class is destroyed, so the search windows are gone before the records
    // window and its database. A QPointer whose widget is already deleted holds null, and deleting
    // null does nothing.
    ~Register() {
        for (const QPointer<QWidget>& modal : shell.modals) delete modal.data();
    }
    // An unknown number gives an empty row, which the caller notices by its size.
    std::vector<std::string> row(const std::string& table, const std::string& recNo) const {
        for (const auto& r : db.rows(table))
            if (r[0] == recNo) return r;
        return {};
    }
    // Every table there, each row read, nothing else written.
    bool tablesIntact(std::size_t publicRows) const {
        try {
            return db.rows("reminder").size() == publicRows && db.rows("personal").size() == 1 &&
                   db.rows("pass").size() == 1;
        } catch (...) {  // a table gone: the fixture's reader says so by throwing
            return false;
        }
    }
    // The count before the trigger tells a newly opened window from an earlier one still in the
    // list. Null if nothing opened or if it was another kind of window.
    search::form6* openSearch() {
        const qsizetype before = shell.modals.size();
        window->fnd->trigger();
        return shell.modals.size() > before ? qobject_cast<search::form6*>(shell.modals.back().data()) : nullptr;
    }
};

// The search goes on in the event loop after the click, so events have to be processed until it is
// done. After 60 seconds the wait ends without a failure of its own, and the caller judges
// whatever is listed by then.
void runSearch(search::form6& form) {
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    const QDeadlineTimer deadline(60'000);
    while (form.listing() && !deadline.hasExpired()) QCoreApplication::processEvents();
}

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

// Each text, typed and pasted, into all eight boxes of one new record.
TEST(HostileFields, WhatTheBoxesHoldIsStoredAndReadBack) {
    // The first three failure counts go by runs, markupShown by labels, so one run can add up to
    // six to it.
    int runs = 0, storeFailures = 0, displayFailures = 0, searchFailures = 0, markupShown = 0;
    for (const hostile::HostileText& t : hostile::fieldTexts()) {
        for (const Way way : {Way::Typed, Way::Pasted}) {
            SCOPED_TRACE(std::string(t.name) + (way == Way::Typed ? ", typed" : ", pasted"));
            ++runs;
            Register r;
            form1& w = *r.window;
            w.Command5->click();
            // The other boxes get fixed, ordinary values, so that only the text under test can
            // cause trouble in the save.
            w.cat1->setEditText("Mr.");
            w.cmbdd->setCurrentIndex(4);
            w.cmbmm->setCurrentIndex(3);
            w.txtyr->setText("1980");
            std::vector<QString> held;
            for (const Field& f : fields()) {
                enter(f.box(w), t.text, way);
                // What the box holds is the measure from here on, not the text that was entered:
                // characters a typing rule drops are no loss.
                held.push_back(textOf(f.box(w)));
            }
            // A name the typing rules left empty is refused by design; a letter keeps the save going.
            if (held[0].isEmpty()) {
                w.tnam->setText("Q");
                held[0] = "Q";
            }
            // Read before the save, so that the row is looked up by the number the form had given
            // the record.
            const QString recNo = w.rec1->text();
            w.Command8->click();
            // The save has to go through without a message; if one came, its text is shown with
            // the failure.
            EXPECT_TRUE(r.shell.boxes.empty()) << (r.shell.boxes.empty() ? "" : utf8(r.shell.boxes[0].text));

            const std::vector<std::string> stored = r.row("reminder", utf8(recNo));
            // Two rows are expected: the contact the register started with and the one just saved.
            bool stores = stored.size() == 13 && r.tablesIntact(2);
            // A record that wasn't stored counts as a failure of the display and of the search as
            // well.
            bool displays = stores, searches = stores;
            // The condition keeps a missing row from being indexed, and ends the comparison at the
            // first column that differs.
            for (std::size_t i = 0; stores && i < fields().size(); ++i) {
                const Field& f = fields()[i];
                // Blanks around a city are expected to be gone, while those around a name are
                // expected to be stored.
                QString want = f.trimmed ? records::trimSpaces(held[i]) : held[i];
                // Tested after trimming, so a web page box holding only blanks is stored as "No
                // Webpage" too.
                if (f.column == 11 && want.isEmpty()) want = "No Webpage";
                const bool same = stored[f.column] == utf8(want);
                EXPECT_TRUE(same) << f.name << ": held '" << utf8(held[i]) << "', stored '" << stored[f.column] << "'";
                stores = stores && same;
                // Compared with the stored column and not with the box, so that a fault in showing
                // is told from one in storing.
                const bool shown = f.display(w) == QString::fromStdString(stored[f.column]);
                EXPECT_TRUE(shown) << f.name << " shows '" << utf8(f.display(w)) << "'";
                displays = displays && shown;
            }
            for (QLabel* label : {w.label32[2], w.label32[6], w.label32[7], w.label32[8], w.label32[9], w.Label2}) {
                const bool markup = showsAsMarkup(label);
                EXPECT_FALSE(markup) << utf8(label->objectName()) << " renders its text as markup";
                markupShown += markup ? 1 : 0;
            }

            search::form6* form = r.openSearch();
            // Without a stored row there is nothing to compare the details with, so the search is
            // then counted as failed without being run.
            if (form && stores) {
                form->Text1->setText(recNo);
                runSearch(*form);
                // The search was for one record number, so the first row listed is the one whose
                // details are read.
                form->List1->setCurrentIndex(form->List1->model()->index(0, 0));
                for (std::size_t i = 0; i < fields().size(); ++i) {
                    const Field& f = fields()[i];
                    if (!f.detail) continue;
                    const bool same = utf8(f.detail(*form)) == stored[f.column];
                    EXPECT_TRUE(same) << f.name << " in the search window: '" << utf8(f.detail(*form)) << "'";
                    searches = searches && same;
                }
            } else {
                searches = false;
            }
            // Reports what the checks on single fields don't: a missing row, a wrong number of
            // columns or a table that changed.
            EXPECT_TRUE(stores);
            storeFailures += stores ? 0 : 1;
            displayFailures += displays ? 0 : 1;
            searchFailures += searches ? 0 : 1;
        }
    }
    hostile::figure("hostile texts typed and pasted into the eight text boxes, stored and read back byte for byte",
                    runs, storeFailures, "what each box held is the stored column; every table still there");
    hostile::figure("the same records shown in the records window", runs, displayFailures + markupShown,
                    std::to_string(markupShown) + " labels rendering stored text as markup");
    hostile::figure("the same records found by number in the search window", runs, searchFailures,
                    "the details show the stored bytes");
}

// The search box's typing rules take digits and "*" only; pasted text reaches the search
// whole, and finds only a record of exactly that number.
TEST(HostileSearch, TypedAndPastedNumbersFindOnlyTheirRecord) {
    int runs = 0, failures = 0;
    std::vector<hostile::HostileText> texts = hostile::fieldTexts();
    // These three are aimed at record 7 of the register: put unguarded into a statement they could
    // break it or list a record that wasn't asked for.
    texts.push_back({"the record's number around a quote", "7'"});
    texts.push_back({"SQL that is always true", "7 OR 1=1"});
    texts.push_back({"a LIKE wildcard", "%"});
    for (const hostile::HostileText& t : texts) {
        for (const Way way : {Way::Typed, Way::Pasted}) {
            SCOPED_TRACE(std::string(t.name) + (way == Way::Typed ? ", typed" : ", pasted"));
            ++runs;
            Register r;
            search::form6* form = r.openSearch();
            ASSERT_TRUE(form);
            // enter() adds to what the box holds, so it has to be empty first.
            form->Text1->clear();
            enter(form->Text1, t.text, way);
            // Typed, "7'" leaves 7 in the box and must find the record; pasted it stays "7'" and
            // must find nothing. Typed "7 OR 1=1" leaves 711, a number no record has.
            const QString held = form->Text1->text();
            r.shell.boxes.clear();
            runSearch(*form);
            const int listed = form->List1->model()->rowCount();
            // "*" lists all the public records, and this register has just one.
            const int expected = held == "*" || held == "7" ? 1 : 0;
            // An empty box must be refused with this one message and no other.
            const bool refusedEmpty = held.isEmpty() && r.shell.boxes.size() == 1 &&
                                      r.shell.boxes[0].text == "Enter Record Number ?";
            // The table check applies to both outcomes. For an empty box the refusal decides;
            // otherwise the listed count must match and no message may have come up.
            const bool ok = r.tablesIntact(1) && (held.isEmpty() ? refusedEmpty : listed == expected &&
                                                  r.shell.boxes.empty());
            EXPECT_TRUE(ok) << "held '" << utf8(held) << "', listed " << listed;
            failures += ok ? 0 : 1;
        }
    }
    hostile::figure("hostile texts typed and pasted into the search box", runs, failures,
                    "only an exact record number lists a record; tables intact");
}

// Records holding every hostile text in every text column go out as vCard 4.0, vCard 3.0
// and CSV and come into an empty register: the same rows, save what no box can hold (a
// control character other than tab and line feed, a carriage return's line break).
TEST(HostileExchange, ExportAndImportKeepTheBytes) {
    // Gives the text as a box would hold it: a carriage return before a line feed is dropped, one
    // standing alone becomes a line feed, and other control characters below 0x20 except tab go.
    // "a\r\nb\rc" becomes "a\nb\nc". The byte is made unsigned because the bytes of UTF-8 above
    // 0x7f could otherwise be negative and be dropped as control characters.
    const auto plain = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '\r') {
                if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
            } else if (c >= 0x20 || c == '\n' || c == '\t') {
                out += text[i];
            }
        }
        return out;
    };
    // Uses the program's own trimming, so that what counts as a blank is the same on both sides.
    const auto trimmed = [](const std::string& text) { return records::trimSpaces(QString::fromStdString(text)).toStdString(); };
    const std::vector<hostile::HostileText> texts = hostile::fieldTexts();
    // Both vCard versions end in .vcf, so the export is told which one to write by the filter the
    // dialog answers with.
    const struct {
        const char* name;
        const char* file;
        const char* filter;
    } formats[] = {
        {"vCard 4.0", "out.vcf", "vCard 4.0 (*.vcf)"},
        {"vCard 3.0", "out3.vcf", "vCard 3.0 (*.vcf)"},
        {"CSV", "out.csv", "CSV (*.csv)"},
    };
    int runs = 0, failures = 0;
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        RecordsWindow from;
        // Rising numbers keep the rows in the order of the texts, so that texts[i] names the
        // record in row i.
        long long number = 100;
        for (const hostile::HostileText& t : texts) {
            const std::string text = t.text.toStdString();
            Contact c{number++, text, "1980-04-05"};
            c.phone = c.mobile = c.address = c.city = c.country = c.email = c.webpage = text;
            // Written into the table directly, past the typing rules of the boxes, so that control
            // characters reach the export too.
            from.db.addContact("reminder", c);
        }
        from.start();
        const std::filesystem::path file = from.db.folder() / format.file;
        // The answer is queued before the action is triggered, since the file dialog takes it from
        // there.
        from.shell.fileAnswers.push_back({QString::fromStdString(file.string()), format.filter});
        from.window->expo->trigger();

        // `from` has to stay alive during the import: the file lies in its folder, and its rows
        // are compared afterwards.
        RecordsWindow into;
        into.start();
        into.shell.fileAnswers.push_back({QString::fromStdString(file.string()), {}});
        into.window->imp->trigger();

        const auto before = from.db.rows("reminder");
        const auto after = into.db.rows("reminder");
        // arg() replaces both places of %1: with 12 texts it reads "Read 12, added 12, ...".
        const QString summary = QStringLiteral("Read %1, added %1, updated 0, unchanged 0, skipped 0.").arg(texts.size());
        EXPECT_FALSE(into.shell.boxes.empty());
        if (!into.shell.boxes.empty()) {
            EXPECT_EQ(utf8(into.shell.boxes.back().text), utf8(summary));
        }
        // Fatal, because the loop below takes the rows in pairs by their index.
        ASSERT_EQ(after.size(), before.size()) << "an import lost or added records";
        for (std::size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(texts[i].name);
            ++runs;
            // The record number must come through as well, which also shows that the two rows
            // belong together.
            bool ok = after[i][0] == before[i][0];
            // The same eight columns the boxes of the first test fill.
            for (const int column : {1, 5, 6, 7, 8, 9, 10, 11}) {
                std::string want = plain(before[i][column]);
                // Only address, city, country, e-mail and web page are trimmed. Control characters
                // have to go first: a blank, \x01 and a blank become two blanks and then nothing,
                // which for the web page means "No Webpage".
                if (column >= 7) want = trimmed(want);
                if (column == 1) want = plain(before[i][column]);
                if (column == 11 && want.empty()) want = "No Webpage";
                const bool same = after[i][column] == want;
                EXPECT_TRUE(same) << "column " << column << ": '" << before[i][column] << "' came back as '"
                                  << after[i][column] << "'";
                ok = ok && same;
            }
            // Counts records, not columns: one with several wrong columns is one failure.
            failures += ok ? 0 : 1;
        }
    }
    hostile::figure("records of hostile texts exported (vCard 4.0, 3.0, CSV) and imported into an empty register",
                    runs, failures, "each column back byte for byte but the control characters no box holds");
}
