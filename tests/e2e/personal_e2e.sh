#!/bin/bash
# The real Quillory under Xvfb: a delivered database logs in to personal mode at once;
# Ctrl+H changes the password (stored as a hash, never as typed); Ctrl+O goes back; the
# next login wants the new password.
. "$(dirname "$0")/lib.sh"

start_x
make_program_folder 2
"$TOOLS/seed-contacts" "$prog/address.mdb" personal 1 100

"$prog/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"


step "Ctrl+O with no password set logs in at Enter"
focus "$window"
press ctrl+o
login=$(wait_window "Login !") || true
[ -n "$login" ] || fail "no login window"
focus "$login"
press Return
personal=$(wait_window "Personal Quillory !") || true
[ -n "$personal" ] || fail "not in personal mode"
wait_gone "$login"

step "Ctrl+H changes the password"
focus "$personal"
press ctrl+h
change=$(wait_window "Change Password !") || true
[ -n "$change" ] || fail "no change-password window"
focus "$change"
xdotool type --delay 20 "Tw0 words"
press Tab
xdotool type --delay 20 "Tw0 words"
press Return
done_box=$(wait_window "Password Changed !") || true
[ -n "$done_box" ] || fail "no success message"
focus "$done_box"
press Return
wait_gone "$change"
grep -aq "Tw0 words" "$prog/address.mdb" "$prog/address.mdb-wal" 2>/dev/null && fail "the password is on disk as typed"

step "Ctrl+O goes back to public mode"
focus "$personal"
press ctrl+o
public=$(wait_window "Public Quillory !") || true
[ -n "$public" ] || fail "not back in public mode"

step "the next login wants the new password"
focus "$public"
press ctrl+o
login=$(wait_window "Login !") || true
[ -n "$login" ] || fail "no login window"
focus "$login"
xdotool type --delay 20 "tw0 words"
press Return
refused=$(wait_window "Login") || true
[ -n "$refused" ] || fail "a wrong password was not refused"
focus "$refused"
press Return
wait_gone "$refused"
focus "$login"
xdotool type --delay 20 "Tw0 words"
press Return
personal=$(wait_window "Personal Quillory !") || true
[ -n "$personal" ] || fail "the new password did not log in"
wait_gone "$login"

focus "$personal"
press ctrl+x
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"
echo PASS
