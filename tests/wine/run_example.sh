#!/usr/bin/env bash
# The example host under Wine, unchanged, as a user runs it: the simulated devices are installed
# the way camera drivers are (regsvr32 of their in-process server), then the program lists them,
# captures from one, and captures to standard output; after the devices are removed it lists
# none.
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
capture=$(run "$exe" capture --device 0 --size 1280x720 --fps 30 --frames 20 --no-progress)
echo "$capture"
expect "^  frames +20 \(delivered as 1280x720 MJPEG\)" "$capture"
expect "^  rejected +0" "$capture"
# The library's per-frame lines (the DLL's printf, on the C runtime it shares with the program)
# are moved off standard output and counted.
expect "^  library lines  (2[0-9]|[3-9][0-9]|[0-9]{3,}) x " "$capture"
if grep -q '^capture_checker_:' <<<"$capture"; then
  echo "the library's per-frame lines are on standard output"
  exit 1
fi

echo "== capture to standard output"
frames=$(mktemp)
trap 'rm -f "$frames"; remove_devices' EXIT
# MJPEG frames: their bytes hold line ends, which a text-mode stream would turn into CR LF.
report=$(timeout 120 wine "$exe" capture --device 0 --size 1280x720 --fps 30 --type MJPEG --frames 5 --output - \
           </dev/null 2>&1 >"$frames" | tr -d '\r')
echo "$report"
expect "^  output         5 frames, [0-9]+ bytes to standard output" "$report"
written=$(sed -nE 's/^  output         5 frames, ([0-9]+) bytes to standard output.*/\1/p' <<<"$report")
size=$(stat -c %s "$frames")
line_ends=$(tr -cd '\n' <"$frames" | wc -c)
echo "standard output: $size bytes, $line_ends of them line ends; the example wrote $written bytes of frames"
# Exactly the frames, byte for byte: nothing else, no line-end translation.
if [ "$size" -ne "$written" ] || [ "$line_ends" -eq 0 ] || grep -qa 'capture_checker_\|capturing from' "$frames"; then
  echo "expected exactly the $written bytes of frames on standard output"
  exit 1
fi

remove_devices
echo "== list without the devices"
none=$(run "$exe" list)
echo "$none"
expect "^0 video input devices" "$none"
