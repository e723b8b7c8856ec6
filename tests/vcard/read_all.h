#pragma once
// Reading a whole text with vcard::Reader and writing down what came out, for comparing
// with an expected text.

#include "exchange/vcard/vcard.h"

#include <sstream>
#include <string>
#include <string_view>

namespace vcard_test {

// Control bytes made visible: CR as <CR>, LF as <LF>, others as <XX>.
inline std::string visible(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '\r') out += "<CR>";
        else if (c == '\n') out += "<LF>";
        else if (c < 0x20 || c == 0x7F) out += std::string("<") + hex[c >> 4] + hex[c & 15] + ">";
        else out.push_back(ch);
    }
    return out;
}

// One line per result and per property:
//   card 1 v3.0
//    3 item1.TEL;TYPE=CELL,VOICE:+1 555
//    dropped PHOTO
//   skipped 9: why
inline std::string describe(const vcard::Card& card) {
    std::string out = "card " + std::to_string(card.line) + " v" + (card.version.empty() ? "-" : card.version) + "\n";
    for (const vcard::Property& p : card.properties) {
        out += " " + std::to_string(p.line) + " ";
        if (!p.group.empty()) out += p.group + ".";
        out += p.name;
        for (const vcard::Parameter& param : p.parameters) {
            out += ";" + param.name + "=";
            for (std::size_t i = 0; i < param.values.size(); ++i) out += (i ? "," : "") + param.values[i];
        }
        out += ":" + visible(p.value) + "\n";
    }
    for (const std::string& d : card.dropped) out += " dropped " + d + "\n";
    return out;
}

inline std::string readAll(std::istream& in, bool* sawCard = nullptr, int maxResults = 100000) {
    vcard::Reader reader(in);
    std::string out;
    vcard::Card card;
    vcard::Skipped skipped;
    for (int i = 0; i < maxResults; ++i) {
        vcard::Reader::Result r = reader.next(card, skipped);
        if (r == vcard::Reader::Result::End) break;
        if (r == vcard::Reader::Result::Card) out += describe(card);
        else out += "skipped " + std::to_string(skipped.line) + ": " + skipped.why + "\n";
    }
    if (sawCard) *sawCard = reader.sawCard();
    return out;
}

inline std::string readAll(const std::string& text, bool* sawCard = nullptr) {
    std::istringstream in(text);
    return readAll(in, sawCard);
}

}  // namespace vcard_test
