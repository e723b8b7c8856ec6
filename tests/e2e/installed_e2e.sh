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
    xdo windowfocus --sync "$window" key "$2"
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
[ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || { echo "SKIP: the rest needs root and setpriv"; exit 77; }

# Runs the installed program $1 as user id $2, in the background; its standard error in $work/said.
start_as() {
    setpriv --reuid="$2" --regid="$2" --clear-groups env HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
        XDG_DATA_HOME="$XDG_DATA_HOME" "$prefix/bin/$1" 2>"$work/said" &
    pid=$!
}

# A folder laid out with a database of ours, someone's birthday today in it.
laid_out() {
    mkdir -p "$1"
    "$prefix/bin/quillory-db" create "$1" >/dev/null
    "$TOOLS/seed-contacts" "$1/address.mdb" reminder 1 1 "1980-$(date +%m-%d)"
}
planted="$work/planted"
laid_out "$planted"
contents() { (cd "$planted" && ls -A && sha256sum ./*); }

# Each program, as user id $1, ends with the file message and says why on standard error,
# and leaves the planted folder as it was.
refuse_planted_as() {
    local program before
    before=$(contents)
    for program in reminder Quillory; do
        start_as "$program" "$1"
        press "Error !" Return
        wait_exit "$pid"
        [ "$code" = 1 ] || fail "$program ended with $code"
        grep -q "quillory belongs to someone else" "$work/said" || fail "$program said: $(cat "$work/said")"
        [ "$(contents)" = "$before" ] || fail "$program changed the planted folder: $(contents)"
    done
    ! grep -qF "$XDG_DATA_HOME/quillory" "$HOME/.config/quillory/registry.reg" || fail "the data sources point at the planted folder"
}

step "a user folder that leads to someone else's folder, writable by all, is not used, as an unprivileged user"
chmod 0711 "$work"
chmod -R a+rX "$prefix"
export HOME="$work/nobody home" XDG_RUNTIME_DIR="$work/nobody run" XDG_DATA_HOME="$work/nobody data"
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
# First the user's own folder, as an earlier start left it: the data sources point there.
laid_out "$XDG_DATA_HOME/quillory"
chown -R 65534:65534 "$HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME"
start_as Quillory 65534
press "Public Quillory !" ctrl+x
wait_exit "$pid"
grep -qF "$XDG_DATA_HOME/quillory/address.mdb" "$HOME/.config/quillory/registry.reg" || fail "the user's folder was not registered"
# Then it is a link to root's folder, which anyone may write into.
rm -rf "$XDG_DATA_HOME/quillory"
ln -s "$planted" "$XDG_DATA_HOME/quillory"
chmod 0777 "$planted" && chmod 0666 "$planted"/*
refuse_planted_as 65534

step "a user folder that leads to someone else's folder is not used by root either"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/root data"
mkdir -p "$XDG_DATA_HOME"
ln -s "$planted" "$XDG_DATA_HOME/quillory"
chown -R 65534:65534 "$planted" && chmod 0700 "$planted" && chmod 0600 "$planted"/*
refuse_planted_as 0
echo "installed copy: all checks passed"
