#!/bin/bash
# Quillory's import and export of a vCard file beside abook's (the Debian package), on the
# same generated contacts in the same run: abook --convert from vCard to its own file, and
# back. Prints the machine, the commit, and a Markdown table of medians and their ratios.
#
#   bench/side_by_side.sh [BUILD_DIR] [SIZE...]      (default: build-bench 1000 100000 1000000)
#
# REPS (default 5) repetitions of each step per size; SLOW_REPS (default 1) at 1,000,000
# and above. Pin it with taskset; the programs it starts run on the same cores.
# The work folder (about 1.5 GB at 1,000,000) is made under BUILD_DIR and removed at exit.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-bench}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 100000 1000000)
reps=${REPS:-5}
slow_reps=${SLOW_REPS:-1}
seed=20261222
db="$build/bin/quillory-db"
generate="$build/bin/generate-contacts"
for tool in "$db" "$generate"; do
    [ -x "$tool" ] || { echo "side_by_side: $tool is missing; build quillory-db and generate-contacts" >&2; exit 1; }
done
command -v abook > /dev/null || { echo "side_by_side: abook is not installed (apt-get install abook)" >&2; exit 1; }

work=$(mktemp -d "$build/side-by-side.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"  # abook reads and writes nothing of the user's
mkdir -p "$HOME"

commit=$(git -C "$root" rev-parse --short HEAD 2> /dev/null || echo unknown)
git -C "$root" diff --quiet HEAD 2> /dev/null || commit="$commit (with changes not committed)"
echo "Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Commit: $commit"
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc --all) cores, run on cores $(taskset -pc $$ | sed 's/.*: //')"
echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "abook: $(dpkg-query -W -f='${Version}' abook 2> /dev/null || echo '?')"
echo

# Seconds taken by the command, its output kept in $work/out; a failure ends the script.
timed() {
    local start=$EPOCHREALTIME
    if ! "$@" > "$work/out" 2>&1; then
        echo "side_by_side: failed: $*" >&2
        cat "$work/out" >&2
        exit 1
    fi
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

shown() {  # seconds, as the benchmark's table shows them
    awk -v s="$1" 'BEGIN { if (s >= 1) printf "%.2f s", s; else printf "%.1f ms", s * 1000 }'
}

expect() {  # what the output must say, or the step did not do its work
    grep -q "$1" "$work/out" || { echo "side_by_side: expected \"$1\", got:" >&2; cat "$work/out" >&2; exit 1; }
}

count() { grep -c "$1" "$2" || true; }

commas() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

rows=()
for n in "${sizes[@]}"; do
    here="$work/$n"
    mkdir -p "$here/source" "$here/empty"
    "$db" create "$here/source" > /dev/null
    "$db" create "$here/empty" > /dev/null
    "$generate" "$here/source/address.mdb" reminder "$n" "$seed" > /dev/null
    "$db" export "$here/source" "$here/cards.vcf" > /dev/null  # also gives every contact its UID

    times=$reps
    [ "$n" -lt 1000000 ] || times=$slow_reps
    q_in=() q_out=() a_in=() a_out=()
    for ((i = 0; i < times; i++)); do
        rm -rf "$here/target" "$here/out.vcf" "$here/book" "$here/peer.vcf"
        cp -a "$here/empty" "$here/target"
        q_in+=("$(timed "$db" import "$here/target" "$here/cards.vcf")")
        expect "Read $n, added $n,"
        a_in+=("$(timed abook --convert --infile "$here/cards.vcf" --informat vcard --outformat abook --outfile "$here/book")")
        q_out+=("$(timed "$db" export "$here/target" "$here/out.vcf")")
        expect "Exported $n contacts"
        a_out+=("$(timed abook --convert --infile "$here/book" --informat abook --outformat vcard --outfile "$here/peer.vcf")")
        for file in "$here/out.vcf" "$here/peer.vcf"; do
            [ "$(count '^BEGIN:VCARD' "$file")" -eq "$n" ] || { echo "side_by_side: $file does not hold $n cards" >&2; exit 1; }
        done
        [ "$(count '^\[[0-9]' "$here/book")" -eq "$n" ] || { echo "side_by_side: abook's file does not hold $n entries" >&2; exit 1; }
    done
    for step in import export; do
        if [ "$step" = import ]; then q=$(median "${q_in[@]}"); a=$(median "${a_in[@]}"); what="vCard file in"
        else q=$(median "${q_out[@]}"); a=$(median "${a_out[@]}"); what="vCard file out"; fi
        ratio=$(awk -v q="$q" -v a="$a" 'BEGIN { printf "%.2fx", q / a }')
        rows+=("| $(commas "$n") | $what | $(shown "$q") | $(shown "$a") | $ratio | $times |")
    done
    rm -rf "$here"
done

echo "| Contacts | Step | Quillory | abook | Quillory / abook | Runs |"
echo "| ---: | --- | ---: | ---: | ---: | ---: |"
printf '%s\n' "${rows[@]}"
