#!/bin/bash
# quillory-db lays out a program folder and never replaces a user's address.mdb.
set -eu
fail() { echo "FAIL: $*" >&2; exit 1; }
tool="$BIN/quillory-db"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dir="$work/new folder"
mkdir "$dir"
"$tool" create "$dir" >/dev/null || fail "create in an empty folder"
[ "$(stat -c %a "$dir/address.mdb")" = 600 ] || fail "address.mdb mode $(stat -c %a "$dir/address.mdb")"
[ "$(stat -c %a "$dir/quillory.conf")" = 600 ] || fail "quillory.conf mode"
grep -q '^database_password=wexlunod4736$' "$dir/quillory.conf" || fail "delivered password not in quillory.conf"
grep -aq wexlunod4736 "$dir/address.mdb" && fail "the password is in address.mdb in the clear"
cmp -s "$dir/quillory.conf" "$BIN/quillory.conf" || fail "quillory.conf is not the one beside quillory-db"
[ "$(ls -A "$dir" | tr '\n' ' ')" = "address.mdb quillory.conf " ] || fail "create left behind: $(ls -A "$dir")"

before=$(md5sum < "$dir/address.mdb")
if "$tool" create "$dir" 2>"$work/err"; then fail "create replaced an existing address.mdb"; fi
grep -q "exists already" "$work/err" || fail "create did not say why it refused"
"$tool" ensure "$dir" || fail "ensure on a laid-out folder"
[ "$(md5sum < "$dir/address.mdb")" = "$before" ] || fail "address.mdb changed"

bare="$work/no password"
mkdir "$bare"
echo "# nothing set" > "$bare/quillory.conf"
if "$tool" create "$bare" 2>/dev/null; then fail "created a database without a password"; fi
[ ! -e "$bare/address.mdb" ] || fail "left an address.mdb behind"

if "$tool" create "$work/missing" 2>/dev/null; then fail "create in a folder that is not there"; fi

# The delivered password is a setting of the program folder, in neither program.
password=$(sed -n 's/^database_password=//p' "$SOURCE/tools/quillory.conf")
[ -n "$password" ] || fail "no delivered password in the source tree's quillory.conf"
[ "$(stat -c %a "$BIN/quillory.conf")" = 600 ] || fail "the build's quillory.conf mode"
for program in Quillory quillory-db; do
    if strings -a "$BIN/$program" | grep -qF -- "$password"; then fail "$program holds the delivered password"; fi
done

# A tool run that must end on its own and fail: $1 names the case, the rest is the command.
# A FIFO opened for reading would block it for ever.
refused() {
    local what=$1 code=0
    shift
    timeout 30 "$@" >/dev/null 2>"$work/err" || code=$?
    [ "$code" != 124 ] || fail "$what: $1 $2 blocked"
    [ "$code" != 0 ] || fail "$what: $1 $2 succeeded"
}

# ensure keeps an address.mdb that is not one of ours as it is, and says what it is.
while IFS='|' read -r what found make; do
    case_dir="$work/ensure on $what"
    mkdir "$case_dir"
    (cd "$case_dir" && eval "$make")
    before=$([ -f "$case_dir/address.mdb" ] && md5sum < "$case_dir/address.mdb" || echo special)
    refused "$what" "$tool" ensure "$case_dir"
    grep -qF "address.mdb is $found" "$work/err" || fail "ensure on $what said: $(cat "$work/err")"
    refused "$what" "$tool" create "$case_dir"
    grep -q "exists already" "$work/err" || fail "create on $what said: $(cat "$work/err")"
    after=$([ -f "$case_dir/address.mdb" ] && md5sum < "$case_dir/address.mdb" || echo special)
    [ "$after" = "$before" ] || fail "$what changed"
    [ "$(ls -A "$case_dir" | tr '\n' ' ')" = "address.mdb quillory.conf " ] || fail "$what: left $(ls -A "$case_dir")"
done <<'CASES'
a zero-length file|an empty file|: > address.mdb
garbage|not an SQLite database|yes 'a user note' | head -c 5000 > address.mdb
a foreign SQLite file|an SQLite database without the tables reminder, personal, pass, quillory_database|"$TOOLS/sqlite-tables" address.mdb "CREATE TABLE notes (text TEXT)" >/dev/null
an SQLite file without tables|an SQLite database without the tables reminder, personal, pass, quillory_database|"$TOOLS/sqlite-tables" address.mdb "PRAGMA user_version=7" >/dev/null
a FIFO|not a regular file|mkfifo address.mdb
CASES

# A folder's own quillory.conf is used as it is, whatever it is; nothing behind a link is made.
own="$work/own settings"
mkdir "$own"
echo 'database_password=changed' > "$own/quillory.conf"
"$tool" create "$own" >/dev/null || fail "create with a folder's own quillory.conf"
[ "$(cat "$own/quillory.conf")" = database_password=changed ] || fail "create replaced a folder's own quillory.conf"
odd="$work/odd settings"
mkdir "$odd"
mkfifo "$odd/quillory.conf"
refused "a FIFO as quillory.conf" "$tool" create "$odd"
[ -p "$odd/quillory.conf" ] && [ ! -e "$odd/address.mdb" ] || fail "create with a FIFO as quillory.conf"
rm "$odd/quillory.conf"
ln -s "$work/elsewhere.conf" "$odd/quillory.conf"
refused "a dangling link as quillory.conf" "$tool" create "$odd"
[ ! -e "$work/elsewhere.conf" ] && [ ! -e "$odd/address.mdb" ] || fail "create followed a dangling quillory.conf"

# Nothing to copy: a missing or special delivered file is said and nothing made.
alone="$work/tool alone"
target="$work/target"
mkdir "$alone" "$target"
cp "$tool" "$alone/"
refused "no settings beside the tool" "$alone/quillory-db" create "$target"
grep -q "is not there to copy" "$work/err" || fail "no settings beside the tool: $(cat "$work/err")"
mkfifo "$alone/quillory.conf"
refused "a FIFO beside the tool" "$alone/quillory-db" ensure "$target"
grep -q "is not there to copy" "$work/err" || fail "a FIFO beside the tool: $(cat "$work/err")"
[ -z "$(ls -A "$target")" ] || fail "made $(ls -A "$target") without settings"
echo PASS
