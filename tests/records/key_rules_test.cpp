// What each entry box makes of a key press, without a window: the character the key types
// (by key and modifiers, as a test's Ctrl+V carries the text "v"), then the box's rule.

#include "common/toolkit/box_events.h"
#include "records/key_rules.h"

#include <QString>

#include <gtest/gtest.h>

using records::EntryBox;

namespace {

// TypesNothing means the press yields an empty string, so no rule is asked. Takes means one
// character goes into the box, perhaps changed on the way. Beeps means the rule refuses the
// character and its decision asks for the beep.
enum class Outcome { TypesNothing, Takes, Beeps };

// One row of the table below. Rows are filled by position, so a field added or moved here shifts
// the meaning of each row; takes stands last because its default lets rows that take nothing leave
// it out.
struct KeyCase {
    const char* name;
    EntryBox box;
    int key;
    Qt::KeyboardModifiers modifiers;
    // UTF-16 ending in a zero, which is where QString::fromUtf16 stops reading. An empty literal
    // stands for an event that carries no text.
    const char16_t* text;  // what the key event carries
    Outcome outcome;
    // The character after the rule's change of case, not the one typed: "a" in tnam is expected as
    // U'A', in cat1 as U'm' for "m". Read only when outcome is Takes.
    char32_t takes = 0;
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// Key, modifiers and text are given separately because they can disagree. Ctrl+Backspace carries
// no text and still has to type one character, which rec1 then refuses though it takes a plain
// Backspace. Ctrl+V may carry "v" or U+0016; mob1 refuses both, and the tadd1 row shows that "v"
// with Ctrl arrives as U+0016. Accented, Greek and Arabic-Indic characters pin down that the sets
// hold no more than they should and that the change of case reaches beyond ASCII.
const KeyCase kKeyCases[] = {
    // Keys that type no character reach no rule.
    {"Tab in the record number", EntryBox::rec1, Qt::Key_Tab, kNone, u"\t", Outcome::TypesNothing},
    {"Shift+Tab in the name", EntryBox::tnam, Qt::Key_Backtab, Qt::ShiftModifier, u"", Outcome::TypesNothing},
    {"Tab in the address", EntryBox::tadd1, Qt::Key_Tab, kNone, u"\t", Outcome::TypesNothing},
    {"Delete in the year", EntryBox::txtyr, Qt::Key_Delete, kNone, u"\x7f", Outcome::TypesNothing},
    {"Home of the selection keys", EntryBox::tph, Qt::Key_Home, kNone, u"", Outcome::TypesNothing},
    {"Shift+End of the selection keys", EntryBox::tph, Qt::Key_End, Qt::ShiftModifier, u"",
     Outcome::TypesNothing},
    {"Ctrl with a digit", EntryBox::rec1, Qt::Key_1, kCtrl, u"1", Outcome::TypesNothing},

    {"digit in the record number", EntryBox::rec1, Qt::Key_7, kNone, u"7", Outcome::Takes, U'7'},
    {"letter in the record number", EntryBox::rec1, Qt::Key_A, kNone, u"a", Outcome::Beeps},
    {"Backspace in the record number", EntryBox::rec1, Qt::Key_Backspace, kNone, u"\b", Outcome::Takes, U'\b'},
    {"Ctrl+Backspace in the record number", EntryBox::rec1, Qt::Key_Backspace, kCtrl, u"", Outcome::Beeps},
    {"Arabic-Indic digit in the record number", EntryBox::rec1, 0, kNone, u"\u0663", Outcome::Beeps},
    {"Enter in the record number", EntryBox::rec1, Qt::Key_Return, kNone, u"\r", Outcome::Beeps},
    {"keypad Enter in the year", EntryBox::txtyr, Qt::Key_Enter, Qt::KeypadModifier, u"\r", Outcome::Beeps},
    {"Ctrl+Enter in the name", EntryBox::tnam, Qt::Key_Return, kCtrl, u"\r", Outcome::Beeps},
    {"Escape in the year", EntryBox::txtyr, Qt::Key_Escape, kNone, u"\x1b", Outcome::Beeps},
    {"Ctrl+C in the phone", EntryBox::tph, Qt::Key_C, kCtrl, u"c", Outcome::Beeps},
    {"Ctrl+V as a test sends it", EntryBox::mob1, Qt::Key_V, kCtrl, u"v", Outcome::Beeps},
    {"Ctrl+V as the keyboard sends it", EntryBox::mob1, Qt::Key_V, kCtrl, u"\x16", Outcome::Beeps},
    {"Ctrl+Z in the city", EntryBox::tcty, Qt::Key_Z, kCtrl, u"z", Outcome::Beeps},
    {"Ctrl+Shift+Z in the country", EntryBox::tcry, Qt::Key_Z, kCtrl | Qt::ShiftModifier, u"Z", Outcome::Beeps},

    {"small letter in the name", EntryBox::tnam, Qt::Key_A, kNone, u"a", Outcome::Takes, U'A'},
    {"capital in the name", EntryBox::tnam, Qt::Key_Z, Qt::ShiftModifier, u"Z", Outcome::Takes, U'Z'},
    {"space in the name", EntryBox::tnam, Qt::Key_Space, kNone, u" ", Outcome::Takes, U' '},
    {"full stop in the name", EntryBox::tnam, Qt::Key_Period, kNone, u".", Outcome::Takes, U'.'},
    {"apostrophe in the name", EntryBox::tnam, Qt::Key_Apostrophe, kNone, u"'", Outcome::Beeps},
    {"hyphen in the name", EntryBox::tnam, Qt::Key_Minus, kNone, u"-", Outcome::Beeps},
    {"digit in the name", EntryBox::tnam, Qt::Key_3, kNone, u"3", Outcome::Beeps},
    {"accented letter in the name", EntryBox::tnam, Qt::Key_Eacute, kNone, u"\u00e9", Outcome::Beeps},
    {"letter with Alt in the name", EntryBox::tnam, Qt::Key_Q, Qt::AltModifier, u"q", Outcome::Takes, U'Q'},

    {"digit in the year", EntryBox::txtyr, Qt::Key_1, kNone, u"1", Outcome::Takes, U'1'},
    {"hyphen in the year", EntryBox::txtyr, Qt::Key_Minus, kNone, u"-", Outcome::Beeps},

    {"hyphen in the phone", EntryBox::tph, Qt::Key_Minus, kNone, u"-", Outcome::Takes, U'-'},
    {"comma in the phone", EntryBox::tph, Qt::Key_Comma, kNone, u",", Outcome::Takes, U','},
    {"space in the phone", EntryBox::tph, Qt::Key_Space, kNone, u" ", Outcome::Beeps},
    {"plus in the phone", EntryBox::tph, Qt::Key_Plus, kNone, u"+", Outcome::Beeps},
    {"bracket in the mobile", EntryBox::mob1, Qt::Key_ParenLeft, kNone, u"(", Outcome::Beeps},
    {"comma in the mobile", EntryBox::mob1, Qt::Key_Comma, kNone, u",", Outcome::Takes, U','},
    {"full stop in the mobile", EntryBox::mob1, Qt::Key_Period, kNone, u".", Outcome::Beeps},

    {"small letter in the city", EntryBox::tcty, Qt::Key_N, kNone, u"n", Outcome::Takes, U'N'},
    {"space in the city", EntryBox::tcty, Qt::Key_Space, kNone, u" ", Outcome::Beeps},
    {"full stop in the city", EntryBox::tcty, Qt::Key_Period, kNone, u".", Outcome::Beeps},
    {"hyphen in the country", EntryBox::tcry, Qt::Key_Minus, kNone, u"-", Outcome::Beeps},
    {"sharp s in the country", EntryBox::tcry, Qt::Key_ssharp, kNone, u"\u00df", Outcome::Beeps},
    {"Backspace in the country", EntryBox::tcry, Qt::Key_Backspace, kNone, u"\b", Outcome::Takes, U'\b'},

    // Boxes without a set take everything, Enter and the shortcuts' characters included.
    {"small letter in the address", EntryBox::tadd1, Qt::Key_A, kNone, u"a", Outcome::Takes, U'A'},
    {"accented letter in the address", EntryBox::tadd1, Qt::Key_Eacute, kNone, u"\u00e9", Outcome::Takes, U'\u00c9'},
    {"Greek letter in the address", EntryBox::tadd1, 0, kNone, u"\u03c9", Outcome::Takes, U'\u03a9'},
    {"digit in the address", EntryBox::tadd1, Qt::Key_1, kNone, u"1", Outcome::Takes, U'1'},
    {"Enter in the address", EntryBox::tadd1, Qt::Key_Return, kNone, u"\r", Outcome::Takes, U'\r'},
    {"Ctrl+V in the address", EntryBox::tadd1, Qt::Key_V, kCtrl, u"v", Outcome::Takes, U'\x16'},
    {"capital in the e-mail", EntryBox::tem1, Qt::Key_A, Qt::ShiftModifier, u"A", Outcome::Takes, U'a'},
    {"Greek capital in the e-mail", EntryBox::tem1, 0, kNone, u"\u03a9", Outcome::Takes, U'\u03c9'},
    {"at sign in the e-mail", EntryBox::tem1, Qt::Key_At, kNone, u"@", Outcome::Takes, U'@'},
    {"Enter in the e-mail", EntryBox::tem1, Qt::Key_Return, kNone, u"\r", Outcome::Takes, U'\r'},
    {"capital in the web page", EntryBox::web1, Qt::Key_W, Qt::ShiftModifier, u"W", Outcome::Takes, U'W'},
    {"Enter in the web page", EntryBox::web1, Qt::Key_Return, kNone, u"\r", Outcome::Takes, U'\r'},
    {"small letter in the category", EntryBox::cat1, Qt::Key_M, kNone, u"m", Outcome::Takes, U'm'},
    {"question mark in the category", EntryBox::cat1, Qt::Key_Question, kNone, u"?", Outcome::Takes, U'?'},
};

}  // namespace

// Runs each row through the two steps in order: typedCharacters turns the press into characters,
// then decideKey applies the box's rule to the one character found. For "a" in tnam that is U'a'
// first and {U'A', no beep} second.
TEST(KeyRules, EachBoxTakesChangesOrRefusesWhatAKeyTypes) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        // Whole code points, so that one typed character is one element whatever its UTF-16
        // length.
        const std::u32string typed =
            toolkit::typedCharacters(c.key, c.modifiers, QString::fromUtf16(c.text));
        if (c.outcome == Outcome::TypesNothing) {
            // Such a row ends here: with no character there is nothing to hand to decideKey.
            EXPECT_TRUE(typed.empty());
            continue;
        }
        // An assertion, not an expectation, because typed[0] is read next. It also ends the test,
        // so rows after a failing one are not tried.
        ASSERT_EQ(typed.size(), 1u);
        const records::KeyDecision decision = records::decideKey(records::keyRule(c.box), typed[0]);
        if (c.outcome == Outcome::Takes) {
            // Compares character and beep flag together, so a character taken with a beep fails
            // too. The extra parentheses keep the macro from splitting its arguments at the comma
            // inside the braces.
            EXPECT_EQ(decision, (records::KeyDecision{c.takes, false}));
        } else {
            // A refusal must carry no character at all; an unchanged or zero character would not
            // match nullopt.
            EXPECT_EQ(decision, (records::KeyDecision{std::nullopt, true}));
        }
    }
}

// The beep belongs to the rule, not to the refusal.
TEST(KeyRules, ARuleWithoutTheBeepDropsSilently) {
    // Built by hand, not taken from a box: the digit set, no change of case, and false for the
    // beep.
    const records::KeyRule quiet{records::kDigits, records::CaseChange::None, false};
    // The same refusal as a letter in rec1, but the flag stays false because the rule has it off.
    EXPECT_EQ(records::decideKey(quiet, U'x'), (records::KeyDecision{std::nullopt, false}));
    // Shows that the rule still accepts its digits, so the silence above is not that of a rule
    // that refuses everything.
    EXPECT_EQ(records::decideKey(quiet, U'5'), (records::KeyDecision{U'5', false}));
}
