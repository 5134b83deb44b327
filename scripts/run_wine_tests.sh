#!/usr/bin/env bash
# Runs the i686 Windows build's test programs under Wine: in a throwaway Wine prefix made for
# this run (in a temporary folder, removed at the end), headless and without Wine's debug
# output. Each program has a time limit (ctest's TIMEOUT, and an overall one here), so that a
# hang fails the run instead of blocking it.
#   scripts/run_wine_tests.sh [BUILD_DIR] [ctest arguments...]   (default build/windows-i686)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/windows-i686}
shift || true

start=$(date +%s)
prefix=$(mktemp -d "${TMPDIR:-/tmp}/q17-wine.XXXXXX")
export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
# No BSTR cache: freed strings go back to task memory at once, so that the programs' task-memory
# balance holds (and Wine 8.0's malloc spy crashes on a cached string's size query).
export OANOCACHE=1
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT

if ! timeout 300 wineboot --init </dev/null >"$prefix.boot.log" 2>&1; then
  cat "$prefix.boot.log"
  rm -f "$prefix.boot.log"
  echo "wineboot failed"
  exit 1
fi
rm -f "$prefix.boot.log"
# Windows without a display: the null graphics driver, on which the library's modal dialogs open
# (and the tests close them).
timeout 120 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
timeout 120 wineserver -w || true
echo "Wine prefix ready in $(($(date +%s) - start)) s"

# The host build's daily-log text of the same scenario, which the Windows run must repeat byte
# for byte (the host suite writes it; a Windows path, through Wine's Z: drive).
host_log_text="${Q17_HOST_BUILD_DIR:-build/host-asan}/tests/wine/daily_log_scenario_text.txt"
if [ -f "$host_log_text" ]; then
  export Q17_DAILY_LOG_TEXT_REFERENCE="Z:$(realpath "$host_log_text")"
else
  echo "no host daily-log text at $host_log_text: the Windows run checks the layout only"
fi

status=0
timeout 1800 ctest --test-dir "$build_dir/tests/wine" -L wine --no-tests=error --output-on-failure "$@" </dev/null || status=$?
echo "Wine tests took $(($(date +%s) - start)) s"
exit $status
