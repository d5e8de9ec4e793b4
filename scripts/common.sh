# Shared by the scripts of this folder. Sourcing it moves to the project's root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

BUILD_PACKAGES=(g++ cmake ninja-build libsqlite3-dev libxml2-dev libgtest-dev libgmock-dev sqlite3)
TEST_PACKAGES=(iproute2 util-linux dnsmasq-base)
CLANG_PACKAGES=(clang libclang-rt-14-dev llvm-14)
ARM64_PACKAGES=(g++-aarch64-linux-gnu qemu-user {libsqlite3,libxml2,libgtest,libgmock}-dev:arm64)

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# A name without an architecture means this machine's own.
is_installed() {
    local names=("$1")
    [[ $1 == *:* ]] || names=("$1:$(dpkg --print-architecture)" "$1:all")
    [[ $(dpkg-query -W -f '${Status}' "${names[@]}" 2>/dev/null) == *"ok installed"* ]]
}

# Installs those of the given Debian packages that are missing.
need_packages() {
    if ! command -v apt-get >/dev/null; then
        echo "This is not Debian. Make sure that the equivalents of these are installed: $*" >&2
        return
    fi
    local package missing=()
    for package in "$@"; do
        is_installed "$package" || missing+=("$package")
    done
    [ ${#missing[@]} = 0 ] && return
    echo "Installing ${missing[*]}" >&2
    [[ ${missing[*]} != *:arm64* ]] || as_root dpkg --add-architecture arm64
    as_root apt-get update -qq >&2
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# need_namespaces COMMAND ends the script unless this user may make private user and network
# namespaces, in which COMMAND runs.
need_namespaces() {
    local refusal
    refusal=$(unshare -Urn true 2>&1) && return
    echo "$1 needs unprivileged user and network namespaces, which this machine refuses" \
        "(${refusal:-unshare -Urn failed}). A chroot, or a container that forbids them," \
        "cannot run it." >&2
    exit 1
}

# build PRESET [TARGET...]
build() {
    local preset=$1
    shift
    cmake --preset "$preset" --log-level=WARNING >/dev/null
    cmake --build --preset "$preset" ${1:+--target "$@"}
}

# play SCENARIO COMMAND... runs a huxhost command on a scratch copy of the example device.
play() (
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    cp -r examples/device/. "$root"
    sqlite3 "$root/data/vendor/connectivity/andsf.db" <"$root/data/vendor/connectivity/andsf.sql"
    "${@:2}" --root "$root" "$1"
)
