#!/usr/bin/env bash
# Builds the Debian package from a Release build of the programs in build-deb/, then checks
# it without installing it: its metadata and file list with dpkg-deb, and the desktop entry,
# the AppStream metainfo and the manual pages it holds with Debian's validators.
# scripts/try-package.sh installs it for real.
#
# usage: scripts/package.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-deb

"$top/scripts/setup.sh" --with-package --no-build
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DMIMEVIEW_BUILD_TESTS=OFF -DMIMEVIEW_BUILD_BENCH=OFF -DMIMEVIEW_BUILD_FUZZ=OFF \
    -DMIMEVIEW_SANITIZE=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"
rm -f "$build"/mimeview_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/mimeview_*.deb)
deb=${debs[0]}

check_tag=package
. "$top/scripts/checks.sh"
field_is() { [ "$(dpkg-deb --field "$deb" "$1")" = "$2" ]; }
# Read whole before grep -q looks: under pipefail, a writer that grep stops reading early
# would fail the check with SIGPIPE now and then.
field_has() { grep -Eq "$2" <<<"$(dpkg-deb --field "$deb" "$1")"; }
field_absent() { [ -z "$(dpkg-deb --field "$deb" "$1")" ]; }

version=$(sed -n 's/^project(mimeview VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
check "Package" field_is Package mimeview
check "Version" field_is Version "$version-1"
check "Architecture" field_is Architecture "$(dpkg --print-architecture)"
check "Section" field_is Section mail
check "Priority" field_is Priority optional
check "Maintainer" field_has Maintainer '^[^<>]+ <[^<>@]+@[^<>@]+>$'
check "Description" field_has Description '^mail message viewer and command-line decoder'
check "no Homepage" field_absent Homepage
check "Recommends" field_is Recommends "media-types, tzdata"
# Computed by dpkg-shlibdeps: versioned dependencies on the libraries the programs link.
for library in 'libc6' 'libstdc\+\+6' 'libgcc-s1' 'libicu[0-9]+' 'libssl3' 'libqt6core6' \
    'libqt6gui6' 'libqt6widgets6' 'libqt6printsupport6'; do
    check "Depends on $library" field_has Depends "(^|, )$library( \(>= [^)]+\))?(,|$)"
done

# The file list: exactly these files, owned by root, programs executable and nothing else.
contents=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$contents" | sort)
expected="./usr/bin/mimedump
./usr/bin/mimeview
./usr/share/applications/mimeview.desktop
./usr/share/doc/mimeview/README.md.gz
./usr/share/man/man1/mimedump.1.gz
./usr/share/man/man1/mimeview.1.gz
./usr/share/metainfo/org.example.mimeview.metainfo.xml"
check "file list" [ "$files" = "$expected" ]
[ "$files" = "$expected" ] || diff <(echo "$expected") <(echo "$files") >&2 || true
check "owned by root" [ -z "$(awk '$2 != "root/root"' <<<"$contents")" ]
check "modes" [ -z "$(awk '
    $1 ~ /^d/ { if ($1 != "drwxr-xr-x") print; next }
    $6 ~ /^\.\/usr\/bin\// { if ($1 != "-rwxr-xr-x") print; next }
    $1 != "-rw-r--r--" { print }' <<<"$contents")" ]

# What the package holds, as the validators and man see it.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
check "desktop-file-validate" desktop-file-validate "$unpacked/usr/share/applications/mimeview.desktop"
check "appstreamcli validate" quietly appstreamcli validate --no-net \
    "$unpacked/usr/share/metainfo/org.example.mimeview.metainfo.xml"
man_page_is_clean() {  # man's warnings (as lintian asks for them) on the page, and its NAME line
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$warnings" >&2; return 1; }
    grep -Eq "^ +$2 +- " <<<"$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$1")"
}
for page in mimedump mimeview; do
    check "man page $page" man_page_is_clean "$unpacked/usr/share/man/man1/$page.1.gz" "$page"
done
check "mimedump --version" [ "$("$unpacked/usr/bin/mimedump" --version)" = "mimedump $version" ]

echo "package: $deb"
check_summary
