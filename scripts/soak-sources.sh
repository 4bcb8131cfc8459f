#!/usr/bin/env bash
# A long whole-app run of the three live sources against the loopback fakes (not part of
# make test): two TikTok accounts, one of them cut once, and a YouTube channel whose chat the
# program reopens every 180 s. Fails when a card read "Erro" or a comment was read twice or
# lost. Figures and the status timeline go to artifacts/soak/.
#   scripts/soak-sources.sh [MINUTES] [DISPLAY]      (defaults: 30 and :121)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/default}
MINUTES=${1:-30}
DISPLAY_NUMBER=${2:-:121}
cmake --build "$BUILD" -j 2 --target vocarel soak_fakes >/dev/null
exec python3 tests/e2e/soak_sources.py --app "$BUILD/vocarel" --fakes "$BUILD/tests/e2e/soak_fakes" \
  --minutes "$MINUTES" --display "$DISPLAY_NUMBER" --artifacts artifacts/soak
