#!/usr/bin/env bash
# Installs Wine (Debian's 32-bit wine32, from the i386 architecture) for running the i686 Windows
# build's test programs. Does nothing when it is already present.
set -euo pipefail

if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q '^install ok installed$' &&
   command -v wine >/dev/null && command -v wineboot >/dev/null; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

start=$(date +%s)
echo "installing Wine"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y wine32 wine
echo "Wine installed in $(($(date +%s) - start)) s"
