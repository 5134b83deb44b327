#!/usr/bin/env bash
# Checks the DLL's import and export tables: it imports only system DLLs (the C++ runtime and the
# thread library are linked in statically), and it exports exactly the public interface: the four
# plain entry points under undecorated names and VideoCapture's static and special members, virtual
# table and type information, nothing internal. The module-definition file and the import library
# must stand beside it, the first naming exactly the four entry points. Nothing of the library's
# own runs when the DLL is loaded or unloaded: it holds no load-time initializer but the runtime's.
set -euo pipefail
dll=$1
dir=$(dirname "$dll")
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

entry_points="CreateVideoCaptureOBJ DestroyVideoCaptureOBJ CreateDeviceInfoOBJ DestroyDeviceInfoOBJ"
# VideoCapture::Create, Destroy, CreateDeviceInfo; default and copy constructors, copy assignment,
# destructors; virtual table and type information.
members="_ZN12VideoCapture6CreateEPKc _ZN12VideoCapture7DestroyERPS_ _ZN12VideoCapture16CreateDeviceInfoEv
  _ZN12VideoCaptureC1Ev _ZN12VideoCaptureC2Ev _ZN12VideoCaptureC1ERKS_ _ZN12VideoCaptureC2ERKS_
  _ZN12VideoCaptureaSERKS_ _ZN12VideoCaptureD0Ev _ZN12VideoCaptureD1Ev _ZN12VideoCaptureD2Ev
  _ZTV12VideoCapture _ZTI12VideoCapture"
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

# Each translation unit with a dynamic initializer contributes one _GLOBAL__sub_I_ function, named
# after the unit's first symbol; those of the statically linked C++ runtime name its namespaces.
symbols=$(i686-w64-mingw32-nm "$dll" 2>/dev/null || true)
if [ -z "$symbols" ]; then
  echo "no symbol table: load-time initializers not checked"
else
  initializers=$(awk '$3 ~ /_GLOBAL__sub_I_/ && $3 !~ /_GLOBAL__sub_I__ZN(9__gnu_cxx|St)/ {print $3}' <<<"$symbols")
  for name in $initializers; do
    echo "runs at load time: the initializer of the unit defining $(i686-w64-mingw32-c++filt -n "${name#*_GLOBAL__sub_I_}")"; status=1
  done
fi

exit $status
