#!/usr/bin/env bash
# Takes the README's screenshots of the viewer window on a virtual X display:
#   docs/screenshot.png            the window at its own size on examples/welcome.eml
#   docs/screenshot-maximised.png  the window maximised by a window manager (openbox) on
#                                  examples/long-header.eml, whose header needs the scroll bar
#
# usage: scripts/screenshot.sh                          both pictures
#        scripts/screenshot.sh MESSAGE PNG              the window at its own size on MESSAGE
#        scripts/screenshot.sh --maximised MESSAGE PNG  maximised on MESSAGE
# Needs a built viewer (build/viewer/mimeview, or $BUILD_DIR/viewer/mimeview), xvfb-run,
# xwininfo, ImageMagick's import, openbox and wmctrl: scripts/setup.sh --with-screenshot
# installs them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Inside the virtual display: start the viewer, wait until its window can be grabbed, give it a
# moment to paint, grab it, and close the viewer. Maximised, a window manager runs first and the
# whole screen is grabbed, its title bar included.
if [ "${1:-}" = --inside ]; then
    viewer=$2 message=$3 out=$4 maximise=$5 tries=0 pids=()
    trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
    if [ "$maximise" = 1 ]; then
        openbox &
        pids+=($!)
        until wmctrl -m >/dev/null 2>&1; do sleep 0.1; done
    fi
    "$viewer" "$message" &
    pids+=($!)
    until window=$(xwininfo -name Form1 -int 2>/dev/null | awk '/Window id:/ { print $4 }') &&
        [ -n "$window" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "${pids[-1]}" 2>/dev/null; then
            echo "screenshot: the viewer window did not appear" >&2
            exit 1
        fi
        sleep 0.1
    done
    if [ "$maximise" = 1 ]; then
        sleep 0.5
        wmctrl -r Form1 -b add,maximized_vert,maximized_horz
        sleep 1
        import -window root -silent "$out"
    else
        sleep 1
        import -window "$window" -silent "$out"
    fi
    exit 0
fi

viewer=${BUILD_DIR:-$top/build}/viewer/mimeview
if [ ! -x "$viewer" ]; then
    echo "screenshot: $viewer is missing; build the project first" >&2
    exit 1
fi
for tool in xvfb-run xwininfo import openbox wmctrl; do
    command -v "$tool" >/dev/null || {
        echo "screenshot: $tool is missing; run scripts/setup.sh --with-screenshot" >&2
        exit 1
    }
done

shoot() {  # MESSAGE PNG MAXIMISE
    local message out
    message=$(realpath "$1")
    out=$(realpath -m "$2")
    mkdir -p "$(dirname "$out")"
    # 96 dots per inch, the size the window is laid out for; the zone and locale are pinned so
    # the DATE line comes out the same on every machine.
    TZ=UTC LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
        "$0" --inside "$viewer" "$message" "$out" "$3"
    echo "screenshot: wrote $out"
}

case "${1:-}" in
"")
    shoot "$top/examples/welcome.eml" "$top/docs/screenshot.png" 0
    shoot "$top/examples/long-header.eml" "$top/docs/screenshot-maximised.png" 1
    ;;
--maximised) shoot "$2" "$3" 1 ;;
*) shoot "$1" "${2:-$top/docs/screenshot.png}" 0 ;;
esac
