#!/bin/bash
# quillory-db list and query, as a user and a mail program run them: every row or those
# found, the address completion lines read as a mail program reads them (the first line
# skipped, the rest split at tabs), exit codes, and the personal table behind its password.
set -eu
. "$(dirname "$0")/lib.sh"

sql() { "$TOOLS/run-sql" "$a/address.mdb" "$1"; }

a="$work/a folder"
mkdir -p "$a"
"$tool" create "$a" >/dev/null
sql "INSERT INTO reminder (RecNo, Name, Phone, Mobile, Email, City) VALUES
     (2, 'Anna Müller', '555-0100', '0171 234', 'anna@example.org, anna.m@work.example', 'Köln'),
     (1, 'Bob Annaberg', NULL, '0151-998', 'bob@example.net', 'London'),
     (3, 'Carl Tab', '1', NULL, NULL, 'Bonn')"

# Every row by record number: number, name, phone, mobile, e-mail.
[ "$(status "$tool" list "$a")" = 0 ] || fail "list: $(cat "$work/err")"
[ "$(cut -f1 "$work/out" | tr '\n' ' ')" = "1 2 3 " ] || fail "not by record number: $(cat "$work/out")"
grep -qxP '2\tAnna Müller\t555-0100\t0171 234\tanna@example.org, anna.m@work.example' "$work/out" ||
    fail "a list line: $(cat "$work/out")"

# Found: best first, accents and separators aside.
[ "$(status "$tool" list "$a" anna)" = 0 ] || fail "list anna: $(cat "$work/err")"
[ "$(cut -f1 "$work/out" | tr '\n' ' ')" = "2 1 " ] || fail "the name's start first: $(cat "$work/out")"
[ "$(status "$tool" list "$a" "muller 5550100")" = 0 ] && [ "$(cut -f1 "$work/out")" = 2 ] ||
    fail "words and digits: $(cat "$work/out" "$work/err")"
[ "$(status "$tool" list "$a" 'x" OR "a')" = 0 ] && [ ! -s "$work/out" ] || fail "query syntax found: $(cat "$work/out")"

# Address completion: one line per address; a contact without one gives none.
[ "$(status "$tool" query "$a" ann)" = 0 ] || fail "query: $(cat "$work/err")"
tail -n +2 "$work/out" >"$work/lines"
[ "$(wc -l <"$work/lines")" = 3 ] || fail "query lines: $(cat "$work/out")"
while IFS=$'\t' read -r address name other; do
    case "$address|$name|$other" in
        "anna@example.org|Anna Müller|555-0100" | "anna.m@work.example|Anna Müller|555-0100" | \
            "bob@example.net|Bob Annaberg|0151-998") ;;
        *) fail "a query line read as: $address|$name|$other" ;;
    esac
done <"$work/lines"
[ "$(head -n 3 "$work/lines" | cut -f1 | head -n 1)" = "anna@example.org" ] || fail "best first: $(cat "$work/lines")"
[ "$(status "$tool" query "$a" carl)" = 1 ] || fail "a contact without an address was an answer"
[ "$(wc -l <"$work/out")" = 1 ] || fail "no match said more than its line: $(cat "$work/out")"
[ "$(status "$tool" query "$a" zzz)" = 1 ] || fail "no match is not 1"

# After "--" a text that starts with "-" is a text, as a mail program may pass one.
[ "$(status "$tool" query "$a" -- -anna)" = 0 ] && grep -q "^anna@example.org" "$work/out" ||
    fail "a text after -- was not looked for: $(cat "$work/out" "$work/err")"
[ "$(status "$tool" query -- "$a" anna)" = 0 ] || fail "-- before the folder: $(cat "$work/err")"

# A row written by another program is found at once.
sql "INSERT INTO reminder (RecNo, Name, Email) VALUES (4, 'Dora Neu', 'dora@example.org')"
[ "$(status "$tool" query "$a" dora)" = 0 ] && grep -q "^dora@example.org"$'\t'"Dora Neu" "$work/out" ||
    fail "a row of another program: $(cat "$work/out" "$work/err")"

# What a card brought that no column shows is found too.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Emil Kern\r\nEMAIL:emil@example.org\r\nNOTE:Keeps bees\r\nEND:VCARD\r\n' >"$work/kern.vcf"
"$tool" import "$a" "$work/kern.vcf" >/dev/null || fail "import of a card with a note"
[ "$(status "$tool" list "$a" bees)" = 0 ] && [ "$(cut -f2 "$work/out")" = "Emil Kern" ] ||
    fail "list by a word of a kept note: $(cat "$work/out" "$work/err")"
[ "$(status "$tool" query "$a" "keeps bee")" = 0 ] && grep -q "^emil@example.org"$'\t'"Emil Kern" "$work/out" ||
    fail "query by a kept note: $(cat "$work/out" "$work/err")"
[ "$(status "$tool" check "$a")" = 0 ] || fail "check after the index was made: $(cat "$work/out")"

# Usage errors: 2.
for args in "list" "query $work/b" "list $work/b x y" "list --bogus $work/b" "query --password-file $work/p $work/b x"; do
    # shellcheck disable=SC2086
    [ "$(status "$tool" $args)" = 2 ] || fail "usage error not 2: $args"
    grep -q "usage:" "$work/err" || fail "no usage for: $args"
done
"$tool" 2>&1 | grep -q "quillory-db query" || fail "the usage text lacks query"

# The personal table: only with its password.
sql "INSERT INTO personal (RecNo, Name, Email) VALUES (1, 'Eva Geheim', 'eva@example.org')"
sql "UPDATE pass SET Password='secret'"
printf 'wrong\n' >"$work/wrong"
printf 'secret\n' >"$work/right"
chmod 0600 "$work/wrong" "$work/right"
[ "$(status "$tool" query --personal --password-file "$work/wrong" "$a" eva)" = 1 ] && ! grep -q eva "$work/out" ||
    fail "wrong password answered: $(cat "$work/out")"
[ "$(status setsid "$tool" list --personal "$a")" = 1 ] && [ ! -s "$work/out" ] || fail "no terminal and no password file"
[ "$(status "$tool" list --personal --password-file "$work/right" "$a")" = 0 ] || fail "right password: $(cat "$work/err")"
[ "$(cut -f2 "$work/out")" = "Eva Geheim" ] || fail "the personal list: $(cat "$work/out")"
[ "$(status "$tool" query "$a" eva)" = 1 ] || fail "the public table answered for the personal one"

# An index out of step is said by check, mended by --repair, and never trusted by a find.
sql "DELETE FROM quillory_find_reminder WHERE rowid=(SELECT rowid FROM reminder WHERE RecNo=4)"
[ "$(status "$tool" check "$a")" = 1 ] && grep -q 'find index of the table "reminder" is not in step' "$work/out" ||
    fail "check of an index out of step: $(cat "$work/out")"
[ "$(status "$tool" check --repair "$a")" = 0 ] && grep -q 'built the find index of the table "reminder" anew' "$work/out" ||
    fail "repair: $(cat "$work/out" "$work/err")"
sql "DELETE FROM quillory_find_reminder WHERE rowid=(SELECT rowid FROM reminder WHERE RecNo=4)"
[ "$(status "$tool" query "$a" dora)" = 0 ] || fail "a find trusted the index out of step"
echo "ok"
