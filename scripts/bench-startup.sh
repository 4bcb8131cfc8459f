#!/usr/bin/env bash
# Start-up benchmark: time from exec to the main window mapped under Xvfb, and peak RSS,
# for Vocarel next to a minimal Qt 6 program built in the same tree. Runs each RUNS times
# with a fresh settings folder and prints medians.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/default}
RUNS=${RUNS:-7}
APP="$BUILD/vocarel"
BASE="$BUILD/bench/app/bench_minimal_qt_window"
[ -x "$APP" ] && [ -x "$BASE" ] || { echo "build first (make build)"; exit 1; }

DISPLAY_NUM=:97
Xvfb $DISPLAY_NUM -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true' EXIT
export DISPLAY=$DISPLAY_NUM
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb

# Prints "<ms to mapped> <peak RSS kB>" for one run of "$@" whose window title matches $TITLE.
measure() {
  local title=$1; shift
  local home; home=$(mktemp -d)
  local start end pid ms hwm
  start=$(date +%s%N)
  HOME=$home APPDATA=$home "$@" >/dev/null 2>&1 &
  pid=$!
  while ! xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; do
    sleep 0.005
    kill -0 $pid 2>/dev/null || { echo "process died"; return 1; }
  done
  end=$(date +%s%N)
  sleep 0.5  # let it settle so the peak includes the first paint
  hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
  kill $pid; wait $pid 2>/dev/null || true
  rm -rf "$home"
  ms=$(( (end - start) / 1000000 ))
  echo "$ms $hwm"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

run_many() {
  local title=$1; shift
  local times=() rss=()
  for _ in $(seq "$RUNS"); do
    read -r ms kb < <(measure "$title" "$@")
    times+=("$ms"); rss+=("$kb")
  done
  echo "$(printf '%s\n' "${times[@]}" | median) $(printf '%s\n' "${rss[@]}" | median)"
}

read -r base_ms base_kb < <(run_many "Minimal Qt window" "$BASE")
read -r app_ms app_kb < <(run_many "Zephra42 Vocarel" "$APP")
echo "minimal Qt window: ${base_ms} ms to mapped, peak RSS ${base_kb} kB"
echo "Vocarel:           ${app_ms} ms to mapped, peak RSS ${app_kb} kB"
awk -v a="$app_ms" -v b="$base_ms" -v ak="$app_kb" -v bk="$base_kb" 'BEGIN {
  printf "time ratio %.2fx (target <= 1.5x), RSS above baseline %.1f MB (target <= 40 MB)\n", a / b, (ak - bk) / 1024 }'
