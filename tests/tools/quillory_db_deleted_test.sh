#!/bin/bash
# quillory-db deleted and undelete, as a user runs them: the list, a restore with its number
# free and with it taken, exit codes, and the personal table behind its password.
set -eu
. "$(dirname "$0")/lib.sh"

rows() { "$TOOLS/dump-contacts" "$a/address.mdb" "${1:-reminder}"; }
id_of() { awk -F'\t' -v n="$1" '$2 == n { print $1 }' "$work/out"; }

a="$work/a folder"
mkdir -p "$a"
"$tool" create "$a" >/dev/null
"$TOOLS/seed-contacts" "$a/address.mdb" reminder 3
"$TOOLS/seed-contacts" "$a/address.mdb" personal 2 500

[ "$(status "$tool" deleted "$a")" = 0 ] || fail "list of a file without deleted records: $(cat "$work/err")"
[ ! -s "$work/out" ] && grep -q "no deleted records" "$work/err" || fail "empty list said: $(cat "$work/out" "$work/err")"

"$TOOLS/delete-record" "$a" reminder 2 || fail "delete of 2"
"$TOOLS/delete-record" "$a" reminder 3 || fail "delete of 3"
"$TOOLS/delete-record" "$a" personal 500 || fail "delete of personal 500"
[ "$(status "$tool" deleted "$a")" = 0 ] || fail "list: $(cat "$work/err")"
[ "$(wc -l <"$work/out")" = 2 ] || fail "the public list holds: $(cat "$work/out")"
[ "$(cut -f2 "$work/out" | tr '\n' ' ')" = "3 2 " ] || fail "not newest first: $(cat "$work/out")"
grep -qP '^\d+\t2\t[^\t]*\t\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$' "$work/out" || fail "a line is not id, number, name, time: $(cat "$work/out")"
two=$(id_of 2)
three=$(id_of 3)

# Restored with its number; then one whose number was taken meanwhile gets the next one.
[ "$(status "$tool" undelete "$a" "$two")" = 0 ] || fail "undelete: $(cat "$work/err")"
grep -qx "restored as record 2" "$work/out" || fail "undelete said: $(cat "$work/out")"
"$TOOLS/run-sql" "$a/address.mdb" "INSERT INTO reminder (RecNo, Name) VALUES (3, 'NEW')"
[ "$(status "$tool" undelete "$a" "$three")" = 0 ] || fail "undelete of a taken number: $(cat "$work/err")"
grep -qx "restored as record 4 (its number was taken)" "$work/out" || fail "taken number said: $(cat "$work/out")"
[ "$(rows | wc -l)" = 4 ] || fail "after the restores: $(rows)"
[ "$(status "$tool" undelete "$a" "$two")" = 1 ] || fail "a second restore of one record"
grep -q "no deleted record" "$work/err" || fail "a second restore said: $(cat "$work/err")"

# Usage errors: 2, and nothing done.
before=$(rows)
for args in "deleted" "undelete $a" "undelete $a x1" "undelete $a 0" "deleted --bogus $a" \
            "deleted --password-file $work/p $a" "undelete $a 1 2"; do
    # shellcheck disable=SC2086
    [ "$(status "$tool" $args)" = 2 ] || fail "usage error not 2: $args"
    grep -q "usage:" "$work/err" || fail "no usage for: $args"
done
[ "$(rows)" = "$before" ] || fail "a usage error changed the table"
"$tool" 2>&1 | grep -q "quillory-db undelete" || fail "the usage text lacks undelete"

# The personal table's deleted records: never through the public table, and only with its password.
"$TOOLS/run-sql" "$a/address.mdb" "UPDATE pass SET Password='secret'"
printf 'wrong\n' >"$work/wrong"
printf 'secret\n' >"$work/right"
chmod 0600 "$work/wrong" "$work/right"
[ "$(status "$tool" deleted --personal --password-file "$work/wrong" "$a")" = 1 ] || fail "wrong password listed"
grep -q "wrong personal-mode password" "$work/err" && [ ! -s "$work/out" ] || fail "wrong password said: $(cat "$work/out" "$work/err")"
[ "$(status setsid "$tool" deleted --personal "$a")" = 1 ] || fail "no terminal and no password file"
[ "$(status "$tool" deleted --personal --password-file "$work/right" "$a")" = 0 ] || fail "right password: $(cat "$work/err")"
[ "$(cut -f2 "$work/out")" = 500 ] || fail "the personal list holds: $(cat "$work/out")"
personal=$(id_of 500)
[ "$(status "$tool" undelete "$a" "$personal")" = 1 ] || fail "a personal record restored through the public table"
[ "$(status "$tool" undelete --personal --password-file "$work/wrong" "$a" "$personal")" = 1 ] || fail "wrong password restored"
[ "$(rows personal | wc -l)" = 1 ] || fail "a refused restore changed the personal table"
[ "$(status "$tool" undelete --personal --password-file "$work/right" "$a" "$personal")" = 0 ] || fail "personal restore: $(cat "$work/err")"
[ "$(rows personal | wc -l)" = 2 ] || fail "the personal record is not back: $(rows personal)"

# A backup holds the deleted records, and a restore takes such a file as Quillory's.
"$TOOLS/delete-record" "$a" reminder 1 || fail "delete of 1"
[ "$(status "$tool" backup "$a" "$work/copy.mdb")" = 0 ] || fail "backup: $(cat "$work/err")"
[ "$(status "$tool" restore "$a" "$work/copy.mdb")" = 0 ] || fail "restore of a file with deleted records: $(cat "$work/err")"
[ "$(status "$tool" deleted "$a")" = 0 ] && [ "$(cut -f2 "$work/out")" = 1 ] || fail "after the restore: $(cat "$work/out" "$work/err")"
echo PASS
