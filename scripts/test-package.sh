#!/usr/bin/env bash
# Checks the built Debian package the way a user meets it: unpacks it into a throwaway
# root, checks its size, its licence and notices, asks the unpacked program for its version
# and starts it under a private Xvfb until its window is mapped, reading its assets from the
# unpacked tree.
#
#   scripts/test-package.sh                  the newest build/packages/vocarel_*.deb (make package)
#   VOCAREL_DEB=path scripts/test-package.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MAX_DEB_BYTES=$((8 * 1024 * 1024))
MAX_INSTALLED_KB=$((20 * 1024))
EXPECTED_VERSION="Zephra42 Vocarel $(sed -n 's/.*VERSION = "\([0-9.]*\)".*/\1/p' "$ROOT/core/version.h")"
TITLE='^Zephra42 Vocarel'

fail() {
  echo "test-package.sh: $*" >&2
  exit 1
}

# The window part runs on a display of its own, never on the user's.
if [ -z "${VOCAREL_PACKAGE_XVFB:-}" ]; then
  export VOCAREL_PACKAGE_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

DEB="${VOCAREL_DEB:-$(ls -t "$ROOT"/build/packages/vocarel_*.deb 2>/dev/null | head -n 1 || true)}"
[ -f "$DEB" ] || fail "no package found (run make package)"

WORK="$(realpath "$(mktemp -d)")"
PID=""
cleanup() {
  # The program is strace's child: end it by its own id, then strace ends with it.
  if [ -n "$PID" ]; then
    local child
    for child in $(pgrep -P "$PID" || true); do kill "$child" 2>/dev/null || true; done
    kill "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

deb_bytes=$(stat -c %s "$DEB")
declared_kb=$(dpkg-deb -f "$DEB" Installed-Size)
# espeak-ng reads what viewers write: the package must take the system's library, which the
# distribution's security updates reach, and the libraries opened at run time.
depends=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $depends"
for needed in libespeak-ng1 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libcurl4 libssl3 libmpg123-0; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "the package does not depend on $needed"
done
dpkg-deb -x "$DEB" "$WORK/root"
unpacked_kb=$(du -sk --apparent-size "$WORK/root" | cut -f1)
echo "$(basename "$DEB"): $deb_bytes bytes, Installed-Size $declared_kb KB, unpacked $unpacked_kb KB"
[ "$deb_bytes" -lt "$MAX_DEB_BYTES" ] || fail "the package is $deb_bytes bytes, the limit is $MAX_DEB_BYTES"
[ "$declared_kb" -lt "$MAX_INSTALLED_KB" ] || fail "Installed-Size is $declared_kb KB, the limit is $MAX_INSTALLED_KB"
[ "$unpacked_kb" -lt "$MAX_INSTALLED_KB" ] || fail "the unpacked tree is $unpacked_kb KB, the limit is $MAX_INSTALLED_KB"
# What the package declares is what its tree takes, counted as dpkg counts it.
read -r _ declared_again _ computed_kb < <(bash "$ROOT/scripts/deb-installed-size.sh" "$DEB")
[ "$declared_again" = "$computed_kb" ] ||
  fail "Installed-Size is $declared_again KB, but the package's tree takes $computed_kb KB"

# What software centres and Debian's own checker read; lintian's warnings are listed, only
# its errors fail.
desktop-file-validate "$WORK/root/usr/share/applications/vocarel.desktop"
appstreamcli validate --no-net --explain "$WORK/root/usr/share/metainfo/dev.zephra42.Vocarel.metainfo.xml"
lintian_status=0
lintian --display-info --fail-on error "$DEB" >"$WORK/lintian" 2>&1 || lintian_status=$?
cat "$WORK/lintian"
[ "$lintian_status" -eq 0 ] || fail "lintian found errors in $(basename "$DEB")"
# Any tag about the licence or the copyright file, even a warning or a note, fails.
! grep -Ei '^[EWIPX]: [^:]+: [^ ]*(licen[cs]e|copyright)' "$WORK/lintian" ||
  fail "lintian has remarks on the licence or the copyright file"

# The licence and the notices of the libraries built into the program go with it.
docs=usr/share/doc/vocarel
dpkg-deb -c "$DEB" | grep -E " \./$docs/(copyright|THIRD-PARTY\.md)$" || true
for file in copyright THIRD-PARTY.md; do
  [ -s "$WORK/root/$docs/$file" ] || fail "the package has no $docs/$file"
done
grep -qx 'License: GPL-3+' "$WORK/root/$docs/copyright" || fail "the copyright file does not give the GPL-3+ licence"
cmp -s "$WORK/root/$docs/THIRD-PARTY.md" "$ROOT/THIRD-PARTY.md" ||
  fail "the packaged THIRD-PARTY.md differs from the repository's"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$WORK/root/usr/share/metainfo/dev.zephra42.Vocarel.metainfo.xml" || fail "the AppStream file names another licence"

PROGRAM="$WORK/root/usr/bin/vocarel"
[ -x "$PROGRAM" ] || fail "the package has no usr/bin/vocarel"
! file -L "$PROGRAM" | grep -q "not stripped" || fail "the packaged program is not stripped"

version="$("$PROGRAM" --version)" || fail "--version exited with $?"
[ "$version" = "$EXPECTED_VERSION" ] || fail "--version printed '$version', expected '$EXPECTED_VERSION'"
status=0
"$PROGRAM" --no-such-option >/dev/null 2>"$WORK/refusal" || status=$?
[ "$status" -eq 2 ] && [ "$(wc -l <"$WORK/refusal")" -eq 1 ] ||
  fail "an unknown option gave status $status and: $(cat "$WORK/refusal")"

# A throwaway settings folder; the display reaches the program only through Qt's own
# -display option, so the window shows only if the command line hands it on. strace
# records which theme file the program opens: the unpacked one, not the source tree's.
home="$WORK/home"
mkdir -p "$home"
display="$DISPLAY"
env -u DISPLAY APPDATA="$home" HOME="$home" TMPDIR="$home" QT_QPA_PLATFORM=xcb \
  strace -f -qq -e trace=openat -o "$WORK/opened" "$PROGRAM" -display "$display" >"$WORK/output.log" 2>&1 &
PID=$!
wid="$(timeout 60 xdotool search --sync --onlyvisible --name "$TITLE" | head -n 1 || true)"
if [ -z "$wid" ]; then
  cat "$WORK/output.log" >&2
  fail "no window from the unpacked program"
fi
echo "window: $(xdotool getwindowname "$wid")"
theme="$(grep -o '"[^"]*red_theme\.json"' "$WORK/opened" | head -n 1 | tr -d '"')"
case "$theme" in
  "$WORK/root/usr/lib/vocarel/resources/assets/red_theme.json") ;;
  *) fail "the theme was read from '${theme:-nowhere}', not from the unpacked tree" ;;
esac
echo "test-package.sh: passed"
