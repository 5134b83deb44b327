#!/usr/bin/env bash
# Cross-builds the two dependencies of the i686 Windows DLL, libjpeg-turbo and libyuv, as static
# libraries from Debian's source packages, and installs them under .deps/windows-i686/install
# (git-ignored). The source versions are those of the host's libyuv-dev and libjpeg62-turbo-dev,
# so both builds convert with the same code. Does nothing when that install already holds the
# same versions built by this same script.
#
# Runs non-interactively; as root, or with sudo for the two apt steps (a deb-src entry for the
# suite the machine already uses, then apt-get update).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/.deps/windows-i686"
prefix="$deps/install"
toolchain="$root/cmake/toolchains/mingw-i686.cmake"
stamp="$prefix/q17-deps.stamp"
jobs=$(nproc)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

# The source version behind an installed binary package, or empty.
installed_source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}

yuv_version=$(installed_source_version libyuv-dev)
jpeg_version=$(installed_source_version libjpeg62-turbo-dev)
script_hash=$(sha256sum "$0" "$toolchain" | sha256sum | cut -c1-16)
wanted_stamp="libyuv=${yuv_version:-candidate} libjpeg-turbo=${jpeg_version:-candidate} script=$script_hash"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted_stamp" ] &&
   [ -f "$prefix/lib/libyuv.a" ] && [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libturbojpeg.a" ]; then
  echo "windows dependencies up to date ($wanted_stamp)"
  exit 0
fi

# --- A deb-src entry for the suites the machine already installs from -------------------------
have_deb_src() {
  grep -rhsE '^\s*(Types:.*deb-src|deb-src\s)' /etc/apt/sources.list /etc/apt/sources.list.d/ >/dev/null
}

if ! have_deb_src; then
  entry=/etc/apt/sources.list.d/q17-deb-src.sources
  echo "adding a deb-src entry: $entry"
  tmp=$(mktemp)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # Same stanzas as the binary ones, with the source type only.
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^\s*deb\s' /etc/apt/sources.list | sed -E 's/^\s*deb\s/deb-src /' >"$tmp"
    entry=/etc/apt/sources.list.d/q17-deb-src.list
  else
    echo "no apt sources found to derive a deb-src entry from" >&2
    exit 1
  fi
  "${sudo_cmd[@]}" install -m 0644 "$tmp" "$entry"
  rm -f "$tmp"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
fi

# --- Download the two source packages --------------------------------------------------------
src="$deps/src"
rm -rf "$src"
mkdir -p "$src"
package_arg() {  # package, version (may be empty)
  if [ -n "$2" ]; then echo "$1=$2"; else echo "$1"; fi
}
cd "$src"
download() {
  apt-get source --download-only -qq "$(package_arg libyuv "$yuv_version")" "$(package_arg libjpeg-turbo "$jpeg_version")"
}
if ! download; then
  # The package lists may predate the deb-src entry (or be stale): refresh once and retry.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  download
fi

# --- Verify every file each .dsc lists against its SHA-256 and size ---------------------------
# apt has already checked the downloads against the signed archive index; this checks the
# files against the .dsc itself, and its signature too where the Debian keyring is installed.
verify_dsc() {
  local dsc=$1 count=0
  while read -r sum size name; do
    [ -n "$name" ] || continue
    if [ ! -f "$name" ]; then
      echo "$dsc: $name is missing" >&2
      return 1
    fi
    if [ "$(stat -c %s "$name")" != "$size" ]; then
      echo "$dsc: $name has the wrong size" >&2
      return 1
    fi
    if [ "$(sha256sum "$name" | cut -d' ' -f1)" != "$sum" ]; then
      echo "$dsc: $name has the wrong SHA-256" >&2
      return 1
    fi
    count=$((count + 1))
  done < <(awk '/^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0} on {print $1, $2, $3}' "$dsc")
  if [ "$count" -eq 0 ]; then
    echo "$dsc: lists no SHA-256 checksums" >&2
    return 1
  fi
  echo "verified $dsc: $count files"
  if command -v dscverify >/dev/null && [ -f /usr/share/keyrings/debian-keyring.gpg ]; then
    dscverify --no-conf "$dsc"
  fi
}

yuv_dsc=$(ls libyuv_*.dsc)
jpeg_dsc=$(ls libjpeg-turbo_*.dsc)
verify_dsc "$yuv_dsc"
verify_dsc "$jpeg_dsc"

# dpkg-source checks the checksums again and applies Debian's patches.
# (Without the Debian keyring it can only warn that it cannot check the signature.)
for pair in "$yuv_dsc:libyuv" "$jpeg_dsc:libjpeg-turbo"; do
  if ! dpkg-source --no-copy -x "${pair%%:*}" "${pair##*:}" >"$src/${pair##*:}.extract.log" 2>&1; then
    cat "$src/${pair##*:}.extract.log" >&2
    exit 1
  fi
done

# --- Build ------------------------------------------------------------------------------------
build="$deps/build"
rm -rf "$build" "$prefix"
mkdir -p "$build" "$prefix/lib" "$prefix/include"

# libjpeg-turbo: static only, with its i386 SIMD (nasm).
cmake -S "$src/libjpeg-turbo" -B "$build/libjpeg-turbo" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQ17_WINDOWS_DEPS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DREQUIRE_SIMD=ON \
  -Wno-dev >"$build/libjpeg-turbo.configure.log" 2>&1
cmake --build "$build/libjpeg-turbo" -j "$jobs" --target jpeg-static turbojpeg-static >/dev/null
# Its install step would build its tools as well; the headers and the two libraries are all
# that is needed.
for header in jpeglib.h jmorecfg.h jerror.h turbojpeg.h; do
  cp "$src/libjpeg-turbo/$header" "$prefix/include/"
done
cp "$build/libjpeg-turbo/jconfig.h" "$prefix/include/"
cp "$build/libjpeg-turbo/libjpeg.a" "$build/libjpeg-turbo/libturbojpeg.a" "$prefix/lib/"

# libyuv: only its library target (its install step expects tools without .exe); JPEG support
# through the libjpeg-turbo just built, named explicitly so that it cannot be dropped silently.
cmake -S "$src/libyuv" -B "$build/libyuv" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQ17_WINDOWS_DEPS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" \
  -Wno-dev >"$build/libyuv.configure.log" 2>&1
if ! grep -q -- '-DHAVE_JPEG' "$build/libyuv/compile_commands.json"; then
  echo "libyuv was configured without JPEG support" >&2
  exit 1
fi
cmake --build "$build/libyuv" -j "$jobs" --target yuv >/dev/null
cp "$build/libyuv/libyuv.a" "$prefix/lib/"
cp "$src/libyuv/include/libyuv.h" "$prefix/include/"
cp -r "$src/libyuv/include/libyuv" "$prefix/include/"

# Without SSE the x86 row functions are compiled out silently: insist on them, and on the
# motion-JPEG conversion.
symbols=$(i686-w64-mingw32-nm "$prefix/lib/libyuv.a" 2>/dev/null)
for symbol in _YUY2ToYRow_SSE2 _MJPGToI420; do
  if ! grep -q " T $symbol\$" <<<"$symbols"; then
    echo "libyuv lacks $symbol (no SIMD or no JPEG support)" >&2
    exit 1
  fi
done

echo "$wanted_stamp" >"$stamp"
echo "windows dependencies installed in $prefix ($wanted_stamp)"
