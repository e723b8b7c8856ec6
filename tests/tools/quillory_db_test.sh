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
echo PASS
