#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan+UBSan) and runs every fuzz target, or the
# ones named, each until it has made RUNS executions or spent SECONDS, whichever comes first,
# several targets at a time. Prints each target's executions, coverage, crashes, leaks and
# time-outs from libFuzzer's output; exits 1 when any target found one.
#
#   scripts/fuzz.sh [--runs N] [--seconds S] [TARGET...]
#       e.g. scripts/fuzz.sh --runs 10000000 config wav
#   scripts/fuzz.sh [SECONDS] [TARGET...]      time only, as before (default 60 s)
#   JOBS=4 scripts/fuzz.sh ...                 targets run at once (default 4)
#   BUILD_JOBS=2 scripts/fuzz.sh ...           compiler processes for the build (default 2)
#   FUZZ_ARGS="-fork=2 -ignore_crashes=1" scripts/fuzz.sh 600 room_lookup
#                                              more libFuzzer options, e.g. to go on past a
#                                              known crash
#
# A budget of executions makes two runs comparable whatever the machine's load; a time limit
# always stays as a backstop (a day when only --runs is given). New inputs go to
# build/fuzz/corpus/<target>/ (the seeds in tests/fuzz/corpus/ are only read), crashes to
# build/fuzz/crashes/<target>/, full output to build/fuzz/logs/<target>.log. A crash worth
# keeping is minimised (the log says how) and added to tests/fuzz/corpus/<target>/, where the
# replay run of the normal test suite goes over it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=""
SECONDS_EACH=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) RUNS=$2; shift 2 ;;
    --seconds) SECONDS_EACH=$2; shift 2 ;;
    *)
      if [[ $1 =~ ^[0-9]+$ && -z $SECONDS_EACH && -z $RUNS ]]; then
        SECONDS_EACH=$1
        shift
      else
        break
      fi
      ;;
  esac
done
for number in "$RUNS" "$SECONDS_EACH"; do
  if [[ -n $number && ! $number =~ ^[0-9]+$ ]]; then
    echo "fuzz.sh: --runs and --seconds take a whole number, not '$number'" >&2
    exit 2
  fi
done
if [[ -z $SECONDS_EACH ]]; then
  if [[ -n $RUNS ]]; then SECONDS_EACH=86400; else SECONDS_EACH=60; fi
fi
JOBS=${JOBS:-4}
BUILD_JOBS=${BUILD_JOBS:-2}
BUILD=build/fuzz
SEEDS=tests/fuzz/corpus

bash scripts/install-deps.sh  # clang's fuzzer runtime comes in its own package
cmake --preset fuzz >/dev/null
if [[ $# -gt 0 ]]; then
  TARGETS=("$@")
else
  mapfile -t TARGETS < <(ls "$SEEDS")
fi
cmake --build "$BUILD" -j "$BUILD_JOBS" --target "${TARGETS[@]/#/fuzz_}"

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
  local budget=()
  [[ -z $RUNS ]] || budget=(-runs="$RUNS")
  # Crashes of earlier runs were either kept in the seeds or are stale.
  rm -rf "$crashes"
  mkdir -p "$work" "$crashes" "$(dirname "$log")"
  # -close_fd_mask=1 keeps the targets' own stdout chatter out of the log.
  "$BUILD/tests/fuzz/fuzz_$name" "$work" "$SEEDS/$name" "${budget[@]}" \
    -max_total_time="$SECONDS_EACH" -max_len="$(max_len_of "$name")" -timeout=10 \
    -artifact_prefix="$crashes/" -print_final_stats=1 -close_fd_mask=1 $(dict_args_of "$name") ${FUZZ_ARGS:-} >"$log" 2>&1 || true
}

if [[ -n $RUNS ]]; then
  echo "Fuzzing ${#TARGETS[@]} targets for $RUNS executions each (at most ${SECONDS_EACH}s), $JOBS at a time"
else
  echo "Fuzzing ${#TARGETS[@]} targets for ${SECONDS_EACH}s each, $JOBS at a time"
fi
started=$(date +%s)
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

# libFuzzer names each finding by its kind: crash-, oom-, leak-, timeout- (slow-unit- files
# only note a slow input).
findings() { find "$BUILD/crashes/$1" -type f -name "$2" | wc -l; }

failed=0
printf '%-22s %14s %8s %8s %8s %7s %7s %9s %6s  %s\n' target executions cov ft corpus crashes leaks time-outs secs result
for name in "${TARGETS[@]}"; do
  log="$BUILD/logs/$name.log"
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  secs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | grep -o '[0-9]* second' | grep -o '[0-9]*' || true)
  # The last status line libFuzzer printed: "#N  DONE  cov: C ft: F corp: K/..."
  status=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  cov=$(grep -o 'cov: [0-9]*' <<<"$status" | grep -o '[0-9]*' || true)
  ft=$(grep -o 'ft: [0-9]*' <<<"$status" | grep -o '[0-9]*' || true)
  # Fork mode prints no final stats; its status lines count the executions of all jobs.
  [[ -n $execs ]] || execs=$(grep -o '^#[0-9]*' <<<"$status" | tr -d '#' || true)
  corp=$(grep -o 'corp: [0-9]*' <<<"$status" | grep -o '[0-9]*' || true)
  crashes=$(( $(findings "$name" 'crash-*') + $(findings "$name" 'oom-*') ))
  leaks=$(findings "$name" 'leak-*')
  timeouts=$(findings "$name" 'timeout-*')
  result=ok
  if [[ $((crashes + leaks + timeouts)) -gt 0 ]] || grep -qE '^==[0-9]+==ERROR|deadly signal|broken promise' "$log"; then
    result="FOUND: $(find "$BUILD/crashes/$name" -type f ! -name 'slow-unit-*' | head -n 1)"
    failed=1
  elif [[ -n $RUNS && ${execs:-0} -lt $RUNS ]]; then
    result="short of the budget (time limit)"
  fi
  printf '%-22s %14s %8s %8s %8s %7s %7s %9s %6s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" \
    "${corp:-?}" "$crashes" "$leaks" "$timeouts" "${secs:-?}" "$result"
done
echo "Wall time: $(( $(date +%s) - started ))s"
if [[ $failed -ne 0 ]]; then
  echo "A target found a fault: see $BUILD/logs/. Minimise with"
  echo "  $BUILD/tests/fuzz/fuzz_<target> -minimize_crash=1 -runs=100000 -exact_artifact_path=min.bin <crash file>"
fi
exit $failed
