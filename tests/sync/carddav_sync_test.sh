#!/bin/bash
# quillory-db sync through vdirsyncer and a real CardDAV server: a rich card made there comes
# down and goes back unchanged, and with one column changed here goes back with only that
# property changed; changes, additions and deletions on either side arrive on
# the other; a change on both sides merges, and a true conflict is reported and kept; a vdir
# edited by a terminal address book keeps its edits.
set -eu
. "$(dirname "$0")/lib.sh"

"$tool" 2>&1 | grep -q "quillory-db sync" || skip "quillory-db has no sync command yet"

dir="$work/program"
vdir="$work/vdir"
program_folder "$dir" 3
server_start
engine_pair "$vdir"
# One round as a user runs it: the server's changes down, the register's pass, its changes up.
round() {
    vds sync
    qdb sync "$dir" "$vdir"
    cp "$work/out" "$work/sync.out"
    vds sync
}
row() { rows "$dir" | grep "^$1|" || true; }
crlf() { sed 's/$/\r/' "$1"; }  # a card as servers send it

# A card made on the server with many properties, some of which the register has no column for.
cat >"$work/rich.txt" <<'CARD'
BEGIN:VCARD
VERSION:3.0
PRODID:-//Another Address Book//EN
UID:rich-card-1
FN:Inés Müller-Ortega
N:Müller-Ortega;Inés;María;Prof.;PhD
NICKNAME:Nessa
ORG:Example Works;Research
TITLE:Chief Cartographer
BDAY:1979-06-15
TEL;TYPE=HOME,VOICE:+34 91 555 0101
TEL;TYPE=WORK:+34 91 555 0102
TEL;TYPE=CELL:+34 600 111 222
EMAIL;TYPE=HOME:ines@example.net
EMAIL;TYPE=WORK:i.muller@example.com
ADR;TYPE=HOME:;;Calle Mayor 5\, 2º;Madrid;;28013;Spain
ADR;TYPE=WORK:;Suite 4;Gran Vía 1;Madrid;;28013;Spain
URL:https://ines.example.net/
NOTE:Met at the map fair\; likes long walks\, old atlases and tea. A note long
  enough to be folded over two lines.\nA second line.
CATEGORIES:friends,maps
item1.X-ABDATE:2010-05-01
item1.X-ABLABEL:anniversary
X-SOCIALPROFILE;TYPE=mastodon:https://social.example/@ines
REV:2026-12-01T10:00:00Z
END:VCARD
CARD
crlf "$work/rich.txt" >"$work/rich.vcf"
server_put rich-card-1 "$work/rich.vcf"
server_get rich-card-1 >"$work/rich.served"  # as the server keeps it
round
rows "$dir" | grep -q "|Inés Müller-Ortega|" || fail "the rich card did not come down: $(rows "$dir")"
[ "$(server_list | wc -l)" = 4 ] || fail "the server holds: $(server_list)"
server_get rich-card-1 | cmp -s - "$work/rich.served" || fail "the rich card went back changed:
$(server_get rich-card-1 | diff "$work/rich.served" - || true)"
for n in 1 2 3; do server_card "^FN:PERSON $n"$'\r' >/dev/null; done
one=$(server_card "^FN:PERSON 1"$'\r')
two=$(server_card "^FN:PERSON 2"$'\r')
three=$(server_card "^FN:PERSON 3"$'\r')
# Nothing changed on either side: a round moves nothing.
round
server_get rich-card-1 | cmp -s - "$work/rich.served" || fail "a quiet round changed the rich card"
grep -qi "uploading\|updating\|deleting" "$work/vdirsyncer.log" && fail "a quiet round uploaded: $(cat "$work/vdirsyncer.log")"

# One column of the rich card changed in the register: it goes up with only that property
# changed, every other one as the server had it.
unfolded() { tr -d '\r' | awk '/^[ \t]/ { last = last substr($0, 2); next } NR > 1 { print last } { last = $0 } END { print last }'; }
"$TOOLS/run-sql" "$dir/address.mdb" "UPDATE reminder SET Email='ines@changed.example' WHERE Name='Inés Müller-Ortega'"
round
server_get rich-card-1 | unfolded | sort >"$work/rich.now"
unfolded <"$work/rich.served" | sort >"$work/rich.was"
# The sync writes 4.0 and its record number beside the UID; nothing else may differ.
gone=$(comm -23 "$work/rich.was" "$work/rich.now" | grep -v '^VERSION:' || true)
came=$(comm -13 "$work/rich.was" "$work/rich.now" | grep -v '^VERSION:\|^X-QUILLORY-RECNO:' || true)
[ "$gone" = "EMAIL;TYPE=HOME:ines@example.net" ] && [ "$came" = "EMAIL;TYPE=HOME:ines@changed.example" ] ||
    fail "the rich card went up with more than its e-mail changed: $(diff "$work/rich.was" "$work/rich.now" || true)"

# The server changes one, adds one and deletes one.
server_get "$one" | sed 's/^TEL;TYPE=cell:91/TEL;TYPE=cell:99111/' >"$work/one.vcf"
grep -q "cell:99111" "$work/one.vcf" || fail "the card of PERSON 1 has no mobile line: $(cat "$work/one.vcf")"
server_put "$one" "$work/one.vcf"
crlf /dev/stdin >"$work/new.vcf" <<'CARD'
BEGIN:VCARD
VERSION:4.0
UID:made-on-the-server
FN:Lena Ostrova
N:Ostrova;Lena;;;
TEL;TYPE=cell:+49 30 1234567
END:VCARD
CARD
server_put made-on-the-server "$work/new.vcf"
server_delete "$two"
round
row 1 | grep -q "|99111|" || fail "the server's change did not arrive: $(row 1)"
rows "$dir" | grep -q "|Lena Ostrova|" || fail "the server's new card did not arrive: $(rows "$dir")"
[ -z "$(row 2)" ] || fail "the server's deletion did not arrive: $(row 2)"
qdb deleted "$dir"
grep -q $'\t2\tPERSON 2\t' "$work/out" || fail "the deleted record is not kept among the deleted: $(cat "$work/out")"

# The register changes one, adds one and deletes one.
"$TOOLS/run-sql" "$dir/address.mdb" "UPDATE reminder SET City='NASIK' WHERE RecNo=3"
"$TOOLS/seed-contacts" "$dir/address.mdb" reminder 1 20
"$TOOLS/delete-record" "$dir" reminder 1 || fail "delete-record"
round
server_get "$three" | grep -q "NASIK" || fail "the register's change did not go up: $(server_get "$three")"
twenty=$(server_card "^FN:PERSON 20"$'\r')
if server_list | grep -qx "$one.vcf"; then fail "the register's deletion did not go up"; fi

# The same card changed on both sides, in different properties: both changes kept.
server_get "$three" | sed 's/^EMAIL:person3@example.com/EMAIL:p3@elsewhere.example/' >"$work/three.vcf"
grep -q "p3@elsewhere.example" "$work/three.vcf" || fail "the card of PERSON 3 has no email line"
server_put "$three" "$work/three.vcf"
"$TOOLS/run-sql" "$dir/address.mdb" "UPDATE reminder SET Phone='020-333' WHERE RecNo=3"
round
row 3 | grep -q "|020-333|.*|p3@elsewhere.example|" || fail "the register did not merge both changes: $(row 3)"
server_get "$three" | grep -q "020-333" && server_get "$three" | grep -q "p3@elsewhere.example" ||
    fail "the server did not get both changes: $(server_get "$three")"
[ -z "$(ls -A "$dir/sync-conflicts" 2>/dev/null)" ] || fail "a merge was taken for a conflict"

# The same property changed on both sides: the register's value stays, the folder's is kept.
server_get "$twenty" | sed 's/^FN:PERSON 20/FN:PERSON TWENTY THERE/' >"$work/twenty.vcf"
server_put "$twenty" "$work/twenty.vcf"
"$TOOLS/run-sql" "$dir/address.mdb" "UPDATE reminder SET Name='PERSON TWENTY HERE' WHERE RecNo=20"
round
grep -qi "conflict" "$work/sync.out" || fail "the conflict was not reported: $(cat "$work/sync.out")"
row 20 | grep -q "|PERSON TWENTY HERE|" || fail "the register's value did not stay: $(row 20)"
grep -rq "PERSON TWENTY THERE" "$dir/sync-conflicts" || fail "the folder's version was not kept: $(ls -R "$dir")"
server_get "$twenty" | grep -q "^FN:PERSON TWENTY HERE" || fail "the server kept the other value: $(server_get "$twenty")"

# A terminal address book edits the vdir itself: lines the register has no column for, a
# changed address, and a card of its own under a name of its own.
vds sync
card="$vdir/$three.vcf"
[ -f "$card" ] || fail "no $card in the vdir: $(ls "$vdir")"
sed -i 's/^END:VCARD/NICKNAME:Tri\r\nNOTE:Edited in the terminal\r\nEND:VCARD/; s/p3@elsewhere.example/p3@terminal.example/' "$card"
crlf /dev/stdin >"$vdir/a1b2c3-terminal.vcf" <<'CARD'
BEGIN:VCARD
VERSION:3.0
UID:terminal-made
FN:Tomas Berg
N:Berg;Tomas;;;
EMAIL:tomas@example.org
NOTE:Made in the terminal
END:VCARD
CARD
cp "$vdir/a1b2c3-terminal.vcf" "$work/terminal.vcf"
qdb sync "$dir" "$vdir"
row 3 | grep -q "|p3@terminal.example|" || fail "the terminal's change did not come in: $(row 3)"
rows "$dir" | grep -q "|Tomas Berg|" || fail "the terminal's card did not come in: $(rows "$dir")"
grep -q "^NICKNAME:Tri" "$card" && grep -q "^NOTE:Edited in the terminal" "$card" ||
    fail "the terminal's edits were lost: $(cat "$card")"
cmp -s "$vdir/a1b2c3-terminal.vcf" "$work/terminal.vcf" || fail "the terminal's card was rewritten: $(ls "$vdir")"
vds sync
server_get "$three" | grep -q "^NOTE:Edited in the terminal" || fail "the terminal's edits did not go up"
server_card "^UID:terminal-made" >/dev/null

# The personal table syncs with a folder of its own and its password.
"$TOOLS/seed-contacts" "$dir/address.mdb" personal 2 500
"$TOOLS/run-sql" "$dir/address.mdb" "UPDATE pass SET Password='secret'"
printf 'secret\n' >"$work/password"
chmod 0600 "$work/password"
mkdir -p "$work/personal-vdir"
qdb sync --personal --password-file "$work/password" "$dir" "$work/personal-vdir"
[ "$(ls "$work/personal-vdir"/*.vcf | wc -l)" = 2 ] || fail "the personal vdir holds: $(ls "$work/personal-vdir")"
grep -q "^FN:PERSON 50[01]" "$work/personal-vdir"/*.vcf || fail "the personal vdir has not the personal contacts"
echo "CardDAV sync: all checks passed"
