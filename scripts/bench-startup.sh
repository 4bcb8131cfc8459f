#!/usr/bin/env bash
# Start-up benchmark: time from exec to the main window mapped under Xvfb, and peak RSS,
# for Vocarel next to two Qt 6 programs built in the same tree: one empty window (the
# baseline) and a window of as many stock widgets as Vocarel's, without its code (what Qt
# itself needs for a window of that size). The map time comes from the X server's MapNotify
# event (bench_map_watch), not from polling. The three programs take turns, RUNS rounds,
# each run with a fresh settings folder; medians are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/default}
RUNS=${RUNS:-15}
WATCH="$BUILD/bench/app/bench_map_watch"
APP="$BUILD/vocarel"
BASE="$BUILD/bench/app/bench_minimal_qt_window"
PLAIN="$BUILD/bench/app/bench_plain_widgets_window"
for program in "$WATCH" "$APP" "$BASE" "$PLAIN"; do
  [ -x "$program" ] || { echo "missing $program: build first (make build)"; exit 1; }
done

DISPLAY_NUM=:97
Xvfb $DISPLAY_NUM -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true' EXIT
export DISPLAY=$DISPLAY_NUM
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb

SETTLE_MS=500  # after the map, so the peak includes the first paint

# Prints "<ms to mapped> <peak RSS kB>" for one run of $2 whose window title contains $1.
measure() {
  local home
  home=$(mktemp -d)
  HOME=$home APPDATA=$home "$WATCH" "$1" "$SETTLE_MS" "$2" 2>/dev/null
  rm -rf "$home"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

base_ms=() base_kb=() plain_ms=() plain_kb=() app_ms=() app_kb=()
for _ in $(seq "$RUNS"); do
  read -r ms kb < <(measure "Minimal Qt window" "$BASE"); base_ms+=("$ms"); base_kb+=("$kb")
  read -r ms kb < <(measure "Plain widgets window" "$PLAIN"); plain_ms+=("$ms"); plain_kb+=("$kb")
  read -r ms kb < <(measure "Zephra42 Vocarel" "$APP"); app_ms+=("$ms"); app_kb+=("$kb")
done
m() { printf '%s\n' "$@" | median; }
b=$(m "${base_ms[@]}") bk=$(m "${base_kb[@]}") p=$(m "${plain_ms[@]}") pk=$(m "${plain_kb[@]}")
a=$(m "${app_ms[@]}") ak=$(m "${app_kb[@]}")
echo "minimal Qt window:    ${b} ms to mapped, peak RSS ${bk} kB"
echo "plain widgets window: ${p} ms to mapped, peak RSS ${pk} kB"
echo "Vocarel:              ${a} ms to mapped, peak RSS ${ak} kB"
awk -v a="$a" -v b="$b" -v p="$p" -v ak="$ak" -v bk="$bk" 'BEGIN {
  printf "Vocarel / minimal: time %.2fx (target <= 1.5x), RSS above baseline %.1f MB (target <= 40 MB)\n", a / b, (ak - bk) / 1024
  printf "plain widgets / minimal: time %.2fx; Vocarel / plain widgets: time %.2fx\n", p / b, a / p }'
