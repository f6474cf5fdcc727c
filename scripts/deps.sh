#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Safe to run again: it does nothing when everything is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache lld clang libclang-rt-dev python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libbullet-dev
  libvorbis-dev
  liblua5.4-dev
  zlib1g-dev libcurl4-openssl-dev libyajl-dev librapidxml-dev
  libssl-dev libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev
  libpng-dev libjpeg-dev libtiff-dev librecast-dev
  xvfb xdotool libx11-dev libxext-dev libxtst6 libxdamage1
  glslang-dev glslang-tools
  libfreetype-dev fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
