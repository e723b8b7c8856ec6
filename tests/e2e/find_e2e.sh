#!/bin/bash
# The real Quillory under Xvfb: Ctrl+E opens the find window, typing part of a name lists
# that record first and Enter shows it in the records window, which the next Ctrl+D then
# deletes; Escape closes the find window and leaves the shown record as it was.
. "$(dirname "$0")/lib.sh"

start_x
make_program_folder 5

type_text() { xdotool type --delay 20 -- "$1"; }
rows() { "$TOOLS/dump-contacts" "$prog/address.mdb" reminder | cut -d'|' -f1 | tr '\n' ' '; }
# Ctrl+E on the records window: the find window's id.
open_find() {
    focus "$window"
    press ctrl+e
    found=$(wait_window "Find...") || true
    [ -n "$found" ] || fail "no find window"
    focus "$found"
}

"$prog/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"
focus "$window"
press alt+r
shot record-menu
press Escape

step "Ctrl+E, 'person 4' and Enter show PERSON 4: Ctrl+D and Yes delete it"
open_find
type_text "person 4"
shot find
press Return
wait_gone "$found"
focus "$window"
press ctrl+d
answer "Confirm ?"
wait_rows "1 2 3 5 "

step "Escape closes the find window: the shown record stays, PERSON 5 is deleted next"
open_find
type_text "2"
press Escape
wait_gone "$found"
focus "$window"
press ctrl+d
answer "Confirm ?"
wait_rows "1 2 3 "

xdo windowfocus --sync "$window" key ctrl+x
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"
echo PASS
