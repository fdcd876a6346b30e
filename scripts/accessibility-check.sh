#!/usr/bin/env bash
# Reads the viewer's window as a screen reader (Orca) does: under Xvfb, with a D-Bus session
# and the AT-SPI bus, the viewer opens MESSAGE and python3-pyatspi finds its header box, body
# box and attachment list by their accessible names, reads both boxes' text, moves the caret
# and selects through the text interface, and listens for the caret and selection events.
#
# usage: scripts/accessibility-check.sh [MESSAGE]   (default: examples/right-to-left.eml)
# Needs a built viewer (build/viewer/mimeview, or $BUILD_DIR/viewer/mimeview) and
# scripts/setup.sh --with-accessibility. Prints what it read; exits 1 when a check fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = --inside ]; then
    viewer=$2 message=$3 pids=()
    trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
    # The accessibility bus, as a desktop session starts it; Qt finds it through the session.
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    pids+=($!)
    sleep 1
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$viewer" "$message" &
    pids+=($!)
    MESSAGE="$message" /usr/bin/python3 - <<'EOF'
import os
import sys
import time

import pyatspi

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def find_app(name, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def find(node, name):
    if node is None:
        return None
    if node.name == name:
        return node
    for child in node:
        found = find(child, name)
        if found is not None:
            return found
    return None


app = find_app("mimeview")
check(app is not None, "the viewer is on the accessibility bus")
if app is None:
    sys.exit(1)
# The message opens from the event loop: wait until the header box holds it.
header = body = attachments = None
end = time.time() + 20
while time.time() < end:
    header = find(app, "Message header")
    body = find(app, "Message body")
    attachments = find(app, "Attachments")
    if header is not None and header.queryText().getText(0, -1).startswith("FROM="):
        break
    time.sleep(0.2)
for node, name in ((header, "Message header"), (body, "Message body"),
                   (attachments, "Attachments")):
    check(node is not None, "found %r (%s)" % (name, node.getRoleName() if node else "-"))
if header is None or body is None:
    sys.exit(1)

header_text = header.queryText()
body_text = body.queryText()
head = header_text.getText(0, -1)
whole = body_text.getText(0, -1)
print("--- header, as read:\n" + head)
print("--- body, as read (first 400 characters):\n" + whole[:400])
print("---")
expected = open(os.environ["MESSAGE"], "rb").read()
check(head.startswith("FROM=") and "SUBJECT=" in head, "the header box reads FROM= .. SUBJECT=")
check(header_text.characterCount == len(head.encode("utf-16-le")) // 2 or
      header_text.characterCount == len(head), "the header's character count")
check(len(whole) > 0 and whole.splitlines()[0] in expected.decode("utf-8", "replace"),
      "the body box reads the message's first line")
check(body.getState().contains(pyatspi.STATE_MULTI_LINE), "the body box is multi-line")

events = []


def heard(event):
    events.append(event.type)


pyatspi.Registry.registerEventListener(heard, "object:text-caret-moved",
                                       "object:text-selection-changed")
body_text.setCaretOffset(3)
if body_text.getNSelections():
    body_text.setSelection(0, 0, 3)
else:
    body_text.addSelection(0, 3)
end = time.time() + 3
while time.time() < end and len(set(events)) < 2:
    pyatspi.Registry.pumpQueuedEvents()
    time.sleep(0.05)
check(body_text.caretOffset == 3, "the caret moved to offset 3 (%d)" % body_text.caretOffset)
start, stop = body_text.getSelection(0)
check((start, stop) == (0, 3), "the selection is 0..3 (%d..%d)" % (start, stop))
check(any("caret" in e for e in events), "heard the caret move")
check(any("selection" in e for e in events), "heard the selection change")
line = body_text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)
check(line[0] == whole.split("\n")[0] + "\n" or whole.startswith(line[0]),
      "the line at offset 0: %r" % line[0])
word = body_text.getTextAtOffset(1, pyatspi.TEXT_BOUNDARY_WORD_START)
print("word at offset 1: %r" % (word[0],))
extents = body_text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
check(extents[2] > 0 and extents[3] > 0, "the first character has a place on screen %r" % (extents,))
sys.exit(1 if failures else 0)
EOF
    exit $?
fi

viewer=${BUILD_DIR:-$top/build}/viewer/mimeview
message=$(realpath "${1:-$top/examples/right-to-left.eml}")
if [ ! -x "$viewer" ]; then
    echo "accessibility-check: $viewer is missing; build the project first" >&2
    exit 1
fi
for tool in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || {
        echo "accessibility-check: $tool is missing; run scripts/setup.sh --with-accessibility" >&2
        exit 1
    }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || {
    echo "accessibility-check: python3-pyatspi is missing; run scripts/setup.sh --with-accessibility" >&2
    exit 1
}
TZ=UTC LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    dbus-run-session -- "$0" --inside "$viewer" "$message"
