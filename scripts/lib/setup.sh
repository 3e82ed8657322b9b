# Shared by scripts/test, scripts/demo and scripts/bench: installs what the build needs (only
# the packages that are missing) and configures and builds the project.

PACKAGES=(
    cmake g++ make
    qt6-base-dev          # Qt 6 Widgets, SQL, Test
    libqt6sql6-sqlite     # the embedded engine
    libqt6sql6-odbc       # SQL Server through ODBC
    libsqlite3-dev        # the raw engine: procedures on SQLite and the benchmark baseline
    sqlite3               # the staging test looks into the demo farm with it
    fonts-noto-core       # Arabic-script glyphs where Tahoma is missing
    qt6-translations-l10n # Qt's own words (standard dialogs and buttons) in Persian
    qt6-charts-dev        # the work list's chart of the coming days
    poppler-utils         # tests read back the printed list's PDF (pdftotext, pdftoppm)
    qt6-httpserver-dev    # the barn's list: vetrilo-barn serves it over HTTP
    qt6-websockets-dev    # the HTTP server's CMake package asks for it (Debian does not pull it in)
    libsodium-dev         # the barn's PINs are kept as Argon2id hashes
    pkg-config            # finds libsodium for the build
    xvfb x11-utils xdotool # a test starts the staged program on a bare X server and reads its stacking
    openbox               # the keyboard-only day runs once more under a window manager
    ccache                # a second build of the same sources (another clone, CI) compiles only what changed
)
# The barn's browser and load tests (scripts/test): Debian's chromium driven by npm
# puppeteer-core, which is installed under the build folder with no browser download; Node.js
# and npm as scripts/lib/check-tsql.sh finds them.
BARN_TEST_PACKAGES=(chromium sqlite3)
# The Debian packages (scripts/package, scripts/lib/check-packages.sh): dpkg-shlibdeps finds each
# package's library dependencies; the check runs Debian's policy checker, the desktop entry and
# metainfo validators and systemd-analyze on the unit.
PACKAGE_BUILD_PACKAGES=(dpkg-dev file)
PACKAGE_CHECK_PACKAGES=(lintian desktop-file-utils appstream systemd)
# The Win32 calls run under wine (scripts/lib/check-wine.sh): the MinGW cross compiler, the
# 64-bit wine and its commands (wine, wineserver), which wine64 only recommends.
WINE_TEST_PACKAGES=(g++-mingw-w64-x86-64-win32 wine64 wine)

# ensure_packages [package...]: the given packages, or PACKAGES when none are given.
ensure_packages() {
    local wanted=("$@") missing=()
    [ ${#wanted[@]} -eq 0 ] && wanted=("${PACKAGES[@]}")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
}

# configure_and_build <build dir> <build type> [extra cmake args...]
configure_and_build() {
    local dir=$1 type=$2
    shift 2
    local launcher=()
    if command -v ccache >/dev/null; then
        # Paths inside the tree are hashed relative to it, so every clone shares the cache.
        export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
    cmake --build "$dir" -j2
}
