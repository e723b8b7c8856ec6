#!/bin/bash
# The real Quillory with the screen reader Orca: each step that leaves the focus where it was
# (a move, Add New, Cancel, Modify and Update, Delete, a switch of mode) is heard as what it
# did and where it led; ".." is heard as its message; in the search window the result line is
# heard, and the list, reached by Tab, speaks its first entry and the details it fills in.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/orca_lib.sh"

start_x
start_orca
make_program_folder 3
"$TOOLS/seed-contacts" "$prog/address.mdb" personal 2 40

start_records_window

step "..: the count is said in its message"
heard_after shift+Tab "Total Records push button."
heard_after space "Total Records :: 3."
heard_after Return "Total Records push button."

step "moves: the place among the records and the name"
heard_after ctrl+n "notification Record 2 of 3, PERSON 2."
heard_after ctrl+l "notification Record 3 of 3, PERSON 3."
heard_after ctrl+n "notification Record 3 of 3, PERSON 3."
heard_after ctrl+f "notification Record 1 of 3, PERSON 1."

step "Add New and Cancel"
heard_after ctrl+a "notification New Record, Number 4."
heard_after alt+c "notification Cancelled, Record 3 of 3, PERSON 3."

step "Modify and Update"
heard_after ctrl+m "notification Modifying, Record 3 of 3, PERSON 3."
heard_after alt+u "notification Saved, Record 3 of 3, PERSON 3."

step "Delete: the question, then what is shown after it"
heard_after ctrl+d "Are You Sure Want To Delete The Current Record ?"
heard_after Return "notification Deleted, Record 2 of 2, PERSON 2."

step "a switch of mode: the mode and where it starts"
focus "$window"
press ctrl+o
login=$(wait_window "Login !") || true
[ -n "$login" ] || fail "no login window"
focus "$login"
mark=$(speech_mark)
press Return
wait_spoken "notification Personal Mode, Record 1 of 2, PERSON 40." "$mark"
personal=$(wait_window "Personal Quillory !") || true
[ -n "$personal" ] || fail "not in personal mode"
focus "$personal"
heard_after ctrl+o "notification Public Mode, Record 1 of 2, PERSON 1."

step "the search window: '*' and Enter, the result line is heard"
window=$(wait_window "Public Quillory !") || true
focus "$window"
press ctrl+s
search=$(wait_window "Search...") || true
[ -n "$search" ] || fail "no search window"
focus "$search"
mark=$(speech_mark)
xdotool type --delay 20 "*"
press Return
wait_spoken "notification 2 Item(s) Found." "$mark"

step "Tab into the list: its first entry and the details it fills in"
mark=$(speech_mark)
press Tab Tab
wait_spoken "Record Number >> 1." "$mark"
wait_spoken "notification PERSON 1, 020-1, person1@example.com." "$mark"
heard_after Down "notification PERSON 2, 020-2, person2@example.com."
# The search window has no key that closes it: the program is ended here, before the reader
# it would otherwise still ask about keys.
end_processes "$pid"
echo PASS
