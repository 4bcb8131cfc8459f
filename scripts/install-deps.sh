#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vocarel need.
# Packages already present are skipped, so a machine that has everything runs no apt at all.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format clang-tidy
  # libraries
  qt6-base-dev libqt6svg6 libcurl4-openssl-dev libboost-dev libssl-dev nlohmann-json3-dev
  libprotobuf-dev protobuf-compiler libutf8proc-dev zlib1g-dev
  libsdl2-dev libsdl2-mixer-dev libespeak-ng-dev libsonic-dev libflac-dev libpcre2-dev libx11-dev
  libsimdjson-dev libmpg123-dev
  # Qt's own texts (Yes/No, the text context menu) in the interface languages
  qt6-translations-l10n
  # tests and benchmarks
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool libxcb1-dev libxcb-damage0-dev imagemagick espeak-ng sox flac xcompmgr lame
  fonts-dejavu-core python3 dbus at-spi2-core
  # a private sound server with null sinks: the output device reaching the chosen sink alone
  pulseaudio pulseaudio-utils
  # the browser-source overlay page, loaded in a real browser
  chromium
  # packaging and its checks, and the Windows compile check
  g++-mingw-w64-x86-64-posix desktop-file-utils appstream lintian file strace
  # the Windows test build, run under Wine
  googletest wine wine64
  # the Windows program: its libraries cross-built from Debian's sources (scripts/build-windows-deps.sh),
  # zlib from Debian's MinGW build, the installer, the portable .zip
  dpkg-dev libz-mingw-w64-dev nsis zip unzip
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
