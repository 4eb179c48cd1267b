#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the demo need (run as root), and any
# more named as arguments.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache python3 clang libclang-rt-14-dev
    juce-modules-source lv2-dev libcurl4-gnutls-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
    xvfb xauth xdotool fonts-urw-base35 fonts-dejavu-core
    libjack-jackd2-dev jackd2 desktop-file-utils shared-mime-info
    ardour lilv-utils liblilv-dev sordi
    mingw-w64 g++-mingw-w64-x86-64-posix wine64 zip
    sox time
    libebur128-dev
    jalv qtractor libasound2-dev
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
