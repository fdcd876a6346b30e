#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each of them, side by side,
# for SECONDS seconds (default 60) on its seed corpus, regression inputs and the working
# corpus of earlier runs. Fails when any target finds a crash, a leak, a hang or a sanitizer
# report; the input that did it is left in fuzz/corpus-work/artifacts/.
#
#   scripts/fuzz.sh [SECONDS] [WORKERS-PER-TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
workers="${2:-1}"
targets=(message load header_words mail_date mailbox output html_text tnef)
build=build-fuzz

scripts/setup.sh --with-fuzz --no-build

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIMEVIEW_WERROR=ON -DMIMEVIEW_BUILD_FUZZ=ON -DMIMEVIEW_BUILD_VIEWER=OFF -DMIMEVIEW_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" "${targets[@]/#/fuzz_}"

fuzz/make-seeds.sh
logs=fuzz/corpus-work/logs
mkdir -p "$logs"
pids=()
for t in "${targets[@]}"; do
    BUILD_DIR="$PWD/$build" fuzz/run.sh "$t" "$seconds" "$workers" > "$logs/$t.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    t="${targets[$i]}"
    if wait "${pids[$i]}"; then
        result=ok
    else
        result=FAILED
        status=1
    fi
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log" | tail -1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$logs/$t.log" | tail -1)"
    echo "fuzz_$t: $result, ${runs:-?} runs, ${rate:-?} exec/s," \
         "working corpus $(find "fuzz/corpus-work/$t" -type f | wc -l) files"
    if [ "$result" = FAILED ]; then
        grep -v '^#' "$logs/$t.log" | tail -40 >&2
    fi
done
exit "$status"
