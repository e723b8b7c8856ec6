#!/bin/bash
# Saves, modifies, deletes and password changes killed with SIGKILL at a random moment:
# afterwards the file is whole, every save reported done is there with exactly what it
# wrote, no row is half written, and the password is the last one set or the one being set.
. "$(dirname "$0")/lib.sh"
need awk
tool="$BIN/quillory-db"
driver="$TOOLS/crash-records"
n=$(rounds 200 1000)
span=${SPAN_MS:-1000}

round() {
    local dir="$work/round $1" delay
    delay=$(delay_of "$1" "$span")
    mkdir "$dir"
    "$tool" create "$dir" >/dev/null || { echo "fail round $1: quillory-db create failed"; return; }
    kill_and_check "$1" "$delay" "$dir" "$dir" "$(( seed * 1000 + $1 ))"
    rm -rf "$dir"
}

run_rounds "$n" round
failed=$(count '^fail')
done_saves=$(grep -o 'done=[0-9]*' "$work/results" | cut -d= -f2 | sort -n)
median=$(echo "$done_saves" | awk '{ a[NR] = $1 } END { print (NR ? a[int((NR + 1) / 2)] : 0) }')
figure "saves, modifies, deletes and password changes killed with SIGKILL at a random moment (0-$span ms)" "$n" "$failed" \
    "$(count 'FAULT integrity') integrity failures, $(count 'FAULT lost') lost saves, $(count 'FAULT half') half rows, $(count 'FAULT extra') rows never saved, $(count 'FAULT password') torn passwords; median $median operations done before the kill; killed during add/modify/delete/password: $(count 'pending=add')/$(count 'pending=mod')/$(count 'pending=del')/$(count 'pending=pass')"
verdict "$n"
