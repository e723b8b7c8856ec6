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
    # a backdrop for the splash to copy
    xsetroot -solid '#3060a0' 2>/dev/null || true
}

stop_all() {
    for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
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
    local pattern
    pattern=$(printf '%s' "$1" | sed 's/[][\\.*^$?+(){}|]/\\&/g')
    timeout "${2:-$patience}" xdotool search --sync --onlyvisible --name "^$pattern\$" 2>/dev/null | head -n 1
}

# Waits until window $1 is gone: the focus it held is only then free to be given away.
wait_gone() {
    for _ in $(seq $(( patience * 10 ))); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window $1 did not go"
}

# Waits for process $1, a child of this shell, to end, and sets `code` to its exit code.
# Call it directly, never inside $( ): only the parent shell can collect a child's code.
wait_exit() {
    local pid=$1 seconds=${2:-$patience}
    # The watchdog ends on its own soon after the process does, so it leaves nothing behind.
    (
        for _ in $(seq $(( seconds * 10 ))); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
        echo timeout >"$work/waited-$pid"
        kill -TERM "$pid" 2>/dev/null
    ) >/dev/null 2>&1 &
    local watchdog=$!
    code=0
    wait "$pid" || code=$?
    wait "$watchdog" 2>/dev/null || true
    [ ! -e "$work/waited-$pid" ] || fail "process $pid did not end within $seconds s"
}
