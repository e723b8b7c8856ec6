#!/bin/bash
# One running copy of Quillory, round after round, under Xvfb: a first copy gets past the
# check (its records window shows), a second one started beside it is refused ("Error !",
# and no records window of its own), then the first is killed with SIGKILL, and the next
# round's first copy must get past the check again: nothing a killed copy leaves behind may
# refuse it. Then the reminder's own check, the same way. 100 rounds of each; 300 with
# QUILLORY_LONG=1. Every wrong answer is counted; nothing is timed.
. "$(dirname "$0")/../../e2e/lib.sh"

rounds=100
[ "${QUILLORY_LONG:-}" = 1 ] && rounds=300

start_x
make_program_folder 3
lock="$XDG_RUNTIME_DIR/quillory/Quillory.lock"

visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }

# Waits until a copy started as $1 answers: "records" (a records window other than $2 shows),
# "refused" (its "Error !" box shows, id in $box) or "ended" (it ended without either).
answer_of() {
    local pid=$1 other=${2:-}
    for _ in $(seq $(( patience * 10 ))); do
        box=$(visible 'Error !' | head -n 1)
        [ -n "$box" ] && { echo refused; return; }
        if visible 'Public Quillory !' | grep -qv "^${other:-none}\$"; then echo records; return; fi
        kill -0 "$pid" 2>/dev/null || { echo ended; return; }
        sleep 0.1
    done
    fail "copy $pid gave no answer within $patience s"
}

# Closes the "Error !" box of copy $1 with Enter; the copy must then end with 0.
dismiss() {
    local pid=$1 box
    box=$(visible 'Error !' | head -n 1)
    [ -z "$box" ] || xdo windowfocus --sync "$box" key Return
    wait_exit "$pid"
    [ "$code" -eq 0 ] || fail "refused copy ended with $code"
    # The X server may drop a dead client's windows a moment later: the next answer must
    # not see this box.
    [ -z "$box" ] || wait_gone "$box"
}

kill_hard() {
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

wrong_second=0
wrong_after_kill=0
lock_left=0
first_wrong=""   # of the first copies
second_wrong=""  # of the second copies

for round in $(seq "$rounds"); do
    "$prog/Quillory" &
    first=$!
    first_answer=$(answer_of "$first")
    if [ "$first_answer" != records ]; then
        # The first round has no copy before it; every later one follows a SIGKILL.
        wrong_after_kill=$((wrong_after_kill + 1))
        [ -n "$first_wrong" ] || first_wrong="round $round: the first copy was $first_answer"
        [ "$first_answer" = refused ] && dismiss "$first"
        kill_hard "$first"
        continue
    fi
    window=$(visible 'Public Quillory !' | head -n 1)

    "$prog/Quillory" &
    second=$!
    second_answer=$(answer_of "$second" "$window")
    case "$second_answer" in
        refused) dismiss "$second" ;;
        *)
            wrong_second=$((wrong_second + 1))
            [ -n "$second_wrong" ] || second_wrong="round $round: the second copy was $second_answer"
            kill_hard "$second"
            ;;
    esac
    kill -0 "$first" 2>/dev/null || fail "round $round: the first copy went away"

    kill_hard "$first"
    wait_gone "$window"
    # The kernel lets go of a dead copy's lock: anyone may take it now.
    flock -n "$lock" true || lock_left=$((lock_left + 1))
done

# The reminder the same way: its first copy holds its lock while its question or "No Record !"
# box shows; a second one ends at once, with 0 and without a word. (Quillory's starts above
# registered the data sources it reads through.)
reminder_boxes() { visible 'No Record !'; visible 'Do You Like To See The Record ?'; }
reminder_box() { reminder_boxes | head -n 1; }
reminder_lock="$XDG_RUNTIME_DIR/quillory/reminder.lock"
wrong_reminder=0
reminder_wrong=""
reminder_note() { wrong_reminder=$((wrong_reminder + 1)); [ -n "$reminder_wrong" ] || reminder_wrong="round $round: $1"; }
for round in $(seq "$rounds"); do
    "$prog/reminder" &
    first=$!
    box=""
    for _ in $(seq $(( patience * 10 ))); do
        box=$(reminder_box)
        [ -n "$box" ] && break
        kill -0 "$first" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$box" ]; then
        kill -0 "$first" 2>/dev/null || { reminder_note "the first reminder ended without a box"; continue; }
        fail "round $round: the first reminder showed nothing within $patience s"
    fi
    "$prog/reminder" &
    second=$!
    wait_exit "$second"
    [ "$code" -eq 0 ] || reminder_note "the second reminder ended with $code"
    [ "$(reminder_boxes | wc -l)" -eq 1 ] || reminder_note "the second reminder showed a box"
    kill -0 "$first" 2>/dev/null || fail "round $round: the first reminder went away"
    kill_hard "$first"
    wait_gone "$box"
    flock -n "$reminder_lock" true || lock_left=$((lock_left + 1))
done

echo "FIGURE | concurrency | a second Quillory started while the first runs is refused | $rounds | $wrong_second | ${second_wrong:-every one showed its \"Error !\" box and no records window}"
echo "FIGURE | concurrency | Quillory started after the running copy was killed with SIGKILL gets past the check | $rounds | $wrong_after_kill | ${first_wrong:-every one showed its records window}; $lock_left locks (of both programs) left held after a kill"
echo "FIGURE | concurrency | a second reminder started while the first runs ends at once, silently, and the next after a SIGKILL starts | $rounds | $wrong_reminder | ${reminder_wrong:-none wrong}"
[ "$wrong_second" -eq 0 ] && [ "$wrong_after_kill" -eq 0 ] && [ "$wrong_reminder" -eq 0 ] && [ "$lock_left" -eq 0 ] ||
    fail "wrong answers: ${second_wrong:-} ${first_wrong:-} ${reminder_wrong:-}"
echo "PASS"
