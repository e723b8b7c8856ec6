#!/bin/bash
# The real Quillory under Xvfb: Delete with Yes removes the only record, and the Record
# menu's Undo Delete shows it again with the count back: the next Delete asks to confirm
# (with none counted it would say there is nothing to delete) and removes that same record.
. "$(dirname "$0")/lib.sh"

start_x
make_program_folder 1

rows() { "$TOOLS/dump-contacts" "$prog/address.mdb" reminder | cut -d'|' -f1,2 | tr '\n' ' '; }

"$prog/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"
before=$(rows)
[ "$before" = "1|PERSON 1 " ] || fail "the program folder holds '$before'"

step "Ctrl+D and Yes delete the only record"
focus "$window"
press ctrl+d
answer "Confirm ?"
answer "Records !"  # as designed, a table left empty says "No Records To Delete !"
wait_rows ""

step "Record, Undo Delete brings it back"
focus "$window"
press alt+r
shot menu
press u
wait_rows "$before"
shot undone

step "the record is shown and counted: Ctrl+D asks again, and deletes that record"
focus "$window"
press ctrl+d
answer "Confirm ?"
answer "Records !"
wait_rows ""

xdo windowfocus --sync "$window" key ctrl+x
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"
echo PASS
