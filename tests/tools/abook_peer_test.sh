#!/bin/bash
# With abook, the terminal address book (Debian package abook), as the peer: our vCard
# export through abook's own file and back, and abook's file as abook writes it read whole.
set -eu
. "$(dirname "$0")/lib.sh"

if ! command -v abook >/dev/null 2>&1; then
    echo "SKIP: abook is not installed (Debian package abook; scripts/install-deps installs it)"
    exit 77
fi
export HOME="$work/home"  # abook reads its settings from there; none of the user's
mkdir -p "$HOME"

convert() {  # abook's conversion from format $1 in file $2 to format $3 in file $4
    timeout 60 abook --convert --informat "$1" --infile "$2" --outformat "$3" --outfile "$4" </dev/null >"$work/abook.out" 2>&1 ||
        fail "abook --convert $1 to $3: $(cat "$work/abook.out")"
}
folder() { mkdir -p "$1" && "$tool" create "$1" >/dev/null; }
rows() { "$TOOLS/dump-contacts" "$1/address.mdb" reminder; }
# Name, DOB, Age, Phone, Mobile, Address, City, Country, Email, Webpage: what abook carries.
carried() { rows "$1" | cut -d'|' -f2,3,4,6-12; }
import() {
    [ "$(status "$tool" import "$1" "$2")" = 0 ] || fail "import of $2: $(cat "$work/err")"
}

a="$work/a"
folder "$a"
cat >"$work/ours.csv" <<'CSV'
RecNo,Name,DOB,Age,Sex,Phone,Mobile,Address,City,Country,Email,Webpage,Category
1,ANNA NOWAK,1985-04-12,,,+48 22 555 0100,+48 600 555 010,"UL. DLUGA 5
M. 7",WARSZAWA,POLAND,anna@example.org,www.example.org/anna,Ms.
2,Jürgen Weiß,1604-02-29,,,030 1234,,FRIEDRICHSTR. 1,BERLIN,,juergen@example.de,,Mr.
3,Only Mobile,,,,,0170 55,,,,,https://secure.example.com/,
4,"Comma, Semicolon; Backslash\",1970-01-31,,,,,"1, Main St, Rear",,,,,
CSV
import "$a" "$work/ours.csv"
grep -q "Read 4, added 4" "$work/out" || fail "our CSV: $(cat "$work/out")"

# Out as vCard 4.0 and 3.0, through abook's file, back as abook's vCard, into a new folder. abook
# writes no ADR without a street, and parts an address at a semicolon even when escaped: every
# address here has a street and no semicolon.
for format in vcard vcard3; do
    [ "$(status "$tool" export --format "$format" "$a" "$work/out.$format.vcf")" = 0 ] || fail "export: $(cat "$work/err")"
    grep -q "TEL;TYPE=home,voice:+48 22 555 0100" "$work/out.$format.vcf" || fail "$format: the phone's type"
    convert vcard "$work/out.$format.vcf" abook "$work/addressbook.$format"
    grep -q "^phone=+48 22 555 0100$" "$work/addressbook.$format" || fail "abook took no phone from $format"
    convert abook "$work/addressbook.$format" vcard "$work/back.$format.vcf"
    b="$work/b.$format"
    folder "$b"
    import "$b" "$work/back.$format.vcf"
    grep -q "Read 4, added 4, updated 0, unchanged 0, skipped 0" "$work/out" || fail "back from $format: $(cat "$work/out")"
    [ "$(carried "$b")" = "$(carried "$a")" ] ||
        fail "through abook from $format: $(diff <(carried "$a") <(carried "$b"))"
    # abook's own file of our contacts, read directly: the same.
    c="$work/c.$format"
    folder "$c"
    import "$c" "$work/addressbook.$format"
    grep -q "Read 4, added 4, updated 0, unchanged 0, skipped 0" "$work/out" || fail "abook's file from $format: $(cat "$work/out")"
    [ "$(carried "$c")" = "$(carried "$a")" ] ||
        fail "abook's file from $format: $(diff <(carried "$a") <(carried "$c"))"
done

# abook's file of a card with everything abook has a field for: read whole, and what no
# column holds written back by our export.
printf '%s\r\n' "BEGIN:VCARD" "VERSION:3.0" "FN:Jane Roe" "N:Roe;Jane;;;" "NICKNAME:janie" "BDAY:1990-07-01" \
    "TEL;TYPE=home:+1 555 0100" "TEL;TYPE=work:+1 555 0101" "TEL;TYPE=cell:+1 555 0102" "TEL;TYPE=fax:+1 555 0103" \
    "ADR;TYPE=home:;Flat 2;1 Main St;Springfield;IL;62701;USA" "EMAIL:jane@example.org" "EMAIL:jr@example.com" \
    "URL:http://example.org/jane" "NOTE:likes tea" "END:VCARD" \
    "BEGIN:VCARD" "VERSION:3.0" "FN:Bob Stone" "TEL;TYPE=work:555 0200" "END:VCARD" >"$work/rich.vcf"
convert vcard "$work/rich.vcf" abook "$work/addressbook"
d="$work/d"
folder "$d"
import "$d" "$work/addressbook"
grep -q "Read 2, added 2, updated 0, unchanged 0, skipped 0" "$work/out" || fail "abook's file: $(cat "$work/out")"
for kept in nick workphone fax state zip email notes; do
    grep -q "line [0-9]* (Jane Roe):.*\b$kept\b" "$work/out" || fail "not said kept: $kept: $(cat "$work/out")"
done
# RecNo, Name, DOB, Sex .. Category: all but the age, which the year of the run gives.
expected="1|Jane Roe|1990-07-01||+1 555 0100|+1 555 0102|1 Main St\nFlat 2|Springfield|USA|jane@example.org|example.org/jane|
2|Bob Stone|||555 0200||||||No Webpage|"
[ "$(rows "$d" | cut -d'|' -f1-3,5-13)" = "$expected" ] || fail "abook's file stored: $(rows "$d")"
[ "$(status "$tool" export --format vcard3 "$d" "$work/rich-out.vcf")" = 0 ] || fail "export of abook's contacts"
for line in "NICKNAME:janie" "TEL;TYPE=work:+1 555 0101" "TEL;TYPE=fax:+1 555 0103" "EMAIL:jr@example.com" \
    "ADR:;;1 Main St\\nFlat 2;Springfield;IL;62701;USA" "NOTE:likes tea" "TEL;TYPE=work:555 0200"; do
    tr -d '\r' <"$work/rich-out.vcf" | grep -qxF "$line" || fail "not written back: $line"
done
echo "abook peer: all passed"
