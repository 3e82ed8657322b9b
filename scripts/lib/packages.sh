# Shared by scripts/package and scripts/lib/check-packages.sh: the Debian packages of a build.
#   build_packages <build dir> <out dir>   runs CPack's Debian generator on the built tree and
#                                          leaves vetrilo_*.deb and vetrilo-barn_*.deb in <out dir>

build_packages() {
    local build=$1 out=$2
    rm -rf "$out"
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
    (cd "$build" && cpack -G DEB -B "$out/cpack" >"$out/cpack.log" 2>&1) || {
        cat "$out/cpack.log" >&2
        return 1
    }
    mv "$out"/cpack/*.deb "$out/"
    rm -rf "$out/cpack"
}
