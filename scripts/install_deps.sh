#!/usr/bin/env bash
# Installs the Debian packages that the host build, the tests, the benchmarks and the i686 Windows
# cross-build need. Does nothing when every package is already present.
set -euo pipefail

packages=(
  cmake g++ ninja-build make pkg-config dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libyuv-dev libjpeg62-turbo-dev libturbojpeg0-dev
  g++-mingw-w64-i686 mingw-w64-common nasm
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y "${packages[@]}"
