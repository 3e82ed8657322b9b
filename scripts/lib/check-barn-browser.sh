#!/usr/bin/env bash
# The barn's list in Debian's chromium, driven by npm puppeteer-core (no browser is downloaded),
# against vetrilo-barn on loopback over a freshly staged demo folder.
#   check-barn-browser.sh [BUILD_DIR] [SCREENSHOT_DIR]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/scripts/lib/setup.sh"
source "$ROOT/scripts/lib/barn-folder.sh"
BUILD=${1:-$ROOT/build}
SHOTS=${2:-}

ensure_packages "${BARN_TEST_PACKAGES[@]}"
# Debian's nodejs comes without npm; other builds of it bring their own.
command -v node >/dev/null || ensure_packages nodejs
command -v npm >/dev/null || ensure_packages npm

TOOLS="$BUILD/barn-browser"
if [ ! -f "$TOOLS/node_modules/puppeteer-core/package.json" ]; then
    mkdir -p "$TOOLS"
    PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$TOOLS" --no-audit --no-fund --silent puppeteer-core@24
fi
cp "$ROOT/scripts/lib/barn-browser.mjs" "$TOOLS/"

serve_scratch_barn "$BUILD" 200
[ -n "$SHOTS" ] && mkdir -p "$SHOTS" && export SCREENSHOTS=$(cd "$SHOTS" && pwd)
node "$TOOLS/barn-browser.mjs" "$BARN_URL" "$BARN_DEMO_PERSON" "$BARN_DEMO_PIN" \
    sqlite3 "$BARN_FOLDER/farm.db" "SELECT * FROM P_Work ORDER BY ProID; SELECT * FROM P_BarnPeople;"
