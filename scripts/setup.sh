#!/usr/bin/env bash
# Installs every Debian package the project needs, then configures and builds it.
# Usage: scripts/setup.sh [--no-build]
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  cmake g++ make pkg-config ninja-build
  qt6-base-dev libgl-dev
  libusb-1.0-0-dev zlib1g-dev dpkg-dev
  libzip-dev nlohmann-json3-dev unzip time
  libsodium-dev minisign
  libgtest-dev libgmock-dev libbenchmark-dev
  socat srecord sox espeak-ng imagemagick python3
  libspandsp-dev clang libclang-rt-14-dev
  xvfb xauth openbox xdotool x11-xserver-utils
  lintian devscripts desktop-file-utils appstream x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" != "--no-build" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$(nproc)"
fi
