# The programs as an unprivileged user (root would write through any mode): an address.mdb
# that user may only read, and a program folder that user may only read. Quillory and reminder
# must end with their error box, quillory-db with its message and exit code 1, and nothing
# on disk may change. Skipped (77) without setpriv, Xvfb or xdotool.
. "$(dirname "$0")/../../e2e/lib.sh"

need setpriv sha256sum
start_x
user=nobody group=nogroup
getent group "$group" >/dev/null || group=$(id -gn "$user")
as_user() { setpriv --reuid="$user" --regid="$group" --clear-groups env HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" "$@"; }

chmod 0711 "$work"
make_program_folder 5
chown -R "$user:$group" "$work/home" "$XDG_RUNTIME_DIR" "$prog"
# The data sources, registered once by a start that can write; the runs below only read.
chmod 0755 "$prog"

# What the programs could change: every file's bytes and time, and the folder's.
state() { (cd "$prog" && for f in . *; do printf '%s %s %s\n' "$f" "$(stat -c '%a %Y.%y' "$f")" \
    "$( [ -f "$f" ] && sha256sum <"$f" | cut -c1-16)"; done); }

runs=0 failures=0
check() {  # what, command...: counts a failed check instead of stopping
    local what=$1; shift
    runs=$((runs + 1))
    if ! "$@"; then failures=$((failures + 1)); echo "FAILED: $what" >&2; fi
}

# Quillory or reminder as the user: its "Error !" box, closed with Enter, then exit code 1.
ends_with_error_box() {
    as_user "$prog/$1" &
    local pid=$!
    local box
    box=$(wait_window "Error !") || true
    [ -n "$box" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; echo "$1: no error box" >&2; return 1; }
    xdo windowfocus --sync "$box" key Return
    wait_exit "$pid"
    [ "$code" -eq 1 ] || { echo "$1 ended with $code" >&2; return 1; }
}

refused_by_tool() {  # export|import: exit code 1 and the file named in its message
    local out="$work/tool.out" file=$work/contacts.vcf
    [ "$1" = import ] && printf 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Someone\r\nEND:VCARD\r\n' >"$file" && chmod 0644 "$file"
    [ "$1" = export ] && file=$XDG_RUNTIME_DIR/out.vcf
    local rc=0
    as_user "$prog/quillory-db" "$1" "$prog" "$file" >"$out" 2>&1 || rc=$?
    [ "$rc" -eq 1 ] && grep -q "address.mdb\|cannot\|read-only" "$out" || { echo "quillory-db $1: $rc: $(cat "$out")" >&2; return 1; }
}

unchanged() { [ "$(state)" = "$before" ] || { diff <(echo "$before") <(state) >&2; return 1; }; }

# The registry first, by a start that can write: the data sources point at this folder.
step "registering the data sources"
as_user "$prog/Quillory" &
first=$!
window=$(wait_window "Public Quillory !") || fail "Quillory did not start"
xdo windowfocus --sync "$window" key ctrl+x
wait_exit "$first"
rm -f "$prog/address.mdb-wal" "$prog/address.mdb-shm"

for setup in "address.mdb 0400" "program folder 0500"; do
    step "$setup"
    chmod 0755 "$prog" && chmod 0600 "$prog/address.mdb"
    case $setup in
        address.mdb*) chmod 0400 "$prog/address.mdb" ;;
        program*) chmod 0500 "$prog" ;;
    esac
    before=$(state)
    check "$setup: Quillory's error box" ends_with_error_box Quillory
    check "$setup: reminder's error box" ends_with_error_box reminder
    check "$setup: quillory-db export refused" refused_by_tool export
    check "$setup: quillory-db import refused" refused_by_tool import
    check "$setup: nothing changed on disk" unchanged
done
chmod 0755 "$prog"

echo "FIGURE | bad_files | programs as an unprivileged user on a read-only address.mdb or program folder | $runs | $failures | Quillory and reminder end with their error box and code 1, quillory-db export and import with code 1; bytes and times of the folder compared"
[ "$failures" -eq 0 ] || fail "$failures of $runs checks failed"
echo "PASS"
