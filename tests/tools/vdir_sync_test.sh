#!/bin/bash
# A vdir export goes through a real sync engine (vdirsyncer, between two folders standing in
# for this machine and a server) and back: changes and new cards from the other side come
# in by UID, and a contact deleted here is deleted there.
set -eu
fail() { echo "FAIL: $*" >&2; exit 1; }
tool="$BIN/quillory-db"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rows() { "$TOOLS/dump-contacts" "$work/program/address.mdb" reminder; }

mkdir -p "$work/program" "$work/local/default" "$work/server/default" "$work/status"
"$tool" create "$work/program" >/dev/null
"$TOOLS/seed-contacts" "$work/program/address.mdb" reminder 3
cat >"$work/config" <<CONFIG
[general]
status_path = "$work/status/"

[pair contacts]
a = "local"
b = "server"
collections = ["from a", "from b"]

[storage local]
type = "filesystem"
path = "$work/local/"
fileext = ".vcf"

[storage server]
type = "filesystem"
path = "$work/server/"
fileext = ".vcf"
CONFIG
export VDIRSYNCER_CONFIG="$work/config"
sync() { vdirsyncer sync >"$work/sync.log" 2>&1 || fail "vdirsyncer: $(cat "$work/sync.log")"; }

"$tool" export "$work/program" "$work/local/default/" >/dev/null
yes | vdirsyncer discover >/dev/null 2>&1 || fail "vdirsyncer discover"
sync
[ "$(ls "$work/server/default" | wc -l)" = 3 ] || fail "the server got $(ls "$work/server/default")"

# The other side changes one card and adds one.
changed=$(grep -l "^FN:PERSON 3" "$work/server/default"/*.vcf)
sed -i 's/^FN:PERSON 3/FN:CHANGED ELSEWHERE/' "$changed"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:made-elsewhere\r\nFN:MADE ELSEWHERE\r\nN:ELSEWHERE;MADE;;Ms.;\r\nEND:VCARD\r\n' \
    >"$work/server/default/made-elsewhere.vcf"
sync
"$tool" import "$work/program" "$work/local/default/" >"$work/out" || fail "import: $(cat "$work/out")"
grep -q "added 1, updated 1, unchanged 2" "$work/out" || fail "import said: $(cat "$work/out")"
rows | grep -q "^3|CHANGED ELSEWHERE|" || fail "the change did not come in: $(rows)"
rows | grep -q "^4|MADE ELSEWHERE|.*|Ms.$" || fail "the new card did not come in: $(rows)"

# Deleted here, exported, synced: gone there too; nothing else is.
"$TOOLS/run-sql" "$work/program/address.mdb" "DELETE FROM reminder WHERE RecNo=2"
"$tool" export "$work/program" "$work/local/default/" >/dev/null
sync
[ "$(ls "$work/server/default" | wc -l)" = 3 ] || fail "the server holds $(ls "$work/server/default")"
grep -q "^FN:PERSON 2" "$work/server/default"/*.vcf && fail "the deleted contact is still on the server"

# Nothing changed on either side: an export writes nothing, and the sync has nothing to do.
"$tool" export "$work/program" "$work/local/default/" >"$work/out"
grep -q "0 files written, 3 unchanged, 0 removed" "$work/out" || fail "a second export said: $(cat "$work/out")"
sync
grep -qi "copying\|deleting" "$work/sync.log" && fail "the sync found changes: $(cat "$work/sync.log")"
echo "vdir sync: all checks passed"
