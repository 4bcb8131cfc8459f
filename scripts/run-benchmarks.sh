#!/usr/bin/env bash
# Runs every benchmark program of a build and prints its figures. The idle-CPU programs
# take a minute each (they measure a connected source, or the overlay page, over 60 s).
# VOCAREL_NODE_PEER (a folder where npm installed youtube-chat) adds the Node reader to the
# chat-answer benchmark.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/default}
[ -d "$BUILD/bench" ] || { echo "build first (make build)"; exit 1; }

run() {
  local exe="$BUILD/bench/$1"; shift
  if [ -x "$exe" ]; then
    echo "=== $(basename "$exe") $*"
    "$exe" "$@" || echo "(missed its target or failed: exit $?)"
  fi
}

run foundation/foundation_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null run speech/bench_speech_first_sample
run speech/bench_speech_amplify
run speech/bench_speech_queue_burst
run tiktok/bench_tiktok_decode
run youtube/youtube_chat_parse_bench
QT_QPA_PLATFORM=offscreen run app/bench_app_dispatch
if [ "${QUICK:-0}" != 1 ]; then
  run tiktok/bench_tiktok_idle
  run youtube/youtube_idle_cpu_bench
  if [ -x "$BUILD/bench/app/bench_live_fakes" ] && command -v Xvfb >/dev/null; then
    echo "=== whole program: comment to overlay page and to activity log, idle CPU with three sources"
    python3 bench/app/live_bench.py --app "$BUILD/vocarel" --fakes "$BUILD/bench/app/bench_live_fakes" ||
      echo "(missed its target or failed)"
  fi
  if [ -x "$BUILD/tests/e2e/web_overlay_fakes" ] && command -v chromium >/dev/null; then
    echo "=== browser-source overlay: the idle program with one page connected"
    python3 tests/e2e/run_web_overlay_e2e.py --app "$BUILD/vocarel" --fakes "$BUILD/tests/e2e/web_overlay_fakes" \
      --screenshots artifacts/screenshots --measure-cpu 60 | grep -E "idle CPU|passed|FAILED" ||
      echo "(missed its target or failed)"
  fi
fi
echo "=== start-up"
BUILD=$BUILD bash scripts/bench-startup.sh
