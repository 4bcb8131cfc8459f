#!/usr/bin/env bash
# Builds the Windows-only sources and their tests with MinGW-w64 and runs them under Wine,
# in a Wine prefix of their own inside the build folder (never the user's ~/.wine).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/windows-wine
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer dialogs: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

cmake --preset windows-wine
cmake --build --preset windows-wine -j "${JOBS:-$(nproc)}"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows: creating the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  started=$(date +%s)
  wineboot --init
  wineserver --wait
  echo "test-windows: Wine prefix ready in $(($(date +%s) - started)) s"
fi

status=0
ctest --preset windows-wine --schedule-random || status=$?
# The prefix's server would otherwise linger for a few seconds after the last test.
wineserver --kill || true
exit "$status"
