#!/usr/bin/env bash
# Installs the Debian package as a user would (apt-get install ./mimeview_*.deb, which also
# brings in its dependencies), checks that the programs run and that their manual pages
# show, then removes the package again and checks that none of its files is left.
# It changes the machine: run it by hand, as root or with sudo, on a Debian 12 system
# where mimeview is not installed yet.
#
# usage: scripts/try-package.sh [PACKAGE.deb]   (default: build-deb's, made by package.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -gt 1 ]; then
    echo "usage: $0 [PACKAGE.deb]" >&2
    exit 2
fi
if [ $# -eq 1 ]; then
    deb=$(realpath "$1")
else
    debs=("$top"/build-deb/mimeview_*.deb)
    [ -e "${debs[0]}" ] || "$top/scripts/package.sh"
    debs=("$top"/build-deb/mimeview_*.deb)
    deb=${debs[0]}
fi
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
if dpkg-query -W -f='${Status}' mimeview 2>/dev/null | grep -q 'ok installed'; then
    echo "try-package: mimeview is installed already; remove it first" >&2
    exit 1
fi

# apt's download user must be able to read the file, wherever the build folder lies.
staging=$(mktemp -d)
chmod 755 "$staging"
cp "$deb" "$staging/"
staged=$staging/$(basename "$deb")
chmod 644 "$staged"
installed=0
cleanup() {
    if [ "$installed" -eq 1 ]; then
        "${sudo[@]}" apt-get purge -y -q mimeview >/dev/null || true
    fi
    rm -rf "$staging"
}
trap cleanup EXIT

check_tag=try-package
check_verbose=1
. "$top/scripts/checks.sh"
output_is() { [ "$("${@:2}")" = "$1" ]; }  # standard output only
output_has() { grep -Eq "$1" <<<"$("${@:2}")"; }

export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get install -y -q "$staged" | sed '/^(Reading database/d'
installed=1

version=$(dpkg-deb --field "$deb" Version)
version=${version%-*}
check "mimedump is /usr/bin/mimedump" output_is /usr/bin/mimedump command -v mimedump
check "mimeview is /usr/bin/mimeview" output_is /usr/bin/mimeview command -v mimeview
check "mimedump --version" output_is "mimedump $version" mimedump --version
check "mimeview --version" output_is "mimeview $version" env QT_QPA_PLATFORM=offscreen mimeview --version
check "mimedump reads a message" output_has $'^welcome.png\tIMAGE/PNG\t121$' \
    mimedump "$top/examples/welcome.eml"
check "mimedump reads standard input" output_has $'^welcome.png\tIMAGE/PNG\t121$' \
    sh -c 'cat "$1" | mimedump -' sh "$top/examples/welcome.eml"
for page in mimedump mimeview; do
    check "man -w $page" output_is "/usr/share/man/man1/$page.1.gz" man -w "$page"
    check "man $page" output_has "^ +$page +- " env MANWIDTH=80 man "$page"
done
check "desktop entry" desktop-file-validate /usr/share/applications/mimeview.desktop
check "metainfo" quietly appstreamcli validate --no-net \
    /usr/share/metainfo/org.example.mimeview.metainfo.xml

"${sudo[@]}" apt-get purge -y -q mimeview | sed '/^(Reading database/d'
installed=0
left=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print substr($6, 2) }' |
    while read -r file; do [ ! -e "$file" ] || echo "$file"; done)
check "removed" [ -z "$(dpkg-query -W -f='${Status}' mimeview 2>/dev/null | grep 'ok installed')" ]
check "no file left" [ -z "$left" ]

check_summary
