#!/usr/bin/env bash
# Builds and runs every test: the host build under AddressSanitizer and UndefinedBehaviorSanitizer,
# the concurrency tests under ThreadSanitizer as well, the whole suite again in the optimised
# build (where timing faults show that the sanitizers' slowdown hides), the fuzz targets over
# their corpus and for a fixed time each, the i686 Windows DLL (compile, link, export and import
# tables) and the Windows test programs under Wine, among them a project built against the
# installed Windows tree. The host suites hold the installed host tree's consumer and the check
# of the shared library's dynamic symbols.
# Installs what the machine is missing first. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install_deps.sh
./scripts/build_windows_deps.sh

jobs=$(nproc)

echo "== host, AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset host-asan >/dev/null
cmake --build --preset host-asan -j "$jobs"
ctest --preset host-asan -j "$jobs"

echo "== host, ThreadSanitizer (concurrency tests)"
cmake --preset host-tsan >/dev/null
cmake --build --preset host-tsan -j "$jobs"
ctest --preset host-tsan -j "$jobs"

echo "== host, optimised"
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs"
ctest --preset host -j "$jobs"

echo "== host, libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz
./scripts/run_fuzzers.sh build/fuzz 25

echo "== i686 Windows"
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686 -j "$jobs"
./scripts/check_windows_dll.sh build/windows-i686/Q17VideoCapture.dll

echo "== i686 Windows under Wine"
./scripts/install_wine.sh
./scripts/run_wine_tests.sh build/windows-i686

echo "all tests passed"
