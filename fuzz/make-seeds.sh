#!/usr/bin/env bash
# Writes the seed corpus of each fuzz target into OUT/<target>/ (default fuzz/corpus-work/seeds):
# the sample messages of the tests for the message, load and output targets, their From, To,
# Subject and name= texts for the header-word target, their Date texts for the date target,
# the test mailboxes for the mailbox target,
# and a few hand-written inputs of each kind that the samples do not show. Regenerated on
# every run, never committed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
out="${1:-$here/corpus-work/seeds}"

rm -rf "$out"
mkdir -p "$out/message" "$out/load" "$out/header_words" "$out/mail_date" "$out/mailbox" "$out/output" \
    "$out/html_text" "$out/tnef"

messages=("$root"/tests/data/*.eml "$root"/examples/*.eml)
for f in "${messages[@]}"; do
    [ -f "$f" ] && cp "$f" "$out/message/" && cp "$f" "$out/load/" && cp "$f" "$out/output/"
done

# One seed per distinct field text, named by its checksum.
seed() {  # dir text
    local sum
    sum="$(printf '%s' "$2" | cksum | cut -d' ' -f1)"
    printf '%s' "$2" > "$1/$sum"
}

for f in "${messages[@]}"; do
    [ -f "$f" ] || continue
    while IFS= read -r line; do
        line="${line%$'\r'}"
        case "${line,,}" in
            from:\ *|to:\ *|subject:\ *) seed "$out/header_words" "${line#*: }" ;;
            date:\ *) seed "$out/mail_date" "${line#*: }" ;;
        esac
        case "$line" in
            *name=*) seed "$out/header_words" "${line#*name=}" ;;
        esac
    done < "$f"
done

for text in \
    '=?ISO-8859-1?Q?Andr=E9?= <andre@example.fr>' \
    '=?iso-8859-15?b?Q2Fm6Q==?= =?UTF-8?Q?_et_th=C3=A9?=' \
    '=?UTF-7?Q?Caf+AOk-+-1?= and =?utf-7?B?K0FPay0=?=' \
    '=?KOI8-R?B?8NLJ18XU?= =?ISO-8859-1?X?bad?= =?ISO-8859-1?Q?unclosed' \
    '=?UTF-8?Q?a=5Fb_c=3D?==?UTF-8?B?w6k?=' \
    '+AOkA6QDp-' \
    '=?KOI8-R?B?/NTPINPPz8Ldxc7JxQ==?= =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=' \
    '=?gb2312?B?1tDOxNb3zOI=?= =?UTF-7?Q?+2D3eAA-?= =?X-UNKNOWN?Q?a?=' \
    'application/pdf; name="a \"b\".pdf"; filename*0*=UTF-8'"''"'%D0%BE; filename*1=".pdf"' \
    'multipart/mixed; BOUNDARY="simple boundary"; name=file.html; charset="utf-8"' \
    $'shift_jis\n\x93\xfa\x96{\x8c\xea\x82' \
    $'iso-2022-jp\n\x1b$BF|K\\8l\x1b(B' \
    $'utf-16le\nG\x00r\x00\xfc' \
    $'latin1\ncaf\xc3\xa9 \xe9' ; do
    seed "$out/header_words" "$text"
done

for text in \
    'Mon, 21 Dec 2026 10:00:00 +0100' \
    'Sun, 28 Mar 2027 01:30:00 -0330' \
    '21-Dec-26 10:00 EST' \
    'Mon,21 Dec 2026 23:59:59 PDT' \
    '1 Jan 49 00:00:00 0000' \
    'Fri, 29 Feb 2028 12:00:00 GMT' \
    'Mon, 32 Dec 2026 10:00:00 +0000' \
    '99999 Jan 1970 25:61:61 -9999' \
    $'Mon,\t21 Dec 2026\t10:00:00 +0200' \
    '1 Jan 101 00:00:00 +0000' ; do
    seed "$out/mail_date" "$text"
done

for f in "$root"/tests/data/*.mbox; do
    [ -f "$f" ] && cp "$f" "$out/mailbox/"
done
from='From a@example.org Thu Dec 24 07:47:51 2026'
printf '%s\nSubject: a\n\n>From x\n>>From y\n\n%s\nSubject: b\n\nb\n\n' "$from" "$from" > "$out/mailbox/mboxrd"
printf '%s\r\nSubject: a\r\n\r\nFrom my point of view\r\n%s\rX: b\r\r' "$from" "$from" > "$out/mailbox/line-ends"
printf '%s\nSubject: a\n%s\nSubject: b\n\nquoting\n%s\nsaid\n' "$from" "$from" "$from" > "$out/mailbox/no-empty-line"
printf 'From x Sat Feb 29 23:59 PST 2020\n\nFrom y Sat Feb 29 23:59:59 2020 +0100\nA: \0\n' > "$out/mailbox/zones"

# HTML parts: a charset label line, then the body of each HTML fixture (as it stands in
# the file) and a few shapes of their own.
for f in "$root"/tests/data/html-*.eml; do
    [ -f "$f" ] || continue
    { echo; sed '1,/^\r\{0,1\}$/d' "$f"; } > "$out/html_text/$(basename "$f" .eml)"
done
for text in \
    $'utf-8\n<p>a <b>b</b><br>c<ul><li>d<ol start=3><li>e</ol></ul><table><tr><td>f<td>g</table>' \
    $'\n<meta charset="koi8-r"><pre>\n x\n</pre><a href="https://e.example/">l</a><img alt="i">' \
    $'iso-8859-1\n<div hidden>h</div><p style="display:none">n</p><hr><!-- c --><script>s</script>' \
    $'\n\xff\xfe<\x00p\x00>\x00' ; do
    seed "$out/html_text" "$text"
done

# TNEF streams: the winmail.dat of the fixtures, decoded from their base64 lines.
for f in "$root"/tests/data/tnef-*.eml; do
    [ -f "$f" ] || continue
    grep -E '^[A-Za-z0-9+/=]{16,}'$'\r''?$' "$f" | tr -d '\r' | base64 -d > "$out/tnef/$(basename "$f" .eml)" 2>/dev/null || true
done
printf '\x78\x9f\x3e\x22\x01\x00' > "$out/tnef/header-only"

printf 'a\r\nb\rc\n\r\nd\r' > "$out/load/line-ends"
printf 'a\r\n\0b\r\n' > "$out/load/zero-byte"

echo "seeds: $(ls "$out/message" | wc -l) messages, $(ls "$out/header_words" | wc -l) header texts," \
     "$(ls "$out/mail_date" | wc -l) dates, $(ls "$out/mailbox" | wc -l) mailboxes in $out"
