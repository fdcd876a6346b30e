#!/usr/bin/env bash
# Sets up, builds and opens the sample message (or the message named) in the viewer.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
message=${1:-$top/examples/welcome.eml}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display to open the viewer on; showing the message with mimedump instead" >&2
    exec "$top/build/tools/mimedump" "$message"
fi
exec "$top/build/viewer/mimeview" "$message"
