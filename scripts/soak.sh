#!/usr/bin/env bash
# One simulated hour of a busy live (36,000 comments at 10 a second over the three sources)
# through the real application and speech queue, in compressed time, on the offscreen Qt
# platform with local voices playing to SDL's disk driver without pacing. Prints RSS at the
# start and the end, interface-thread stalls over 50 ms and the phrases lost; exits non-zero
# when a phrase was lost or spoken out of order. Extra arguments go to the program, e.g.
#   scripts/soak.sh --comments 3000 --compression 60
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/default}
BENCH="$BUILD/bench/soak/soak_bench"
[ -x "$BENCH" ] || { echo "build first: cmake --build $BUILD --target soak_bench"; exit 1; }
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0
exec "$BENCH" "$@"
