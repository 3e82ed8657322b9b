#!/usr/bin/env bash
# Checks the Windows half of the platform layer as far as this machine can (syntax only):
# the Win32 calls against the MinGW cross compiler's Windows headers, and the Qt side against
# this machine's Qt headers (there is no Qt for Windows here). Nothing is linked or run.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/scripts/lib/setup.sh"

ensure_packages g++-mingw-w64-x86-64-win32 pkgconf

FLAGS=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$ROOT")
x86_64-w64-mingw32-g++ "${FLAGS[@]}" "$ROOT/platform/Win32Calls.cpp"
# The definitions the project compiles with (top CMakeLists.txt).
read -ra QT_FLAGS <<<"$(pkg-config --cflags Qt6Core)"
g++ "${FLAGS[@]}" -fPIC -DQT_NO_CAST_TO_ASCII -DQT_RESTRICTED_CAST_FROM_ASCII -DQT_NO_FOREACH \
    "${QT_FLAGS[@]}" "$ROOT/platform/PlatformWindows.cpp"
echo "Windows check passed: platform/Win32Calls.cpp compiles with MinGW, platform/PlatformWindows.cpp with Linux Qt headers (syntax only)"
