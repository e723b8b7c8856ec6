#!/bin/bash
# The real Quillory under Xvfb: a click on a record's web page whose caption is a shell
# command line starts the recorder standing in for xdg-open with one argument, "http://"
# and the caption, and (traced when strace is there) no shell at all.
. "$(dirname "$0")/../../e2e/lib.sh"

start_x
make_program_folder 0
fake="$work/fake bin" calls="$work/calls"
mkdir -p "$fake" "$calls"
cp "$TOOLS/hostile-record-argv" "$fake/xdg-open"
cp "$TOOLS/hostile-record-argv" "$fake/sh"
caption="\$(/usr/bin/touch $work/pwned1) ;/usr/bin/touch $work/pwned2 'q' \"d\" -x"
quoted=$(printf '%s' "$caption" | sed "s/'/''/g")
"$TOOLS/run-sql" "$prog/address.mdb" "INSERT INTO reminder VALUES (1,'WEB','1980-04-05','46','MALE','1','2','A','B','C','e@x.y','$quoted','Mr.')"

trace=()
if command -v strace >/dev/null 2>&1; then trace=("$(command -v strace)" -f -qq -e trace=execve -o "$work/execs"); fi
# A sanitizer build's leak check cannot work under a tracer; everything else it checks still runs.
HOSTILE_CALLS="$calls" PATH="$fake" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "${trace[@]}" "$prog/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"

step "a click on the web page"
# The web page's label, from the client area's bottom left (the menu bar's height varies).
eval "$(xdotool getwindowgeometry --shell "$window")"
xdo mousemove --sync $((X + 406)) $((Y + HEIGHT - 78)) click 1
for _ in $(seq $((patience * 10))); do
    ls "$calls"/xdg-open.* >/dev/null 2>&1 && break
    sleep 0.1
done
launches=$(ls "$calls" | grep -vc '\.part$' || true)
failures=0
expected=$(printf 'xdg-open\0http://%s\0' "$caption" | od -An -tx1)
got=$(cat "$calls"/xdg-open.* 2>/dev/null | od -An -tx1)
[ "$launches" -eq 1 ] || { echo "launches: $launches"; failures=$((failures + 1)); }
[ "$got" = "$expected" ] || { echo "argv differs"; failures=$((failures + 1)); }
[ ! -e "$work/pwned1" ] && [ ! -e "$work/pwned2" ] || { echo "the caption ran"; failures=$((failures + 1)); }

xdo windowfocus --sync "$window" key ctrl+x
wait_exit "$pid"
note="one argument, the caption unchanged, no command run"
if [ ${#trace[@]} -gt 0 ]; then
    shells=$(grep 'execve(' "$work/execs" | grep -v ' = -1' | grep -v -e '/Quillory"' -e '/xdg-open"' | wc -l)
    [ "$shells" -eq 0 ] || { grep 'execve(' "$work/execs"; failures=$((failures + 1)); }
    note="$note; strace: only Quillory and xdg-open executed"
fi
echo "FIGURE | hostile | a shell-like web page clicked in the real Quillory under Xvfb | 1 | $failures | $note"
[ "$failures" -eq 0 ] || fail "the web page was not opened as one argument"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"
echo PASS
