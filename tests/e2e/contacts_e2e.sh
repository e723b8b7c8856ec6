#!/bin/bash
# The real Quillory under Xvfb, driven from the keyboard alone: a new contact typed in and
# saved lands in address.mdb as the typing rules made it; Ctrl+D deletes it again.
. "$(dirname "$0")/lib.sh"

start_x
make_program_folder 2

"$prog/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"
xdo windowfocus --sync "$window"

type_text() { xdotool type --delay 20 -- "$1"; }

step "Ctrl+A, typing and Tab through the boxes, Alt+U"
press ctrl+a
type_text "Mrs."
press Tab
type_text "meera k."
press Tab Down Down Down Down Down   # day 5
press Tab Down Down Down Down        # APR
press Tab
type_text "1980"
press Tab                             # the phone box: the age is filled in
type_text "020-5555"
press Tab
type_text "98765,91"
press Tab
type_text "flat 2"
press Return
type_text "mg road"
press Tab
type_text "pune"
press Tab
type_text "india"
press Tab
type_text "Meera@Example.COM"
press Tab
type_text "meera.example.com"
press alt+u

expected="3|MEERA K.|1980-04-05|46|FEMALE|020-5555|98765,91|FLAT 2\\nMG ROAD|PUNE|INDIA|meera@example.com|meera.example.com|Mrs."
for _ in $(seq 100); do
    row=$("$TOOLS/dump-contacts" "$prog/address.mdb" reminder | grep '^3|' || true)
    [ -n "$row" ] && break
    sleep 0.2
done
[ "$row" = "$expected" ] || fail "stored row: '$row', expected '$expected'"

step "Ctrl+D and Yes delete the shown record"
xdo windowfocus --sync "$window"
press ctrl+d
box=$(wait_window "Confirm ?") || true
[ -n "$box" ] || fail "no confirmation"
xdo windowfocus --sync "$box" key Return
for _ in $(seq 100); do
    rows=$("$TOOLS/dump-contacts" "$prog/address.mdb" reminder | cut -d'|' -f1 | tr '\n' ' ')
    [ "$rows" = "1 2 " ] && break
    sleep 0.2
done
[ "$rows" = "1 2 " ] || fail "rows after the deletion: $rows"

xdo windowfocus --sync "$window" key ctrl+x
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"
echo PASS
