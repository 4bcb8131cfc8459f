#!/usr/bin/env bash
# Cross-builds the libraries the Windows program links, from Debian's own source packages,
# with Debian's MinGW-w64 (posix threads) and the project's toolchain file, and installs them
# into a prefix keyed by their versions:
#   ~/.cache/vocarel/windows-deps/<key>     (VOCAREL_WINDOWS_DEPS_CACHE moves the parent folder)
# A prefix holding the file .complete is used as it is: the script then builds nothing.
#
# Each library is built at the version of the host's own development package (dpkg), so the
# host's Qt tools (moc, rcc, uic) and protoc are the same versions as the Windows libraries
# they generate code for. zlib is Debian's MinGW build (libz-mingw-w64-dev); Boost and
# nlohmann/json are header-only and linked in from the host.
#
#   scripts/build-windows-deps.sh            build what is missing, print the prefix last
#   scripts/build-windows-deps.sh --prefix   print the prefix the current versions use; build nothing
#   scripts/build-windows-deps.sh --check    exit 0 when that prefix is complete, 1 otherwise
# JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

# Bumped whenever a change below changes what ends up in the prefix.
RECIPE=1

# Source package and the host package whose version it must match.
LIBRARIES=(
  "pcre2 libpcre2-dev"
  "openssl libssl-dev"
  "curl libcurl4-openssl-dev"
  "libsdl2 libsdl2-dev"
  "libsdl2-mixer libsdl2-mixer-dev"
  "protobuf libprotobuf-dev"
  "utf8proc libutf8proc-dev"
  "libogg libogg-dev"
  "flac libflac-dev"
  "simdjson libsimdjson-dev"
  "qt6-base qt6-base-dev"
)
TRIPLET=x86_64-w64-mingw32
MINGW_ROOT=/usr/$TRIPLET
TOOLCHAIN=$repo/cmake/toolchains/mingw-w64.cmake

installed_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }
source_version() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true; }
upstream() { local v=${1#*:}; echo "${v%-*}"; }

# apt-get source needs deb-src entries. When the machine has none, one is added for each
# archive and suite of its existing deb entries (the one-line and the deb822 formats both).
ensure_deb_src() {
  if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:'; then
    return
  fi
  local list=/etc/apt/sources.list.d/vocarel-deb-src.sources
  echo "build-windows-deps: no deb-src entry found; adding $list (sources of the same archives and suites as the deb entries)" >&2
  local SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      # Each deb822 stanza whose Types has "deb", copied with Types: deb-src.
      awk 'BEGIN { RS=""; ORS="\n\n" }
           /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
             sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      # One-line entries become deb822 stanzas too, so that one file holds them all.
      awk '$1 == "deb" {
             i = 2; opts = ""
             if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
             uri = $i; suite = $(i + 1); comps = ""
             for (j = i + 2; j <= NF; j++) comps = comps (comps ? " " : "") $j
             print "Types: deb-src\nURIs: " uri "\nSuites: " suite "\nComponents: " comps "\n" }' "$f"
    done
  } | $SUDO tee "$list" >/dev/null
  $SUDO apt-get update -qq >&2
}

# The source version to build: the host package's own when the archive still has it, else the
# archive's newest (a security update replaced it). Qt and protobuf must keep the host's
# upstream version, since the host's moc and protoc generate code for them.
chosen_version() {
  local src=$1 host=$2 want available newest
  want=$(source_version "$host")
  [ -n "$want" ] || { echo "build-windows-deps: $host is not installed (run scripts/install-deps.sh)" >&2; exit 1; }
  available=$(apt-cache showsrc "$src" 2>/dev/null | awk -v p="$src" '/^Package:/ { ok = ($2 == p) } ok && /^Version:/ { print $2 }')
  if grep -qxF "$want" <<<"$available"; then
    echo "$want"
    return
  fi
  newest=""
  while read -r v; do
    [ -n "$v" ] || continue
    if [ -z "$newest" ] || dpkg --compare-versions "$v" gt "$newest"; then newest=$v; fi
  done <<<"$available"
  [ -n "$newest" ] || { echo "build-windows-deps: no source package $src in the archive" >&2; exit 1; }
  case "$src" in
    qt6-base|protobuf)
      if [ "$(upstream "$newest")" != "$(upstream "$want")" ]; then
        echo "build-windows-deps: $src $want is gone from the archive and $newest is another upstream version than the host's $host; upgrade $host first" >&2
        exit 1
      fi ;;
  esac
  echo "$newest"
}

versions() {
  local entry src host
  for entry in "${LIBRARIES[@]}"; do
    read -r src host <<<"$entry"
    echo "$src $(chosen_version "$src" "$host")"
  done
  echo "zlib $(installed_version libz-mingw-w64-dev)"
  echo "boost $(source_version libboost-dev)"
  echo "nlohmann-json $(source_version nlohmann-json3-dev)"
  echo "mingw-g++ $(installed_version g++-mingw-w64-x86-64-posix)"
  echo "mingw-w64 $(installed_version mingw-w64-x86-64-dev)"
  echo "recipe $RECIPE"
}

ensure_deb_src
cache_root=${VOCAREL_WINDOWS_DEPS_CACHE:-$HOME/.cache/vocarel/windows-deps}
version_list=$(versions)
key=$(printf '%s\n' "$version_list" | sha256sum | cut -c1-16)
prefix=$cache_root/$key

case "${1:-}" in
  --prefix) echo "$prefix"; exit 0 ;;
  --check) [ -f "$prefix/.complete" ]; exit $? ;;
  "") ;;
  *) echo "usage: $0 [--prefix|--check]" >&2; exit 2 ;;
esac

if [ -f "$prefix/.complete" ]; then
  echo "build-windows-deps: up to date in $prefix"
  echo "$prefix"
  exit 0
fi

JOBS=${JOBS:-$(nproc)}
mkdir -p "$cache_root"
# One build per key at a time; a second caller waits and then finds the prefix complete.
exec 9>"$cache_root/$key.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

bash scripts/install-deps.sh

work=$cache_root/work-$key
stamps=$prefix/.stamps
mkdir -p "$prefix" "$work/src" "$work/build" "$stamps"
started=$(date +%s)
echo "build-windows-deps: building into $prefix with $JOBS jobs"
printf '%s\n' "$version_list" | sed 's/^/  /'

# Fetches and unpacks one source package at the host's version; prints its folder.
fetch_source() {
  local src=$1 version=$2
  local dir
  dir=$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$src-*" | head -1)
  if [ -z "$dir" ]; then
    (cd "$work/src" && apt-get source -qq --only-source "$src=$version" >&2)
    dir=$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$src-*" | head -1)
  fi
  [ -n "$dir" ] || { echo "build-windows-deps: could not unpack $src $version" >&2; exit 1; }
  echo "$dir"
}

cmake_common=(
  -G Ninja
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_INSTALL_LIBDIR=lib
)
export VOCAREL_WINDOWS_DEPS=$prefix

cmake_build() {
  local name=$1 source=$2
  shift 2
  local build=$work/build/$name
  rm -rf "$build"
  cmake -S "$source" -B "$build" "${cmake_common[@]}" "$@" >"$work/build/$name.configure.log" 2>&1 \
    || { tail -40 "$work/build/$name.configure.log"; exit 1; }
  cmake --build "$build" -j "$JOBS" >"$work/build/$name.build.log" 2>&1 \
    || { tail -60 "$work/build/$name.build.log"; exit 1; }
  cmake --install "$build" >"$work/build/$name.install.log" 2>&1 \
    || { tail -40 "$work/build/$name.install.log"; exit 1; }
  rm -rf "$build"
}

build_pcre2() {
  # 16-bit as well: Qt's regular expressions use it.
  cmake_build pcre2 "$1" -DBUILD_SHARED_LIBS=ON -DBUILD_STATIC_LIBS=OFF -DPCRE2_BUILD_PCRE2_16=ON \
    -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=ON
}

build_openssl() {
  local build=$work/build/openssl
  rm -rf "$build"
  cp -a "$1" "$build"
  (
    cd "$build" &&
      CC=$TRIPLET-gcc-posix CXX=$TRIPLET-g++-posix AR=$TRIPLET-ar RANLIB=$TRIPLET-ranlib RC=$TRIPLET-windres \
        perl Configure mingw64 shared no-tests --prefix="$prefix" --libdir=lib --openssldir="$prefix/ssl" &&
      make -j "$JOBS" build_sw &&
      make install_sw
  ) >"$work/build/openssl.log" 2>&1 || { tail -60 "$work/build/openssl.log"; exit 1; }
  rm -rf "$build"
}

build_curl() {
  # Schannel does the TLS and Windows the IDN, so libcurl needs no OpenSSL of its own.
  cmake_build curl "$1" -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DUSE_WIN32_IDN=ON -DUSE_LIBIDN2=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DCURL_ZLIB=ON -DENABLE_MANUAL=OFF
}

build_libsdl2() {
  cmake_build sdl2 "$1" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF
}

build_libsdl2_mixer() {
  # MP3 through the bundled dr_mp3 and Ogg Vorbis through stb, nothing vendored beyond them.
  cmake_build sdl2_mixer "$1" -DBUILD_SHARED_LIBS=ON -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON -DSDL2MIXER_WAVPACK=OFF
}

build_protobuf() {
  # Static, as the Linux program links it; the host's protoc of the same version generates the code.
  cmake_build protobuf "$1" -DBUILD_SHARED_LIBS=OFF -Dprotobuf_BUILD_SHARED_LIBS=OFF -Dprotobuf_BUILD_TESTS=OFF \
    -Dprotobuf_BUILD_PROTOC_BINARIES=OFF -Dprotobuf_BUILD_LIBPROTOC=OFF -Dprotobuf_WITH_ZLIB=OFF \
    -Dprotobuf_BUILD_EXAMPLES=OFF -Dprotobuf_INSTALL=ON
}

build_utf8proc() {
  cmake_build utf8proc "$1" -DBUILD_SHARED_LIBS=ON -DUTF8PROC_ENABLE_TESTING=OFF
}

build_libogg() {
  # Static, inside libFLAC's DLL: the program itself needs nothing of Ogg.
  cmake_build libogg "$1" -DBUILD_SHARED_LIBS=OFF -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

build_flac() {
  cmake_build flac "$1" -DBUILD_SHARED_LIBS=ON -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF
}

build_simdjson() {
  # Static, as one more DLL would buy nothing.
  cmake_build simdjson "$1" -DBUILD_SHARED_LIBS=OFF -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON
}

build_qt6_base() {
  # Core, Gui and Widgets with the windows platform plugin; Debian's moc, rcc and uic
  # (QT_HOST_PATH) serve the cross build and every consumer of it.
  # Debian's trimmed source has no wintab, and MinGW no wintab.h: no tablet events. Without
  # Direct2D the DirectWrite 3 font database does not link either.
  cmake_build qtbase "$1" -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_pkg_config=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_system_zlib=ON -DFEATURE_system_pcre2=ON \
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
}

# Header-only libraries of the host, reachable inside the prefix: the cross build looks only
# there and in the MinGW tree.
link_host_headers() {
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  ln -sfn /usr/include/boost "$prefix/include/boost"
  ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
  local config
  config=$(dirname "$(dpkg -L nlohmann-json3-dev | grep '/nlohmann_jsonConfig.cmake$' | head -1)")
  rm -rf "$prefix/share/cmake/nlohmann_json"
  mkdir -p "$prefix/share/cmake/nlohmann_json"
  cp "$config"/*.cmake "$prefix/share/cmake/nlohmann_json/"
  # The package's config finds its headers two folders above itself: in the prefix, the links above.
  sed -i 's|^get_filename_component(PACKAGE_PREFIX_DIR .*|set(PACKAGE_PREFIX_DIR "${CMAKE_CURRENT_LIST_DIR}/../../..")|' \
    "$prefix/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake"
}

# zlib is Debian's MinGW build; its DLL goes beside the others, where the program is deployed from.
copy_zlib() {
  mkdir -p "$prefix/bin"
  cp "$MINGW_ROOT/lib/zlib1.dll" "$prefix/bin/"
}

# The licence terms of everything shipped beside the program, from the Debian packages'
# copyright files (which name every licence in a source tree).
copy_licences() {
  local dir=$prefix/share/licenses
  mkdir -p "$dir"
  local src version tree
  while read -r src version; do
    case "$src" in zlib|boost|nlohmann-json|mingw-g++|mingw-w64|recipe) continue ;; esac
    tree=$(fetch_source "$src" "$version")
    cp "$tree/debian/copyright" "$dir/$src.txt"
  done <<<"$version_list"
  cp /usr/share/doc/libz-mingw-w64-dev/copyright "$dir/zlib.txt"
  # libstdc++, libgcc and winpthreads: GCC's runtime library exception and the MinGW-w64 terms.
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$dir/gcc-runtime.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$dir/mingw-w64.txt"
}

while read -r src version; do
  case "$src" in zlib|boost|nlohmann-json|mingw-g++|mingw-w64|recipe) continue ;; esac
  fn=build_${src//-/_}
  stamp=$stamps/$src-$(declare -f "$fn" cmake_build | sha256sum | cut -c1-12)
  [ -f "$stamp" ] && continue
  step_started=$(date +%s)
  dir=$(fetch_source "$src" "$version")
  echo "build-windows-deps: $src $version"
  "$fn" "$dir"
  touch "$stamp"
  echo "build-windows-deps: $src done in $(($(date +%s) - step_started)) s"
done <<<"$version_list"
link_host_headers
copy_zlib
copy_licences

printf '%s\n' "$version_list" >"$prefix/versions.txt"
rm -rf "$work"
touch "$prefix/.complete"
echo "build-windows-deps: complete in $(($(date +%s) - started)) s: $prefix"
echo "$prefix"
