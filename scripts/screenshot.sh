#!/usr/bin/env bash
# Takes the README's screenshots of the viewer window on a virtual X display:
#   docs/screenshot.png            the window at its own size on examples/welcome.eml
#   docs/screenshot-maximised.png  the window maximised by a window manager (openbox) on
#                                  examples/long-header.eml, whose header needs the scroll bar
#   docs/screenshot-dark.png       the window with a dark palette (qt6ct's "darker" colour
#                                  scheme, Qt's Fusion style) on examples/welcome.eml
#   docs/screenshot-rtl.png        the window at 800 x 500 on examples/right-to-left.eml:
#                                  Hebrew and Arabic beside Latin, marks and emoji sequences
#   docs/screenshot-find.png       the find bar (Ctrl+F) finding "viewer" in examples/welcome.eml
#   docs/screenshot-source.png     the source window (Ctrl+U) of examples/welcome.eml
#
# usage: scripts/screenshot.sh                          every picture
#        scripts/screenshot.sh MESSAGE PNG              the window at its own size on MESSAGE
#        scripts/screenshot.sh --maximised MESSAGE PNG  maximised on MESSAGE
#        scripts/screenshot.sh --dark MESSAGE PNG       with the dark palette on MESSAGE
#        scripts/screenshot.sh --find TEXT MESSAGE PNG  the find bar finding TEXT in MESSAGE
#        scripts/screenshot.sh --source MESSAGE PNG     the source window of MESSAGE
# Needs a built viewer (build/viewer/mimeview, or $BUILD_DIR/viewer/mimeview), xvfb-run,
# xwininfo, ImageMagick's import, openbox, wmctrl, xdotool and qt6ct: scripts/setup.sh
# --with-screenshot installs them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Inside the virtual display: start the viewer, wait until its window can be grabbed, give it a
# moment to paint, grab it, and close the viewer. With a window manager (maximised, or a size
# of its own), the manager runs first; maximised, the whole screen is grabbed, its title bar
# included.
if [ "${1:-}" = --inside ]; then
    viewer=$2 message=$3 out=$4 mode=$5 tries=0 pids=()
    trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
    if [ "$mode" != plain ] && [ "$mode" != dark ]; then
        openbox &
        pids+=($!)
        until wmctrl -m >/dev/null 2>&1; do sleep 0.1; done
    fi
    "$viewer" "$message" &
    pids+=($!)
    # The title is "Form1", then the message's name once it is open.
    until window=$(xwininfo -root -tree -int 2>/dev/null |
        awk '/"Form1( |")/ && !found { print $1; found = 1 }') && [ -n "$window" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "${pids[-1]}" 2>/dev/null; then
            echo "screenshot: the viewer window did not appear" >&2
            exit 1
        fi
        sleep 0.1
    done
    case $mode in
    maximised)
        sleep 0.5
        wmctrl -r Form1 -b add,maximized_vert,maximized_horz
        sleep 1
        import -window root -silent "$out"
        ;;
    sized=*)
        sleep 0.5
        size=${mode#sized=}
        wmctrl -r Form1 -e "0,40,40,${size%x*},${size#*x}"
        sleep 1
        window=$(xwininfo -root -tree -int | awk '/"Form1( |")/ && !found { print $1; found = 1 }')
        import -window "$window" -silent "$out"
        ;;
    find=*)
        # The keys as a user types them, into the window the manager made active.
        sleep 0.5
        xdotool windowactivate --sync "$window"
        xdotool key --clearmodifiers ctrl+f
        xdotool type --delay 40 "${mode#find=}"
        sleep 1
        import -window "$window" -silent "$out"
        ;;
    source)
        sleep 0.5
        xdotool windowactivate --sync "$window"
        xdotool key --clearmodifiers ctrl+u
        tries=0
        until source=$(xwininfo -root -tree -int 2>/dev/null |
            awk '/"Form1 .* Source"/ && !found { print $1; found = 1 }') && [ -n "$source" ]; do
            tries=$((tries + 1))
            [ "$tries" -le 50 ] || { echo "screenshot: no source window" >&2; exit 1; }
            sleep 0.1
        done
        sleep 1
        import -window "$source" -silent "$out"
        ;;
    *)
        sleep 1
        import -window "$window" -silent "$out"
        ;;
    esac
    exit 0
fi

viewer=${BUILD_DIR:-$top/build}/viewer/mimeview
if [ ! -x "$viewer" ]; then
    echo "screenshot: $viewer is missing; build the project first" >&2
    exit 1
fi
for tool in xvfb-run xwininfo import openbox wmctrl xdotool; do
    command -v "$tool" >/dev/null || {
        echo "screenshot: $tool is missing; run scripts/setup.sh --with-screenshot" >&2
        exit 1
    }
done

shoot() {  # MESSAGE PNG MODE (plain, maximised, dark, sized=WxH, find=TEXT or source)
    local message out config
    message=$(realpath "$1")
    out=$(realpath -m "$2")
    mkdir -p "$(dirname "$out")"
    config=$(mktemp -d)
    local -a theme=(env -u QT_QPA_PLATFORMTHEME XDG_CONFIG_HOME="$config")
    if [ "$3" = dark ]; then
        [ -d /usr/share/qt6ct/colors ] || {
            echo "screenshot: qt6ct is missing; run scripts/setup.sh --with-screenshot" >&2
            exit 1
        }
        # A dark desktop theme as a user sets it: qt6ct's platform theme and colour scheme.
        mkdir -p "$config/qt6ct"
        printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\nstyle=Fusion\n' \
            /usr/share/qt6ct/colors/darker.conf >"$config/qt6ct/qt6ct.conf"
        theme+=(QT_QPA_PLATFORMTHEME=qt6ct)
    fi
    # 96 dots per inch, the size the window is laid out for; the zone and locale are pinned so
    # the DATE line comes out the same on every machine.
    "${theme[@]}" TZ=UTC LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$0" --inside "$viewer" "$message" "$out" "$3"
    rm -rf "$config"
    echo "screenshot: wrote $out"
}

case "${1:-}" in
"")
    shoot "$top/examples/welcome.eml" "$top/docs/screenshot.png" plain
    shoot "$top/examples/long-header.eml" "$top/docs/screenshot-maximised.png" maximised
    shoot "$top/examples/welcome.eml" "$top/docs/screenshot-dark.png" dark
    shoot "$top/examples/right-to-left.eml" "$top/docs/screenshot-rtl.png" sized=800x500
    shoot "$top/examples/welcome.eml" "$top/docs/screenshot-find.png" find=viewer
    shoot "$top/examples/welcome.eml" "$top/docs/screenshot-source.png" source
    ;;
--find) shoot "$3" "$4" "find=$2" ;;
--source) shoot "$2" "$3" source ;;
--maximised) shoot "$2" "$3" maximised ;;
--dark) shoot "$2" "$3" dark ;;
*) shoot "$1" "${2:-$top/docs/screenshot.png}" plain ;;
esac
