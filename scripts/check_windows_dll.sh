#!/usr/bin/env bash
# Checks the DLL's import and export tables: it imports only system DLLs (the C++ runtime and the
# thread library are linked in statically), and it exports exactly the public interface: the four
# plain entry points under undecorated names and VideoCapture's static and special members, virtual
# table and type information, nothing internal. The module-definition file and the import library
# must stand beside it, the first naming exactly the four entry points. Nothing of the library's
# own runs when the DLL is loaded or unloaded: it holds no load-time initializer but the runtime's.
# The DLL is stripped: no debug sections, no symbol table; those are in the file its
# .gnu_debuglink names, beside it.
set -euo pipefail
dll=$1
dir=$(dirname "$dll")
# The public interface, one symbol a line (the host's version script is made from it too).
exports_list="$(dirname "$0")/../cmake/Q17VideoCaptureExports.txt"
table=$(i686-w64-mingw32-objdump -p "$dll")
status=0

imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$table")
for name in $imports; do
  case "$name" in
    kernel32.dll|msvcrt.dll|ole32.dll|oleaut32.dll|user32.dll|winmm.dll|advapi32.dll|ntdll.dll) ;;
    *) echo "unexpected import: $name"; status=1 ;;
  esac
done
echo "imports of $(basename "$dll"): $(echo $imports | tr '\n' ' ')"

public=$(grep -v '^#' "$exports_list")
# The plain entry points are the undecorated names; the rest are VideoCapture's members.
entry_points=$(grep -v '^_Z' <<<"$public" | tr '\n' ' ')
members=$(grep '^_Z' <<<"$public" | tr '\n' ' ')
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && /^\t\[/ {print $3} on && !/^\t\[/ {on = 0}' <<<"$table")
for name in $entry_points $members; do
  grep -qx -- "$name" <<<"$exports" || { echo "missing export: $name"; status=1; }
done
for name in $exports; do
  case " $(echo $entry_points $members) " in
    *" $name "*) ;;
    *) echo "unexpected export: $name"; status=1 ;;
  esac
done
echo "exports of $(basename "$dll"): $(echo $exports | tr '\n' ' ')"

def="$dir/Q17VideoCapture.def"
if [ -f "$def" ]; then
  listed=$(awk '/^EXPORTS/ {on = 1; next} on && NF {print $1}' "$def" | sort | tr '\n' ' ')
  wanted=$(echo $entry_points | tr ' ' '\n' | sort | tr '\n' ' ')
  [ "$listed" = "$wanted" ] || { echo "Q17VideoCapture.def lists: $listed"; status=1; }
else
  echo "missing beside the DLL: Q17VideoCapture.def"; status=1
fi
[ -f "$dir/libQ17VideoCapture.dll.a" ] || { echo "missing beside the DLL: libQ17VideoCapture.dll.a"; status=1; }

sections=$(i686-w64-mingw32-objdump -h "$dll")
if grep -q '\.debug_' <<<"$sections"; then
  echo "debug sections in the DLL: $(awk '$2 ~ /^\.debug_/ {print $2}' <<<"$sections" | tr '\n' ' ')"; status=1
fi
debug_file=""
if grep -q '\.gnu_debuglink' <<<"$sections"; then
  # The section holds the file's name, then padding and a checksum.
  scratch=$(mktemp -d)
  i686-w64-mingw32-objcopy --dump-section .gnu_debuglink="$scratch/link" "$dll" "$scratch/copy.dll"
  debug_file=$dir/$(tr '\0' '\n' <"$scratch/link" | head -n 1)
  rm -rf "$scratch"
  [ -f "$debug_file" ] || { echo "missing beside the DLL: $(basename "$debug_file"), which it names"; status=1; }
else
  echo "the DLL names no file of its symbols (.gnu_debuglink)"; status=1
fi

# Each translation unit with a dynamic initializer contributes one _GLOBAL__sub_I_ function, named
# after the unit's first symbol; those of the statically linked C++ runtime name its namespaces.
symbols=""
if [ -f "$debug_file" ]; then
  symbols=$(i686-w64-mingw32-nm "$debug_file" 2>/dev/null || true)
fi
if [ -z "$symbols" ]; then
  echo "no symbol table: load-time initializers not checked"; status=1
else
  initializers=$(awk '$3 ~ /_GLOBAL__sub_I_/ && $3 !~ /_GLOBAL__sub_I__ZN(9__gnu_cxx|St)/ {print $3}' <<<"$symbols")
  for name in $initializers; do
    echo "runs at load time: the initializer of the unit defining $(i686-w64-mingw32-c++filt -n "${name#*_GLOBAL__sub_I_}")"; status=1
  done
fi

exit $status
