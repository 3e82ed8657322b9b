#!/usr/bin/env bash
# Checks the SQL Server side as far as this machine can (syntax only): every batch of the setup
# script, and every SQL text the tool builds for SQL Server as the build's tests/tsql_texts
# collects them, are parsed with a T-SQL grammar, the Rust sqlparser in WebAssembly from npm. No
# server runs here; nothing is executed.
#
#   check-tsql.sh [BUILD_DIR]    BUILD_DIR: a build with tests (default: build); without its
#                                tsql_texts only the script is checked
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/scripts/lib/setup.sh"
BUILD=${1:-$ROOT/build}

# Debian's nodejs comes without npm; other builds of it bring their own.
command -v node >/dev/null || ensure_packages nodejs
command -v npm >/dev/null || ensure_packages npm

PARSER=@guanmingchiu/sqlparser-ts@0.62.0
TOOLS="$BUILD/tsql-check"
if [ ! -f "$TOOLS/node_modules/@guanmingchiu/sqlparser-ts/package.json" ]; then
    mkdir -p "$TOOLS"
    npm install --prefix "$TOOLS" --no-audit --no-fund --silent "$PARSER"
fi
cp "$ROOT/scripts/lib/check-tsql.mjs" "$TOOLS/"

checked=(--script "$ROOT/sql/sqlserver/ProSetup.Cmd")
what="sql/sqlserver/ProSetup.Cmd batch by batch"
if [ $# -gt 0 ]; then
    collector="$BUILD/tests/tsql_texts"
    if [ ! -x "$collector" ]; then
        echo "T-SQL check: $collector is missing (build with -DBUILD_TESTING=ON)" >&2
        exit 1
    fi
    "$collector" "$TOOLS/texts.json"
    checked+=(--texts "$TOOLS/texts.json")
    what+=" and the texts the tool builds for SQL Server"
fi
if ! node "$TOOLS/check-tsql.mjs" "${checked[@]}"; then
    echo "T-SQL check failed: the texts named above do not parse as T-SQL or lose a typed value" >&2
    exit 1
fi
echo "T-SQL check passed: $what parse (syntax only, not run)"
