#!/bin/bash
# Today's birthdays with the screen reader Orca, in the records window's reminder window and
# in the reminder program: each window is announced by its own caption, the list reached by
# Tab speaks its first entry, the next Tab reaches "THANK U !", and Enter on it closes.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/orca_lib.sh"

start_x
start_orca
make_program_folder 0
today=$(date +%m-%d)
"$TOOLS/seed-contacts" "$prog/address.mdb" reminder 2 1 "1980-$today"

# A run that crosses midnight sees no birthdays: it proves nothing either way.
heard_today() {
    ( heard_after "$@" ) && return 0
    [ "$(date +%m-%d)" = "$today" ] || { echo "SKIP: the day changed during the test"; exit 77; }
    exit 1
}

# In the window now in front: the caption, the first entry, "THANK U !", which closes it.
walk_the_window() {
    heard_today Tab "1.   PERSON 1."
    heard_today Tab "THANK U ! push button."
    press Return
}

step "the records window's reminder window"
start_records_window
heard_today ctrl+r "Public Quillory - Reminder ! dialog."
reminder=$(wait_window "Public Quillory - Reminder !") || true
[ -n "$reminder" ] || fail "no reminder window"
walk_the_window
wait_gone "$reminder"
focus "$window"
press ctrl+x
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"

step "the reminder program's window"
"$prog/reminder" &
pid=$!
box=$(wait_window "Do You Like To See The Record ?") || true
[ -n "$box" ] || fail "no question"
wait_spoken "Yes push button."
focus "$box"
heard_today Return "Public Quillory - Reminder ! dialog."
walk_the_window
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "reminder ended with $code"
echo PASS
