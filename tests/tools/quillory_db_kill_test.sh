#!/bin/bash
# quillory-db create killed at any moment: afterwards there is either no address.mdb or a
# complete one, and the next create or ensure in that folder ends with a complete one.
set -eu
fail() { echo "FAIL: $*" >&2; exit 1; }
tool="$BIN/quillory-db"
tables="$TOOLS/sqlite-tables"
rounds=${ROUNDS:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

all_tables=$'pass\npersonal\nquillory_database\nreminder'
complete() { [ "$("$tables" "$1" 2>/dev/null)" = "$all_tables" ]; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# How long an undisturbed create takes here (the quickest of three: the first may pay for
# a cold cache). The kills fall anywhere in it and a little past, so that some come after
# the file is in place.
span=
for i in 1 2 3; do
    mkdir "$work/timing $i"
    start=$(now_ms)
    "$tool" create "$work/timing $i" >/dev/null || fail "create without a kill"
    took=$(( $(now_ms) - start + 1 ))
    [ -z "$span" ] || [ "$took" -lt "$span" ] && span=$took
done
span=$(( span * 5 / 4 ))

absent=0 placed=0
for round in $(seq "$rounds"); do
    dir="$work/round $round"
    mkdir "$dir"
    delay=$(( RANDOM % (span + 1) ))
    "$tool" create "$dir" >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $(( delay / 1000 )) $(( delay % 1000 )))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    if [ -e "$dir/address.mdb" ] || [ -L "$dir/address.mdb" ]; then
        complete "$dir/address.mdb" ||
            fail "round $round, killed after $delay ms: address.mdb has the tables [$("$tables" "$dir/address.mdb" 2>&1 | tr "\n" " ")]"
        placed=$(( placed + 1 ))
        verb=ensure
    else
        absent=$(( absent + 1 ))
        verb=$([ $(( round % 2 )) = 0 ] && echo create || echo ensure)
    fi
    "$tool" "$verb" "$dir" >/dev/null || fail "round $round, killed after $delay ms: $verb failed afterwards"
    complete "$dir/address.mdb" || fail "round $round: $verb left an address.mdb without all its tables"
    cmp -s "$dir/quillory.conf" "$BIN/quillory.conf" || fail "round $round: quillory.conf is not the delivered one"
    left=$(ls -A "$dir" | grep -vx -e address.mdb -e quillory.conf || true)
    [ -z "$left" ] || fail "round $round: $verb left behind: $left"
done
echo "PASS: $rounds kills within 0-$span ms; address.mdb not yet there after $absent, complete after $placed"
