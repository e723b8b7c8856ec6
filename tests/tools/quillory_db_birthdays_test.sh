#!/bin/bash
# quillory-db birthdays and show, as a user runs them: the days to come in date order, the
# age turned, 29 February in leap and common years, a record by number and by UID with what
# its card kept, exit codes, and the personal table behind its password.
set -eu
. "$(dirname "$0")/lib.sh"

a="$work/a folder"
mkdir -p "$a"
"$tool" create "$a" >/dev/null
sql() { "$TOOLS/run-sql" "$a/address.mdb" "$1"; }
sql "INSERT INTO reminder (RecNo, Name, DOB) VALUES (3, 'LEAP', '1984-02-29'), (10, 'TEN', '1990-03-01'),
     (2, 'TWO', '1990-03-01'), (5, 'NO YEAR', '1604-02-27'), (6, 'NO DATE', NULL), (7, 'BAD', 'someday'),
     (8, 'EVE', '1985-02-28'), (11, 'NEW YEAR', '2000-01-01'), (12, 'APRIL', '1970-04-01')"
sql "INSERT INTO personal (RecNo, Name, DOB) VALUES (500, 'SECRET', '1980-02-28')"

birthdays() {  # the lines of a run that succeeded, as one text
    [ "$(status "$tool" birthdays "$@")" = 0 ] || fail "birthdays $*: $(cat "$work/err")"
    cat "$work/out"
}
t=$'\t'
cases=(
    # today, --days, the lines
    "2026-02-27|2|27/02${t}5${t}NO YEAR${t}
28/02${t}3${t}LEAP${t}42
28/02${t}8${t}EVE${t}41
01/03${t}10${t}TEN${t}36
01/03${t}2${t}TWO${t}36"
    "2024-02-28|1|28/02${t}8${t}EVE${t}39
29/02${t}3${t}LEAP${t}40"
    "2024-02-28|0|28/02${t}8${t}EVE${t}39"
    "2024-02-29|0|29/02${t}3${t}LEAP${t}40"
    "2026-03-01|0|01/03${t}10${t}TEN${t}36
01/03${t}2${t}TWO${t}36"
    "2024-03-01|0|01/03${t}10${t}TEN${t}34
01/03${t}2${t}TWO${t}34"
    "2026-12-31|1|01/01${t}11${t}NEW YEAR${t}27"
    "2026-03-02|30|01/04${t}12${t}APRIL${t}56"
    "2026-03-02|29|"
)
for c in "${cases[@]}"; do
    IFS='|' read -r today days expected <<<"${c%%$'\n'*}"
    rest=${c#*$'\n'}
    [ "$rest" = "$c" ] || expected="$expected"$'\n'"$rest"
    got=$(birthdays --today "$today" "$a" --days "$days")
    [ "$got" = "$expected" ] || fail "birthdays from $today, $days days: got [$got], not [$expected]"
done

# Without --today: the local date.
born="1988-$(date +%m-%d)"
sql "INSERT INTO reminder (RecNo, Name, DOB) VALUES (20, 'TODAY', '$born')"
before=$(date +%d/%m)
got=$(birthdays "$a")
after=$(date +%d/%m)
grep -qP "^($before|$after)\t20\tTODAY\t\d+$" <<<"$got" || fail "today's birthday by the local date: $got"
sql "DELETE FROM reminder WHERE RecNo = 20"

x="$work/x"
for args in "birthdays" "birthdays $x --days -1" "birthdays $x --days 367" "birthdays $x --days x" \
            "birthdays $x --days" "birthdays $x --today 2026-02-29" "birthdays $x --today tomorrow" \
            "birthdays --bogus $x" "birthdays $x $x" "show $x" "show $x 1 2" "show --bogus $x 1"; do
    # shellcheck disable=SC2086
    [ "$(status "$tool" $args)" = 2 ] || fail "usage error not 2: $args"
    grep -q "usage:" "$work/err" || fail "no usage for: $args"
done
"$tool" 2>&1 | grep -q "quillory-db birthdays" || fail "the usage text lacks birthdays"
"$tool" 2>&1 | grep -q "quillory-db show" || fail "the usage text lacks show"

# show: every column by name, a value of several lines indented, the kept properties.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Asha Rao\r\nUID:urn:uuid:asha-1\r\nBDAY:1984-02-29\r\nNICKNAME:Ash\r\nX-PET:cat\r\nADR:;;1 Main St\\nFlat 2;Town;;;India\r\nEND:VCARD\r\n' >"$work/asha.vcf"
[ "$(status "$tool" import "$a" "$work/asha.vcf")" = 0 ] || fail "import: $(cat "$work/err")"
[ "$(status "$tool" show "$a" urn:uuid:asha-1)" = 0 ] || fail "show by UID: $(cat "$work/err")"
cp "$work/out" "$work/by-uid"
n=$(sed -n 's/^RecNo: //p' "$work/by-uid")
[ "$(status "$tool" show "$a" "$n")" = 0 ] && cmp -s "$work/out" "$work/by-uid" || fail "show by number $n: $(cat "$work/out")"
for line in "Name: Asha Rao" "DOB: 1984-02-29" "Address: 1 Main St" "  Flat 2" "City: Town" "Country: India" \
            "Webpage: No Webpage" "UID: urn:uuid:asha-1" "NICKNAME:Ash" "X-PET:cat"; do
    grep -qxF "$line" "$work/by-uid" || fail "show lacks [$line]: $(cat "$work/by-uid")"
done
[ "$(grep -c ': ' "$work/by-uid")" -ge 14 ] || fail "not every column shown: $(cat "$work/by-uid")"
[ "$(status "$tool" show "$a" 3)" = 0 ] && grep -qx "Name: LEAP" "$work/out" && ! grep -q "^UID:" "$work/out" ||
    fail "show of a record without a UID: $(cat "$work/out" "$work/err")"
for missing in 99 urn:uuid:nobody 0; do
    [ "$(status "$tool" show "$a" "$missing")" = 1 ] || fail "show of a missing record $missing"
    [ ! -s "$work/out" ] && grep -q "no record $missing" "$work/err" || fail "a missing record said: $(cat "$work/out" "$work/err")"
done

# The personal table: only with its password, never through the public one.
sql "UPDATE pass SET Password='secret'"
printf 'wrong\n' >"$work/wrong"
printf 'secret\n' >"$work/right"
chmod 0600 "$work/wrong" "$work/right"
[ -z "$(birthdays --today 2026-02-28 "$a" | grep SECRET)" ] || fail "a personal birthday in the public table"
[ "$(status "$tool" show "$a" 500)" = 1 ] || fail "a personal record shown through the public table"
for verb in "birthdays" "show"; do
    extra=""
    [ "$verb" = show ] && extra=500
    # shellcheck disable=SC2086
    [ "$(status "$tool" $verb --personal --password-file "$work/wrong" "$a" $extra)" = 1 ] || fail "$verb: wrong password ran"
    grep -q "wrong personal-mode password" "$work/err" && [ ! -s "$work/out" ] || fail "$verb: wrong password said: $(cat "$work/out" "$work/err")"
    # shellcheck disable=SC2086
    [ "$(status setsid "$tool" $verb --personal "$a" $extra)" = 1 ] || fail "$verb: no terminal and no password file"
done
[ "$(birthdays --personal --password-file "$work/right" --today 2026-02-28 "$a")" = "28/02${t}500${t}SECRET${t}46" ] ||
    fail "personal birthdays: $(cat "$work/out")"
[ "$(status "$tool" show --personal --password-file "$work/right" "$a" 500)" = 0 ] && grep -qx "Name: SECRET" "$work/out" ||
    fail "personal show: $(cat "$work/out" "$work/err")"
echo PASS
