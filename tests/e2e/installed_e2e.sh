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

# Gives the key $2 to the window titled $1, which must come.
press() {
    local window
    window=$(wait_window "$1") || true
    [ -n "$window" ] || fail "no window \"$1\""
    xdotool windowfocus --sync "$window" key "$2"
}

# Runs the installed program $1, pressing each "title key" pair given in turn; sets $code.
run_pressing() {
    "$prefix/bin/$1" &
    local pid=$!
    shift
    while [ $# -gt 1 ]; do
        press "$1" "$2"
        shift 2
    done
    wait_exit "$pid"
}

step "the first start lays out the user's folder"
run_pressing Quillory "Records !" Return "Public Quillory !" ctrl+x
[ "$(stat -c %a "$user")" = 700 ] || fail "folder mode $(stat -c %a "$user")"
for file in address.mdb quillory.conf; do
    [ "$(stat -c %a "$user/$file")" = 600 ] || fail "$file mode $(stat -c %a "$user/$file" 2>&1)"
done
grep -qF "$user/address.mdb" "$HOME/.config/quillory/registry.reg" || fail "the data sources do not point at the user's folder"

step "reminder of the installed copy finds the user's table"
"$TOOLS/seed-contacts" "$user/address.mdb" reminder 1 1 "$(date -d '2 days ago' +1980-%m-%d)"
run_pressing reminder "No Record !" Return  # the table was found, and nobody's birthday is today
[ "$code" = 0 ] || fail "reminder ended with $code"

step "a later start keeps the user's database"
run_pressing Quillory "Public Quillory !" ctrl+x
"$TOOLS/dump-contacts" "$user/address.mdb" reminder | grep -q "^1|" || fail "the contact is gone"

step "a user folder that cannot be made gives the file message and ends"
export XDG_DATA_HOME="$work/blocked"
: > "$XDG_DATA_HOME"
run_pressing Quillory "Error !" Return
[ "$code" = 1 ] || fail "Quillory ended with $code"
[ -f "$XDG_DATA_HOME" ] || fail "the file in the way was replaced"
echo "installed copy: all checks passed"
