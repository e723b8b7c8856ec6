#!/bin/bash
# Builds the libFuzzer targets of fuzz/ with clang 14 in a build folder of their own and
# runs each, all at once, for 30 s (600 s with QUILLORY_LONG=1, or FUZZ_SECONDS), from the
# seeds in fuzz/corpus/<name>/. Fails when any target finds a crash, a leak, a hang or an
# input it aborts on; what it found is kept in fuzz-runs/artifacts/. Skipped (77) without
# clang++-14 or libFuzzer (Debian 12: clang-14 and libclang-rt-14-dev).
#   run_fuzzers.sh <source folder> <clang build folder> [target...]
# The runs' logs, work corpora and findings go to <clang build folder>/fuzz-runs/.
set -u

SOURCE=$(cd "${1:?source folder}" && pwd)
BUILD=${2:?build folder}
shift 2
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(registry_fuzz vcard_fuzz csv_fuzz settings_fuzz exchange_fuzz)
if [ -n "${FUZZ_SECONDS:-}" ]; then
    SECONDS_EACH=$FUZZ_SECONDS
elif [ "${QUILLORY_LONG:-0}" = 1 ]; then
    SECONDS_EACH=600
else
    SECONDS_EACH=30
fi

# What each target holds the code to, for its FIGURE line.
declare -A WHAT=(
    [registry_fuzz]="the registry store text parsed, written and parsed again"
    [vcard_fuzz]="the vCard reader, 7-byte buffer, and its writer"
    [csv_fuzz]="the CSV reader over libcsv, rows written and read again"
    [settings_fuzz]="quillory.conf read from its file, the password through the connection string"
    [exchange_fuzz]="a contact read from vCard, CSV or abook's file, exported and read back as the same row"
)

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

CXX=$(command -v clang++-14) || skip "clang++-14 is not installed (Debian package clang-14)"
mkdir -p "$BUILD" || fail "cannot make $BUILD"
BUILD=$(cd "$BUILD" && pwd)

# libFuzzer's runtime is a package of its own on Debian.
RUNS=$BUILD/fuzz-runs
probe=$RUNS/probe
mkdir -p "$probe"
printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' >"$probe/probe.cpp"
"$CXX" -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2>"$probe/log" ||
    skip "libFuzzer is not installed (Debian package libclang-rt-14-dev): $(head -1 "$probe/log")"

# The flags of the build that runs this test are not the fuzz build's.
unset CXXFLAGS LDFLAGS CPPFLAGS CC CXX_FLAGS
cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLORY_FUZZ=ON -DBUILD_TESTING=OFF >"$RUNS/configure.log" 2>&1 ||
    { tail -20 "$RUNS/configure.log"; fail "the fuzz build does not configure"; }
cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]}" >"$RUNS/build.log" 2>&1 ||
    { grep -E "error|Error" "$RUNS/build.log" | head -20; fail "the fuzz targets do not build"; }

# Each run starts from the seeds and what earlier runs here found; new inputs go to the
# work corpus, never into the source tree. The settings target writes its file under TMPDIR.
rm -rf "$RUNS/artifacts" "$RUNS/tmp"
mkdir -p "$RUNS/artifacts" "$RUNS/tmp"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null' EXIT
for t in "${TARGETS[@]}"; do
    name=${t%_fuzz}
    mkdir -p "$RUNS/work/$name"
    TMPDIR=$RUNS/tmp "$BUILD/bin/$t" -max_total_time="$SECONDS_EACH" -timeout=60 -rss_limit_mb=2048 \
        -error_exitcode=1 -print_final_stats=1 -artifact_prefix="$RUNS/artifacts/$name-" \
        "$RUNS/work/$name" "$SOURCE/fuzz/corpus/$name" >"$RUNS/$name.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!TARGETS[@]}"; do
    t=${TARGETS[$i]}
    name=${t%_fuzz}
    wait "${pids[$i]}"
    rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$RUNS/$name.log" | tail -1)
    found=$(find "$RUNS/artifacts" -maxdepth 1 -name "$name-*" | wc -l)
    crashes=$found
    [ "$rc" -eq 0 ] || [ "$found" -gt 0 ] || crashes=1
    corpus=$(find "$RUNS/work/$name" -type f | wc -l)
    # libFuzzer says how long it ran only when it ran out its time.
    ran=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1 s/p' "$RUNS/$name.log" | tail -1)
    echo "FIGURE | fuzz | $t: ${WHAT[$t]:-$t} (ASan+UBSan) | ${runs:-0} | $crashes | ${ran:-stopped before $SECONDS_EACH s}, ${runs:-0} executions, $crashes crashes, $corpus inputs in the work corpus"
    if [ "$crashes" -gt 0 ]; then
        failed=1
        echo "--- $t (exit $rc); its log: $RUNS/$name.log"
        grep -E "ERROR|SUMMARY|_fuzz: |Test unit written|^    #[0-9] " "$RUNS/$name.log" | head -30
    fi
done
pids=()
rm -rf "$RUNS/tmp" "$probe"
[ "$failed" -eq 0 ] || fail "a fuzz target failed; inputs kept in $RUNS/artifacts"
echo "PASS: ${#TARGETS[@]} fuzz targets, $SECONDS_EACH s each, no crash"
