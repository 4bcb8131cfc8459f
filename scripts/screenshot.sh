#!/usr/bin/env bash
# Screenshots of the main window in the six interface languages, at the default size
# (980x820), at 860x720 and at 1366x660 (a 1366x768 laptop less its task bar and the frame),
# and as it opens by itself on a 1366x768 screen (laptop_*), each run under a private Xvfb
# with a throwaway settings folder (APPDATA and HOME point into a temporary folder).
#
#   scripts/screenshot.sh                 the program, build/default/vocarel (make build)
#   VOCAREL_BIN=path scripts/screenshot.sh
#   VOCAREL_SCREENSHOT_LANGS="fr de" scripts/screenshot.sh     only these languages
#
# When the window demo over the test fakes is built (build/default/tests/app/window_demo,
# or VOCAREL_DEMO_BIN), it is shot as well, with live-looking statuses and log lines and
# with the voice command list open: texts that the offline program never shows.
# The overlay demo (build/default/tests/overlay/overlay_demo, or VOCAREL_OVERLAY_DEMO_BIN) is
# shot at the overlay's smallest size, 220x120, in normal and in edit mode.
# Writes artifacts/screenshots/{main,demo}_<lang>_<width>x<height>.png,
# laptop_{main,demo}_<lang>_1366x768.png, dialog_<lang>.png,
# rules_<lang>.png (the reading rules dialog) and overlay_min_{normal,edit}.png; with Chromium
# and the browser run's fake built, also web_overlay_checkerboard.png (the OBS overlay page
# over a checkerboard, which shows its transparency). VOCAREL_SCREENSHOT_DISPLAY=N starts the search for a free X display at :N.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/artifacts/screenshots"
BIN="${VOCAREL_BIN:-$ROOT/build/default/vocarel}"
DEMO="${VOCAREL_DEMO_BIN:-$ROOT/build/default/tests/app/window_demo}"
OVERLAY_DEMO="${VOCAREL_OVERLAY_DEMO_BIN:-$ROOT/build/default/tests/overlay/overlay_demo}"
read -r -a LANGS <<<"${VOCAREL_SCREENSHOT_LANGS:-pt en es fr de it}"
# The default size, the first version's smallest, and what a 1366x768 laptop with a 40-pixel
# task bar leaves inside a 40-pixel frame.
SIZES=(980x820 860x720 1366x660)
TITLE='^Zephra42 Vocarel'

# Everything below runs on a display of its own, never on the user's: a large one for the
# sizes above, then a 1366x768 one (the commonest laptop) where the window places itself.
if [ -z "${VOCAREL_SCREENSHOT_XVFB:-}" ]; then
  export VOCAREL_SCREENSHOT_XVFB=sizes
  xvfb-run -a -n "${VOCAREL_SCREENSHOT_DISPLAY:-99}" -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$@"
  export VOCAREL_SCREENSHOT_XVFB=laptop
  exec xvfb-run -a -n "${VOCAREL_SCREENSHOT_DISPLAY:-99}" -s "-screen 0 1366x768x24 -nolisten tcp" "$0" "$@"
fi

if [ ! -x "$BIN" ] && [ ! -x "$DEMO" ]; then
  echo "screenshot.sh: neither $BIN nor $DEMO is built (run make build)" >&2
  exit 1
fi
mkdir -p "$OUT"

# shoot <png> <width> <height> <whole-screen: 0|1> <command...>
shoot() {
  local png="$1" width="$2" height="$3" screen="$4"
  shift 4
  local home pid wid
  home="$(mktemp -d)"
  mkdir -p "$home/Zephra42Vocarel"
  printf '{\n  "language": "%s"\n}' "$LANG_CODE" >"$home/Zephra42Vocarel/config.json"
  APPDATA="$home" HOME="$home" TMPDIR="$home" QT_QPA_PLATFORM=xcb "$@" >"$home/output.log" 2>&1 &
  pid=$!
  wid="$(timeout 30 xdotool search --sync --onlyvisible --name "$TITLE" | head -n 1 || true)"
  if [ -z "$wid" ]; then
    echo "screenshot.sh: no window from $* ($LANG_CODE); its output:" >&2
    cat "$home/output.log" >&2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    return 1
  fi
  # Without a window manager the window takes the place and size it is given at once; a size
  # of 0 leaves the window where and as large as it opened itself.
  if [ "$width" != 0 ]; then
    xdotool windowmove "$wid" 0 0
    xdotool windowsize "$wid" "$width" "$height"
  fi
  sleep 1.5  # layout, the first queue polls and the dialog's timer
  if [ "$screen" = 1 ]; then
    import -window root "$png"
  else
    import -window "$wid" "$png"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  echo "$png"
}

# On the laptop's screen: the window as it opens there by itself, the whole screen shot.
if [ "$VOCAREL_SCREENSHOT_XVFB" = laptop ]; then
  for LANG_CODE in "${LANGS[@]}"; do
    [ -x "$BIN" ] && shoot "$OUT/laptop_main_${LANG_CODE}_1366x768.png" 0 0 1 "$BIN"
    [ -x "$DEMO" ] && shoot "$OUT/laptop_demo_${LANG_CODE}_1366x768.png" 0 0 1 "$DEMO" "$LANG_CODE"
  done
  exit 0
fi

for LANG_CODE in "${LANGS[@]}"; do
  for size in "${SIZES[@]}"; do
    width="${size%x*}"
    height="${size#*x}"
    if [ -x "$BIN" ]; then
      shoot "$OUT/main_${LANG_CODE}_${size}.png" "$width" "$height" 0 "$BIN"
    fi
    if [ -x "$DEMO" ]; then
      shoot "$OUT/demo_${LANG_CODE}_${size}.png" "$width" "$height" 0 "$DEMO" "$LANG_CODE"
    fi
  done
  if [ -x "$DEMO" ]; then
    shoot "$OUT/dialog_${LANG_CODE}.png" 980 820 1 "$DEMO" "$LANG_CODE" --dialog
    shoot "$OUT/rules_${LANG_CODE}.png" 980 820 1 "$DEMO" "$LANG_CODE" --rules
  fi
done

# The overlay at its minimum, over the demo's scene; the region is cut from the screen.
if [ -x "$OVERLAY_DEMO" ]; then
  for mode in normal edit; do
    args=(--geometry 220x120+40+40)
    [ "$mode" = edit ] && args+=(--edit)
    QT_QPA_PLATFORM=xcb "$OVERLAY_DEMO" "${args[@]}" >/dev/null 2>&1 &
    pid=$!
    if timeout 30 xdotool search --sync --onlyvisible --name '^Vocarel - Overlay$' >/dev/null; then
      sleep 1
      import -window root -crop 220x120+40+40 +repage "$OUT/overlay_min_${mode}.png"
      echo "$OUT/overlay_min_${mode}.png"
    else
      echo "screenshot.sh: the overlay demo showed no overlay" >&2
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
fi

FAKES="${VOCAREL_WEB_OVERLAY_FAKES_BIN:-$ROOT/build/default/tests/e2e/web_overlay_fakes}"
if [ -x "$BIN" ] && [ -x "$FAKES" ] && command -v chromium >/dev/null; then
  python3 "$ROOT/tests/e2e/run_web_overlay_e2e.py" --app "$BIN" --fakes "$FAKES" --screenshots "$OUT" |
    grep -E '\.png$' || echo "screenshot.sh: the overlay page run failed" >&2
fi
