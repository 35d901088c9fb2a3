# Shared by the install tests (sourced): failing with a reason, a scratch
# folder that goes away with the test, and installing the build tree.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit 77
}

# The brochure's names (its manifest), as the build passes them.
brochure_package=${INFOFILE_PACKAGE:-infofile}
desktop_id=${INFOFILE_DESKTOP_ID:-example.kelvoraparty.InfoFile}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/infofile-install-test.XXXXXX")
scratch=$(cd "$scratch" && pwd -P)
running_pid=
cleanup() {
    if [ -n "$running_pid" ]; then
        kill -KILL "$running_pid" 2>/dev/null || true
        wait "$running_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# install_into <cmake> <build dir> <prefix>
install_into() {
    "$1" --install "$2" --prefix "$3" >"$scratch/install.log" 2>&1 || {
        cat "$scratch/install.log" >&2
        fail "cmake --install $2 --prefix $3 failed"
    }
}
