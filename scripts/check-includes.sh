#!/usr/bin/env bash
# Fails when the project's files include each other in a cycle, or a file of the component
# (mimedocs/) includes one outside it: each split keeps its shared types in the lower file, so
# the files stand in layers. Every #include "..." is resolved as the build resolves it, from
# the including file's folder, then the folders the targets add.
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(mimedocs tests testkit fuzz tools viewer bench)
declare -A tracked
files=$(git ls-files '*.h' '*.cpp')
while IFS= read -r file; do tracked[$file]=1; done <<<"$files"

edges=()
for file in "${!tracked[@]}"; do
    while IFS= read -r name; do
        for candidate in "$(dirname "$file")/$name" "${folders[@]/%//$name}"; do
            candidate=$(realpath -m --relative-to=. "$candidate")
            if [ -n "${tracked[$candidate]:-}" ]; then
                edges+=("$file $candidate")
                break
            fi
        done
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done

printf '%s\n' "${edges[@]}" | awk '
    NF == 2 { to[$1] = to[$1] " " $2; from[$1] = 1; count++
      if ($1 ~ /^mimedocs\// && $2 !~ /^mimedocs\//) { print "upward include: " $1 " -> " $2; bad = 1 } }
    # Depth first from every file; a file met again while it is on the path closes a cycle.
    function visit(node,   list, n, i) {
        state[node] = 1; path[++depth] = node
        n = split(to[node], list, " ")
        for (i = 1; i <= n; i++) {
            if (state[list[i]] == 1) { cycle(list[i]); bad = 1 }
            else if (state[list[i]] == 0) visit(list[i])
        }
        depth--; state[node] = 2
    }
    function cycle(node,   i, text) {
        for (i = depth; path[i] != node; i--) text = " -> " path[i] text
        print "include cycle: " node text " -> " node
    }
    END {
        for (node in from) if (state[node] == 0) visit(node)
        if (bad) exit 1
        print "check-includes: " count " includes, no cycle, none out of mimedocs/"
    }'
