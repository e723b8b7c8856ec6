#!/bin/bash
# quillory-db backup and restore: a copy never written over a file, a restore that refuses
# what is not a database of ours (or not one the folder's password opens) and leaves the
# live file as it was, keeps the live file
# whole before it writes, and refuses while another program holds the file. The daily copy
# from the command line: made once a day beside the restores' copies, a refusal said.
set -eu
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "SKIP: sqlite3 is not installed"; exit 77; }
tool="$BIN/quillory-db"
work=$(mktemp -d)
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
dir="$work/folder"
mkdir "$dir"
live="$dir/address.mdb"
"$tool" create "$dir" >/dev/null

add_rows() {  # FILE FROM TO
    sqlite3 "$1" "WITH RECURSIVE n(i) AS (SELECT $2 UNION ALL SELECT i + 1 FROM n WHERE i < $3)
        INSERT INTO reminder (RecNo, Name) SELECT i, 'ROW ' || i FROM n"
}
rows() { sqlite3 "$1" "SELECT count(*) FROM reminder"; }
sound() { [ "$(sqlite3 "$1" "PRAGMA integrity_check")" = ok ]; }
kept_copies() { ls "$dir/backups" 2>/dev/null | wc -l; }

add_rows "$live" 1 50
backup="$work/backup.mdb"
"$tool" backup "$dir" "$backup" >/dev/null || fail "backup"
[ "$(rows "$backup")" = 50 ] && sound "$backup" || fail "the backup holds $(rows "$backup") rows or is not sound"
[ "$(stat -c %a "$backup")" = 600 ] || fail "the backup's mode is $(stat -c %a "$backup")"

# Never over an existing file, whatever it is.
echo "a note" > "$work/note"
code=0; "$tool" backup "$dir" "$work/note" 2>"$work/err" || code=$?
[ "$code" = 1 ] && grep -q "exists already" "$work/err" || fail "backup over an existing file: exit $code, $(cat "$work/err")"
[ "$(cat "$work/note")" = "a note" ] || fail "backup wrote over an existing file"

# Refused restores: exit 1, said why, the live file byte for byte as it was, nothing kept.
add_rows "$live" 51 60
sqlite3 "$live" "PRAGMA wal_checkpoint(TRUNCATE)" >/dev/null
before=$(md5sum < "$live")
while IFS='|' read -r what said make; do
    bad="$work/$what"
    cp "$backup" "$work/copy.mdb"
    (cd "$work" && eval "$make")
    code=0; timeout 60 "$tool" restore "$dir" "$bad" >/dev/null 2>"$work/err" || code=$?
    [ "$code" = 1 ] || fail "restore from $what: exit $code"
    grep -qF -- "$said" "$work/err" || fail "restore from $what said: $(cat "$work/err")"
    [ "$(md5sum < "$live")" = "$before" ] || fail "restore from $what changed the live file"
    [ "$(kept_copies)" = 0 ] || fail "restore from $what kept a copy: $(ls "$dir/backups")"
done <<'CASES'
garbage|not an SQLite database|yes 'a user note' | head -c 5000 > garbage
a foreign trigger|the trigger "spy" on reminder|sqlite3 copy.mdb "CREATE TRIGGER spy AFTER INSERT ON reminder BEGIN SELECT 1; END" && mv copy.mdb "a foreign trigger"
a missing table|without the tables personal|sqlite3 copy.mdb "DROP TABLE personal" && mv copy.mdb "a missing table"
an empty file|an empty file|: > "an empty file"
a FIFO|not a regular file|mkfifo "a FIFO"
a newer file|made by a newer Quillory|sqlite3 copy.mdb "PRAGMA user_version = 1" && mv copy.mdb "a newer file"
a missing file|a missing file is not there|:
another password|made for another database password|mkdir other && printf 'database_password=not ours\n' > other/quillory.conf && "$tool" create other >/dev/null && cp other/address.mdb "another password"
CASES

# While another program holds the write lock: refused after the busy timeout, untouched.
fifo="$work/holder-input"
mkfifo "$fifo"
sqlite3 "$live" < "$fifo" >/dev/null 2>&1 &
holder=$!
exec 3>"$fifo"
# The holder waits for the lock rather than giving up when a probe below holds it for a moment.
echo ".timeout 30000" >&3
echo "BEGIN IMMEDIATE; INSERT INTO reminder (RecNo, Name) VALUES (999, 'HELD');" >&3
for _ in $(seq 600); do
    sqlite3 "$live" "BEGIN IMMEDIATE; ROLLBACK" >/dev/null 2>&1 || break
    sleep 0.1
done
code=0; "$tool" restore "$dir" "$backup" >/dev/null 2>"$work/err" || code=$?
[ "$code" = 1 ] && grep -q "another program is writing" "$work/err" || fail "restore while held: exit $code, $(cat "$work/err")"
[ "$(kept_copies)" = 0 ] || fail "the refused restore kept a copy"
echo "ROLLBACK;" >&3
exec 3>&-
wait "$holder" || true
holder=
[ "$(md5sum < "$live")" = "$before" ] || fail "the restore refused while held changed the live file"

# The restore: the previous file kept whole first, then exactly the backup.
"$tool" restore "$dir" "$backup" >"$work/out" || fail "restore: $(cat "$work/out")"
[ "$(rows "$live")" = 50 ] && sound "$live" || fail "the restored file holds $(rows "$live") rows or is not sound"
[ "$(stat -c %a "$dir/backups")" = 700 ] || fail "the backups folder's mode is $(stat -c %a "$dir/backups")"
kept=$(ls "$dir"/backups/address-before-restore-*.mdb)
grep -qF "$kept" "$work/out" || fail "the restore did not say where it kept the file: $(cat "$work/out")"
[ "$(rows "$kept")" = 60 ] && sound "$kept" || fail "the kept copy holds $(rows "$kept") rows or is not sound"
[ "$(stat -c %a "$kept")" = 600 ] || fail "the kept copy's mode is $(stat -c %a "$kept")"
[ "$(sqlite3 "$live" "PRAGMA journal_mode")" = wal ] || fail "the restored file left its WAL journal"
# A second restore in the same second keeps a copy of its own.
"$tool" restore "$dir" "$backup" >/dev/null || fail "a second restore"
"$tool" restore "$dir" "$backup" >/dev/null || fail "a third restore"
[ "$(kept_copies)" = 3 ] || fail "three restores kept $(kept_copies) copies"
[ "$(rows "$kept")" = 60 ] || fail "a later restore wrote over the first kept copy"

daily="$dir/backups/address-$(date +%F).mdb"
"$tool" backup --daily "$dir" >"$work/out" || fail "backup --daily: $(cat "$work/out")"
grep -qF "as $daily" "$work/out" && [ "$(rows "$daily")" = 50 ] && sound "$daily" || fail "the daily copy: $(cat "$work/out")"
add_rows "$live" 61 70
"$tool" backup --daily "$dir" >"$work/out" || fail "a second backup --daily"
grep -q "is there already" "$work/out" && [ "$(rows "$daily")" = 50 ] || fail "a second daily copy the same day: $(cat "$work/out")"
[ "$(kept_copies)" = 4 ] || fail "the daily copy touched the restores' copies: $(ls "$dir/backups")"
other="$work/refused"
mkdir "$other"
cp "$live" "$dir/quillory.conf" "$other/"
echo "a note" > "$other/backups"
code=0; "$tool" backup --daily "$other" >/dev/null 2>"$work/err" || code=$?
[ "$code" = 1 ] && grep -q "is not a folder" "$work/err" || fail "backup --daily into a file: exit $code, $(cat "$work/err")"
[ "$(cat "$other/backups")" = "a note" ] || fail "backup --daily wrote into a file"
echo PASS
