#!/bin/bash
# A program folder whose name is not UTF-8: the data sources name it byte for byte, and the
# records window opens the database in it.
. "$(dirname "$0")/lib.sh"

start_x
make_program_folder 3
odd="$work/"$'caf\xe9 \xff folder'
mv "$prog" "$odd"

step "the records window opens the database in the odd folder"
"$odd/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"

step "DBQ names the folder as its bytes"
reg="$HOME/.config/quillory/registry.reg"
grep -aqF "\"DBQ\"=\"$odd/address.mdb\"" "$reg" || fail "DBQ does not name the folder: $(grep -a DBQ "$reg")"

xdotool windowfocus --sync "$window" key ctrl+x
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"
echo PASS
