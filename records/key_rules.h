#pragma once
// The key rules of the entry boxes: which typed characters each box takes, the change of
// case on typing, and whether a refused character beeps. Characters are the codes the
// toolkit's KeyPress gives (Enter 13, Backspace 8, Ctrl+V 22). The records window only
// applies these rules.

#include <optional>

namespace records {

// The entry boxes that filter their typing, by their design names.
enum class EntryBox { rec1, cat1, tnam, txtyr, tph, mob1, tadd1, tcty, tcry, tem1, web1 };

// The kinds of character a box's set is made of, combined.
using CharacterSet = unsigned;
inline constexpr CharacterSet kDigits = 1u << 0;   // 0 to 9
inline constexpr CharacterSet kLetters = 1u << 1;  // the 26 Latin letters, in either case
inline constexpr CharacterSet kSpace = 1u << 2;
inline constexpr CharacterSet kFullStop = 1u << 3;
inline constexpr CharacterSet kHyphen = 1u << 4;
inline constexpr CharacterSet kComma = 1u << 5;
inline constexpr CharacterSet kBackspace = 1u << 6;
inline constexpr CharacterSet kAnyCharacter = ~0u;  // no set: nothing is refused

enum class CaseChange {
    None,
    SmallLettersToCapitals,   // a to z become A to Z
    EveryCharacterToCapital,  // each character's capital form, where it has one
    EveryCharacterToSmall,    // each character's small form, where it has one
};

struct KeyRule {
    CharacterSet takes;
    CaseChange change;
    bool beepsOnRefusal;
};

KeyRule keyRule(EntryBox box);

struct KeyDecision {
    std::optional<char32_t> taken;  // what the box takes, after the case change; none: dropped
    bool beep = false;
    bool operator==(const KeyDecision&) const = default;
};

KeyDecision decideKey(const KeyRule& rule, char32_t typed);

}  // namespace records
