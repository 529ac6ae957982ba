# Shared by scripts/run and scripts/test: packages, build, install.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Where a preset's build is installed: each preset has its own stage folder.
stage() { # PRESET
    echo "$root/build/stage/$1"
}

# Packages of the given sections of deps.txt that are not installed yet.
missing_packages() {
    local want=" $* " section="" line
    while read -r line; do
        case "$line" in
            ''|'#'*) continue ;;
            '['*']') section=${line#[}; section=${section%]} ;;
            *) if [[ "$want" == *" $section "* ]] && ! dpkg-query -W -f='${Status}' "$line" 2>/dev/null | grep -q 'ok installed'; then
                   echo "$line"
               fi ;;
        esac
    done < "$root/scripts/deps.txt"
}

# Installs the missing packages of the given sections: as root directly, otherwise through
# sudo when there is one; without sudo it prints the command to run as root and stops.
install_packages() {
    local missing
    missing=$(missing_packages "$@" | tr '\n' ' ')
    missing=${missing% }
    [ -z "$missing" ] && return 0
    local apt="apt-get install -y --no-install-recommends $missing"
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        echo "qv8 needs these Debian packages, and installing them takes root: $missing" >&2
        echo "There is no sudo here. Install them as root (su asks for the root password):" >&2
        echo "    su -c 'apt-get update && $apt'" >&2
        echo "then run $0 again." >&2
        exit 1
    fi
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: $missing"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq || true
    # shellcheck disable=SC2086
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# build PRESET [BUILD_PRESET]: configure PRESET and build what BUILD_PRESET (default: the
# same name) names.
build() {
    local preset=$1 build_preset=${2:-$1}
    cmake --preset "$preset" -S "$root" >/dev/null
    cmake --build --preset "$build_preset" -j "$(nproc)"
}

# build_and_install PRESET [BUILD_PRESET]: build, then install into the preset's stage folder.
build_and_install() {
    build "$@"
    cmake --install "$root/build/$1" --prefix "$(stage "$1")" >/dev/null
}
