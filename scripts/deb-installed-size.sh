#!/usr/bin/env bash
# The Installed-Size of a .deb worked out from the tree it holds, the way dpkg-gencontrol
# counts it: each file's size rounded up to a whole KiB, and one KiB for every folder and link.
#
#   scripts/deb-installed-size.sh FILE.deb        prints the declared and the computed figure
#   scripts/deb-installed-size.sh --fix FILE.deb  writes the computed figure into the package
#
# CPack sums the files it was given, and the .deb is given its program unstripped (the debug
# information then goes to vocarel-dbgsym), so the figure it declares counts that twice.
set -euo pipefail

fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
deb=${1:?usage: deb-installed-size.sh [--fix] FILE.deb}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree_kib() {
  find "$1" -mindepth 1 \( -type f -printf '%s\n' \) -o \( ! -type f -printf '0 node\n' \) |
    awk '$2 == "node" { total += 1; next } { total += int(($1 + 1023) / 1024) } END { print total + 0 }'
}

dpkg-deb -x "$deb" "$work/root"
computed=$(tree_kib "$work/root")
if [ "$fix" -eq 0 ]; then
  echo "declared $(dpkg-deb -f "$deb" Installed-Size) computed $computed"
  exit 0
fi

# The same files and control data again, only the field changed, in the same compression.
dpkg-deb -e "$deb" "$work/root/DEBIAN"
sed -i "s/^Installed-Size: .*/Installed-Size: $computed/" "$work/root/DEBIAN/control"
case "$(ar t "$deb" | grep '^data\.tar')" in
  data.tar.gz) compression=gzip ;;
  data.tar.xz) compression=xz ;;
  data.tar.zst) compression=zstd ;;
  *) compression=none ;;
esac
dpkg-deb --root-owner-group -Z"$compression" -b "$work/root" "$work/fixed.deb" >/dev/null
mv "$work/fixed.deb" "$deb"
echo "$(basename "$deb"): Installed-Size $computed KiB, from its tree"
