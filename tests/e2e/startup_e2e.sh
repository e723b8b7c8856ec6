#!/bin/bash
# The real Quillory under Xvfb: it starts, registers its data sources, shows the records
# window, refuses a second copy, and ends on Ctrl+X.
. "$(dirname "$0")/lib.sh"

start_x
make_program_folder 3

step "first copy shows the records window"
"$prog/Quillory" &
first=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"

step "the registry holds the 28 values, pointing at the moved folder"
reg="$HOME/.config/quillory/registry.reg"
[ -f "$reg" ] || fail "no registry file"
[ "$(stat -c %a "$reg")" = 600 ] || fail "registry file mode $(stat -c %a "$reg")"
values=$(grep -c '^\(@\|"\)' "$reg")
[ "$values" -eq 28 ] || fail "$values registry values, expected 28"
grep -qF "\"DBQ\"=\"$prog/address.mdb\"" "$reg" || fail "DBQ does not name $prog/address.mdb"

if [ -n "${QUILLORY_SCREENSHOT:-}" ]; then
    xdotool windowmove "$window" 20 20 2>/dev/null || true
    sleep 0.5
    import -window root -crop 640x420+0+0 "$QUILLORY_SCREENSHOT"
fi

step "a second copy says it is already running and ends"
"$prog/Quillory" &
second=$!
box=$(wait_window "Error !") || true
[ -n "$box" ] || fail "no message from the second copy"
xdo windowfocus --sync "$box" key Return
wait_exit "$second"
[ "$code" -eq 0 ] || fail "second copy ended with $code"
kill -0 "$first" 2>/dev/null || fail "the first copy went away"
[ -z "$(xdotool search --onlyvisible --name '^Public Quillory !$' 2>/dev/null | grep -v "^$window\$")" ] ||
    fail "the second copy showed a records window"

step "Ctrl+X ends the first copy"
xdo windowfocus --sync "$window" key ctrl+x
wait_exit "$first"
[ "$code" -eq 0 ] || fail "first copy ended with $code"
echo "PASS"
