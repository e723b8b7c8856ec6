#!/bin/bash
# quillory-db check and check --repair, as a user runs them: what each says, its exit code,
# the copy a repair keeps; and someone else's triggers refused by export and import.
set -eu
. "$(dirname "$0")/lib.sh"

said() { grep -qxF -- "$1" "$work/out" || fail "did not say \"$1\": $(cat "$work/out" "$work/err")"; }
personal() { "$TOOLS/dump-contacts" "$1/address.mdb" personal | wc -l; }
copies() { find "$1" -name 'address.mdb.before-repair-*' ! -name '*-wal' ! -name '*-shm' ! -name '*-journal' | sort; }

dir="$work/a folder"
mkdir "$dir"
"$tool" create "$dir" >/dev/null
"$TOOLS/seed-contacts" "$dir/address.mdb" personal 3 500
file="$dir/address.mdb"

[ "$(status "$tool" check "$dir")" = 0 ] || fail "check of a delivered file: $(cat "$work/out")"
said "$file is sound"

# Someone else's trigger and view: said, the file left as it is, every use refused.
"$TOOLS/run-sql" "$file" "CREATE TRIGGER t AFTER INSERT ON reminder BEGIN DELETE FROM personal; END;
                          CREATE VIEW v AS SELECT * FROM personal"
before=$(md5sum <"$file")
[ "$(status "$tool" check "$dir")" = 1 ] || fail "check of a file with a foreign trigger"
said "$file: the trigger \"t\" on reminder is not Quillory's"
said "$file: the view \"v\" is not Quillory's"
said "$file is not sound; the programs refuse it as not Quillory's"
[ "$(md5sum <"$file")" = "$before" ] || fail "check changed the file"
[ -z "$(copies "$dir")" ] || fail "check made a copy"

printf 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Someone New\r\nEND:VCARD\r\n' >"$work/in.vcf"
[ "$(status "$tool" import "$dir" "$work/in.vcf")" = 1 ] || fail "import into a file with a foreign trigger"
grep -q "holds what Quillory did not make: the trigger \"t\" on reminder" "$work/err" || fail "import said: $(cat "$work/err")"
[ "$(status "$tool" export "$dir" "$work/out.vcf")" = 1 ] || fail "export from a file with a foreign trigger"
[ "$(personal "$dir")" = 3 ] || fail "the personal table lost rows"
[ "$(status "$tool" ensure "$dir")" = 1 ] || fail "ensure kept a file with a foreign trigger as ours"
grep -q "is an SQLite database holding what Quillory did not make" "$work/err" || fail "ensure said: $(cat "$work/err")"

# The repair keeps a copy first, drops the trigger and leaves the view.
[ "$(status "$tool" check --repair "$dir")" = 1 ] || fail "repair with a view left: $(cat "$work/out" "$work/err")"
copy=$(copies "$dir")
[ "$(echo "$copy" | wc -l)" = 1 ] && [ -n "$copy" ] || fail "the repair kept: $copy"
said "kept a copy of $file as $copy"
said "dropped the trigger \"t\" on reminder"
said "$file: the view \"v\" is not Quillory's"
[ "$(stat -c %a "$copy")" = 600 ] || fail "the copy's mode is $(stat -c %a "$copy")"
kept="$work/the copy"
mkdir "$kept"
cp "$copy" "$kept/address.mdb"
[ "$(status "$tool" check "$kept")" = 1 ] || fail "the copy is not the file from before"
said "$kept/address.mdb: the trigger \"t\" on reminder is not Quillory's"

"$TOOLS/run-sql" "$file" "DROP VIEW v"
[ "$(status "$tool" check "$dir")" = 0 ] || fail "check once the view is gone: $(cat "$work/out")"
[ "$(status "$tool" import "$dir" "$work/in.vcf")" = 0 ] || fail "import once repaired: $(cat "$work/err")"
[ "$(personal "$dir")" = 3 ] || fail "the personal table lost rows"

# Nothing to repair: no copy. Quillory's own triggers stay.
"$tool" export "$dir" "$work/out.vcf" >/dev/null
[ "$(status "$tool" check --repair "$dir")" = 0 ] || fail "repair of a sound file"
said "$file is sound; there is nothing to repair"
[ "$(copies "$dir" | wc -l)" = 1 ] || fail "a repair of a sound file kept a copy"

# A trigger that never ends: refused, not run.
"$TOOLS/run-sql" "$file" "CREATE TRIGGER spin AFTER INSERT ON reminder BEGIN SELECT count(*) FROM
    (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n); END"
[ "$(status "$tool" import "$dir" "$work/in.vcf")" = 1 ] || fail "import into a file with a trigger that never ends"
# Each repair keeps a copy of its own, even within one second.
[ "$(status "$tool" check --repair "$dir")" = 0 ] || fail "repair: $(cat "$work/out" "$work/err")"
said "dropped the trigger \"spin\" on reminder"
said "$file is sound"
"$TOOLS/run-sql" "$file" "CREATE TRIGGER t2 BEFORE DELETE ON personal BEGIN SELECT 1; END"
[ "$(status "$tool" check --repair "$dir")" = 0 ] || fail "second repair"
[ "$(copies "$dir" | wc -l)" = 3 ] || fail "copies: $(copies "$dir")"

# What is no Quillory file, and usage errors.
odd="$work/odd"
mkdir "$odd"
[ "$(status "$tool" check "$odd")" = 1 ] || fail "check of a folder without address.mdb"
said "$odd/address.mdb is not there"
echo 'a letter' >"$odd/address.mdb"
[ "$(status "$tool" check --repair "$odd")" = 1 ] || fail "repair of a letter"
said "$odd/address.mdb is not an SQLite database, not a Quillory database; it was left as it is"
[ "$(cat "$odd/address.mdb")" = "a letter" ] && [ -z "$(copies "$odd")" ] || fail "repair touched a letter"
for args in "check" "check --bogus $dir" "check $dir $odd"; do
    # shellcheck disable=SC2086
    [ "$(status "$tool" $args)" = 2 ] || fail "usage error not 2: $args"
    grep -q "usage:" "$work/err" || fail "no usage for: $args"
done
echo PASS
