#!/usr/bin/env bash
# Builds the host library with the example host (examples/) and runs it on the simulated devices:
# the device list, a capture from the USB camera at 1280x720 YUY2 written to a file, and a capture
# from the DV camcorder. With arguments, runs the example with those instead (try --help).
# BUILD_DIR chooses the build directory (default build/host).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build/host}
./scripts/install_deps.sh
cmake --preset host -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target q17_capture >/dev/null
example=$build_dir/examples/q17_capture

if [ $# -gt 0 ]; then
  exec "$example" "$@"
fi

# The library prints "capture_checker_:1" on standard output for every frame it is handed; the
# example moves those lines aside during a capture and shows their count in its statistics.
run() {
  echo "\$ q17_capture $*"
  "$example" "$@"
  echo
}

run list
run capture --device '\\?\usb#' --size 1280x720 --fps 5 --type YUY2 --frames 10 --output "$build_dir/usb_camera.raw"
run capture --device '\\?\avc#' --seconds 2
