#!/usr/bin/env bash
# A day at the keyboard alone, on a real X server: the staged program is started on Xvfb with no
# window manager and driven with xdotool's key and type only. It opens the list, searches a body,
# opens and leaves the protocol definition and the suggested list, enters a cow (passing a refused level on the way, and taking the date from the calendar),
# advances it, opens its history, undoes the advance, saves the day's worksheet as PDF and quits
# with Esc. After every step the window that has the keyboard must be one of the program's,
# never the root window; at the end the farm's rows must show the day. The same day runs once
# more under openbox when it is installed. Every wait is bounded: the script ends by itself.
#
# keyboard_day.sh STAGE PROGRAM SQL. VETRILO_SCREENSHOT_DIR, when set, receives a screen of every
# step (imagemagick's import).
set -euo pipefail
stage=$1 program=$2 sql=$3
for tool in xvfb-run xdotool xwininfo sqlite3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One day on one X server; $1 names the run ("bare" or "openbox").
day() {
    local run=$1 dir="$work/$1"
    mkdir -p "$dir"
    cp "$program" "$dir/Vetrilo"
    "$stage" --folder "$dir" --sql "$sql" --cows 200 >/dev/null
    # The first start installs the tool into the farm, as the demo's does; the day starts after it.
    VETRILO_UNATTENDED=1 QT_QPA_PLATFORM=offscreen timeout 60 "$dir/Vetrilo" 2>/dev/null ||
        { echo "FAIL ($run): the installing start did not end"; return 1; }
    # A cow that can enter (female, in the herd, in no protocol now) and one on the list.
    local newcow listed
    newcow=$(sqlite3 "$dir/farm.db" "SELECT Body FROM Main WHERE Existcode < 2 AND Sex = 'ماده' AND Serial NOT IN
        (SELECT Serial FROM P_Work WHERE COALESCE(TRIM(POutDate), '') = '') ORDER BY Body LIMIT 1")
    listed=$(sqlite3 "$dir/farm.db" "SELECT Body FROM P_vWork WHERE COALESCE(TRIM(POutDate), '') = '' ORDER BY Body DESC LIMIT 1")
    [ -n "$newcow" ] && [ -n "$listed" ] || { echo "FAIL ($run): no cow to enter or to find"; return 1; }
    export dir run newcow listed shots="${VETRILO_SCREENSHOT_DIR:-}"
    # A real X server: whatever platform the test runner set for the widget tests does not apply.
    QT_QPA_PLATFORM=xcb timeout 240 xvfb-run -a -n 71 -s "-screen 0 1280x800x24" bash -c "$(declare -f drive); drive" ||
        { echo "FAIL ($run): the day did not finish"; return 1; }
    # The farm's rows: the cow entered at level 1 and still there after its advance was undone,
    # one run of each (entry, advance, undo) in the history, and the worksheet written.
    local rows history
    rows=$(sqlite3 "$dir/farm.db" "SELECT w.PCurLevel || '|' || COALESCE(TRIM(w.POutDate), '') FROM P_Work w JOIN Main m
        ON m.Serial = w.Serial WHERE m.Body = '$newcow'")
    [ "$rows" = "1|" ] || { echo "FAIL ($run): the new cow's enrolments are '$rows', not one open at level 1"; return 1; }
    history=$(sqlite3 "$dir/farm.db" "SELECT COUNT(DISTINCT RunID) FROM P_WorkHistory h JOIN Main m ON m.Serial = h.Serial
        WHERE m.Body = '$newcow'")
    [ "$history" = 3 ] || { echo "FAIL ($run): $history runs in the new cow's history, not 3"; return 1; }
    [ -s "$dir/sheet.pdf" ] || { echo "FAIL ($run): the worksheet was not saved"; return 1; }
    echo "$run: a day at the keyboard, the keyboard never lost"
}

# Runs inside the X server.
drive() {
    set -u
    cd "$dir"
    if [ "$run" = openbox ]; then
        openbox >/dev/null 2>&1 &
        sleep 1
    fi
    ./Vetrilo 2>"$dir/err.txt" &
    pid=$!
    root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
    step=0
    fail() {
        echo "FAIL ($run, step $step: $1): $2"
        [ -n "$shots" ] && import -window root "$shots/keyboard-$run-failed.png" 2>/dev/null
        kill "$pid" 2>/dev/null
        exit 1
    }
    # The window that has the keyboard: one of the program's, never the root window.
    focused() {
        local f
        f=$(xdotool getwindowfocus 2>/dev/null) || return 1
        [ "$((f))" != "$((root))" ] && [ "$(xdotool getwindowpid "$f" 2>/dev/null)" = "$pid" ]
    }
    # Where the keyboard is to be after a step: "main" (the main window), "away" (another window
    # of the program), "changed" (another window than before the step: one opened or closed), or
    # "any" window of the program. A slow step is waited for (up to ten seconds), so that no key
    # of the next step reaches the window it was not meant for.
    arrived() {
        local now
        focused || return 1
        now=$(xdotool getwindowfocus)
        case $1 in
        main) [ "$now" = "$main" ] ;;
        away) [ "$now" != "$main" ] ;;
        changed) [ "$now" != "$2" ] ;;
        *) true ;;
        esac
    }
    # act NAME WHERE xdotool-arguments...: one step, then the keyboard must be the program's, where
    # the step puts it.
    act() {
        local name=$1 where=$2 before
        shift 2
        step=$((step + 1))
        kill -0 "$pid" 2>/dev/null || fail "$name" "the program ended: $(cat "$dir/err.txt")"
        before=$(xdotool getwindowfocus)
        xdotool "$@"
        local i
        for i in $(seq 1 40); do
            sleep 0.25
            arrived "$where" "$before" && break
        done
        sleep 0.4
        [ -n "$shots" ] && import -window root "$shots/keyboard-$run-$(printf %02d $step)-$name.png" 2>/dev/null
        focused || fail "$name" "the keyboard went to window $(xdotool getwindowfocus 2>/dev/null) (root $root)"
        arrived "$where" "$before" || fail "$name" "the keyboard is not where the step puts it ($where)"
    }
    key() { act "$1" "$2" key --delay 80 "${@:3}"; }
    typed() { act "$1" "$2" type --delay 60 "$3"; }

    # Up: the main window, as wide as the screen, has the keyboard (its body box).
    for _ in $(seq 1 60); do
        sleep 0.5
        kill -0 "$pid" 2>/dev/null || fail start "the program ended: $(cat "$dir/err.txt")"
        focused && break
    done
    sleep 2
    focused || fail start "the main window did not take the keyboard"
    main=$(xdotool getwindowfocus)

    # The board, when a step showed it, has the keyboard: Esc sends it away and the main window
    # gets the keyboard back.
    board_away() {
        if [ "$(xdotool getwindowfocus)" != "$main" ]; then
            key "$1-board-away" main Escape
        fi
        [ "$(xdotool getwindowfocus)" = "$main" ] || fail "$1" "the main window did not get the keyboard back"
    }

    # The list: the first protocol's tab, and a body searched: its details on the board, and the
    # keyboard still in the body box for the next number.
    key protocol main F2
    typed search-body main "$listed"
    key search main Return
    [ "$(xdotool getwindowfocus)" = "$main" ] || fail search "the board took the keyboard from the body box"
    # The protocol definition window: Tab walks out of its grid, Esc leaves it. The suggested
    # list: it takes the keyboard when it opens (Alt+6), and Esc leaves it.
    key define away alt+1
    key define-tab away Tab Tab Tab
    key define-back main Escape
    key suggested away alt+6
    key suggested-back main Escape
    [ "$(xdotool getwindowfocus)" = "$main" ] || fail suggested "the main window did not get the keyboard back"
    # A cow entered into the protocol: its body looked up, a level the protocol has not (refused
    # with a box), then level 1, the date from the calendar (F4, Enter takes the day), a doctor.
    key entry away alt+2
    typed entry-body away "$newcow"
    key entry-body-lookup away Return
    key entry-protocol away Return
    typed entry-level-wrong away 99
    key entry-level-refused changed Return
    key entry-refusal-closed changed Return
    key entry-level away ctrl+a
    typed entry-level away 1
    key entry-level-lookup away Return
    key entry-date-picker changed F4
    key entry-date-picked changed Return
    key entry-date away Return
    typed entry-doctor away Vet
    key entry-doctor-done away Return
    key entry-ok away Return
    sleep 1 # the cow stored, the dialog shows again for the next one
    key entry-loop-ends main Escape
    # Advanced to the next level, the date from the calendar again (Alt+Down), the early date
    # confirmed.
    key advance away alt+3
    typed advance-body away "$newcow"
    key advance-body-lookup away Return
    key advance-date-picker changed alt+Down
    key advance-date-picked changed Return
    key advance-date away Return
    key advance-ok changed Return
    key advance-early-date-confirmed changed Return
    sleep 1
    key advance-loop-ends main Escape
    # The cow found by its body, and its history, closed with Esc.
    typed find-cow main "$newcow"
    key find main Return
    [ "$(xdotool getwindowfocus)" = "$main" ] || fail find "the board took the keyboard from the body box"
    key history away ctrl+h
    key history-closed main Escape
    # The advance undone: asked first, then shown on the board, which Esc sends away.
    key undo away ctrl+z
    key undo-confirmed any Return
    board_away undo
    # The day's worksheet saved as PDF: Ctrl+W, Tab to "PDF", the name typed in the save dialog.
    key worksheet away ctrl+w
    key worksheet-to-pdf away Tab Tab Tab
    key worksheet-pdf changed space
    key save-name away ctrl+a
    typed save-name away "$dir/sheet.pdf"
    key save any Return
    for _ in $(seq 1 20); do
        [ -s "$dir/sheet.pdf" ] && break
        sleep 0.5
    done
    # A viewer may have been asked to open it; whatever came up, the main window gets the keys.
    [ "$(xdotool getwindowfocus)" = "$main" ] || key viewer-box main Return
    [ "$(xdotool getwindowfocus)" = "$main" ] || fail worksheet "the main window did not get the keyboard back"
    # Quit with Esc: the question's "No" is the default; Tab to "Yes".
    key quit away Escape
    key quit-yes away Tab
    step=$((step + 1))
    xdotool key Return
    for _ in $(seq 1 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail quit "the program did not end"
    fi
    wait "$pid" || true
}

day bare
if command -v openbox >/dev/null; then
    day openbox
else
    echo "openbox is not installed: the day ran without a window manager only"
fi
