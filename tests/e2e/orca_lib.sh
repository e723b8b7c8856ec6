# The screen reader Orca on the test's own display and session bus, for the scripts that
# check what a blind user hears. Source after lib.sh, call start_orca after start_x; the
# programs started afterwards talk to it through the AT-SPI bus the session bus starts.
#   start_orca          skips (77) with the reason where Orca is missing or cannot start
#   speech_mark         the number of things said so far, for spoken_since and wait_spoken
#   spoken_since MARK   what was said after MARK, one utterance a line
#   wait_spoken TEXT [MARK]  waits until TEXT (the whole utterance) is said after MARK
#   heard_after KEYS TEXT    presses KEYS and waits until TEXT is said after them
#   start_records_window     starts Quillory, sets pid and window once the reader took it in

# Its own settings: no speech synthesiser (what it would say is in the debug file all the
# same), no braille, no sound, no echo of the keys pressed.
orca_settings() {
    cat <<'JSON'
{
  "general": {"speechServerFactory": "", "enableBraille": false, "enableBrailleMonitor": false,
              "enableSound": false, "enableKeyEcho": false, "enableEchoByWord": false,
              "enableEchoBySentence": false, "firstStart": false},
  "profiles": {"default": {"profile": ["Default", "default"]}},
  "pronunciations": {},
  "keybindings": {}
}
JSON
}

# Qt's bridge to the reader keeps a copy of each key event until the reader answers it; one
# still unanswered as a program ends (the reader slow on a busy machine) is never freed. The
# leak checker is told so for the programs these scripts start, with its other exceptions.
allow_unanswered_keys() {
    local options=${LSAN_OPTIONS:-} option own=""
    for option in ${options//:/ }; do
        [ "${option%%=*}" = suppressions ] && own=${option#*=}
    done
    { [ -z "$own" ] || cat "$own"; echo "leak:libQt6Gui.so"; } >"$work/lsan.supp"
    export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0"
}

start_orca() {
    need orca
    allow_unanswered_keys
    local orca python
    orca=$(command -v orca)
    python=$(sed -n '1s/^#! *//p' "$orca")
    [ -x "${python%% *}" ] || { echo "SKIP: cannot tell which Python runs $orca"; exit 77; }
    # Qt offers its windows to screen readers only when the desktop says one runs.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    mkdir -p "$work/orca-settings"
    orca_settings >"$work/orca-settings/user-settings.conf"
    speech="$work/orca-debug.txt"
    # Never --replace: it ends every other Orca of this user, a person's own screen reader too.
    $python "$(dirname "${BASH_SOURCE[0]}")/orca_run.py" "$orca" -u "$work/orca-settings" \
        --debug-file "$speech" >"$work/orca-output.txt" 2>&1 &
    orca_pid=$!
    for _ in $(seq $(( patience * 10 ))); do
        spoken_since 0 | grep -qx "Screen reader on." && return 0
        running "$orca_pid" || break
        sleep 0.1
    done
    echo "SKIP: Orca did not start: $(tail -n 5 "$work/orca-output.txt" | tr '\n' ' ')"
    exit 77
}

speech_mark() { spoken_since 0 | wc -l; }

spoken_since() {
    [ -e "$speech" ] || return 0
    # 12:00:00.000000 - SPEECH OUTPUT: 'Next push button.'{...voice...}
    sed -n "s/^[0-9:.]* - SPEECH OUTPUT: '\\(.*\\)' *{.*\$/\\1/p" "$speech" | tail -n +"$(( $1 + 1 ))"
}

wait_spoken() {
    # Orca ends an utterance with a full stop or not, by what follows it: that stop is no part
    # of what is compared.
    local text=${1%.} mark=${2:-0}
    for _ in $(seq $(( patience * 10 ))); do
        spoken_since "$mark" | sed 's/\.$//' | grep -qxF -- "$text" && return 0
        sleep 0.1
    done
    fail "Orca did not say \"$text\"; it said: $(spoken_since "$mark" | tr '\n' '|')"
}

heard_after() {
    local mark
    mark=$(speech_mark)
    press $1
    wait_spoken "$2" "$mark"
}

# Keys pressed before the reader has taken in the window would be heard against nothing.
start_records_window() {
    "$prog/Quillory" &
    pid=$!
    window=$(wait_window "Public Quillory !") || true
    [ -n "$window" ] || fail "no records window"
    focus "$window"
    wait_spoken "Add New push button."
}
