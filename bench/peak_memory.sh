#!/bin/sh
# bench/peak_memory.sh BUILD ROWS: the peak resident memory of Quillory showing a public
# table of ROWS contacts (0: the empty delivered table). A program folder is laid out in a
# temp folder with the build's quillory-db and generate-contacts, Quillory runs from it in
# a virtual X server with a registry of its own, and Ctrl+X ends it once its records
# window is up. Prints "ROWS contacts: N kB".
set -eu
build=$(cd "$1" && pwd)
rows=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

"$build/bin/quillory-db" create "$folder" > /dev/null
[ "$rows" -gt 0 ] && "$build/bin/generate-contacts" "$folder/address.mdb" reminder "$rows"
cp "$build/bin/Quillory" "$folder/"

# There is no window manager: keys go to the window given the focus. On an empty table
# the "No Records To List !" box comes first, and Enter answers it.
XDG_CONFIG_HOME="$folder/config" xvfb-run -a sh -c '
    /usr/bin/time -v -o "$1/time.txt" "$1/Quillory" &
    while :; do
        for box in $(xdotool search --name "^Records !$" 2> /dev/null); do
            xdotool windowfocus --sync "$box" key Return 2> /dev/null || true
        done
        window=$(xdotool search --name "^Public Quillory !$" 2> /dev/null | head -n 1)
        # A table the find has not seen is prepared first, in a box that takes the keys.
        [ -n "$window" ] && ! xdotool search --name "^Find !$" > /dev/null 2>&1 && break
        sleep 0.5
    done
    sleep 1
    xdotool windowfocus --sync "$window" key ctrl+x
    wait
' sh "$folder" 2> /dev/null
echo "$rows contacts: $(sed -n 's/.*Maximum resident set size (kbytes): //p' "$folder/time.txt") kB"
