#!/usr/bin/env bash
# Installs what the project needs from Debian's packages (only what is missing), then
# configures and builds it in build/.
#
# usage: scripts/setup.sh [--with-fuzz] [--with-bench] [--with-screenshot]
#                         [--with-accessibility] [--with-package] [--with-format] [--no-build]
#   --with-fuzz        also clang and its sanitizer runtime, for the fuzz targets
#   --with-bench       also Google Benchmark and the benchmark peers (GMime, ripMIME,
#                      munpack, hyperfine), and the test messages of Python's email package
#                      that scripts/compare-python-email.py reads
#   --with-screenshot  also Xvfb, ImageMagick, openbox, wmctrl, qt6ct (a dark palette) and
#                      emoji and Devanagari fonts, to take the README screenshots
#                      (and xdotool, to drive the window by hand on a virtual display)
#   --with-accessibility  also Xvfb, D-Bus, AT-SPI and python3-pyatspi, for
#                      scripts/accessibility-check.sh (a screen reader's view of the window)
#   --with-package     also what builds and checks the Debian package (dpkg-shlibdeps,
#                      file, the AppStream and desktop-entry validators, man)
#   --with-format      also clang-format, for scripts/check-format.sh
# The sanitizer suite needs nothing more: GCC brings its own sanitizer runtime.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

packages=(
    g++ cmake ninja-build pkg-config
    libgtest-dev libgmock-dev
    libicu-dev libxml2-dev libssl-dev qt6-base-dev qt6-qpa-plugins qt6-translations-l10n shared-mime-info
    media-types tzdata
    poppler-utils  # pdftotext, which the print test reads its PDF back with
)
build=1
for arg in "$@"; do
    case $arg in
    --with-fuzz) packages+=(clang libclang-rt-dev) ;;
    --with-bench) packages+=(libbenchmark-dev libgmime-3.0-dev ripmime mpack hyperfine python3 time linux-perf valgrind
                             libpython3.11-testsuite) ;;
    --with-screenshot) packages+=(xvfb xauth x11-utils imagemagick openbox wmctrl xdotool qt6ct
                                 fonts-noto-color-emoji fonts-lohit-deva) ;;
    --with-accessibility) packages+=(xvfb xauth dbus dbus-x11 at-spi2-core python3-pyatspi) ;;
    --with-package) packages+=(dpkg-dev file appstream desktop-file-utils man-db) ;;
    --with-format) packages+=(clang-format) ;;
    --no-build) build=0 ;;
    *) echo "usage: $0 [--with-fuzz] [--with-bench] [--with-screenshot] [--with-accessibility] [--with-package] [--with-format] [--no-build]" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ "$build" -eq 1 ]; then
    # CI's builds refuse warnings; a user's newer compiler may warn where ours does not.
    werror=OFF
    [ -z "${CI:-}" ] || werror=ON
    cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMIMEVIEW_WERROR="$werror" >/dev/null
    cmake --build "$top/build"
fi
