#!/usr/bin/env bash
# Builds the Debian packages from a built tree and checks them as a packager would: lintian
# (no errors), the desktop entry, the metainfo and the systemd unit validated, both packages
# unpacked into a temporary root (dpkg -x) and their programs started from there on a staged
# farm: vetrilo-barn --help and its configuration file, the desktop program offscreen and
# unattended with --folder, with the folder named in the user's settings, and with neither.
# Bounded in time; nothing is installed into the system.
#   check-packages.sh [BUILD_DIR]    BUILD_DIR: a built tree (default: build)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/scripts/lib/setup.sh"
source "$ROOT/scripts/lib/packages.sh"
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
start=$SECONDS

ensure_packages "${PACKAGE_BUILD_PACKAGES[@]}" "${PACKAGE_CHECK_PACKAGES[@]}"
OUT="$BUILD/packages"
build_packages "$BUILD" "$OUT"
desktop_deb=$(ls "$OUT"/vetrilo_*.deb)
barn_deb=$(ls "$OUT"/vetrilo-barn_*.deb)
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== lintian"
status=0
timeout 300 lintian --fail-on error "$desktop_deb" "$barn_deb" >"$OUT/lintian.txt" 2>&1 ||
    status=$?
grep -v 'running with root privileges' "$OUT/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian: status $status (errors above)"

WORK=$(mktemp -d)
BARN_PID=""
trap '[ -n "$BARN_PID" ] && kill "$BARN_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
UNPACKED="$WORK/root"
dpkg -x "$desktop_deb" "$UNPACKED"
dpkg -x "$barn_deb" "$UNPACKED"

echo "== what the packages hold"
for deb in "$desktop_deb" "$barn_deb"; do
    echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
done
# The server's package needs no display: none of its dependencies is a GUI library.
if dpkg-deb -f "$barn_deb" Depends | grep -Eo 'libqt6(gui|widgets|printsupport|charts|opengl)[^,]*|qt6-qpa[^,]*|libx[^,]*'; then
    fail "vetrilo-barn depends on the display libraries above"
fi
grep -qx /etc/vetrilo/barn.conf <(dpkg-deb --ctrl-tarfile "$barn_deb" | tar -xO ./conffiles) ||
    fail "/etc/vetrilo/barn.conf is not a conffile"
for script in postinst prerm postrm; do
    dpkg-deb --ctrl-tarfile "$barn_deb" | tar -xO "./$script" | sh -n || fail "vetrilo-barn's $script is no shell script"
done
# The farm's data is never among the packages' files.
if dpkg-deb -c "$desktop_deb" "$barn_deb" 2>/dev/null | grep -Ei 'WTimes\.DLL|farm\.db|Multi(users|Connect)\.Dat|P_Install'; then
    fail "a farm's file is in a package"
fi

echo "== desktop entry, metainfo, unit"
desktop-file-validate "$UNPACKED"/usr/share/applications/*.desktop
grep -q '^Name\[fa\]=' "$UNPACKED"/usr/share/applications/*.desktop || fail "no Persian name in the desktop entry"
appstreamcli validate --no-net --pedantic "$UNPACKED"/usr/share/metainfo/*.metainfo.xml
# The unit as installed, with ExecStart pointed at the unpacked program; a warning fails too.
mkdir -p "$WORK/unit"
sed "s#/usr/bin/vetrilo-barn#$UNPACKED/usr/bin/vetrilo-barn#" "$UNPACKED/lib/systemd/system/vetrilo-barn@.service" \
    >"$WORK/unit/vetrilo-barn@.service"
verify=$(systemd-analyze verify --man=no "$WORK/unit/vetrilo-barn@barn.service" 2>&1) || fail "systemd-analyze verify: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"
systemd-analyze security --offline=yes --no-pager "$WORK/unit/vetrilo-barn@barn.service" 2>/dev/null | tail -1 || true

echo "== the unpacked programs on a staged farm"
FARM="$WORK/farm"
export VETRILO_TRACE_DIR="$WORK/trace" QT_QPA_PLATFORM=offscreen VETRILO_UNATTENDED=1
"$BUILD/app/vetrilo-stage" --folder "$FARM" --sql "$ROOT/sql" --cows 100 >/dev/null
timeout 20 "$UNPACKED/usr/bin/vetrilo-barn" --help | grep -q -- '--config' || fail "vetrilo-barn --help"

# A user of their own: the user's settings and data folders are the temporary ones.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/config" XDG_DATA_HOME="$WORK/home/data"
run_desktop() { timeout 120 "$UNPACKED/usr/bin/vetrilo" "$@" 2>"$WORK/boxes.txt"; }
run_desktop --folder "$FARM" || fail "vetrilo --folder: status $?: $(cat "$WORK/boxes.txt")"
! grep -q '^\[' "$WORK/boxes.txt" || fail "boxes shown: $(cat "$WORK/boxes.txt")"
[ -e "$FARM/P_Install" ] && [ ! -e "$FARM/ProSetup.Cmd" ] || fail "the first start did not install the tool"
status=0
run_desktop || status=$?
[ "$status" -eq 1 ] && grep -q 'no farm folder' "$WORK/boxes.txt" ||
    fail "without a folder: status $status: $(cat "$WORK/boxes.txt")"
[ ! -e "$XDG_CONFIG_HOME/vetrilo/vetrilo.conf" ] || fail "a cancelled question was remembered"
mkdir -p "$XDG_CONFIG_HOME/vetrilo"
printf '[General]\nfolder=%s\n' "$FARM" >"$XDG_CONFIG_HOME/vetrilo/vetrilo.conf"
run_desktop || fail "vetrilo with the folder of the user's settings: status $?: $(cat "$WORK/boxes.txt")"
! grep -q '^\[' "$WORK/boxes.txt" || fail "boxes shown: $(cat "$WORK/boxes.txt")"
status=0
run_desktop --folder "$WORK/nowhere" || status=$?
[ "$status" -eq 2 ] || fail "vetrilo --folder of no folder: status $status"

# The server from a configuration file as the unit gives it, on loopback: the folder relative
# to the file's own folder, and --listen winning over the file's port 1 (which it could not take).
printf '# the farm\nfolder = farm\n\nlisten = 127.0.0.1:1\ncertificate =\nkey =\n' >"$WORK/barn.conf"
(cd / && exec "$UNPACKED/usr/bin/vetrilo-barn" --config "$WORK/barn.conf" --listen 127.0.0.1:0) >"$WORK/barn.txt" 2>&1 &
BARN_PID=$!
url=""
for _ in $(seq 1 100); do
    url=$(sed -n 's/^listening on \(http:\/\/127\.0\.0\.1:[0-9]*\/\)$/\1/p' "$WORK/barn.txt")
    [ -n "$url" ] && break
    kill -0 "$BARN_PID" 2>/dev/null || break
    sleep 0.1
done
[ -n "$url" ] || fail "vetrilo-barn --config: $(cat "$WORK/barn.txt")"
kill "$BARN_PID"
wait "$BARN_PID" 2>/dev/null || true
BARN_PID=""
printf 'folder = %s\nport = 80\n' "$FARM" >"$WORK/bad.conf"
! "$UNPACKED/usr/bin/vetrilo-barn" --config "$WORK/bad.conf" 2>"$WORK/barn.txt" &&
    grep -q 'bad.conf:2:' "$WORK/barn.txt" || fail "a wrong configuration line: $(cat "$WORK/barn.txt")"

echo "Packages checked in $((SECONDS - start)) s: $(basename "$desktop_deb"), $(basename "$barn_deb")"
