# shellcheck shell=bash
# A real sync engine against a real CardDAV server, for the sync scripts: Radicale on
# 127.0.0.1 at a free port with a throwaway storage and no authentication, one address book
# made on it, and vdirsyncer between it and a vdir. Everything started is stopped at exit.
# Exit 77 (skipped) when either cannot start here.
#   BIN    the build's program folder
#   TOOLS  the test helpers (seed-contacts, dump-contacts, run-sql, delete-record)
# After `server_start` and `engine_pair VDIR`:
#   $server   the address book's URL, ending in "/"
#   vds ARGS  vdirsyncer with the pair's config, its output in $work/vdirsyncer.log
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*" >&2; exit 77; }
tool="$BIN/quillory-db"
work=$(mktemp -d)
radicale_pid=""
stop_all() {
    if [ -n "$radicale_pid" ]; then
        kill "$radicale_pid" 2>/dev/null || true
        wait "$radicale_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop_all EXIT

command -v radicale >/dev/null 2>&1 || skip "radicale is not installed (Debian package radicale)"
command -v vdirsyncer >/dev/null 2>&1 || skip "vdirsyncer is not installed (Debian package vdirsyncer)"
command -v curl >/dev/null 2>&1 || skip "curl is not installed"
vdirsyncer --version >/dev/null 2>&1 || skip "vdirsyncer does not run here"

# A port nobody listens on; another program may still take it before Radicale does, so the
# start tries a few.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 30000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
    done
}

# Radicale answering on $port, polled while it lives (for 30 seconds at most); false when
# it ended first, say because another program took the port meanwhile.
answering() {
    local _
    for _ in $(seq 300); do
        kill -0 "$radicale_pid" 2>/dev/null || return 1
        curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/" && return 0
        sleep 0.1
    done
    return 1
}

server_start() {
    mkdir -p "$work/radicale"
    for _ in 1 2 3 4 5; do
        port=$(free_port)
        cat >"$work/radicale/config" <<CONFIG
[server]
hosts = 127.0.0.1:$port

[auth]
type = none

[rights]
type = authenticated

[storage]
filesystem_folder = $work/radicale/storage

[logging]
level = warning
CONFIG
        env -u RADICALE_CONFIG radicale -C "$work/radicale/config" >"$work/radicale/log" 2>&1 &
        radicale_pid=$!
        if answering && kill -0 "$radicale_pid" 2>/dev/null; then
            server="http://127.0.0.1:$port/quillory/contacts/"
            dav -X MKCOL "http://127.0.0.1:$port/quillory/" >/dev/null || fail "the server refused its user's collection"
            dav -X MKCOL -H "Content-Type: application/xml" --data '<?xml version="1.0" encoding="utf-8"?>
<mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop>
<resourcetype><collection/><C:addressbook/></resourcetype><displayname>Contacts</displayname>
</prop></set></mkcol>' "$server" >/dev/null || fail "the server refused the address book"
            return
        fi
        kill "$radicale_pid" 2>/dev/null || true
        wait "$radicale_pid" 2>/dev/null || true
        radicale_pid=""
    done
    skip "radicale does not start here: $(tail -3 "$work/radicale/log")"
}

# curl on the server: the body on standard output; an HTTP error fails it.
dav() { curl -s -S --fail "$@"; }

# A card on the server as another address book puts it there: UID.vcf, from a file.
server_put() { dav -X PUT -H "Content-Type: text/vcard; charset=utf-8" --data-binary "@$2" "$server$1.vcf" >/dev/null; }
server_get() { dav "$server$1.vcf"; }
server_delete() { dav -X DELETE "$server$1.vcf" >/dev/null; }
# The names of the cards on the server, one a line, sorted.
server_list() {
    dav -X PROPFIND -H "Depth: 1" "$server" | grep -o '<[^>]*href>[^<]*\.vcf</[^>]*href>' |
        sed 's|<[^>]*>||g; s|.*/||' | sort
}

# Every card on the server, fetched as $work/server/NAME.vcf (the folder made anew).
server_fetch() {
    local name
    rm -rf "$work/server"
    mkdir -p "$work/server"
    for name in $(server_list); do dav -o "$work/server/$name" "$server$name"; done
}
# The UID (file name) of the server's card whose text matches the pattern $1; fails without.
server_card() {
    local file
    server_fetch
    file=$(grep -l -- "$1" "$work/server"/*.vcf 2>/dev/null | head -1) || true
    [ -n "$file" ] || fail "no card on the server matches $1"
    basename "$file" .vcf
}

# vdirsyncer between the vdir $1 (a folder of UID.vcf files) and the address book.
engine_pair() {
    mkdir -p "$1" "$work/vdirsyncer"
    cat >"$work/vdirsyncer/config" <<CONFIG
[general]
status_path = "$work/vdirsyncer/status/"

[pair contacts]
a = "contacts_local"
b = "contacts_server"
collections = null

[storage contacts_local]
type = "filesystem"
path = "$1"
fileext = ".vcf"

[storage contacts_server]
type = "carddav"
url = "$server"
CONFIG
    vds discover
}
vds() {
    VDIRSYNCER_CONFIG="$work/vdirsyncer/config" timeout 60 vdirsyncer "$@" </dev/null >"$work/vdirsyncer.log" 2>&1 ||
        fail "vdirsyncer $*: $(cat "$work/vdirsyncer.log")"
}

# The quillory-db commands, their output in $work/out.
qdb() { timeout 60 "$tool" "$@" >"$work/out" 2>&1 </dev/null || fail "quillory-db $*: $(cat "$work/out")"; }
rows() { "$TOOLS/dump-contacts" "$1/address.mdb" "${2:-reminder}"; }
program_folder() {  # $1 made, with $2 public contacts
    mkdir -p "$1"
    "$tool" create "$1" >/dev/null
    [ "${2:-0}" = 0 ] || "$TOOLS/seed-contacts" "$1/address.mdb" reminder "$2"
}
