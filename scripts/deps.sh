#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the programs and the tests need
# that this Debian 12 machine does not have yet.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libode-dev libglut-dev libglu1-mesa-dev libxxf86vm-dev libxi-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libeigen3-dev nlohmann-json3-dev gnuplot-nox
  libopenmpi-dev openmpi-bin ffmpeg libpng-dev
  xvfb xauth xdotool imagemagick x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
