# The checks of scripts/package.sh and scripts/try-package.sh, sourced by both. Set
# check_tag (the word that starts each report) and, to report passes as well, check_verbose=1.
failed=0
passed=0
check() {  # check WHAT COMMAND...: runs the command, counts and reports its result
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        [ "${check_verbose:-0}" -eq 0 ] || echo "$check_tag: ok: $what"
    else
        failed=$((failed + 1))
        echo "$check_tag: FAILED: $what" >&2
    fi
}
quietly() {  # runs a validator, showing what it said only when it fails
    local said
    said=$("$@" 2>&1) || { echo "$said" >&2; return 1; }
}
check_summary() {  # the count; fails when a check did
    echo "$check_tag: $passed checks passed, $failed failed"
    [ "$failed" -eq 0 ]
}
