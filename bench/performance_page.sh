#!/bin/bash
# One run of every benchmark behind docs/performance.md, and the page's measured tables
# written from it: quillory_bench at 1,000, 100,000 and 1,000,000 contacts (one process per
# size), then bench/side_by_side.sh. From the source folder:
#
#   bench/performance_page.sh [CORES]        e.g. bench/performance_page.sh 8-13
#
# CORES (taskset's list; default: all) pins the build and every run. REPS (default 3)
# repetitions of each benchmark, their median shown; the syncs with a vdir run once (each
# sets out from a first sync, about 100 s at 100,000). The raw output stays in build-bench/performance-run/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build="$root/build-bench"
cores=${1:-}
reps=${REPS:-3}
pin=()
[ -z "$cores" ] || pin=(taskset -c "$cores")
jobs=$("${pin[@]}" nproc)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLORY_BENCH=ON > /dev/null
"${pin[@]}" cmake --build "$build" -j"$jobs" --target quillory_bench quillory-db generate-contacts > /dev/null

out="$build/performance-run"
rm -rf "$out"
mkdir -p "$out"
commit=$(git rev-parse --short HEAD)
git diff --quiet HEAD || commit="$commit (with changes not committed)"
{
    echo "Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "Commit: $commit"
    echo "Machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc --all) cores, the run on ${cores:-all of them}"
    echo "System: $(. /etc/os-release && echo "$PRETTY_NAME"), $(c++ --version | head -1), SQLite $(sqlite3 --version 2> /dev/null | cut -d' ' -f1), Release build"
    echo "Load average at start: $(cut -d' ' -f1 /proc/loadavg)"
    echo "Repetitions: the median of $reps runs of each benchmark (the two syncs with a vdir: one), each run of one iteration when it takes longer than 0.2 s."
} > "$out/machine.txt"
cat "$out/machine.txt"

# One process per part, so that a part that stops loses only its own figures.
bench_part() {  # NAME SIZE FILTER REPETITIONS
    echo "== $1" >&2
    "${pin[@]}" "$build/bin/quillory_bench" --sizes="$2" --benchmark_filter="$3" --benchmark_repetitions="$4" \
        --benchmark_out="$out/$1.json" --benchmark_out_format=json > "$out/$1.txt" 2>&1 ||
        echo "quillory_bench $1 stopped (exit $?); see $out/$1.txt" | tee -a "$out/failures.txt" >&2
}

for size in 1000 100000 1000000; do
    bench_part "$size" "$size" "-Import|Sync vdir" "$reps"
    bench_part "$size-import" "$size" "Import" "$reps"
    [ "$size" -gt 100000 ] || bench_part "$size-sync" "$size" "Sync vdir" 1
done
echo "== side by side with abook" >&2
"${pin[@]}" "$root/bench/side_by_side.sh" "$build" > "$out/side_by_side.txt" 2>&1 ||
    echo "side_by_side.sh stopped; see $out/side_by_side.txt" | tee -a "$out/failures.txt" >&2
cat "$out/side_by_side.txt"

python3 "$root/bench/performance_page.py" "$out" "$root/docs/performance.md"
echo "docs/performance.md written from $out"
