#!/bin/bash
# The day's automatic copy (quillory-db backup --daily, what Quillory does at its first start
# of the day) killed with SIGKILL at a random moment, over a backup folder with 20 older
# daily copies and copies of the user's: afterwards the live file is whole with its rows,
# every copy under a daily copy's name is whole, the user's copies are there, and once the
# next run has been, it made today's copy and no temporary file is left.
. "$(dirname "$0")/lib.sh"
need sqlite3
tool="$BIN/quillory-db"
n=$(rounds 50 200)
rows=30000

fill() {  # DIR ROWS: a program folder with ROWS contacts, wide enough for a copy to take a while
    mkdir "$1" && "$tool" create "$1" >/dev/null
    sqlite3 "$1/address.mdb" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
        INSERT INTO reminder (RecNo, Name, Address) SELECT i, 'N' || i, hex(randomblob(150)) FROM n;
        PRAGMA wal_checkpoint(TRUNCATE)" >/dev/null
}
fill "$work/reference" "$rows"
fill "$work/older" 100
"$tool" backup "$work/older" "$work/older.mdb" >/dev/null || fail "the older copy"
today=$(date +%F)

# WHOLE FILE ROWS: the file passes SQLite's check and holds ROWS contacts.
whole() { [ "$(sqlite3 "$1" "PRAGMA integrity_check; SELECT count(*) FROM reminder" 2>&1 | tr '\n' ' ')" = "ok $2 " ]; }
# A program folder whose backups/ holds 20 older daily copies (of 100 contacts) and two
# files of the user's.
folder() {
    mkdir "$1" && cp -p "$work/reference/address.mdb" "$work/reference/quillory.conf" "$1/" || return 1
    mkdir -m 700 "$1/backups"
    for i in $(seq 1 20); do cp "$work/older.mdb" "$1/backups/address-$(date -d "$today - $i days" +%F).mdb"; done
    cp "$work/older.mdb" "$1/backups/address-before-restore-20260101-101010.mdb"
    echo notes >"$1/backups/notes.txt"
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
folder "$work/timed"
start=$(now_ms)
"$tool" backup --daily "$work/timed" >/dev/null || fail "a daily backup without a kill failed"
span=$(( $(now_ms) - start + 1 ))
whole "$work/timed/backups/address-$today.mdb" "$rows" || fail "the daily backup without a kill is not whole"

round() {
    local dir="$work/round $1" delay outcome copy size made=no
    delay=$(delay_of "$1" "$span")
    folder "$dir" || { echo "fail round $1: no program folder"; return; }
    outcome=$(kill_after "$delay" "$dir/errors" "$tool" backup --daily "$dir")
    case "$outcome" in killed | "ended 0") ;; *) echo "fail round $1 (after $delay ms): the backup $outcome: $(head -c 300 "$dir/errors")"; return ;; esac
    whole "$dir/address.mdb" "$rows" || { echo "fail round $1 (after $delay ms): FAULT live: $(sqlite3 "$dir/address.mdb" "PRAGMA integrity_check" 2>&1 | head -3)"; return; }
    [ -e "$dir/backups/address-$today.mdb" ] && made=yes
    for copy in "$dir"/backups/address-[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9].mdb; do
        [ -e "$copy" ] || continue
        [ "$copy" = "$dir/backups/address-$today.mdb" ] && size=$rows || size=100
        whole "$copy" "$size" || { echo "fail round $1 (after $delay ms): FAULT copy: $(basename "$copy") is not whole: $(sqlite3 "$copy" "PRAGMA integrity_check; SELECT count(*) FROM reminder" 2>&1 | head -3 | tr '\n' ' ')"; return; }
    done
    [ -e "$dir/backups/address-before-restore-20260101-101010.mdb" ] && [ -e "$dir/backups/notes.txt" ] \
        || { echo "fail round $1 (after $delay ms): FAULT user: a copy of the user's is gone"; return; }
    "$tool" backup --daily "$dir" >/dev/null 2>"$dir/errors" \
        || { echo "fail round $1 (after $delay ms): the next run failed: $(head -c 300 "$dir/errors")"; return; }
    whole "$dir/backups/address-$today.mdb" "$rows" || { echo "fail round $1 (after $delay ms): FAULT copy: the next run's is not whole"; return; }
    if ls -A "$dir" "$dir/backups" | grep -q '\.tmp-'; then
        echo "fail round $1 (after $delay ms): FAULT temp: $(ls -A "$dir/backups" | grep '\.tmp-' | tr '\n' ' ')left after the next run"
        return
    fi
    echo "ok round $1 made=$made $outcome"
    rm -rf "$dir"
}

run_rounds "$n" round
figure "quillory-db backup --daily of $rows rows over 20 older copies, killed with SIGKILL at a random moment (0-$span ms)" "$n" "$(count '^fail')" \
    "$(count 'FAULT live') live files not whole, $(count 'FAULT copy') copies not whole, $(count 'FAULT user') copies of the user's lost, $(count 'FAULT temp') temp files left after the next run; killed before today's copy: $(count 'made=no killed'), after it: $(count 'made=yes killed'), done first: $(count 'ended 0')"
verdict "$n"
