#!/bin/bash
# The real Quillory under Xvfb: the Record menu's Export... writes the shown table to the
# file typed into the file dialog; after a deletion, Import... of that file brings the
# deleted contact back as it was and leaves the others alone.
. "$(dirname "$0")/lib.sh"

start_x
make_program_folder 3
# Qt's own file dialog, whatever desktop the machine says it has.
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION

# Types $2 into the file dialog titled $1 and presses Enter.
pick_file() {
    local dialog
    dialog=$(wait_window "$1") || true
    [ -n "$dialog" ] || fail "no file dialog \"$1\""
    focus "$dialog"
    xdotool type --delay 20 -- "$2"
    shot "$1"
    press Return
    wait_gone "$dialog"
}
rows() { "$TOOLS/dump-contacts" "$prog/address.mdb" reminder; }

"$prog/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"
before=$(rows)

step "the Record menu holds Import... and Export... above Exit"
focus "$window"
press alt+r
shot menu
press Escape

step "Export... to a typed name without extension writes out.vcf with every contact"
focus "$window"
press alt+r p
pick_file "Export Contacts" "$work/out"
answer "Export !"
[ -s "$work/out.vcf" ] || fail "no exported file"
for n in 1 2 3; do
    tr -d '\r' <"$work/out.vcf" | grep -qx "FN:PERSON $n" || fail "PERSON $n is not in the exported file"
done
[ "$(grep -c '^BEGIN:VCARD' "$work/out.vcf")" -eq 3 ] || fail "the exported file does not hold three cards"

step "Ctrl+D deletes the shown record; Import... of the file brings it back as it was"
focus "$window"
press ctrl+d
answer "Confirm ?"
for _ in $(seq 100); do
    [ "$(rows | cut -d'|' -f1 | tr '\n' ' ')" = "2 3 " ] && break
    sleep 0.2
done
[ "$(rows | cut -d'|' -f1 | tr '\n' ' ')" = "2 3 " ] || fail "rows after the deletion: $(rows | cut -d'|' -f1 | tr '\n' ' ')"
focus "$window"
press alt+r i
pick_file "Import Contacts" "$work/out.vcf"
answer "Import !"
after=$(rows)
[ "$(printf '%s\n' "$after" | sort)" = "$(printf '%s\n' "$before" | sort)" ] ||
    fail "rows after the import:
$after
expected, in any order:
$before"
[ "$(printf '%s\n' "$after" | cut -d'|' -f1 | tr '\n' ' ')" = "2 3 1 " ] || fail "the kept rows were stored again"

focus "$window"
press ctrl+x
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"
echo PASS
