#!/bin/sh
# bench/splash_cpu.sh BUILD [ROWS]: the processor time Quillory spends while its splash window
# ("Loading...") draws its progress bar, pausing between steps, against the wall time, in a
# virtual X server: 0.4 s from 0.1 s after the splash appears (the bar takes 101 steps of
# one clock step each, 0.8 s in the evening). The pauses should leave the processor idle.
# Then the time until the records window is up, over a public table of ROWS contacts
# (1,000 unless told). Prints
# "splash: W s wall, C s CPU (P %); records window after T s".
set -eu
build=$(cd "$1" && pwd)
rows=${2:-1000}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

"$build/bin/quillory-db" create "$folder" > /dev/null
"$build/bin/generate-contacts" "$folder/address.mdb" reminder "$rows"
cp "$build/bin/Quillory" "$folder/"

# CPU ticks of the process (utime + stime, fields 14 and 15 of /proc/PID/stat).
XDG_CONFIG_HOME="$folder/config" xvfb-run -a sh -c '
    ticks() { cut -d" " -f14,15 "/proc/$1/stat" | tr " " "+" | bc; }
    now() { date +%s.%N; }
    "$1/Quillory" &
    pid=$!
    until xdotool search --name "^Loading\.\.\.$" > /dev/null 2>&1; do sleep 0.005; done
    shown=$(now)
    sleep 0.1
    start=$(now); startTicks=$(ticks "$pid")
    sleep 0.4
    end=$(now); endTicks=$(ticks "$pid")
    until xdotool search --name "^Public Quillory !$" > /dev/null 2>&1; do sleep 0.005; done
    up=$(now)
    kill "$pid"
    hz=$(getconf CLK_TCK)
    echo "$start $end $startTicks $endTicks $hz $shown $up" | awk "{ wall = \$2 - \$1; cpu = (\$4 - \$3) / \$5;
        printf \"splash: %.2f s wall, %.2f s CPU (%.0f %%); records window after %.2f s\n\",
            wall, cpu, 100 * cpu / wall, \$7 - \$6 }"
' sh "$folder" 2> /dev/null
