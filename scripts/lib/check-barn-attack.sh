#!/usr/bin/env bash
# Bounded attacks on the barn's list over loopback (a sign-in flood, a thousand held connections,
# a flood of refused sign-ins), each with a signed-in phone working beside it: vetrilo-barn over a
# freshly staged demo folder, the attacks from Node.js. Each stops by itself within a minute.
#   check-barn-attack.sh [BUILD_DIR] [flood|memory|trace ...]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/scripts/lib/setup.sh"
source "$ROOT/scripts/lib/barn-folder.sh"
BUILD=${1:-$ROOT/build}
[ $# -gt 0 ] && shift
ensure_packages "${BARN_TEST_PACKAGES[@]}"
command -v node >/dev/null || ensure_packages nodejs

serve_scratch_barn "$BUILD" 400
# Many connections at once: the attacks need more descriptors than a shell may start with.
ulimit -n 8192 2>/dev/null || ulimit -n 4096 2>/dev/null || true
timeout 240 node "$ROOT/scripts/lib/barn-attack.mjs" "$BARN_URL" "$BARN_DEMO_PERSON" "$BARN_DEMO_PIN" "$BARN_PID" \
    "$VETRILO_TRACE_DIR" "$@"
