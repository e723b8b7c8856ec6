#!/bin/bash
# quillory-db export and import, as a user runs them: formats, standard input and output,
# exit codes, the personal table's password, and a kill in the middle of an import.
set -eu
. "$(dirname "$0")/lib.sh"

folder() {  # a program folder with $2 public and $3 personal contacts
    mkdir -p "$1"
    "$tool" create "$1" >/dev/null
    [ "$2" = 0 ] || "$TOOLS/seed-contacts" "$1/address.mdb" reminder "$2"
    [ "$3" = 0 ] || "$TOOLS/seed-contacts" "$1/address.mdb" personal "$3" 500
}
rows() { "$TOOLS/dump-contacts" "$1/address.mdb" "${2:-reminder}"; }

a="$work/a folder"
folder "$a" 3 2

# Each format out and back into an empty folder: the same rows.
for file in out.vcf out.csv cards/; do
    [ "$(status "$tool" export "$a" "$work/$file")" = 0 ] || fail "export to $file: $(cat "$work/err")"
    grep -q "Exported 3 contacts" "$work/out" || fail "export summary: $(cat "$work/out")"
    b="$work/b $file"
    folder "$b" 0 0
    [ "$(status "$tool" import "$b" "$work/$file")" = 0 ] || fail "import of $file: $(cat "$work/err")"
    grep -q "Read 3, added 3" "$work/out" || fail "import summary of $file: $(cat "$work/out")"
    [ "$(rows "$b" | sort)" = "$(rows "$a" | sort)" ] || fail "$file did not bring the same rows"  # a vdir comes in by file name
    [ "$(status "$tool" import "$b" "$work/$file")" = 0 ] || fail "second import of $file"
    grep -q "added 0, updated 0, unchanged 3" "$work/out" || fail "re-import of $file: $(cat "$work/out")"
done
[ "$(ls "$work/cards" | wc -l)" = 3 ] || fail "the vdir holds $(ls "$work/cards")"
[ "$(stat -c %a "$work/out.vcf")" = 600 ] || fail "an export is readable by others"

# Standard output and input; the summary then goes to standard error.
"$tool" export --format csv "$a" - >"$work/piped.csv" 2>"$work/err" || fail "export to standard output"
[ "$(head -1 "$work/piped.csv" | tr -d '\r')" = "RecNo,Name,DOB,Age,Sex,Phone,Mobile,Address,City,Country,Email,Webpage,Category" ] ||
    fail "CSV header: $(head -1 "$work/piped.csv")"
grep -q "Exported 3" "$work/err" || fail "no summary on standard error"
c="$work/c"
folder "$c" 0 0
"$tool" import "$c" - <"$work/piped.csv" >/dev/null || fail "import from standard input"
[ "$(rows "$c")" = "$(rows "$a")" ] || fail "standard input did not bring the same rows"

# Usage errors: 2, and nothing done.
for args in "export $a" "export $a $work/x.txt" "export --format nope $a $work/x.vcf" "import --bogus $a $work/out.vcf" \
            "export --password-file $work/p $a $work/x.vcf" "export $a -- -" "export --format vdir $a -"; do
    # shellcheck disable=SC2086
    [ "$(status "$tool" $args)" = 2 ] || fail "usage error not 2: $args"
    grep -q "usage:" "$work/err" || fail "no usage for: $args"
done
[ ! -e "$work/x.vcf" ] && [ ! -e "$work/x.txt" ] || fail "a usage error wrote a file"

# Could not: 1, with a word, nothing stored.
printf 'Dear friend,\nthis is a letter.\n' >"$work/letter.txt"
mkfifo "$work/fifo"
for input in "$work/letter.txt" /bin/sh "$work/fifo" "$work/missing.vcf"; do
    [ "$(status "$tool" import "$c" "$input")" = 1 ] || fail "import of $input did not fail with 1"
    grep -q "nothing was stored" "$work/err" || fail "import of $input said: $(cat "$work/err")"
done
[ "$(rows "$c" | wc -l)" = 3 ] || fail "a refused import changed the table"
[ "$(status "$tool" export "$work/missing folder" "$work/y.vcf")" = 1 ] || fail "export from a missing folder"

# The input is held whole beside the database before anything is stored: a name that a
# killed import left there goes at the next import, and an input larger than a third of the
# folder's free space is refused in words, with nothing stored and nothing left behind.
: >"$c/.quillory-import-a1b2c3"
"$tool" import "$c" - <"$work/piped.csv" >/dev/null || fail "import beside a left spool name"
[ ! -e "$c/.quillory-import-a1b2c3" ] || fail "the spool name a killed import left is still there"
awk 'BEGIN { for (i = 1; i <= 20000; i++) printf "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:PERSON %d\r\nEND:VCARD\r\n", i }' >"$work/large.vcf"
head -c 200000 "$work/large.vcf" | sed '$d' >"$work/small.vcf"
mkdir "$work/disk"
SMALL_DISK="$work/disk" sh "$SOURCE/tests/reliability/faults/in_own_mounts.sh" bash -eu -c '
    fail() { echo "FAIL: $*" >&2; exit 1; }
    mount -t tmpfs -o size=2m,mode=0700 tmpfs "$SMALL_DISK" 2>/dev/null || { echo "spool bound: skipped, no tmpfs here"; exit 0; }
    f="$SMALL_DISK/f"; mkdir "$f"; "$BIN/quillory-db" create "$f" >/dev/null
    listed() { ls -A "$f" | grep -v -e "-wal\$" -e "-shm\$"; }  # a read-only reader leaves the journal files
    names=$(listed)
    code=0; "$BIN/quillory-db" import "$f" - <"$1/large.vcf" >/dev/null 2>"$1/err" || code=$?
    [ "$code" = 1 ] || fail "an input past the spool bound gave $code"
    grep -q "larger than .*, a third of the free space in $f" "$1/err" || fail "past the bound it said: $(cat "$1/err")"
    grep -q "nothing was stored" "$1/err" || fail "past the bound it said: $(cat "$1/err")"
    [ -z "$("$TOOLS/dump-contacts" "$f/address.mdb" reminder)" ] || fail "an input past the bound stored rows"
    [ "$(listed)" = "$names" ] || fail "past the bound it left: $(listed)"
    "$BIN/quillory-db" import "$f" - <"$1/small.vcf" >"$1/out" || fail "an input within the bound: $(cat "$1/out")"
    [ "$(listed)" = "$names" ] || fail "an import left: $(listed)"
' _ "$work" || fail "the spool on a small disk"
[ "$(wc -c <"$work/large.vcf")" -gt 700000 ] || fail "the large input is too small to pass the bound"

# An export replaces a regular file only: a FIFO, a link (to a FIFO, as one to /dev/null
# would be) and, as root, a device node made here stay as they are. /dev/null itself is
# never the target.
mkdir "$work/nodes"
mkfifo "$work/nodes/fifo.vcf"
ln -s "$work/nodes/fifo.vcf" "$work/nodes/link.vcf"
nodes="fifo.vcf link.vcf"
if [ "$(id -u)" = 0 ]; then mknod "$work/nodes/null.vcf" c 1 3 && nodes="$nodes null.vcf"; fi
before=$(ls -l "$work/nodes")
for node in $nodes; do
    [ "$(status "$tool" export "$a" "$work/nodes/$node")" = 1 ] || fail "export to $node did not fail with 1"
    grep -q "nothing was written" "$work/err" || fail "export to $node said: $(cat "$work/err")"
done
[ "$(ls -l "$work/nodes")" = "$before" ] || fail "an export replaced a node: $(ls -la "$work/nodes")"

# The personal table asks for its password as the login checks it.
"$TOOLS/run-sql" "$a/address.mdb" "UPDATE pass SET Password='secret'"
printf 'wrong\n' >"$work/wrong"
printf 'secret\n' >"$work/right"
chmod 0600 "$work/wrong" "$work/right"
[ "$(status "$tool" export --personal --password-file "$work/wrong" "$a" "$work/p.vcf")" = 1 ] || fail "wrong password exported"
grep -q "wrong personal-mode password" "$work/err" || fail "wrong password said: $(cat "$work/err")"
[ ! -e "$work/p.vcf" ] || fail "a wrong password left a file"
before=$(rows "$a" personal)
[ "$(status "$tool" import --personal --password-file "$work/wrong" "$a" "$work/out.vcf")" = 1 ] || fail "wrong password imported"
[ "$(rows "$a" personal)" = "$before" ] || fail "a wrong password changed the personal table"
[ "$(status setsid "$tool" export --personal "$a" "$work/p.vcf")" = 1 ] || fail "no terminal and no password file"
grep -q "no terminal" "$work/err" || fail "without a terminal it said: $(cat "$work/err")"
[ "$(status "$tool" export --personal --password-file "$work/right" "$a" "$work/p.vcf")" = 0 ] || fail "right password: $(cat "$work/err")"
[ "$(grep -c BEGIN:VCARD "$work/p.vcf")" = 2 ] || fail "the personal export holds $(grep -c BEGIN:VCARD "$work/p.vcf") cards"

# A password file is kept like a private key: a small regular file only its owner may read
# or write. Anything else is refused with a word, before it is read.
# A reader that never stops would take all memory; this one is stopped at 1 GiB (but in a
# sanitizer build, whose shadow memory alone is larger, where the 300 s limit stops it).
memory_limit=1048576
if ldd "$tool" | grep -q libasan; then memory_limit=unlimited; fi
password_file_refused() {  # file, what the refusal says
    rm -f "$work/q.vcf"
    [ "$(status bash -c 'ulimit -v "$0"; exec "$@"' "$memory_limit" "$tool" export --personal --password-file "$1" "$a" "$work/q.vcf")" = 1 ] ||
        fail "password file $1 was taken: $(cat "$work/err")"
    grep -q "$2" "$work/err" || fail "password file $1 said: $(cat "$work/err")"
    [ ! -e "$work/q.vcf" ] || fail "password file $1: the export was written"
}
for mode in 0640 0604 0660 0606 0620 0602; do
    cp "$work/right" "$work/open"
    chmod "$mode" "$work/open"
    password_file_refused "$work/open" "others can read or write"
done
for mode in 0600 0400; do
    chmod "$mode" "$work/right"
    [ "$(status "$tool" export --personal --password-file "$work/right" "$a" "$work/p.vcf")" = 0 ] || fail "mode $mode refused: $(cat "$work/err")"
done
mkfifo -m 0600 "$work/password fifo"
password_file_refused "$work/password fifo" "not a regular file"
password_file_refused /dev/zero "not a regular file"
{ cat "$work/right"; head -c 100000 /dev/zero | tr '\0' x; } >"$work/big"
chmod 0600 "$work/big"
password_file_refused "$work/big" "larger than"
if [ "$(id -u)" = 0 ]; then  # only root can give a file away
    cp "$work/right" "$work/given"
    chmod 0600 "$work/given"
    chown 65534 "$work/given"
    password_file_refused "$work/given" "belongs to someone else"
fi

# A kill at any moment of an import leaves the table as it was, or the import whole.
awk 'BEGIN { for (i = 1; i <= 100000; i++) printf "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:PERSON %d\r\nEND:VCARD\r\n", i }' >"$work/big.vcf"
k="$work/k"
folder "$k" 1 0
for delay in 0.05 0.2 0.5 1.0; do
    "$tool" import "$k" "$work/big.vcf" >/dev/null 2>&1 &
    pid=$!
    sleep "$delay"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    count=$(rows "$k" | wc -l)
    [ "$count" = 1 ] || [ "$count" = 100001 ] || fail "a kill after ${delay}s left $count rows"
    [ "$count" = 1 ] || "$TOOLS/run-sql" "$k/address.mdb" "DELETE FROM reminder WHERE rowid > 1"
done
[ "$(status "$tool" import "$k" "$work/big.vcf")" = 0 ] || fail "import after the kills: $(cat "$work/err")"
[ "$(rows "$k" | wc -l)" = 100001 ] || fail "the whole import did not come in"
echo "quillory-db export and import: all checks passed"
