# Shared by the quillory-db scripts: a work folder removed at exit, and a command's exit code
# with its output kept.
#   BIN  the build's program folder
fail() { echo "FAIL: $*" >&2; exit 1; }
tool="$BIN/quillory-db"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status() {  # the exit code of a command, its output in $work/out and $work/err
    local code=0
    timeout 60 "$@" >"$work/out" 2>"$work/err" </dev/null || code=$?
    [ "$code" != 124 ] || fail "blocked: $*"
    echo "$code"
}
