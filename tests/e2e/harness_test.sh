#!/bin/bash
# The end-to-end harness's own waits, on a busy machine: an exit code is the program's own,
# whenever the program ends, and a wait that runs out says so.
. "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
busy=()
trap 'kill "${busy[@]}" 2>/dev/null; rm -rf "$work"' EXIT
for _ in 1 2 3 4; do ( while :; do :; done ) & busy+=($!); done

step "a program that ends while it is waited for"
for expected in 0 3 42; do
    sh -c "sleep 0.3; exit $expected" &
    wait_exit $! 30
    [ "$code" -eq "$expected" ] || fail "exit code $code, expected $expected"
done

step "a program that ended before the wait began"
sh -c 'exit 7' &
pid=$!
sleep 0.5
wait_exit "$pid" 30
[ "$code" -eq 7 ] || fail "exit code $code, expected 7"

step "a wait that runs out is a failure with its message"
sleep 60 &
pid=$!
message=""
fail() { message="$*"; }  # in this shell: a subshell could not wait for the program
wait_exit "$pid" 1
. "$(dirname "$0")/lib.sh"
case "$message" in *"did not end within 1 s"*) ;; *) fail "no timeout message: '$message'" ;; esac
echo PASS
