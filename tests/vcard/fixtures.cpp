// Small texts in the shapes real programs write, and what the reader makes of them.

#include "tests/vcard/fixtures.h"

namespace vcard_test {

// Walks the text once and copies each byte except a CR that stands right before an LF, so "a\r\nb"
// comes out as "a\nb". No LF is taken out, so the text keeps its number of lines and the line
// numbers in a fixture's expected text hold for both forms; ReadsTheSameWithLfLineEnds in
// reader_test.cpp relies on that when it compares with the unchanged expected text. A
// quoted-printable "=0D=0A" is six ordinary characters here and stays. Empty text gives empty
// text.
std::string lf(const std::string& crlf) {
    std::string out;
    // A CR is judged by the byte after it alone. A lone CR stays, and so does one that is the last
    // byte, where i + 1 equals the size and there is no LF to find. In "\r\r\n" the first CR is
    // followed by another CR and stays while the second is dropped, which leaves "\r\n", so one
    // pass does not promise a result without CRLF. The fixtures written with bare "\n" come
    // through unchanged, and for them both parameterised tests read the same bytes.
    for (std::size_t i = 0; i < crlf.size(); ++i)
        if (!(crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n')) out.push_back(crlf[i]);
    return out;
}

const std::vector<Fixture>& fixtures() {
    // An entry's name becomes part of a GoogleTest name, so it must be unique and made of letters,
    // digits and underscores. Its text must hold a BEGIN:VCARD line, read the same after lf(), and
    // be no longer than 64 KiB less 7 bytes, because EveryByteOnTheBufferBoundary subtracts each
    // position in it from that size. The strings are built from literals as C strings, so a NUL
    // byte would end them early. A \x escape takes in every hex digit that follows, which is why
    // "\xBF" and "BEGIN" are separate literals: B and E would otherwise join the byte.
    static const std::vector<Fixture> all = {
        {"vcard21_quoted_printable_latin1_soft_break",
         "BEGIN:VCARD\r\n"
         "VERSION:2.1\r\n"
         "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen;;;\r\n"
         "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:J=FCrgen M=FCller\r\n"
         "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Erste Zeile=0D=0AZweite: Stra=DFe, eine lange=\r\n"
         "n Fortsetzung =3D gut\r\n"
         "ADR;HOME;QUOTED-PRINTABLE:;;Hauptstra=DFe 1;Berlin;;10115;Deutschland\r\n"
         "X-NAME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=E4=B8=89\r\n"
         "TEL;HOME;VOICE:+49 30 1234\r\n"
         "END:VCARD\r\n",
         "card 1 v2.1\n"
         " 3 N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Müller;Jürgen;;;\n"
         " 4 FN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Jürgen Müller\n"
         " 5 NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:"
         "Erste Zeile<CR><LF>Zweite: Straße, eine langen Fortsetzung = gut\n"
         " 7 ADR;TYPE=HOME;ENCODING=QUOTED-PRINTABLE:;;Hauptstraße 1;Berlin;;10115;Deutschland\n"
         " 8 X-NAME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:张三\n"
         " 9 TEL;TYPE=HOME,VOICE:+49 30 1234\n"},

        {"vcard30_apple_groups_folded_base64_photo",
         "BEGIN:VCARD\r\n"
         "VERSION:3.0\r\n"
         "PRODID:-//Apple Inc.//macOS 13.4//EN\r\n"
         "N:Appleseed;John;;;\r\n"
         "FN:John Appleseed\r\n"
         "ORG:Apple Inc.;\r\n"
         "item1.EMAIL;type=INTERNET;type=pref:john@example.com\r\n"
         "item1.X-ABLabel:_$!<Other>!$_\r\n"
         "item2.TEL;type=CELL;type=VOICE;type=pref:+1 555 0100\r\n"
         "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UH\r\n"
         "  RofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwh\r\n"
         "  MjIyMjIyMjIyMjIyMjIy\r\n"
         "NOTE:Zeile eins\\nZeile zwei\\, mit Komma und einem sehr langen Text, der gefa\r\n"
         " ltet wurde\r\n"
         "X-SOCIALPROFILE;type=twitter:http://twitter.com/example\r\n"
         "END:VCARD\r\n",
         "card 1 v3.0\n"
         " 3 PRODID:-//Apple Inc.//macOS 13.4//EN\n"
         " 4 N:Appleseed;John;;;\n"
         " 5 FN:John Appleseed\n"
         " 6 ORG:Apple Inc.;\n"
         " 7 item1.EMAIL;TYPE=INTERNET;TYPE=pref:john@example.com\n"
         " 8 item1.X-ABLABEL:_$!<Other>!$_\n"
         " 9 item2.TEL;TYPE=CELL;TYPE=VOICE;TYPE=pref:+1 555 0100\n"
         " 13 NOTE:Zeile eins\\nZeile zwei\\, mit Komma und einem sehr langen Text, der gefaltet wurde\n"
         " 15 X-SOCIALPROFILE;TYPE=twitter:http://twitter.com/example\n"
         " dropped PHOTO\n"},

        {"vcard40_rfc6350",
         "BEGIN:VCARD\r\n"
         "VERSION:4.0\r\n"
         "FN:Simon Perreault\r\n"
         "N:Perreault;Simon;;;ing. jr,M.Sc.\r\n"
         "BDAY:--0203\r\n"
         "LANG;PREF=1:fr\r\n"
         "EMAIL;TYPE=work:simon.perreault@viagenie.ca\r\n"
         "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-9254;ext=102\r\n"
         "ADR;TYPE=work;LABEL=\"Simon Perreault\\n2875 boul. Laurier, suite D2-630\\nQuebec; Canada\":\r\n"
         " ;;2875 boul. Laurier\\, suite D2-630;Quebec;QC;G1V 2M2;Canada\r\n"
         "KEY;MEDIATYPE=application/pgp-keys:https://www.viagenie.ca/simon.perreault/simon.asc\r\n"
         "PHOTO:data:image/jpeg;base64,MIICajCCAdOgAwIBAgICBEUwDQYJKoZIhv\r\n"
         "END:VCARD\r\n",
         "card 1 v4.0\n"
         " 3 FN:Simon Perreault\n"
         " 4 N:Perreault;Simon;;;ing. jr,M.Sc.\n"
         " 5 BDAY:--0203\n"
         " 6 LANG;PREF=1:fr\n"
         " 7 EMAIL;TYPE=work:simon.perreault@viagenie.ca\n"
         " 8 TEL;VALUE=uri;TYPE=work,voice;PREF=1:tel:+1-418-656-9254;ext=102\n"
         " 9 ADR;TYPE=work;LABEL=Simon Perreault\\n2875 boul. Laurier, suite D2-630\\nQuebec; Canada:"
         ";;2875 boul. Laurier\\, suite D2-630;Quebec;QC;G1V 2M2;Canada\n"
         " dropped KEY\n"
         " dropped PHOTO\n"},

        {"crlf_several_cards",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:One\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Two\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Three\r\nEND:VCARD",
         "card 1 v3.0\n 3 FN:One\n"
         "card 5 v3.0\n 7 FN:Two\n"
         "card 9 v3.0\n 11 FN:Three\n"},

        {"byte_order_mark",
         "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bom\r\nEND:VCARD\r\n",
         "card 1 v3.0\n 3 FN:Bom\n"},

        {"malformed_cards_among_good_ones",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Good one\nEND:VCARD\n"             // 1-4
         "BEGIN:VCARD\nVERSION:3.0\nFN:Bad\nthis line has no colon\nTEL:1\nEND:VCARD\n"  // 5-10
         "BEGIN:VCARD\nVERSION:3.0\nFN:Good two\nEND:VCARD\n"             // 11-14
         "BEGIN:VCARD\nVERSION:3.0\nFN:Unended\n"                        // 15-17
         "BEGIN:VCARD\nVERSION:3.0\nFN:Good three\nEND:VCARD\n"           // 18-21
         "BEGIN:VCARD\nVERSION:3.0\nFN:Cut off\n",                        // 22-24
         "card 1 v3.0\n 3 FN:Good one\n"
         "skipped 5: line 8 has no ':' and does not go on from the line before\n"
         "card 11 v3.0\n 13 FN:Good two\n"
         "skipped 15: no END:VCARD before the next BEGIN:VCARD on line 18\n"
         "card 18 v3.0\n 20 FN:Good three\n"
         "skipped 22: no END:VCARD before the end of the input\n"},

        {"no_version_blank_lines_and_text_outside",
         "Exported by something\n\n"
         "BEGIN:VCARD\n\nFN:First\n\n\nTEL:123\nEND:VCARD\n"
         "\n\n   \n"
         "BEGIN:VCARD\nFN:Second\nEND:VCARD\n"
         "trailing words\n",
         "card 3 v-\n 5 FN:First\n 8 TEL:123\n"
         "card 13 v-\n 14 FN:Second\n"},

        {"bare_types_of_vcard21",
         "BEGIN:VCARD\r\nVERSION:2.1\r\n"
         "TEL;HOME:030 1\r\n"
         "TEL;WORK;FAX:030 2\r\n"
         "TEL;home;cell;PREF:0170 3\r\n"
         "EMAIL;1;INTERNET:a@example.org\r\n"
         "EMAIL;PREF;INTERNET:b@example.org\r\n"
         "END:VCARD\r\n",
         "card 1 v2.1\n"
         " 3 TEL;TYPE=HOME:030 1\n"
         " 4 TEL;TYPE=WORK,FAX:030 2\n"
         " 5 TEL;TYPE=home,cell,PREF:0170 3\n"
         " 6 EMAIL;TYPE=1,INTERNET:a@example.org\n"
         " 7 EMAIL;TYPE=PREF,INTERNET:b@example.org\n"},

        {"unescaped_comma_in_adr",
         "BEGIN:VCARD\nVERSION:3.0\n"
         "ADR;TYPE=HOME:;;Main St. 4, Apt 2;Springfield;;12345;USA\n"
         "END:VCARD\n",
         "card 1 v3.0\n 3 ADR;TYPE=HOME:;;Main St. 4, Apt 2;Springfield;;12345;USA\n"},

        {"lower_case_names",
         "begin:vcard\nversion:3.0\nfn:Lower Case\ntel;type=cell:555\nitem3.x-ablabel:Mum\nend:vcard\n",
         "card 1 v3.0\n 3 FN:Lower Case\n 4 TEL;TYPE=cell:555\n 5 item3.X-ABLABEL:Mum\n"},

        {"vcard21_base64_lines_without_blanks",
         "BEGIN:VCARD\r\n"
         "VERSION:2.1\r\n"
         "N:Nokia;Old;;;\r\n"
         "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n"
         "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8U\r\n"
         "HRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgN\r\n"
         "MjIyMjIyMjIyMjIy\r\n"
         "\r\n"
         "X-DATA;BASE64:\r\n"
         "    SGVsbG8g\r\n"
         "d29ybGQ=\r\n"
         "\r\n"
         "TEL;CELL:0171 5\r\n"
         "END:VCARD\r\n",
         "card 1 v2.1\n"
         " 3 N:Nokia;Old;;;\n"
         " 9 X-DATA;ENCODING=BASE64:SGVsbG8gd29ybGQ=\n"
         " 13 TEL;TYPE=CELL:0171 5\n"
         " dropped PHOTO\n"},

        {"vcard21_base64_lines_with_stray_bytes",  // found by the fuzz target
         "BEGIN:VCARD\nVERSION:2.1\nX-DATA;BASE64:\n    SGVsbG8g\nd29\xb1" "bGQ=\n\nEND:VCARD\n",
         "card 1 v2.1\n 3 X-DATA;ENCODING=BASE64:SGVsbG8gd29\xc2\xb1" "bGQ=\n"},

        {"lf_and_tab_folding",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Folded\n\twith a tab\nNOTE;\n LANGUAGE=de:geteilter\n  Kopf\nEND:VCARD\n",
         "card 1 v3.0\n 3 FN:Foldedwith a tab\n 5 NOTE;LANGUAGE=de:geteilter Kopf\n"},

        {"quoted_parameter_values",
         "BEGIN:VCARD\nVERSION:4.0\n"
         "X-A;LABEL=\"a;b:c,d\";Type=Home,\"Work\":value: with colon\n"
         "X-B;X-P=\"unclosed:rest of line\n"
         "X-C;X-Q=mid\"quote:v\n"
         "END:VCARD\n",
         "card 1 v4.0\n"
         " 3 X-A;LABEL=a;b:c,d;TYPE=Home,Work:value: with colon\n"
         " 4 X-B;X-P=unclosed:rest of line\n"
         " 5 X-C;X-Q=mid\"quote:v\n"},

        {"old_exports_without_charset",
         "BEGIN:VCARD\nVERSION:2.1\n"
         "FN:Caf\xE9 \x80 Ren\xE9\n"
         "N;CHARSET=UTF-8:Gr\xC3\xBC\xC3\x9F\n"
         "NOTE;CHARSET=SHIFT_JIS:\x93\xFA\x96\x7B\n"
         "X-A;CHARSET=X-NO-SUCH:d\xE9j\xE0\n"
         "X-B;CHARSET=X-NO-SUCH:d\xC3\xA9j\xC3\xA0\n"
         "X-C;CHARSET=windows-1252:\x93quoted\x94\n"
         "END:VCARD\n",
         "card 1 v2.1\n"
         " 3 FN:Café € René\n"
         " 4 N;CHARSET=UTF-8:Grüß\n"
         " 5 NOTE;CHARSET=SHIFT_JIS:日本\n"
         " 6 X-A;CHARSET=X-NO-SUCH:déjà\n"
         " 7 X-B;CHARSET=X-NO-SUCH:déjà\n"
         " 8 X-C;CHARSET=windows-1252:“quoted”\n"},

        {"calendar_and_markers_that_are_not_cards",
         "BEGIN:VCALENDAR\nBEGIN:VEVENT\nEND:VEVENT\nEND:VCALENDAR\n"
         "BEGIN:VCARD\nVERSION:3.0\nBEGIN:OTHER\nFN:X\nEND:OTHER\nX-END:VCARD\nEND : vcard \n",
         "card 5 v3.0\n 8 FN:X\n 10 X-END:VCARD\n"},

        {"names_without_a_name",
         "BEGIN:VCARD\nVERSION:3.0\n:no name\n;TYPE=X:no name either\nitem1.:empty\n"
         ";QUOTED-PRINTABLE:soft=\nbreak\nFN:kept\nEND:VCARD\n",
         "card 1 v3.0\n 8 FN:kept\n"},

        {"two_binary_values_and_quoted_printable_soft_break_at_the_end_of_input",
         "BEGIN:VCARD\nVERSION:2.1\nLOGO;VALUE=URL:http://x/logo.png\nSOUND:abc\nEND:VCARD\n"
         "BEGIN:VCARD\nVERSION:2.1\nNOTE;QUOTED-PRINTABLE:last=",
         "card 1 v2.1\n dropped LOGO\n dropped SOUND\n"
         "skipped 6: no END:VCARD before the end of the input\n"},
    };
    // The table is a local static: it is built on the first call, even one made before main, and
    // lives until the program ends, so the references the tests keep into it stay valid. Position
    // matters to the callers. reader_test.cpp runs the entries by index, and mutation_test.cpp
    // picks them by index from a fixed seed, so adding, removing or moving an entry changes which
    // mutated texts are tried and the card counts that test holds against its lower bounds.
    return all;
}

}  // namespace vcard_test
