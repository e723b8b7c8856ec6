#!/bin/bash
# The real Quillory with the screen reader Orca: a move to the next record, which leaves the
# focus where it was, is heard as the record number and the name; a search's result line is
# heard as it is shown.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/orca_lib.sh"

start_x
start_orca
make_program_folder 3

"$prog/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"
focus "$window"
# Keys pressed before the reader has taken in the window would be heard against nothing.
wait_spoken "Add New push button."

step "Ctrl+N: the next record is heard"
mark=$(speech_mark)
press ctrl+n
wait_spoken "notification Record 2, PERSON 2." "$mark"

step "Ctrl+N on the last record: heard again, the same"
mark=$(speech_mark)
press ctrl+n
wait_spoken "notification Record 3, PERSON 3." "$mark"
mark=$(speech_mark)
press ctrl+n
wait_spoken "notification Record 3, PERSON 3." "$mark"

step "the search window: '*' and Enter, the result line is heard"
focus "$window"
press ctrl+s
search=$(wait_window "Search...") || true
[ -n "$search" ] || fail "no search window"
focus "$search"
mark=$(speech_mark)
xdotool type --delay 20 "*"
press Return
wait_spoken "notification 3 Item(s) Found." "$mark"
# The search window has no key that closes it: the program is ended here, before the reader
# it would otherwise still ask about keys.
end_processes "$pid"
echo PASS
