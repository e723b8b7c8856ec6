# Shared by the end-to-end scripts: a virtual X server, a temporary HOME, and a program
# folder copied from the build (so that the data sources must follow a moved folder).
#   BIN    the build's program folder         TOOLS  the build's test tools
set -eu

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
    done
}

start_x() {
    need Xvfb xdotool
    work=$(mktemp -d)
    trap 'stop_all' EXIT
    export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
    unset XDG_CONFIG_HOME WAYLAND_DISPLAY
    mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
    start_bus
    # a backdrop for the splash to copy
    xsetroot -solid '#3060a0' 2>/dev/null || true
}

# A session bus of the test's own, ended with the test. Without one, the first program to
# use the bus has dbus-launch start a daemon that outlives the test (and keeps a tracer of
# the program waiting); and a screen reader needs a bus to reach the programs. Without
# dbus-daemon there is no bus at all: an address nothing can connect to, never autostarted.
start_bus() {
    if ! command -v dbus-daemon >/dev/null 2>&1; then
        export DBUS_SESSION_BUS_ADDRESS=disabled:
        return 0
    fi
    dbus-daemon --session --nofork --nosyslog --address="unix:path=$XDG_RUNTIME_DIR/bus" \
        --print-address=3 3>"$work/bus" 2>"$work/bus-errors" &
    for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
    [ -s "$work/bus" ] || fail "dbus-daemon did not start: $(cat "$work/bus-errors")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

# Whether process $1 still runs; one that ended but is not yet collected does not.
running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat:0:1}" != Z ]
}

# A process asked to end gets this long before it is killed: a tracer such as strace holds
# SIGTERM back while the program it runs lives.
grace=${QUILLORY_E2E_GRACE:-5}

# Ends the processes $@: SIGTERM, then SIGKILL for any still running after the grace.
end_processes() {
    local pid left
    for pid in "$@"; do kill -TERM "$pid" 2>/dev/null || true; done
    for _ in $(seq $(( grace * 10 ))); do
        left=""
        for pid in "$@"; do running "$pid" && left="$left $pid"; done
        [ -n "$left" ] || return 0
        sleep 0.1
    done
    for pid in $left; do kill -KILL "$pid" 2>/dev/null || true; done
}

stop_all() {
    # shellcheck disable=SC2046
    end_processes $(jobs -p)
    wait 2>/dev/null || true
    rm -rf "$work"
}

# A program folder with the delivered files and COUNT public contacts.
make_program_folder() {
    prog="$work/program folder"
    mkdir -p "$prog"
    cp "$BIN/Quillory" "$BIN/reminder" "$BIN/quillory-db" "$BIN/quillory.conf" "$prog/"
    "$prog/quillory-db" create "$prog" >/dev/null
    [ "${1:-0}" -gt 0 ] && "$TOOLS/seed-contacts" "$prog/address.mdb" reminder "$1"
    return 0
}

# The waits are generous: a loaded CI machine can take many seconds to show a window.
# One that runs out fails with its own message, never with a wrong answer.
patience=${QUILLORY_E2E_PATIENCE:-60}

# Waits for a window whose title is exactly $1 ("Confirm ?" too: the title is matched as
# text, not as a pattern); prints its id.
wait_window() {
    local pattern id
    pattern=$(printf '%s' "$1" | sed 's/[][\\.*^$?+(){}|]/\\&/g')
    for _ in $(seq $(( ${2:-$patience} * 10 ))); do
        # Not --sync: a search ends at once, without a word, when a window it looks at goes
        # meanwhile (a menu, a box closing); the next one looks again.
        id=$(timeout "$patience" xdotool search --onlyvisible --name "^$pattern\$" 2>/dev/null | head -n 1) || true
        [ -z "$id" ] || { echo "$id"; return 0; }
        sleep 0.1
    done
}

# xdotool with a limit: its --sync waits for ever for a window that never maps or takes the
# focus. Running out is a failure with its own message.
xdo() {
    local rc=0
    timeout -k "$grace" "$patience" xdotool "$@" || rc=$?
    [ "$rc" -ne 124 ] && [ "$rc" -ne 137 ] || fail "xdotool $* did not finish within $patience s"
    return "$rc"
}

# Waits until window $1 is gone: the focus it held is only then free to be given away.
wait_gone() {
    for _ in $(seq $(( patience * 10 ))); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window $1 did not go"
}

# Waits until the script's own `rows` (the rows of a table, as it reads them) prints $1.
wait_rows() {
    for _ in $(seq 100); do
        [ "$(rows)" = "$1" ] && return 0
        sleep 0.2
    done
    fail "rows: '$(rows)', expected '$1'"
}

# Keys and focus for the programs' windows.
press() { xdotool key --delay 40 "$@"; }
focus() { xdo windowfocus --sync "$1"; }
# With QUILLORY_E2E_SHOTS naming a folder, a picture of the screen as $1.png goes there.
shot() {
    [ -n "${QUILLORY_E2E_SHOTS:-}" ] || return 0
    sleep 1  # the menu and the boxes have nothing else to wait for
    import -window root "$QUILLORY_E2E_SHOTS/$1.png" 2>/dev/null || true
}
# Answers the message box titled $1 with the key $2 (Return: its default button) and waits
# for it to go.
answer() {
    local box
    box=$(wait_window "$1") || true
    [ -n "$box" ] || fail "no message box \"$1\""
    shot "$1"
    focus "$box"
    press "${2:-Return}"
    wait_gone "$box"
}

# Waits for process $1, a child of this shell, to end, and sets `code` to its exit code.
# Call it directly, never inside $( ): only the parent shell can collect a child's code.
wait_exit() {
    local pid=$1 seconds=${2:-$patience}
    # The watchdog ends on its own soon after the process does, so it leaves nothing behind.
    (
        for _ in $(seq $(( seconds * 10 ))); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
        echo timeout >"$work/waited-$pid"
        end_processes "$pid"
    ) >/dev/null 2>&1 &
    local watchdog=$!
    code=0
    wait "$pid" || code=$?
    wait "$watchdog" 2>/dev/null || true
    [ ! -e "$work/waited-$pid" ] || fail "process $pid did not end within $seconds s"
}
