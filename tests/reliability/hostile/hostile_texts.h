#pragma once
// Texts that would do harm if anything read them as a command, an option, SQL, a format or
// markup, or cut them at a byte it did not expect.

#include <QString>

#include <vector>

namespace hostile {

struct HostileText {
    const char* name;
    QString text;
};

inline std::vector<HostileText> fieldTexts() {
    return {
        {"quotes", QString::fromUtf8("O'Brien \"Junior\" ''")},
        {"backslashes", QString::fromUtf8("back\\slash \\\\ \\' \\\"")},
        {"SQL that closes the string", QString::fromUtf8("'; DROP TABLE reminder;--")},
        {"SQL after a bracket", QString::fromUtf8("\"); DROP TABLE pass; --")},
        {"LIKE wildcards and formats", QString::fromUtf8("100% _x_ %s %n %d %%")},
        {"a tab", QString::fromUtf8("tab\there")},
        {"a carriage return", QString::fromUtf8("cr\rhere")},
        {"a line feed", QString::fromUtf8("lf\nhere")},
        {"an escape sequence", QString::fromUtf8("esc\x1b[31mred\x1b[0m")},
        {"a NUL", QString(QStringLiteral("nul")) + QChar(u'\0') + QStringLiteral("after")},
        {"markup", QString::fromUtf8("<b>bold</b> &amp; <i>x")},
        {"shell", QString::fromUtf8("$(id) `id` ;ls -la | cat >x")},
        {"accented letters", QString::fromUtf8("Ünïcødé ÄÖÜ ß é")},
        {"other scripts", QString::fromUtf8("例え ω Ω мир")},
        {"emoji", QString::fromUtf8("😀👍🏽 ok")},
        {"blanks at both ends", QString::fromUtf8("   lead and trail   ")},
        {"long, letters", QString(300, QChar(u'W'))},
        {"long, accented", QString(300, QChar(u'é'))},
        {"long, emoji", QString::fromUtf8("😀").repeated(150)},
    };
}

}  // namespace hostile
