#!/usr/bin/env bash
# Stages a demo program folder and starts it on an X server with no window manager, where no
# "stay on top" hint is honoured: at the first start the installation board must stand above the
# main window, which is shown after it. VETRILO_SCREENSHOT_DIR, when set, receives the screen.
set -euo pipefail
stage=$1 program=$2 sql=$3
for tool in xvfb-run xwininfo xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/Vetrilo"
"$stage" --folder "$dir" --sql "$sql" --cows 200 >/dev/null
export dir
# A real X server: whatever platform the test runner set for the widget tests does not apply.
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -u
    "$dir/Vetrilo" 2>"$dir/err.txt" &
    pid=$!
    finish() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit "$1"; }
    # The main window is the one as wide as the screen; the board is narrow. Both shown, and the
    # list read, the stacking is looked at.
    main="" board=""
    for _ in $(seq 1 120); do
        sleep 0.5
        kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended: $(cat "$dir/err.txt")"; exit 1; }
        main="" board=""
        for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            width=$(xwininfo -id "$id" | sed -n "s/^ *Width: //p")
            if [ "$width" -ge 1000 ]; then main=$id; else board=$id; fi
        done
        [ -n "$main" ] && [ -n "$board" ] && break
    done
    [ -n "$main" ] && [ -n "$board" ] || { echo "FAIL: main window ($main) or board ($board) not shown"; finish 1; }
    sleep 2
    if [ -n "${VETRILO_SCREENSHOT_DIR:-}" ]; then import -window root "$VETRILO_SCREENSHOT_DIR/first-start-bare-x.png"; fi
    # xwininfo lists the top-level windows from the top of the stack down.
    order=$(xwininfo -root -children | grep -oE "^ +0x[0-9a-f]+" | tr -d " ")
    position() { echo "$order" | grep -n -x "$(printf "0x%x" "$1")" | cut -d: -f1; }
    m=$(position "$main") b=$(position "$board")
    [ -n "$m" ] && [ -n "$b" ] || { echo "FAIL: windows not in the stack"; finish 1; }
    [ "$b" -lt "$m" ] || { echo "FAIL: the board (at $b from the top) is under the main window (at $m)"; finish 1; }
    echo "board above the main window (at $b from the top, the main window at $m)"
    finish 0
'
