#!/usr/bin/env bash
# Takes a screenshot of the viewer window showing a message (examples/welcome.eml unless one
# is named), on a virtual X display, and writes it to docs/screenshot.png (or the file named).
#
# usage: scripts/screenshot.sh [MESSAGE [PNG]]
# Needs a built viewer (build/viewer/mimeview, or $BUILD_DIR/viewer/mimeview), xvfb-run,
# xwininfo and ImageMagick's import: scripts/setup.sh --with-screenshot installs them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Inside the virtual display: start the viewer, wait until its window can be grabbed, give it a
# moment to paint, grab it, and close the viewer.
if [ "${1:-}" = --inside ]; then
    viewer=$2 message=$3 out=$4 tries=0
    "$viewer" "$message" &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    until window=$(xwininfo -name Form1 -int 2>/dev/null | awk '/Window id:/ { print $4 }') &&
        [ -n "$window" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "screenshot: the viewer window did not appear" >&2
            exit 1
        fi
        sleep 0.1
    done
    sleep 1
    import -window "$window" -silent "$out"
    exit 0
fi

viewer=${BUILD_DIR:-$top/build}/viewer/mimeview
message=$(realpath "${1:-$top/examples/welcome.eml}")
out=$(realpath -m "${2:-$top/docs/screenshot.png}")

if [ ! -x "$viewer" ]; then
    echo "screenshot: $viewer is missing; build the project first" >&2
    exit 1
fi
for tool in xvfb-run xwininfo import; do
    command -v "$tool" >/dev/null || {
        echo "screenshot: $tool is missing; run scripts/setup.sh --with-screenshot" >&2
        exit 1
    }
done

mkdir -p "$(dirname "$out")"
# 96 dots per inch, the size the window is laid out for; the zone and locale are pinned so the
# DATE line comes out the same on every machine.
TZ=UTC LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    "$0" --inside "$viewer" "$message" "$out"
echo "screenshot: wrote $out"
