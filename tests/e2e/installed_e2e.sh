#!/bin/bash
# An installed copy (cmake --install into a prefix): its bin/ holds programs only, so the
# user's own folder in ${XDG_DATA_HOME:-~/.local/share}/quillory/ is laid out at the first
# start, the data sources point there, reminder finds it, and a later start keeps it.
. "$(dirname "$0")/lib.sh"

start_x
prefix="$work/prefix"
cmake --install "$BUILD" --prefix "$prefix" >/dev/null || fail "cmake --install"
[ ! -e "$prefix/bin/quillory.conf" ] && [ ! -e "$prefix/bin/address.mdb" ] || fail "bin/ holds data files"
export XDG_DATA_HOME="$work/data home"
user="$XDG_DATA_HOME/quillory"

# Starts the installed Quillory, answers the empty table's message and ends it with Ctrl+X.
start_and_end() {
    "$prefix/bin/Quillory" &
    local pid=$! box window
    box=$(wait_window "Records !") || true
    [ -n "$box" ] || fail "no \"No Records To List !\" message ($1)"
    xdotool windowfocus --sync "$box" key Return
    window=$(wait_window "Public Quillory !") || true
    [ -n "$window" ] || fail "no records window ($1)"
    xdotool windowfocus --sync "$window" key ctrl+x
    wait_exit "$pid"
}

step "the first start lays out the user's folder"
start_and_end "first start"
[ "$(stat -c %a "$user")" = 700 ] || fail "folder mode $(stat -c %a "$user")"
for file in address.mdb quillory.conf; do
    [ "$(stat -c %a "$user/$file")" = 600 ] || fail "$file mode $(stat -c %a "$user/$file" 2>&1)"
done
grep -qF "$user/address.mdb" "$HOME/.config/quillory/registry.reg" || fail "the data sources do not point at the user's folder"

step "reminder of the installed copy finds the user's table"
"$TOOLS/seed-contacts" "$user/address.mdb" reminder 1 1 "$(date -d '2 days ago' +1980-%m-%d)"
"$prefix/bin/reminder" &
pid=$!
box=$(wait_window "No Record !") || true
[ -n "$box" ] || fail "reminder did not find the table (no \"No Record !\")"
xdotool windowfocus --sync "$box" key Return
wait_exit "$pid"
[ "$code" = 0 ] || fail "reminder ended with $code"

step "a later start keeps the user's database"
before=$(md5sum < "$user/address.mdb")
"$prefix/bin/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window at the second start"
xdotool windowfocus --sync "$window" key ctrl+x
wait_exit "$pid"
"$TOOLS/dump-contacts" "$user/address.mdb" reminder | grep -q "^1|" || fail "the contact is gone"

step "a user folder that cannot be made gives the file message and ends"
export XDG_DATA_HOME="$work/blocked"
: > "$XDG_DATA_HOME"
"$prefix/bin/Quillory" &
pid=$!
box=$(wait_window "Error !") || true
[ -n "$box" ] || fail "no file message"
xdotool windowfocus --sync "$box" key Return
wait_exit "$pid"
[ "$code" = 1 ] || fail "Quillory ended with $code"
[ -f "$XDG_DATA_HOME" ] || fail "the file in the way was replaced"
echo "installed copy: all checks passed"
