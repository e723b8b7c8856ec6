#!/bin/bash
# The real reminder program under Xvfb, in a folder where Quillory has registered the data
# source reminder: with nobody's birthday today it says so and ends; with birthdays it asks,
# Yes shows the list, a second copy meanwhile ends silently, and "THANK U !" ends the
# program; without address.mdb it says so and ends with code 1.
. "$(dirname "$0")/lib.sh"

start_x
make_program_folder 0
today=$(date +%m-%d)
# Born two days ago: nobody's birthday is today.
"$TOOLS/seed-contacts" "$prog/address.mdb" reminder 1 1 "$(date -d '2 days ago' +1980-%m-%d)"

# A run that crosses midnight sees another day: it proves nothing either way.
check() { [ "$(date +%m-%d)" = "$today" ] || { echo "SKIP: the day changed during the test"; exit 77; }; fail "$@"; }

# Answers the message box titled $1 with Enter.
answer() {
    local box
    box=$(wait_window "$1") || true
    [ -n "$box" ] || check "no message box \"$1\""
    xdo windowfocus --sync "$box" key Return
}

# Starts reminder, answers its one message box titled $1, and expects the end with code $2.
run_to_end() {
    "$prog/reminder" &
    local pid=$!
    answer "$1"
    wait_exit "$pid"
    [ "$code" -eq "$2" ] || fail "reminder ended with $code after \"$1\", expected $2"
}

step "Quillory registers the data sources, and ends on Ctrl+X"
"$prog/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"
xdo windowfocus --sync "$window" key ctrl+x
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"

step "nobody's birthday today: the message, then the end"
run_to_end "No Record !" 0

step "birthdays today: the question, and Yes shows them"
# 1980 was a leap year: 29 February is a date of birth in it too.
"$TOOLS/seed-contacts" "$prog/address.mdb" reminder 2 10 "1980-$today"
"$prog/reminder" &
pid=$!
answer "Do You Like To See The Record ?"
window=$(wait_window "Public Quillory - Reminder !") || true
[ -n "$window" ] || fail "Yes did not show the window"

step "a second copy ends at once, without a word"
"$prog/reminder" &
second=$!
wait_exit "$second"
[ "$code" -eq 0 ] || fail "the second copy ended with $code"
kill -0 "$pid" 2>/dev/null || fail "the first copy went away"

step "a click on THANK U ! ends the program"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The label lies in the middle of its frame (92 px to 213 px across), its top at 210 px.
xdo mousemove --sync $((X + 152)) $((Y + 216)) click 1
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "reminder ended with $code"

step "address.mdb missing: the message, then the end with code 1"
mv "$prog/address.mdb" "$prog/address.mdb.away"
run_to_end "Error !" 1
echo PASS
