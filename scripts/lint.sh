#!/usr/bin/env bash
# clang-tidy (settings in .clang-tidy) over every source file of base/, core/, platform/ and ui/,
# through the compile database of the default build, files in parallel.
# Exits non-zero on any finding. Usage: scripts/lint.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/default}

if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: $build/compile_commands.json is missing; run 'make build' first" >&2
  exit 2
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The default build uses GCC: its own warning switches are unknown to clang and are not
# findings, and Asio's co_await switch is what the CMake helper sets for clang builds. Headers
# count only when they are ours: not Qt's, Boost's, nor the protobuf code generated into the
# build folder.
status=0
run-clang-tidy -quiet -p "$build" -j "${LINT_JOBS:-$(nproc)}" \
  -header-filter="^$root/(base|core|platform|ui)/" \
  -extra-arg=-Wno-unknown-warning-option \
  -extra-arg=-DBOOST_ASIO_HAS_CO_AWAIT=1 \
  "^$root/(base|core|platform|ui)/.*\\.cpp\$" >"$log" 2>&1 || status=$?
# clang-tidy's progress chatter hides the findings; keep the commands of failed files and the
# diagnostics.
sed -e 's/\x1b\[[0-9;]*m//g' "$log" |
  grep -v -E '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter=|^$' ||
  true
if [ "$status" -ne 0 ]; then
  echo "lint: clang-tidy reported findings (see above)" >&2
  exit 1
fi
echo "lint: no findings"
