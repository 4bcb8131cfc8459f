#!/usr/bin/env bash
# Fails when a file of the project reaches outside its own folder for something a build or a
# test reads: the old folder of captures beside the checkout, or the source folder's parent.
# A clone is all anyone has, so what the tests read lives in the repository (tests/fixtures/).
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The patterns are spelt so that this file does not match them itself.
beside_checkout='\.\.[/]shared'
above_source='(PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR|sourceDir)[}]?/\.\.([/"]|$)'

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list_files() { git ls-files -z; }
else
  # An unpacked source archive: everything but what a build writes.
  list_files() { find . -path ./build -prune -o -path ./artifacts -prune -o -type f -print0; }
fi

found=$(list_files | xargs -0 grep -nIE -e "$beside_checkout" -e "$above_source" -- 2>/dev/null || true)
if [ -n "$found" ]; then
  echo "check-self-contained: these lines read files outside the repository:" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-self-contained: no file reads outside the repository"
