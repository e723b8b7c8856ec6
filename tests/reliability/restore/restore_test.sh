#!/bin/bash
# quillory-db backup and restore on a program folder where a program died with saved rows
# still in address.mdb-wal: the restore brings back exactly the backup, sound and with its
# mode, the journal never replayed onto it, and the programs read it.
#   BIN  the build's program folder
set -eu

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "SKIP: sqlite3 is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
dir="$work/folder"
mkdir "$dir"
"$BIN/quillory-db" create "$dir" >/dev/null

rows() { sqlite3 "$dir/address.mdb" "SELECT count(*) FROM reminder"; }

# 50 rows, then the backup.
sqlite3 "$dir/address.mdb" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
    INSERT INTO reminder (RecNo, Name) SELECT i, 'BACKED UP ' || i FROM n"
"$BIN/quillory-db" backup "$dir" "$HOME/address-backup.mdb" >/dev/null || fail "quillory-db backup"
[ -s "$HOME/address-backup.mdb" ] || fail "the backup command made no copy"

# A program saves 2,000 more rows and dies before its WAL is copied back into the file.
sqlite3 "$dir/address.mdb" >/dev/null 2>&1 <<'SQL' || true
PRAGMA wal_autocheckpoint = 0;
WITH RECURSIVE n(i) AS (SELECT 51 UNION ALL SELECT i + 1 FROM n WHERE i < 2050)
    INSERT INTO reminder (RecNo, Name) SELECT i, 'CRASH ' || i FROM n;
.shell kill -KILL $PPID
SQL
[ -s "$dir/address.mdb-wal" ] || fail "the dead program left no WAL (the test set-up is wrong)"

"$BIN/quillory-db" restore "$dir" "$HOME/address-backup.mdb" >/dev/null || fail "quillory-db restore"

[ "$(rows)" = 50 ] || fail "the restore holds $(rows) rows, not the backup's 50"
[ "$(sqlite3 "$dir/address.mdb" "PRAGMA integrity_check")" = ok ] || fail "the restored file is not sound"
[ "$(sqlite3 "$dir/address.mdb" "SELECT count(*) FROM reminder WHERE Name LIKE 'CRASH%'")" = 0 ] \
    || fail "rows of the crash came back"
[ "$(stat -c %a "$dir/address.mdb")" = 600 ] || fail "the restore changed the mode to $(stat -c %a "$dir/address.mdb")"
kept=$(ls "$dir"/backups/*.mdb)
[ "$(sqlite3 "$kept" "SELECT count(*) FROM reminder")" = 2050 ] || fail "the copy kept before the restore lost the rows of the crash"
cards=$("$BIN/quillory-db" export "$dir" - | grep -c '^BEGIN:VCARD' || true)
[ "$cards" = 50 ] || fail "quillory-db exports $cards contacts from the restored file, not 50"
echo "FIGURE | restore | quillory-db backup, a program killed with 2,000 saved rows in its WAL, quillory-db restore | 1 | 0 | the backup's 50 rows, sound, mode 600, read by quillory-db"
