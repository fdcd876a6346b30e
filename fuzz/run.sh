#!/usr/bin/env bash
# Runs one fuzz target for a given number of seconds on its working corpus
# (fuzz/corpus-work/<target>/, kept between runs and never committed), its seeds and its
# regression inputs; new inputs go to the working corpus, a crash to
# fuzz/corpus-work/artifacts/. Exit status 0 when the run found nothing. Once its cause is
# fixed, a crash input is kept as fuzz/regressions/<target>/<what-it-shows>, which the
# tests (FuzzRegressions.Replay) replay through the same checks.
#
#   fuzz/run.sh TARGET SECONDS [WORKERS] [-- LIBFUZZER-OPTION...]
#   TARGET: message | load | header_words | mail_date | mailbox | output | html_text | tnef; WORKERS > 1 fuzzes in that many processes
#   sharing the corpus (libFuzzer's fork mode). BUILD_DIR (default build-fuzz) holds the
#   built targets.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
target="${1:?usage: fuzz/run.sh TARGET SECONDS [WORKERS] [-- OPTIONS]}"
seconds="${2:?usage: fuzz/run.sh TARGET SECONDS [WORKERS] [-- OPTIONS]}"
workers="${3:-1}"
shift $(( $# < 3 ? $# : 3 ))
[ "${1:-}" = "--" ] && shift

build="${BUILD_DIR:-$root/build-fuzz}"
binary="$build/fuzz/fuzz_$target"
[ -x "$binary" ] || { echo "fuzz/run.sh: $binary is not built (scripts/fuzz.sh builds it)" >&2; exit 2; }

work="$here/corpus-work"
seeds="$work/seeds/$target"
[ -d "$seeds" ] || "$here/make-seeds.sh" "$work/seeds" >/dev/null
mkdir -p "$work/$target" "$work/artifacts" "$here/regressions/$target"

# Inputs are bounded so that one run is milliseconds; size-dependent faults are the
# hostile-input tests' business. A unit slower than the timeout counts as a hang.
case "$target" in
    message) max_len=16384 ;;
    load) max_len=4096 ;;
    header_words) max_len=4096 ;;
    mail_date) max_len=256 ;;
    mailbox) max_len=8192 ;;
    output) max_len=16384 ;;
    html_text) max_len=16384 ;;
    tnef) max_len=8192 ;;
    *) echo "fuzz/run.sh: unknown target $target" >&2; exit 2 ;;
esac

# The output target reads whole messages, as the message target does.
dict="$target"
[ "$target" = output ] && dict=message
options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048
         -dict="$here/$dict.dict" -artifact_prefix="$work/artifacts/$target-"
         -print_final_stats=1)
[ "$workers" -gt 1 ] && options+=(-fork="$workers")

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
exec "$binary" "${options[@]}" "$@" "$work/$target" "$seeds" "$here/regressions/$target"
