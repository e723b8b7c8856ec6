#!/bin/bash
# A program folder whose name is not UTF-8: the data sources name it byte for byte, the
# records window opens the database in it, and the desktop starts the birthday check from it.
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

step "Check Birthdays At Login writes an entry that the desktop starts"
xdo windowfocus --sync "$window" key alt+e l
entry="$HOME/.config/autostart/org.quillory.Reminder.desktop"
for _ in $(seq $((patience * 10))); do [ -f "$entry" ] && break; sleep 0.1; done
[ -f "$entry" ] || fail "no autostart entry"
xdo windowfocus --sync "$window" key ctrl+x
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"
if command -v gio >/dev/null; then
    # A stand-in for reminder in the odd folder, started as the desktop starts it at login.
    printf '#!/bin/sh\n: > "%s"\n' "$work/started" >"$odd/reminder"
    DBUS_SESSION_BUS_ADDRESS=disabled: gio launch "$entry" || fail "GLib did not launch: $(cat "$entry")"
    for _ in $(seq $((patience * 10))); do [ -e "$work/started" ] && break; sleep 0.1; done
    [ -e "$work/started" ] || fail "the program of the entry did not start: $(cat "$entry")"
else
    echo "SKIP: gio is not installed; the entry was not launched"
fi
echo PASS
