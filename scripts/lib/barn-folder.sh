# Shared by scripts/demo --barn and the barn's browser and load tests: a staged program folder
# with the tool installed, the barn program beside the desktop one, and the demo person set up.
#   stage_barn_folder <build dir> <folder> [cows]
#   start_barn <folder> <address:port>   starts vetrilo-barn in the background: BARN_PID, BARN_URL
#   serve_scratch_barn <build dir> <cows>  a staged folder in a temporary directory (BARN_FOLDER),
#                                          served on loopback; both go when the shell ends
BARN_DEMO_PERSON="مهمان"
BARN_DEMO_PIN="1405"

stage_barn_folder() {
    local build=$1 folder=$2 cows=${3:-400}
    mkdir -p "$folder"
    cp "$build/app/Vetrilo" "$folder/Vetrilo"
    cp "$build/barn/vetrilo-barn" "$folder/vetrilo-barn"
    "$build/app/vetrilo-stage" --folder "$folder" --sql "$ROOT/sql" --cows "$cows" >/dev/null
    # The first start installs the tool into the farm; unattended, it ends by itself.
    VETRILO_UNATTENDED=1 QT_QPA_PLATFORM=offscreen timeout 120 "$folder/Vetrilo" 2>"$folder/first-start.txt"
    printf '%s\n' "$BARN_DEMO_PIN" | "$folder/vetrilo-barn" --folder "$folder" --add-person "$BARN_DEMO_PERSON" >/dev/null
}

start_barn() {
    local folder=$1 listen=$2 out="$1/barn-out.txt"
    : >"$out"
    "$folder/vetrilo-barn" --folder "$folder" --listen "$listen" >"$out" 2>&1 &
    BARN_PID=$!
    local i
    for i in $(seq 1 100); do
        BARN_URL=$(sed -n 's/^listening on \(.*\)$/\1/p' "$out")
        [ -n "$BARN_URL" ] && return 0
        kill -0 "$BARN_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "vetrilo-barn did not start: $(cat "$out")" >&2
    return 1
}

serve_scratch_barn() {
    BARN_FOLDER=$(mktemp -d)
    BARN_PID=""
    trap '[ -n "$BARN_PID" ] && kill "$BARN_PID" 2>/dev/null; rm -rf "$BARN_FOLDER"' EXIT
    export VETRILO_TRACE_DIR="$BARN_FOLDER/trace"
    stage_barn_folder "$1" "$BARN_FOLDER" "$2"
    start_barn "$BARN_FOLDER" 127.0.0.1:0
    case "$BARN_URL" in http://127.0.0.1:*) ;; *) echo "not on loopback: $BARN_URL" >&2; return 1 ;; esac
}
