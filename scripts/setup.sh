#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages that are missing, then
# configures and builds into the folder given. Quick when everything is there already.
#   scripts/setup.sh BUILD_DIR [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$1
shift

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev gforth libtelnet-dev ser2net
          help2man desktop-file-utils appstream dpkg-dev lintian)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Configures again when the folder is new, was made by another generator, or any -D option given
# here differs from its cached value: a folder set up once without sanitizers must not stay so.
needs_configure() {
    local cache="$build_dir/CMakeCache.txt" arg name value cached
    [ -f "$build_dir/build.ninja" ] && [ -f "$cache" ] || return 0
    grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" || return 0
    for arg in "$@"; do
        [[ $arg == -D*=* ]] || continue
        arg=${arg#-D}
        name=${arg%%=*}
        name=${name%%:*}
        value=${arg#*=}
        cached=$(awk -v name="$name" 'index($0, name ":") == 1 || index($0, name "=") == 1 {
                     sub(/^[^=]*=/, ""); print; found = 1; exit }
                 END { if (!found) print "\001unset" }' "$cache")
        [ "$cached" = "$value" ] || return 0
    done
    return 1
}

if needs_configure "$@"; then
    if [ -f "$build_dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build_dir/CMakeCache.txt"; then
        echo "$build_dir was configured with another generator; configuring it afresh for Ninja"
        rm -rf "$build_dir/CMakeCache.txt" "$build_dir/CMakeFiles"
    fi
    cmake -S . -B "$build_dir" -G Ninja "$@"
fi
cmake --build "$build_dir" --parallel "$(nproc)"
