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

step "a program that holds SIGTERM back, as strace does, is killed after the grace"
# Its exit code, 137, says SIGKILL ended it.
grace=1
sh -c 'trap "" TERM; while :; do sleep 0.1; done' &
pid=$!
message=""
fail() { message="$*"; }
wait_exit "$pid" 1
. "$(dirname "$0")/lib.sh"
case "$message" in *"did not end within 1 s"*) ;; *) fail "no timeout message: '$message'" ;; esac
[ "$code" -eq 137 ] || fail "exit code $code, expected 137 (SIGKILL)"
! running "$pid" || fail "process $pid still runs"

step "the end of the test ends what it started, SIGTERM held back or not"
(
    sh -c 'trap "" TERM; while :; do sleep 0.1; done' &
    echo $! >"$work/stubborn"
    sleep 60 &
    echo $! >"$work/plain"
    grace=1 work="$work/test"
    mkdir "$work"
    stop_all
)
for name in stubborn plain; do
    pid=$(cat "$work/$name" 2>/dev/null) || fail "no $name process"
    ! running "$pid" || fail "the $name process outlived the end of the test"
done

step "an xdotool that waits for ever runs out with its message"
# A fake xdotool that never ends, as --sync does for a window that never takes the focus.
mkdir "$work/bin"
printf '#!/bin/sh\nexec sleep 60\n' >"$work/bin/xdotool"
chmod +x "$work/bin/xdotool"
message=""
fail() { message="$*"; }
( PATH="$work/bin:$PATH" patience=1 grace=1; xdo windowfocus --sync 1 || true; echo "$message" >"$work/xdo" )
. "$(dirname "$0")/lib.sh"
case "$(cat "$work/xdo")" in *"did not finish within 1 s"*) ;; *) fail "no xdotool message: '$(cat "$work/xdo")'" ;; esac
echo PASS
