#!/usr/bin/env bash
# Builds the host library and runs the example host program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install_deps.sh
cmake --preset host >/dev/null
cmake --build --preset host -j "$(nproc)" --target q17_demo
./build/host/examples/q17_demo "$@"
