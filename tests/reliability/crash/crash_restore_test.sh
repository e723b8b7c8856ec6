#!/bin/bash
# quillory-db restore killed with SIGKILL at a random moment: afterwards the live file is
# whole and holds exactly the rows it had or exactly the backup's, with its mode, and every
# copy kept in backups/ under a copy's name is whole.
. "$(dirname "$0")/lib.sh"
need sqlite3
tool="$BIN/quillory-db"
n=$(rounds 12 60)

fill() {  # FILE WORD COUNT: COUNT rows named WORD, wide enough for a restore to take a while
    sqlite3 "$1" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $3)
        INSERT INTO reminder (RecNo, Name, Address) SELECT i, '$2 ' || i, hex(randomblob(150)) FROM n;
        PRAGMA wal_checkpoint(TRUNCATE)" >/dev/null
}
mkdir "$work/reference"
"$tool" create "$work/reference" >/dev/null
fill "$work/reference/address.mdb" RESTORED 30000
"$tool" backup "$work/reference" "$work/backup.mdb" >/dev/null || fail "the backup"
sqlite3 "$work/reference/address.mdb" "DELETE FROM reminder" >/dev/null
fill "$work/reference/address.mdb" BEFORE 20000

# The state of a file: its rows' count and kind.
state() { sqlite3 "$1" "SELECT count(*) || ' ' || min(substr(Name, 1, instr(Name, ' ') - 1)) || ' ' || max(substr(Name, 1, instr(Name, ' ') - 1)) FROM reminder"; }
folder() { mkdir "$1" && cp -p "$work/reference/address.mdb" "$work/reference/quillory.conf" "$1/"; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
folder "$work/timed"
start=$(now_ms)
"$tool" restore "$work/timed" "$work/backup.mdb" >/dev/null || fail "a restore without a kill failed"
span=$(( ($(now_ms) - start) * 3 / 2 + 1 ))
[ "$(state "$work/timed/address.mdb")" = "30000 RESTORED RESTORED" ] || fail "the restore without a kill holds $(state "$work/timed/address.mdb")"

round() {
    local dir="$work/round $1" delay outcome integrity now kept
    delay=$(delay_of "$1" "$span")
    folder "$dir" || { echo "fail round $1: no program folder"; return; }
    outcome=$(kill_after "$delay" "$dir/errors" "$tool" restore "$dir" "$work/backup.mdb")
    case "$outcome" in killed | "ended 0") ;; *) echo "fail round $1 (after $delay ms): the restore $outcome"; return ;; esac
    integrity=$(sqlite3 "$dir/address.mdb" "PRAGMA integrity_check" 2>&1 | tr '\n' ' ')
    [ "$integrity" = "ok " ] || { echo "fail round $1 (after $delay ms): FAULT integrity: $integrity"; return; }
    [ "$(stat -c %a "$dir/address.mdb")" = 600 ] || { echo "fail round $1: FAULT mode $(stat -c %a "$dir/address.mdb")"; return; }
    now=$(state "$dir/address.mdb")
    case "$now" in
    "20000 BEFORE BEFORE") now=before ;;
    "30000 RESTORED RESTORED") now=restored ;;
    *) echo "fail round $1 (after $delay ms): FAULT partial: the file holds $now"; return ;;
    esac
    for kept in "$dir"/backups/address-before-restore-*.mdb; do
        [ -e "$kept" ] || continue
        [ "$(state "$kept" 2>&1)" = "20000 BEFORE BEFORE" ] \
            || { echo "fail round $1 (after $delay ms): FAULT kept: a kept copy holds $(state "$kept" 2>&1)"; return; }
    done
    echo "ok round $1 $now $outcome"
    rm -rf "$dir"
}

run_rounds "$n" round
figure "quillory-db restore of 30,000 rows over 20,000 killed with SIGKILL at a random moment (0-$span ms)" "$n" "$(count '^fail')" \
    "$(count 'FAULT integrity') integrity failures, $(count 'FAULT partial') files neither as before nor restored, $(count 'FAULT kept') kept copies not whole; killed as before: $(count 'ok.* before killed'), restored: $(count 'ok.* restored killed'), restore done first: $(count 'ended 0')"
verdict "$n"
