#!/bin/bash
# Registry writes killed with SIGKILL at a random moment: afterwards the store file parses
# and holds the whole text of the last write reported done or of the one under way, and the
# next write leaves none of the killed writer's temp files behind.
. "$(dirname "$0")/lib.sh"
driver="$TOOLS/crash-registry"
n=$(rounds 200 1000)
span=${SPAN_MS:-150}

round() {
    local dir="$work/round $1" delay
    delay=$(delay_of "$1" "$span")
    mkdir "$dir"
    kill_and_check "$1" "$delay" "$dir" "$dir/registry.reg"
    rm -rf "$dir"
}

run_rounds "$n" round
figure "registry writes killed with SIGKILL at a random moment (0-$span ms)" "$n" "$(count '^fail')" \
    "$(count 'FAULT torn') files torn or of neither write, $(count 'FAULT temp') temp files left after the next write; killed with a temp file out: $(count 'temp_left_by_kill=[1-9]'), after the rename but before the report: $(count 'applied=yes')"
verdict "$n"
