#!/usr/bin/env bash
# Checks that the DLL imports only system DLLs (the C++ runtime and the thread library are linked
# in statically).
set -euo pipefail
dll=$1
imports=$(i686-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ {print tolower($3)}')
status=0
for name in $imports; do
  case "$name" in
    kernel32.dll|msvcrt.dll|ole32.dll|oleaut32.dll|user32.dll|winmm.dll|advapi32.dll|ntdll.dll) ;;
    *) echo "unexpected import: $name"; status=1 ;;
  esac
done
echo "imports of $(basename "$dll"): $(echo $imports | tr '\n' ' ')"
exit $status
