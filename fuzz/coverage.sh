#!/usr/bin/env bash
# Line coverage of source files by the fuzz targets' corpora: builds the targets with clang's
# source-based coverage in build-cov (COVERAGE_BUILD_DIR), runs each target once over its
# working corpus (fuzz/corpus-work/<target>/, or CORPUS_DIR/<target>/), seeds and regression
# inputs, and prints llvm-cov's report of the files named (all of the component's by default).
#
#   fuzz/coverage.sh [TARGET...] [-- FILE...]
#   FILE: a path from the top of the tree, such as mimedocs/DisplayText.cpp
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${COVERAGE_BUILD_DIR:-$root/build-cov}"
corpus="${CORPUS_DIR:-$here/corpus-work}"

targets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
files=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(message load header_words mail_date mailbox output)
[ ${#files[@]} -gt 0 ] || files=(mimedocs tools)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIMEVIEW_BUILD_FUZZ=ON -DMIMEVIEW_BUILD_VIEWER=OFF \
    -DMIMEVIEW_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
ninja -C "$build" -j 8 "${targets[@]/#/fuzz_}" >/dev/null

[ -d "$corpus/seeds" ] || "$here/make-seeds.sh" "$corpus/seeds" >/dev/null
profiles="$build/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
for t in "${targets[@]}"; do
    inputs=()
    for d in "$corpus/$t" "$corpus/seeds/$t" "$here/regressions/$t"; do
        [ -d "$d" ] && inputs+=("$d")
    done
    [ ${#inputs[@]} -gt 0 ] || continue
    LLVM_PROFILE_FILE="$profiles/$t-%p.profraw" ASAN_OPTIONS=detect_leaks=0 \
        "$build/fuzz/fuzz_$t" -runs=0 -rss_limit_mb=4096 "${inputs[@]}" >/dev/null 2>&1
    objects+=(-object "$build/fuzz/fuzz_$t")
done
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
cd "$root"
llvm-cov report "${objects[@]:1}" -instr-profile="$profiles/all.profdata" "${files[@]}"
