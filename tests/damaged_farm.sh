#!/usr/bin/env bash
# Starts the program, unattended, on a staged folder whose farm file is damaged while the setup
# script is waiting to run: the program must say why, with the engine's own reason, and end by
# itself; the script must not run and neither file may change.
set -euo pipefail
stage=$1 program=$2 sql=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL ($case): $*"; exit 1; }
case=staging
cp "$program" "$dir/Vetrilo"
"$stage" --folder "$dir" --sql "$sql" --cows 40
cp "$dir/farm.db" "$dir/farm.good"
cp "$dir/ProSetup.Cmd" "$dir/ProSetup.good"

run() {
    VETRILO_UNATTENDED=1 QT_QPA_PLATFORM=offscreen timeout 60 "$dir/Vetrilo" 2>"$dir/boxes.txt" ||
        fail "the program did not end by itself (status $?)"
    grep -q "$1" "$dir/boxes.txt" || fail "no box gives the reason '$1': $(cat "$dir/boxes.txt")"
    # Told once: nothing after the failed check adds a box of its own.
    [ "$(grep -c '^\[' "$dir/boxes.txt")" = 1 ] || fail "more than one box: $(cat "$dir/boxes.txt")"
    grep -q 'اشكال در اجرا دستور' "$dir/boxes.txt" || fail "the failed statement is not told"
    cmp -s "$dir/ProSetup.Cmd" "$dir/ProSetup.good" || fail "the setup script was run or changed"
    [ ! -e "$dir/P_Install" ] || fail "Executer.List was updated"
    cmp -s "$dir/farm.db" "$dir/farm.bad" || fail "the damaged farm file was written"
}

case="not a database"
yes 'not a farm' | head -c 40960 >"$dir/farm.db" || true
cp "$dir/farm.db" "$dir/farm.bad"
run 'file is not a database'

case="cut short"
head -c 20000 "$dir/farm.good" >"$dir/farm.db"
cp "$dir/farm.db" "$dir/farm.bad"
run 'database disk image is malformed'
echo "damaged farm: both runs ended with the engine's reason"
