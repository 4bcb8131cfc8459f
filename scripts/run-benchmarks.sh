#!/usr/bin/env bash
# Runs every benchmark program of a build and prints its figures. The idle-CPU programs
# take a minute each (they measure a connected source over 60 s).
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
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null run speech/bench_speech_local_overhead
run speech/bench_speech_amplify
run speech/bench_speech_queue_burst
run tiktok/bench_tiktok_decode
run youtube/youtube_chat_parse_bench
QT_QPA_PLATFORM=offscreen run app/bench_app_dispatch
if [ "${QUICK:-0}" != 1 ]; then
  run tiktok/bench_tiktok_idle
  run youtube/youtube_idle_cpu_bench
fi
echo "=== start-up"
BUILD=$BUILD bash scripts/bench-startup.sh
