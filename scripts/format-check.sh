#!/usr/bin/env bash
# Checks every tracked C++ file against the repository's .clang-format without changing any.
#   scripts/format-check.sh          check (exit 1 and list the files that differ)
#   scripts/format-check.sh --fix    rewrite the files in place (what `make format` runs)
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
mode=check
if [ "${1:-}" = "--fix" ]; then
  mode=fix
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--fix]" >&2
  exit 2
fi

# Generated protobuf sources live in the build folder and are not tracked, so they never show up.
mapfile -d '' files < <(git ls-files -z '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
  echo "format-check: no tracked C++ files" >&2
  exit 1
fi

if [ "$mode" = fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$CLANG_FORMAT" -i --style=file
  echo "format: ${#files[@]} files formatted"
  exit 0
fi

# One file per line on failure, so the list is easy to read and to feed back to clang-format.
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$(nproc)" sh -c '"$0" --dry-run --Werror --style=file "$1" >/dev/null 2>&1 || echo "$1"' "$CLANG_FORMAT" |
  sort)
if [ ${#bad[@]} -gt 0 ]; then
  echo "format-check: ${#bad[@]} of ${#files[@]} files differ from .clang-format (run 'make format'):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format-check: ${#files[@]} files match .clang-format"
