#!/usr/bin/env bash
# Cross-builds the Windows program (windows-app preset) against the libraries of
# scripts/build-windows-deps.sh, installs it with every DLL it loads into a staging folder,
# strips it, and makes the two packages in build/packages/:
#   vocarel-<version>-windows-x64.zip         the portable folder
#   vocarel-<version>-windows-x64-setup.exe   the installer (packaging/windows/vocarel.nsi)
#   scripts/windows-package.sh [--build-only]   (--build-only: the program and its folder, no packages)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
JOBS=${JOBS:-$(nproc)}

bash scripts/build-windows-deps.sh
deps=$(bash scripts/build-windows-deps.sh --prefix)
export VOCAREL_WINDOWS_DEPS=$deps

build=build/windows-app
# A build made against another set of libraries keeps their paths in its cache: start again.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qE "^VOCAREL_WINDOWS_DEPS:[A-Z]+=$deps\$" "$build/CMakeCache.txt"; then
  echo "windows-package: the libraries changed; configuring $build afresh"
  rm -rf "$build"
fi
cmake --preset windows-app >/dev/null
cmake --build --preset windows-app -j "$JOBS"

stage=$build/stage/Vocarel
rm -rf "$build/stage"
cmake --install "$build" --prefix "$stage" >/dev/null
find "$stage" -type f \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
for notice in LICENSE.txt THIRD-PARTY.txt; do
  [ -f "$stage/$notice" ] || { echo "windows-package: $notice is missing from the package (no ${notice%.txt} file at the top of the repository)" >&2; exit 1; }
done
echo "windows-package: $stage: $(find "$stage" -name '*.dll' | wc -l) DLLs, $(du -sh "$stage" | cut -f1)"
[ "${1:-}" = "--build-only" ] && exit 0

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
packages=$repo/build/packages
mkdir -p "$packages"
name=vocarel-$version-windows-x64
zip_file=$packages/$name.zip
setup_file=$packages/$name-setup.exe
rm -f "$zip_file" "$setup_file"

(cd "$build/stage" && zip -q -r -9 -X "$zip_file" Vocarel)

# The uninstaller removes exactly the staged files, then the folders they made, deepest first.
uninstall_list=$build/stage/uninstall-list.nsh
(
  cd "$stage"
  find . -type f | sed 's|^\./||' | sort | while read -r file; do
    printf 'Delete "$INSTDIR\\%s"\n' "${file//\//\\}"
  done
  find . -mindepth 1 -type d | sed 's|^\./||' | sort -r | while read -r dir; do
    printf 'RMDir "$INSTDIR\\%s"\n' "${dir//\//\\}"
  done
) >"$uninstall_list"

makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DSTAGE="$repo/$stage" -DOUTFILE="$setup_file" \
  -DUNINSTALL_LIST="$repo/$uninstall_list" -DLICENSE="$repo/$stage/LICENSE.txt" \
  packaging/windows/vocarel.nsi

for f in "$zip_file" "$setup_file"; do
  echo "windows-package: $f ($(du -k "$f" | cut -f1) KiB)"
done
