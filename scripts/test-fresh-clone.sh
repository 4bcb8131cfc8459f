#!/usr/bin/env bash
# Clones the committed state of this repository into an empty temporary folder (so nothing
# sits beside it), builds the default preset there and runs its whole suite, shuffled: what
# a new contributor gets from `git clone` and `make test-default`. The folder is removed
# afterwards unless KEEP=1.
set -euo pipefail
source_repo=$(cd "$(dirname "$0")/.." && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vocarel-fresh-clone.XXXXXX")
if [ "${KEEP:-0}" != 1 ]; then trap 'rm -rf "$scratch"' EXIT; fi
git clone --quiet --no-local "$source_repo" "$scratch/vocarel"
cd "$scratch/vocarel"
echo "test-fresh-clone: $(git log -1 --format='%h %s') in $PWD (alone in $scratch: $(ls -A "$scratch"))"

make test-default JOBS="${JOBS:-$(nproc)}" ${SEED:+SEED=$SEED}
