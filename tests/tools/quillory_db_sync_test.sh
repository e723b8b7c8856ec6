#!/bin/bash
# quillory-db sync, as a user runs it: the summary each way, exit codes, conflicts kept in
# the program folder, a deletion that can be undone, the file still Quillory's, and the
# personal table behind its password.
set -eu
. "$(dirname "$0")/lib.sh"

a="$work/a folder"
v="$work/the vdir"
mkdir -p "$a" "$v"
"$tool" create "$a" >/dev/null
"$TOOLS/seed-contacts" "$a/address.mdb" reminder 3
"$TOOLS/seed-contacts" "$a/address.mdb" personal 2 500
file_of() { grep -l "^X-QUILLORY-RECNO:$1"$'\r' "$2"/*.vcf; }

[ "$(status "$tool" sync "$a" "$v")" = 0 ] || fail "first sync: $(cat "$work/err")"
grep -qx "Into the folder: added 3, updated 0, deleted 0." "$work/out" || fail "first sync said: $(cat "$work/out")"
[ "$(ls "$v" | wc -l)" = 3 ] && [ -f "$v/.quillory-sync" ] || fail "the vdir holds: $(ls -A "$v")"
[ "$(status "$tool" check "$a")" = 0 ] || fail "the synced file is not taken as Quillory's: $(cat "$work/out" "$work/err")"

# Both sides changed one contact's name: the register's wins, the folder's card in DIR/sync-conflicts.
two=$(file_of 2 "$v")
sed -i 's/^FN:.*/FN:FOLDER TWO\r/' "$two"
"$TOOLS/run-sql" "$a/address.mdb" "UPDATE reminder SET Name='REGISTER TWO' WHERE RecNo=2"
rm "$(file_of 3 "$v")"
[ "$(status "$tool" sync "$a" "$v")" = 0 ] || fail "second sync: $(cat "$work/err")"
grep -qx "Into the register: added 0, updated 0, deleted 1." "$work/out" || fail "the deletion: $(cat "$work/out")"
grep -q "conflicts 1" "$work/out" && grep -q "$a/sync-conflicts/" "$work/out" || fail "the conflict: $(cat "$work/out")"
grep -q "FN:FOLDER TWO" "$a"/sync-conflicts/*.vcf || fail "the folder's card is not kept"
grep -q "FN:REGISTER TWO" "$two" || fail "the register's name is not in the folder"
[ "$(status "$tool" deleted "$a")" = 0 ] && [ "$(cut -f2 "$work/out")" = 3 ] || fail "the deleted contact is not kept: $(cat "$work/out")"
[ "$(status "$tool" sync "$a" "$v")" = 0 ] && grep -q "unchanged 2," "$work/out" || fail "third sync: $(cat "$work/out" "$work/err")"

# What cannot run: 1, in words; usage errors: 2.
[ "$(status "$tool" sync "$a" "$work/missing")" = 1 ] || fail "a missing vdir"
grep -q "is not a folder; the register was not changed" "$work/err" || fail "a missing vdir said: $(cat "$work/err")"
for args in "sync" "sync $work/x" "sync --bogus $work/x $work/y" "sync --password-file $work/p $work/x $work/y" \
            "sync $work/x $work/y $work/z"; do
    # shellcheck disable=SC2086
    [ "$(status "$tool" $args)" = 2 ] || fail "usage error not 2: $args"
    grep -q "usage:" "$work/err" || fail "no usage for: $args"
done
"$tool" 2>&1 | grep -q "quillory-db sync" || fail "the usage text lacks sync"

# The personal table, only with its password, in a folder of its own.
p="$work/personal vdir"
mkdir "$p"
"$TOOLS/run-sql" "$a/address.mdb" "UPDATE pass SET Password='secret'"
printf 'wrong\n' >"$work/wrong"
printf 'secret\n' >"$work/right"
chmod 0600 "$work/wrong" "$work/right"
[ "$(status "$tool" sync --personal --password-file "$work/wrong" "$a" "$p")" = 1 ] || fail "wrong password synced"
grep -q "wrong personal-mode password" "$work/err" && [ -z "$(ls -A "$p")" ] || fail "wrong password: $(cat "$work/err"; ls -A "$p")"
[ "$(status "$tool" sync --personal --password-file "$work/right" "$a" "$p")" = 0 ] || fail "personal sync: $(cat "$work/err")"
[ "$(ls "$p" | wc -l)" = 2 ] && file_of 500 "$p" >/dev/null || fail "the personal vdir holds: $(ls "$p")"
echo PASS
