#!/usr/bin/env bash
# Runs the Win32 half of the platform layer: platform/Win32Calls.cpp is compiled and linked with
# MinGW into a small Windows test program (tests/windows/win32_calls.cpp), which runs under
# Debian's wine64 with no display, in a wine prefix of its own under the build folder, bounded in
# time. It calls each function and checks what wine lets it see; its "not checked" lines say what
# wine cannot show. The Qt side (platform/PlatformWindows.cpp) is not built: there is no Qt for
# Windows here.
#   check-wine.sh [BUILD_DIR]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/scripts/lib/setup.sh"
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
start=$SECONDS

ensure_packages "${WINE_TEST_PACKAGES[@]}"
OUT="$BUILD/wine"
mkdir -p "$OUT"
x86_64-w64-mingw32-g++ -std=c++20 -O1 -Wall -Wextra -Werror -municode -static -I"$ROOT" \
    "$ROOT/platform/Win32Calls.cpp" "$ROOT/tests/windows/win32_calls.cpp" -o "$OUT/win32_calls.exe" -lshell32 -luser32

# Headless and quiet, no Mono or Gecko offered, nothing of the user's wine touched.
export WINEPREFIX="$OUT/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
WINE=$(command -v wine64 || command -v wine)
trap 'timeout 20 wineserver -k 2>/dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 "$WINE" wineboot --init >"$OUT/wineboot.txt" 2>&1 || {
        cat "$OUT/wineboot.txt" >&2
        echo "FAIL: the wine prefix could not be made" >&2
        exit 1
    }
fi
trace="$WINEPREFIX/drive_c/Q8M"
rm -rf "$trace"
status=0
timeout 120 "$WINE" "$OUT/win32_calls.exe" 'C:\Q8M' >"$OUT/win32_calls.txt" 2>"$OUT/win32_calls.err" || status=$?
tr -d '\r' <"$OUT/win32_calls.txt"
[ "$status" -eq 0 ] || { grep -v 'wine32 is missing\|multiarch\|dpkg --add-architecture\|wine32:i386' "$OUT/win32_calls.err" >&2 || true; }
[ "$status" -eq 0 ] || { echo "FAIL: win32_calls under wine: status $status" >&2; exit 1; }
grep -q '^ok: program start' <(tr -d '\r' <"$OUT/win32_calls.txt") || { echo "FAIL: the program start was not reached" >&2; exit 1; }
# What the program wrote, seen from outside wine: the trace folder is C:\Q8M of the prefix.
[ -f "$trace/Try Do Sql.Txt" ] || { echo "FAIL: no trace file in $trace" >&2; exit 1; }
echo "Win32 calls run under $("$WINE" --version 2>/dev/null) in $((SECONDS - start)) s (MinGW build, no Qt)"
