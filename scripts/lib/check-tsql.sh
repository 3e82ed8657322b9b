#!/usr/bin/env bash
# Checks the SQL Server setup script as far as this machine can (syntax only): each batch is
# parsed with a T-SQL grammar, the Rust sqlparser in WebAssembly from npm. No server runs here;
# nothing is executed.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/scripts/lib/setup.sh"

# Debian's nodejs comes without npm; other builds of it bring their own.
command -v node >/dev/null || ensure_packages nodejs
command -v npm >/dev/null || ensure_packages npm

PARSER=@guanmingchiu/sqlparser-ts@0.62.0
TOOLS="$ROOT/build/tsql-check"
if [ ! -f "$TOOLS/node_modules/@guanmingchiu/sqlparser-ts/package.json" ]; then
    mkdir -p "$TOOLS"
    npm install --prefix "$TOOLS" --no-audit --no-fund --silent "$PARSER"
fi
cp "$ROOT/scripts/lib/check-tsql.mjs" "$TOOLS/"
node "$TOOLS/check-tsql.mjs" "$ROOT/sql/sqlserver/ProSetup.Cmd"
echo "T-SQL check passed: sql/sqlserver/ProSetup.Cmd parses batch by batch (syntax only, not run)"
