#!/usr/bin/env bash
# A bounded load test of the barn's list on loopback (CLIENTS x REQUESTS, 20 x 500 by default):
# vetrilo-barn over a freshly staged demo folder, the load from Node.js; stops by itself.
#   check-barn-load.sh [BUILD_DIR] [CLIENTS] [REQUESTS]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/scripts/lib/setup.sh"
source "$ROOT/scripts/lib/barn-folder.sh"
BUILD=${1:-$ROOT/build}
ensure_packages "${BARN_TEST_PACKAGES[@]}"
# Debian's nodejs comes without npm; other builds of it bring their own.
command -v node >/dev/null || ensure_packages nodejs
command -v npm >/dev/null || ensure_packages npm

serve_scratch_barn "$BUILD" 400
timeout 600 node "$ROOT/scripts/lib/barn-load.mjs" "$BARN_URL" "$BARN_DEMO_PERSON" "$BARN_DEMO_PIN" \
    "${2:-20}" "${3:-500}" sqlite3 "$BARN_FOLDER/farm.db" "SELECT ProID, PCurLevel FROM P_Work"
