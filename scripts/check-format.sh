#!/usr/bin/env bash
# Fails when a C or C++ source file of the project differs from what clang-format makes of it
# under .clang-format; `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --with-format --no-build
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "check-format: $(git ls-files '*.c' '*.cpp' '*.h' | wc -l) files as .clang-format writes them"
