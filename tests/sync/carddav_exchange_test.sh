#!/bin/bash
# quillory-db export and import of a vdir through vdirsyncer and a real CardDAV server: the
# register's contacts arrive on the server; a card made there, and a change made there,
# come into the register; a contact deleted here is deleted there.
set -eu
. "$(dirname "$0")/lib.sh"

dir="$work/program"
vdir="$work/vdir"
program_folder "$dir" 3
server_start
engine_pair "$vdir"

qdb export --format vdir "$dir" "$vdir"
vds sync
[ "$(server_list | wc -l)" = 3 ] || fail "the server holds: $(server_list)"
for n in 1 2 3; do server_card "^FN:PERSON $n"$'\r' >/dev/null; done

# Made on the server by another address book, and one of ours changed there.
cat >"$work/new.vcf" <<'CARD'
BEGIN:VCARD
VERSION:3.0
UID:made-on-the-server
FN:Lena Ostrova
N:Ostrova;Lena;;Dr.;
TEL;TYPE=CELL:+49 30 1234567
EMAIL;TYPE=INTERNET:lena@example.org
END:VCARD
CARD
server_put made-on-the-server "$work/new.vcf"
changed=$(server_card "^FN:PERSON 3")
server_get "$changed" | sed 's/^FN:PERSON 3/FN:PERSON THREE/' >"$work/changed.vcf"
server_put "$changed" "$work/changed.vcf"

vds sync
qdb import --format vdir "$dir" "$vdir"
grep -q "added 1, updated 1, unchanged 2" "$work/out" || fail "the import said: $(cat "$work/out")"
rows "$dir" | grep -q "^4|Lena Ostrova|.*|+49 30 1234567|.*|lena@example.org|" || fail "the server's card did not come in: $(rows "$dir")"
rows "$dir" | grep -q "^3|PERSON THREE|" || fail "the server's change did not come in: $(rows "$dir")"

# Deleted here: gone from the server after the next export and sync, and nothing else is.
"$TOOLS/delete-record" "$dir" reminder 2 || fail "delete-record"
qdb export --format vdir "$dir" "$vdir"
vds sync
[ "$(server_list | wc -l)" = 3 ] || fail "the server holds: $(server_list)"
server_fetch
! grep -q "^FN:PERSON 2" "$work/server"/*.vcf || fail "the deleted contact is still on the server"
server_get made-on-the-server | grep -q "^FN:Lena Ostrova" || fail "the server's own card went"
echo "CardDAV export and import: all checks passed"
