#!/usr/bin/env bash
# The whole Windows program under Wine: installs the installer of `make windows-package`
# silently into a private Wine prefix, starts the installed vocarel.exe on Xvfb against the
# fakes (built natively by the default preset), checks it, installs over it, uninstalls it
# (tests/e2e/run_wine_app.py). Screenshots and logs go to artifacts/windows-app/.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}

version=$(sed -n 's/^project(Vocarel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
installer=build/packages/vocarel-$version-windows-x64-setup.exe
[ -f "$installer" ] || { echo "test-windows-app: $installer is missing (make windows-package)" >&2; exit 1; }

cmake --preset default >/dev/null
cmake --build --preset default -j "$JOBS" --target e2e_fakes

python3 tests/e2e/run_wine_app.py --installer "$installer" --fakes build/default/tests/e2e/e2e_fakes \
  --mp3 tests/speech/fixtures/tone_440hz_500ms.mp3 --artifacts artifacts/windows-app
