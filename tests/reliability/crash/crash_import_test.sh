#!/bin/bash
# quillory-db import of a vCard file killed with SIGKILL at a random moment: afterwards the
# file is whole and the table is exactly as it was or holds every card, and an import run
# again brings it to the same whole state.
. "$(dirname "$0")/lib.sh"
need awk
tool="$BIN/quillory-db"
sql="$TOOLS/crash-records"
n=$(rounds 50 250)
cards=${CARDS:-3000}

awk -v n="$cards" 'BEGIN {
    for (i = 1; i <= n; i++) {
        printf "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:crash-%06d\r\nFN:PERSON %d\r\nN:%d;PERSON;;;\r\n", i, i, i
        printf "BDAY:%04d-%02d-%02d\r\nTEL;TYPE=HOME:020-%06d\r\nTEL;TYPE=CELL:9%09d\r\n", 1930 + i % 80, 1 + i % 12, 1 + i % 28, i, i
        printf "EMAIL:p%d@example.org\r\nADR:;;%d LONG ROAD;PUNE;;;INDIA\r\nURL:http://example.org/%d\r\nEND:VCARD\r\n", i, i, i
    }
}' >"$work/cards.vcf"

# A program folder with a few contacts of its own, and its table as text.
folder() {
    mkdir "$1"
    "$tool" create "$1" >/dev/null
    "$TOOLS/seed-contacts" "$1/address.mdb" reminder 5
}
state() {
    "$TOOLS/dump-contacts" "$1/address.mdb" reminder
    "$sql" sql "$1/address.mdb" "SELECT count(*) FROM quillory_uid" 2>/dev/null || echo "no UIDs"
}

folder "$work/reference"
state "$work/reference" >"$work/before"
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
start=$(now_ms)
"$tool" import "$work/reference" "$work/cards.vcf" >/dev/null || fail "an import without a kill failed"
# The kills fall anywhere in an undisturbed import and a little past it.
span=$(( ($(now_ms) - start) * 3 / 2 + 1 ))
state "$work/reference" >"$work/after"
[ "$(grep -c . "$work/after")" -gt "$cards" ] || fail "the import did not add the cards: $(tail -1 "$work/after")"

round() {
    local dir="$work/round $1" delay outcome
    delay=$(delay_of "$1" "$span")
    folder "$dir" || { echo "fail round $1: no program folder"; return; }
    outcome=$(kill_after "$delay" "$dir/errors" "$tool" import "$dir" "$work/cards.vcf")
    case "$outcome" in killed | "ended 0") ;; *) echo "fail round $1 (after $delay ms): the import $outcome"; return ;; esac
    local integrity
    integrity=$("$sql" sql "$dir/address.mdb" "PRAGMA integrity_check" 2>&1 | tr '\n' ' ')
    [ "$integrity" = "ok " ] || { echo "fail round $1 (after $delay ms): FAULT integrity: $integrity"; return; }
    state "$dir" >"$dir/state"
    local was
    if cmp -s "$dir/state" "$work/before"; then
        was=before
    elif cmp -s "$dir/state" "$work/after"; then
        was=whole
    else
        echo "fail round $1 (after $delay ms): FAULT partial: the table holds $(grep -c . "$dir/state") lines, neither before nor whole"
        return
    fi
    timeout 120 "$tool" import "$dir" "$work/cards.vcf" >/dev/null 2>&1 || { echo "fail round $1: FAULT again: the next import failed"; return; }
    state "$dir" >"$dir/state"
    cmp -s "$dir/state" "$work/after" || { echo "fail round $1: FAULT again: the next import did not end whole"; return; }
    echo "ok round $1 $was $outcome"
    rm -rf "$dir"
}

run_rounds "$n" round
figure "vCard import of $cards cards killed with SIGKILL at a random moment (0-$span ms)" "$n" "$(count '^fail')" \
    "$(count 'FAULT integrity') integrity failures, $(count 'FAULT partial') tables neither as before nor whole, $(count 'FAULT again') failed re-imports; killed with the table as before: $(count 'ok.* before killed'), whole: $(count 'ok.* whole killed'), import done first: $(count 'ended 0')"
verdict "$n"
