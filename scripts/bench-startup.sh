#!/usr/bin/env bash
# Start-up benchmark: time from exec to the main window mapped and to it painted (its first
# drawing that shows more than one colour) under Xvfb, and peak RSS, for Vocarel next to two
# Qt 6 programs built in the same tree: one empty window and a window of as many stock
# widgets as Vocarel's, without its code (what Qt itself needs for a window of that content,
# the reference). Both times come from the X server's own events (bench_map_watch). The
# three programs take turns in an order that rotates every round, RUNS rounds, each run with
# a fresh settings folder; the ratios are medians of per-round ratios.
#
#   scripts/bench-startup.sh [display]     e.g. scripts/bench-startup.sh :150   (default :97)
# APP=path/to/vocarel compares another build of the program against the same references.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/default}
RUNS=${RUNS:-21}
DISPLAY_NUM=${1:-${BENCH_DISPLAY:-:97}}
WATCH="$BUILD/bench/app/bench_map_watch"
APP=${APP:-$BUILD/vocarel}
BASE="$BUILD/bench/app/bench_minimal_qt_window"
PLAIN="$BUILD/bench/app/bench_plain_widgets_window"
for program in "$WATCH" "$APP" "$BASE" "$PLAIN"; do
  [ -x "$program" ] || { echo "missing $program: build first (make build)"; exit 1; }
done

Xvfb "$DISPLAY_NUM" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true' EXIT
export DISPLAY=$DISPLAY_NUM
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "no X server on $DISPLAY_NUM"; exit 1; }
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb

SETTLE_MS=500  # after the paint, so the peak includes it

# Prints "<mapped ms> <first drawing ms> <painted ms> <peak RSS kB> <empty frames>" for one
# run of $2 whose window title contains $1.
measure() {
  local home
  home=$(mktemp -d)
  HOME=$home APPDATA=$home "$WATCH" "$1" "$SETTLE_MS" "$2" 2>/dev/null
  rm -rf "$home"
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
m() { printf '%s\n' "$@" | median; }

declare -a base_map base_draw base_kb plain_map plain_paint plain_kb app_map app_paint app_kb
declare -a r_paint r_map r_app_base app_empty
TITLES=("Minimal Qt window" "Plain widgets window" "Zephra42 Vocarel")
PROGRAMS=("$BASE" "$PLAIN" "$APP")
for round in $(seq 0 $((RUNS - 1))); do
  declare -A got=()
  for k in 0 1 2; do
    i=$(((round + k) % 3))
    got[$i]=$(measure "${TITLES[$i]}" "${PROGRAMS[$i]}")
  done
  read -r bm bd _ bk _ <<<"${got[0]}"
  read -r pm _ pp pk _ <<<"${got[1]}"
  read -r am _ ap ak ae <<<"${got[2]}"
  base_map+=("$bm") base_draw+=("$bd") base_kb+=("$bk")
  plain_map+=("$pm") plain_paint+=("$pp") plain_kb+=("$pk")
  app_map+=("$am") app_paint+=("$ap") app_kb+=("$ak") app_empty+=("$ae")
  r_paint+=("$(awk -v a="$ap" -v p="$pp" 'BEGIN {print a / p}')")
  r_map+=("$(awk -v a="$am" -v p="$pm" 'BEGIN {print a / p}')")
  r_app_base+=("$(awk -v a="$ap" -v b="$bd" 'BEGIN {print a / b}')")
  unset got
done
empty_total=$(printf '%s\n' "${app_empty[@]}" | awk '{s += $1} END {print s}')
echo "medians of $RUNS rounds, the three programs in rotating order (display $DISPLAY_NUM):"
echo "minimal Qt window:    $(m "${base_map[@]}") ms to mapped, $(m "${base_draw[@]}") ms to first drawing, peak RSS $(m "${base_kb[@]}") kB"
echo "plain widgets window: $(m "${plain_map[@]}") ms to mapped, $(m "${plain_paint[@]}") ms to painted, peak RSS $(m "${plain_kb[@]}") kB"
echo "Vocarel:              $(m "${app_map[@]}") ms to mapped, $(m "${app_paint[@]}") ms to painted, peak RSS $(m "${app_kb[@]}") kB; empty frames shown: $empty_total"
awk -v rp="$(m "${r_paint[@]}")" -v rm="$(m "${r_map[@]}")" -v rb="$(m "${r_app_base[@]}")" \
  -v ak="$(m "${app_kb[@]}")" -v bk="$(m "${base_kb[@]}")" 'BEGIN {
  printf "Vocarel / plain widgets, painted: %.2fx (target <= 1.25x); mapped: %.2fx\n", rp, rm
  printf "Vocarel painted / minimal window drawn: %.2fx; RSS above the empty window %.1f MB (target <= 40 MB)\n", rb, (ak - bk) / 1024 }'
