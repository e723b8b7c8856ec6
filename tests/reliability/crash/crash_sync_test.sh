#!/bin/bash
# quillory-db sync of 1,000 contacts, changed on both sides since the last sync, killed with
# SIGKILL at a random moment: each rerun converges to what an unbroken sync leaves, with no
# contact lost and none twice, in the table or in the folder.
. "$(dirname "$0")/lib.sh"
need sqlite3 awk
tool="$BIN/quillory-db"
n=$(rounds 50 250)
contacts=${CONTACTS:-1000}

# A program folder and its vdir, synced once, then changed on both sides: edits, deletions
# and new contacts on each, and contacts changed on both (apart, and in the same property).
mkdir -p "$work/base/program" "$work/base/vdir"
"$tool" create "$work/base/program" >/dev/null
"$TOOLS/seed-contacts" "$work/base/program/address.mdb" reminder "$contacts"
"$tool" sync "$work/base/program" "$work/base/vdir" >/dev/null || fail "the first sync failed"
sqlite3 "$work/base/program/address.mdb" "
    UPDATE reminder SET Name = 'REGISTER ' || RecNo WHERE RecNo BETWEEN 1 AND 100;
    UPDATE reminder SET Name = 'BOTH ' || RecNo WHERE RecNo BETWEEN 301 AND 320;
    UPDATE reminder SET Phone = '030-' || RecNo WHERE RecNo BETWEEN 321 AND 340;
    DELETE FROM reminder WHERE RecNo BETWEEN 901 AND 950;
    WITH RECURSIVE k(i) AS (SELECT 5001 UNION ALL SELECT i + 1 FROM k WHERE i < 5050)
    INSERT INTO reminder (RecNo, Name, DOB, Age, Sex, Phone, Mobile, Address, City, Country, Email, Webpage, Category)
        SELECT i, 'NEW HERE ' || i, '', '', 'MALE', '', '', '', '', '', '', 'No Webpage', 'Mr.' FROM k;
    PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
(
    cd "$work/base/vdir"
    grep -H '^X-QUILLORY-RECNO:' -- *.vcf | tr -d '\r' | awk -F'[:]' '{ print $3, $1 }' >"$work/files"
)
edit() {  # FIRST LAST SED-EXPRESSION: the files of those record numbers edited in place
    awk -v a="$1" -v b="$2" '$1 >= a && $1 <= b { print $2 }' "$work/files" | while read -r f; do
        sed -i "$3" "$work/base/vdir/$f"
    done
}
edit 101 200 's/^FN:.*/FN:FOLDER &/'
edit 301 320 's/^FN:.*/FN:THERE &/'
edit 321 340 's/^END:VCARD/EMAIL:folder@example.org\r\nEND:VCARD/'
awk '$1 >= 801 && $1 <= 850 { print $2 }' "$work/files" | while read -r f; do rm "$work/base/vdir/$f"; done
for i in $(seq 1 50); do
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:folder-new-%d\r\nFN:NEW THERE %d\r\nEND:VCARD\r\n' "$i" "$i" >"$work/base/vdir/new-$i.vcf"
done

# The contacts by name, in the table and in the folder, each sorted: equal when nothing is
# lost and nothing is there twice.
names() {
    sqlite3 "$1/program/address.mdb" "SELECT Name FROM reminder ORDER BY Name" >"$1/table-names"
    cat "$1"/vdir/*.vcf | tr -d '\r' | sed -n 's/^FN://p' | LC_ALL=C sort >"$1/folder-names"
    LC_ALL=C sort "$1/table-names" >"$1/table-sorted"
}
round_folder() { mkdir "$1" && cp -a "$work/base/program" "$work/base/vdir" "$1/"; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
round_folder "$work/reference"
start=$(now_ms)
"$tool" sync "$work/reference/program" "$work/reference/vdir" >"$work/reference/report" || fail "a sync without a kill failed"
span=$(( ($(now_ms) - start) * 3 / 2 + 1 ))
names "$work/reference"
grep -q "conflicts 20" "$work/reference/report" || fail "the unbroken sync: $(cat "$work/reference/report")"
cmp -s "$work/reference/table-sorted" "$work/reference/folder-names" || fail "the unbroken sync leaves the two sides apart"
[ -z "$(uniq -d "$work/reference/table-sorted")" ] || fail "the unbroken sync leaves a contact twice"

converged() { grep -q "Into the register: added 0, updated 0, deleted 0" "$1" && grep -q "Into the folder: added 0, updated 0, deleted 0" "$1" && grep -q "Merged 0, conflicts 0" "$1"; }

round() {
    local dir="$work/round $1" delay outcome
    delay=$(delay_of "$1" "$span")
    round_folder "$dir" || { echo "fail round $1: no folders"; return; }
    outcome=$(kill_after "$delay" "$dir/errors" "$tool" sync "$dir/program" "$dir/vdir")
    case "$outcome" in killed | "ended 0") ;; *) echo "fail round $1 (after $delay ms): the sync $outcome: $(head -c 300 "$dir/errors")"; return ;; esac
    timeout 120 "$tool" sync "$dir/program" "$dir/vdir" >"$dir/rerun" 2>&1 || { echo "fail round $1: FAULT rerun: $(head -c 300 "$dir/rerun")"; return; }
    timeout 120 "$tool" sync "$dir/program" "$dir/vdir" >"$dir/third" 2>&1 || { echo "fail round $1: FAULT rerun: the third sync failed"; return; }
    converged "$dir/third" || { echo "fail round $1 (after $delay ms): FAULT converge: $(tr '\n' ' ' <"$dir/third")"; return; }
    names "$dir"
    if [ -n "$(uniq -d "$dir/table-sorted")" ] || [ -n "$(uniq -d "$dir/folder-names")" ]; then
        echo "fail round $1 (after $delay ms): FAULT duplicated: $(cat "$dir/table-sorted" "$dir/folder-names" | uniq -d | head -3 | tr '\n' ' ')"
        return
    fi
    if ! cmp -s "$dir/table-sorted" "$work/reference/table-sorted" || ! cmp -s "$dir/folder-names" "$work/reference/folder-names"; then
        echo "fail round $1 (after $delay ms): FAULT lost: $(diff "$dir/table-sorted" "$work/reference/table-sorted" | head -4 | tr '\n' ' ')"
        return
    fi
    echo "ok round $1 $outcome"
    rm -rf "$dir"
}

run_rounds "$n" round
figure "quillory-db sync of $contacts contacts changed on both sides killed with SIGKILL at a random moment (0-$span ms)" "$n" "$(count '^fail')" \
    "$(count 'FAULT lost') rounds with a contact lost, $(count 'FAULT duplicated') with one twice, $(count 'FAULT converge') not converged, $(count 'FAULT rerun') failed reruns; killed: $(count 'ok.* killed'), sync done first: $(count 'ended 0')"
verdict "$n"
