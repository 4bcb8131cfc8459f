#!/usr/bin/env bash
# Screenshots of the chat overlay over a coloured "game" scene under Xvfb, in normal and in
# edit mode, written to artifacts/screenshots/:
#   overlay-normal.png         composited (xcompmgr): the scene shows through the backdrop
#   overlay-edit.png           composited, edit mode: red backdrop at the same opacity
#   overlay-no-compositor.png  bare X server: no blending, the backdrop looks solid dark
# Usage: scripts/screenshot-overlay.sh [build-dir]   (default build/overlay; built if missing)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build/overlay}"
OUT="$ROOT/artifacts/screenshots"
DEMO="$BUILD/tests/overlay/overlay_demo"
mkdir -p "$OUT"

if [ ! -x "$DEMO" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" --target overlay_demo -j "$(nproc)"
fi

# A display number nobody uses.
DISPLAY_NUM=90
while [ -e "/tmp/.X${DISPLAY_NUM}-lock" ] || [ -e "/tmp/.X11-unix/X${DISPLAY_NUM}" ]; do
  DISPLAY_NUM=$((DISPLAY_NUM + 1))
done
export DISPLAY=":${DISPLAY_NUM}"
export QT_QPA_PLATFORM=xcb

XVFB_PID=""
COMP_PID=""
DEMO_PID=""
cleanup() {
  for pid in $DEMO_PID $COMP_PID $XVFB_PID; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1280x720x24 +extension Composite -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

start_compositor() {
  if command -v xcompmgr >/dev/null; then
    xcompmgr >/dev/null 2>&1 &
    COMP_PID=$!
    sleep 0.5
  else
    echo "xcompmgr not installed: screenshots show no blending" >&2
  fi
}

stop_compositor() {
  if [ -n "$COMP_PID" ]; then
    kill "$COMP_PID" 2>/dev/null || true
    wait "$COMP_PID" 2>/dev/null || true
    COMP_PID=""
    sleep 0.3
  fi
}

# shot NAME DEMO-ARGS...: starts the demo, waits until the overlay is on screen, grabs it.
shot() {
  local name="$1"
  shift
  "$DEMO" "$@" >/dev/null 2>&1 &
  DEMO_PID=$!
  for _ in $(seq 50); do
    xdotool search --name "Vocarel - Overlay" >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 1  # let both windows paint and the compositor catch up
  import -window root "$OUT/$name.png"
  kill "$DEMO_PID" 2>/dev/null || true
  wait "$DEMO_PID" 2>/dev/null || true
  DEMO_PID=""
  echo "$OUT/$name.png"
}

start_compositor
shot overlay-normal
shot overlay-edit --edit
stop_compositor
shot overlay-no-compositor
