#!/usr/bin/env bash
# Sets up, builds and runs every test (component, tool and viewer).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
ctest --test-dir "$top/build" --output-on-failure -j "$(nproc)"
