/*
 * Decides what becomes of a character typed into an entry box. keyRule looks up the box's rule,
 * and decideKey applies it: the typed character is tested against the rule's set first, and its
 * case changes only once it is taken. No state is kept between keys.
 */
#include "records/key_rules.h"

#include <QChar>

namespace records {
namespace {

bool isIn(CharacterSet set, char32_t c) {
    // Needed before the tests below: a character of no listed kind, such as '@' or Enter, ends in
    // the default and would be refused even with every bit set.
    if (set == kAnyCharacter) return true;
    const auto has = [set](CharacterSet kind) { return (set & kind) != 0; };
    if (c >= U'0' && c <= U'9') return has(kDigits);
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return has(kLetters);
    switch (c) {
    case U' ': return has(kSpace);
    case U'.': return has(kFullStop);
    case U'-': return has(kHyphen);
    case U',': return has(kComma);
    case U'\b': return has(kBackspace);
    default: return false;
    }
}

char32_t changeCase(CaseChange change, char32_t c) {
    switch (change) {
    case CaseChange::None: break;
    // 'q' becomes 'Q' (0x71 - 0x61 + 0x41 = 0x51), while 'é' stays as typed.
    case CaseChange::SmallLettersToCapitals: return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
    case CaseChange::EveryCharacterToCapital: return QChar::toUpper(c);
    case CaseChange::EveryCharacterToSmall: return QChar::toLower(c);
    }
    return c;
}

}  // namespace

KeyRule keyRule(EntryBox box) {
    using enum CaseChange;
    // Backspace arrives as a typed character, so a restricted set has to name it or the box would
    // refuse it.
    constexpr CharacterSet kNumber = kDigits | kBackspace;
    constexpr CharacterSet kPhone = kDigits | kHyphen | kComma | kBackspace;
    constexpr CharacterSet kPlace = kLetters | kBackspace;
    switch (box) {
    case EntryBox::rec1: return {kNumber, None, true};
    case EntryBox::cat1: return {kAnyCharacter, None, false};
    case EntryBox::tnam: return {kLetters | kSpace | kFullStop | kBackspace, SmallLettersToCapitals, true};
    case EntryBox::txtyr: return {kNumber, None, true};
    case EntryBox::tph: return {kPhone, None, true};
    case EntryBox::mob1: return {kPhone, None, true};
    case EntryBox::tadd1: return {kAnyCharacter, EveryCharacterToCapital, false};
    case EntryBox::tcty: return {kPlace, SmallLettersToCapitals, true};
    case EntryBox::tcry: return {kPlace, SmallLettersToCapitals, true};
    case EntryBox::tem1: return {kAnyCharacter, EveryCharacterToSmall, false};
    case EntryBox::web1: return {kAnyCharacter, None, false};
    }
    return {kAnyCharacter, None, false};
}

KeyDecision decideKey(const KeyRule& rule, char32_t typed) {
    // In tcty a '7' is dropped with a beep, and a 'q' is taken as 'Q'.
    if (!isIn(rule.takes, typed)) return {std::nullopt, rule.beepsOnRefusal};
    return {changeCase(rule.change, typed), false};
}

}  // namespace records
