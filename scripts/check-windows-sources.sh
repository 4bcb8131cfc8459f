#!/usr/bin/env bash
# Compile-checks every Windows-only source (*_win.cpp) with the MinGW-w64 cross compiler,
# so the Windows siblings of our Linux code at least parse and name real Windows APIs.
# Header-only dependencies come from a folder that holds just them, never all of /usr/include.
set -uo pipefail
cd "$(dirname "$0")/.."

CXX=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
command -v "$CXX" >/dev/null || { echo "check-windows: $CXX not found (run scripts/install-deps.sh)"; exit 1; }

headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
ln -s /usr/include/nlohmann "$headers/nlohmann"
[ -f /usr/include/utf8proc.h ] && ln -s /usr/include/utf8proc.h "$headers/utf8proc.h"

failed=0
checked=0
while IFS= read -r file; do
  checked=$((checked + 1))
  if out=$("$CXX" -std=c++20 -fsyntax-only -DUNICODE -D_UNICODE -I. -isystem "$headers" "$file" 2>&1); then
    echo "ok      $file"
  else
    echo "FAILED  $file"
    echo "$out" | head -30
    failed=$((failed + 1))
  fi
done < <(git ls-files --cached --others --exclude-standard -- '*_win.cpp' | sort)

echo "check-windows: $checked files, $failed failed"
[ "$failed" -eq 0 ]
