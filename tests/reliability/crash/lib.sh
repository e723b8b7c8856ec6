# Shared by the crash scripts: rounds run by a few workers at once, each round in a folder
# of its own, with a kill at a moment drawn from a seed that is printed, so that a failing
# round can be run again alone (SEED=<seed> ROUNDS=<round> ... runs rounds 1 to <round>).
#   BIN    the build's program folder         TOOLS  the build's test tools
set -eu

fail() { echo "FAIL: $*" >&2; exit 1; }

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
    done
}

# rounds CI_COUNT LONG_COUNT: the number of rounds of this run.
rounds() { if [ "${QUILLORY_LONG:-}" = 1 ]; then echo "${ROUNDS:-$2}"; else echo "${ROUNDS:-$1}"; fi; }

seed=${SEED:-$(( $(date +%s) % 100000 ))}
workers=${WORKERS:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "seed=$seed (run again with SEED=$seed)"

# The moment of round $1's kill, in milliseconds from 0 to $2, from the seed alone.
delay_of() {
    RANDOM=$(( seed * 1000 + $1 ))
    echo $(( (RANDOM * 32768 + RANDOM) % ($2 + 1) ))
}

sleep_ms() { sleep "$(printf '%d.%03d' $(( $1 / 1000 )) $(( $1 % 1000 )))"; }

# kill_after MS ERRORS COMMAND...: starts COMMAND in the background, its errors into the
# file ERRORS, and kills it with SIGKILL after MS ms; "killed" when the kill found it
# running, else "ended <code>".
kill_after() {
    local delay=$1 errors=$2 pid code=0
    shift 2
    "$@" >/dev/null 2>"$errors" &
    pid=$!
    sleep_ms "$delay"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || code=$?
    if [ "$code" = 137 ]; then echo killed; else echo "ended $code"; fi
}

# kill_and_check ROUND DELAY DIR TARGET [ARGUMENT...]: "$driver run TARGET DIR/journal
# ARGUMENT..." killed after DELAY ms, then "$driver check TARGET DIR/journal"; prints the
# round's result line.
kill_and_check() {
    local round=$1 delay=$2 dir=$3 target=$4 outcome
    shift 4
    outcome=$(kill_after "$delay" "$dir/errors" "$driver" run "$target" "$dir/journal" "$@")
    if [ "$outcome" != killed ]; then
        echo "fail round $round (after $delay ms): the driver $outcome: $(head -c 300 "$dir/errors")"
        return
    fi
    if timeout 120 "$driver" check "$target" "$dir/journal" >"$dir/check" 2>&1; then
        echo "ok round $round $(grep STATE "$dir/check")"
    else
        echo "fail round $round (after $delay ms): $(tr '\n' ' ' <"$dir/check")"
    fi
}

# run_rounds N ROUND_FUNCTION: calls ROUND_FUNCTION <round> for rounds 1..N, spread over
# the workers. Each call prints one result line, "ok ..." or "fail ...", collected into
# $work/results.
run_rounds() {
    local n=$1 round_function=$2 w
    for w in $(seq 0 $(( workers - 1 ))); do
        (
            for round in $(seq $(( w + 1 )) "$workers" "$n"); do
                "$round_function" "$round" || echo "fail round $round: the round itself failed"
            done >"$work/results.$w"
        ) &
    done
    wait
    cat "$work"/results.* >"$work/results"
}

# The number of result lines that match $1.
count() { grep -c -e "$1" "$work/results" || true; }

figure() { echo "FIGURE | crash | $1 | $2 | $3 | $4"; }

# Prints the failed rounds and ends the script with its verdict.
verdict() {
    if grep '^fail' "$work/results" >&2; then
        echo "FAIL: $(count '^fail') of $1 rounds failed (seed $seed)" >&2
        exit 1
    fi
    echo "PASS: $1 rounds (seed $seed)"
}
