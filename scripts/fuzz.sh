#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan+UBSan) and runs every fuzz target, or the
# ones named, for SECONDS each (default 60), several at a time. Prints each target's
# executions and coverage from libFuzzer's final stats; exits 1 when a target crashed.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 300 config wav
#   JOBS=4 scripts/fuzz.sh                     targets run at once (default: half the cores)
#   FUZZ_ARGS="-fork=2 -ignore_crashes=1" scripts/fuzz.sh 600 room_lookup
#                                              more libFuzzer options, e.g. to go on past a
#                                              known crash
#
# New inputs go to build/fuzz/corpus/<target>/ (the seeds in tests/fuzz/corpus/ are only
# read), crashes to build/fuzz/crashes/<target>/, full output to build/fuzz/logs/<target>.log.
# A crash worth keeping is minimised (the log says how) and added to tests/fuzz/corpus/<target>/,
# where the replay run of the normal test suite goes over it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=60
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  SECONDS_EACH=$1
  shift
fi
JOBS=${JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}
BUILD=build/fuzz
SEEDS=tests/fuzz/corpus

bash scripts/install-deps.sh  # clang's fuzzer runtime comes in its own package
cmake --preset fuzz >/dev/null
if [[ $# -gt 0 ]]; then
  TARGETS=("$@")
else
  mapfile -t TARGETS < <(ls "$SEEDS")
fi
cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]/#/fuzz_}"

# Pages and chat answers only show their structure past libFuzzer's default 4 KB.
max_len_of() {
  case $1 in
    youtube_page | youtube_chat_answer | room_lookup) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

# Readers of JSON find number limits and escapes sooner with a dictionary of them.
dict_args_of() {
  case $1 in
    config | speech_response | room_lookup | youtube_page | youtube_chat_answer | webcast_fetch)
      echo "-dict=tests/fuzz/json.dict" ;;
  esac
}

run_one() {
  local name=$1
  local work="$BUILD/corpus/$name" crashes="$BUILD/crashes/$name" log="$BUILD/logs/$name.log"
  # Crashes of earlier runs were either kept in the seeds or are stale.
  rm -rf "$crashes"
  mkdir -p "$work" "$crashes" "$(dirname "$log")"
  # -close_fd_mask=1 keeps the targets' own stdout chatter out of the log.
  "$BUILD/tests/fuzz/fuzz_$name" "$work" "$SEEDS/$name" \
    -max_total_time="$SECONDS_EACH" -max_len="$(max_len_of "$name")" -timeout=10 \
    -artifact_prefix="$crashes/" -print_final_stats=1 -close_fd_mask=1 $(dict_args_of "$name") ${FUZZ_ARGS:-} >"$log" 2>&1 || true
}

echo "Fuzzing ${#TARGETS[@]} targets for ${SECONDS_EACH}s each, $JOBS at a time"
running=0
for name in "${TARGETS[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [[ $running -ge $JOBS ]]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-22s %14s %8s %8s %8s  %s\n' target executions cov ft corpus result
for name in "${TARGETS[@]}"; do
  log="$BUILD/logs/$name.log"
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  # The last status line libFuzzer printed: "#N  DONE  cov: C ft: F corp: K/..."
  status=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  cov=$(grep -o 'cov: [0-9]*' <<<"$status" | grep -o '[0-9]*' || true)
  ft=$(grep -o 'ft: [0-9]*' <<<"$status" | grep -o '[0-9]*' || true)
  # Fork mode prints no final stats; its status lines count the executions of all jobs.
  [[ -n $execs ]] || execs=$(grep -o '^#[0-9]*' <<<"$status" | tr -d '#' || true)
  corp=$(grep -o 'corp: [0-9]*' <<<"$status" | grep -o '[0-9]*' || true)
  crash_files=$(find "$BUILD/crashes/$name" -type f | wc -l)
  result=ok
  if grep -qE '^==[0-9]+==ERROR|SUMMARY: |deadly signal|broken promise' "$log" || [[ $crash_files -gt 0 ]]; then
    result="CRASH: $(find "$BUILD/crashes/$name" -type f | head -n 1)"
    failed=1
  fi
  printf '%-22s %14s %8s %8s %8s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done
if [[ $failed -ne 0 ]]; then
  echo "A target crashed: see $BUILD/logs/. Minimise with"
  echo "  $BUILD/tests/fuzz/fuzz_<target> -minimize_crash=1 -runs=100000 -exact_artifact_path=min.bin <crash file>"
fi
exit $failed
