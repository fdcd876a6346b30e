#!/usr/bin/env bash
# Sets up, builds and opens the sample message (or the message named) in the viewer.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
exec "$top/build/tools/mimedump" "${1:-$top/examples/welcome.eml}"
