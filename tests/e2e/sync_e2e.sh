#!/bin/bash
# The real Quillory under Xvfb: the Record menu's Sync asks for the folder the first time,
# writes every contact into it and takes in a card another program left there; after the
# card of a contact is changed in the folder, Sync (the folder kept) brings the change in.
. "$(dirname "$0")/lib.sh"

start_x
make_program_folder 3
# Qt's own file dialog, whatever desktop the machine says it has.
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION
rows() { "$TOOLS/dump-contacts" "$prog/address.mdb" reminder; }
cards() { find "$vdir" -maxdepth 1 -name '*.vcf' | wc -l; }

vdir="$work/contacts vdir"
mkdir -p "$vdir"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-made-1\r\nFN:FROM THE PHONE\r\nTEL;TYPE=cell:0170 5550100\r\nEND:VCARD\r\n' \
    >"$vdir/phone-made-1.vcf"

"$prog/Quillory" &
pid=$!
window=$(wait_window "Public Quillory !") || true
[ -n "$window" ] || fail "no records window"

step "the first Sync asks for the folder and a command, then syncs both ways"
focus "$window"
press alt+r y
dialog=$(wait_window "Sync Folder") || true
[ -n "$dialog" ] || fail "no folder dialog"
focus "$dialog"
xdotool type --delay 20 -- "$vdir"
shot folder-dialog
press Return  # Qt's own folder dialog takes a folder typed in whole
wait_gone "$dialog"
prompt=$(wait_window "Sync Folder") || true
[ -n "$prompt" ] || fail "no prompt for the command"
shot command-prompt
focus "$prompt"
press Return
wait_gone "$prompt"
answer "Sync !"
[ "$(cards)" -eq 4 ] || fail "the folder holds $(cards) cards, not 4: $(ls "$vdir")"
rows | grep -q "|FROM THE PHONE|" || fail "the folder's card did not come in: $(rows)"

step "a card changed in the folder comes in at the next Sync, the folder kept"
card=$(grep -l "^FN:PERSON 2" "$vdir"/*.vcf) || fail "no card of PERSON 2"
sed -i 's/^FN:PERSON 2/FN:PERSON TWO CHANGED/' "$card"
focus "$window"
press alt+r y
answer "Sync !"
rows | grep -q "|PERSON TWO CHANGED|" || fail "the folder's change did not come in: $(rows)"
[ "$(cards)" -eq 4 ] || fail "the folder holds $(cards) cards after the second Sync"

focus "$window"
press ctrl+x
wait_exit "$pid"
[ "$code" -eq 0 ] || fail "Quillory ended with $code"
echo PASS
