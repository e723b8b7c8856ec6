#!/bin/bash
# The real Quillory under Xvfb: with no records Ctrl+S gives only the no-records message and
# the records window carries on; with records it opens the search window, whose Enter on an
# empty number asks for one, and which Escape does not close.
. "$(dirname "$0")/lib.sh"

start_x
make_program_folder 0


step "no records: Ctrl+S shows the message, and Ctrl+X still ends the program"
"$prog/Quillory" &
pid=$!
answer "Records !"  # the records window's own word on an empty table
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"
focus "$window"
press ctrl+s
answer "No Records !"
focus "$window"
press ctrl+x
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"

step "records: Ctrl+S opens the search window; Enter on an empty number asks for one"
"$TOOLS/seed-contacts" "$prog/address.mdb" reminder 3
"$prog/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"
focus "$window"
press ctrl+s
search=$(wait_window "Search...") || true
[ -n "$search" ] || fail "no search window"
focus "$search"
press Return
answer "Error !"

step "Escape leaves the search window open: Enter then still asks for a number"
focus "$search"
press Escape Return
answer "Error !"
xdotool getwindowname "$search" >/dev/null 2>&1 || fail "the search window went"
echo PASS
