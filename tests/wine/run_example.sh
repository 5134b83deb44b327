#!/usr/bin/env bash
# The example host under Wine, unchanged, as a user runs it: the simulated devices are installed
# the way camera drivers are (regsvr32 of their in-process server), then the program lists them
# and captures from one; after the devices are removed it lists none.
#   run_example.sh EXAMPLE_EXE DEVICES_SERVER_DLL LIBRARY_DIR   (inside a Wine prefix)
set -euo pipefail
exe=$1
server=$(winepath -w "$2")
# The library's DLL is found on the Windows search path.
WINEPATH=$(winepath -w "$3")
export WINEPATH

# Each program has its own time limit.
run() { timeout 120 wine "$@" </dev/null | tr -d '\r'; }
expect() {  # expect PATTERN OUTPUT (an extended regular expression)
  if ! grep -qE -- "$1" <<<"$2"; then
    echo "expected /$1/ in the output above"
    exit 1
  fi
}
remove_devices() { timeout 120 wine regsvr32 /s /u "$server" </dev/null >/dev/null 2>&1 || true; }
trap remove_devices EXIT

timeout 120 wine regsvr32 /s "$server" </dev/null

echo "== list"
list=$(run "$exe" list)
echo "$list"
expect "^4 video input devices" "$list"
for name in "Q17 HD USB Camera" "Q17 Virtual Camera \(software\)" "Q17 DV Camcorder" "Q17 Analog Capture Card"; do
  expect "^\[[0-3]\] $name\$" "$list"
done

echo "== capture"
capture=$(run "$exe" capture --device 0 --size 1280x720 --fps 30 --frames 20 --no-progress |
          grep -v '^capture_checker_:')
echo "$capture"
expect "^  frames +20 \(delivered as 1280x720 MJPEG\)" "$capture"
expect "^  rejected +0" "$capture"

remove_devices
echo "== list without the devices"
none=$(run "$exe" list)
echo "$none"
expect "^0 video input devices" "$none"
