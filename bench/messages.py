#!/usr/bin/env python3
"""Writes the benchmark messages into OUTDIR, the same bytes on every run.

usage: messages.py OUTDIR [NAME...]

  big-base64.eml        multipart/mixed: a short text part and one 64 MiB base64 attachment
                        in 76-character lines (big-base64.b64: the attachment's base64 alone,
                        LF line ends, for `base64 -d`)
  big-qp.eml            one text/plain part of 32 MiB of French and English UTF-8 text,
                        quoted-printable, soft line breaks at 76 characters
  big-uu.eml            a 7bit text/plain body with a 16 MiB file uuencoded inside it
  many-parts.eml        multipart/mixed: a text part and 20,000 base64 attachments of 1 KiB
  nested.eml            multipart/mixed nested 30 levels deep, a text part and a 4 KiB base64
                        attachment at the bottom
  long-line.eml         one text line of 20 MB, words and spaces
  long-token.eml        one line of 20 MB without a space (hexadecimal digits)
  bare-cr.eml           a body of 20 MB of CR bytes alone (20 million empty lines)
  bare-lf.eml           the same of LF bytes
  empty-crlf.eml        a body of 20 MB of empty CR LF lines (10 million)
  uu-lines.eml          a 7bit text/plain body of 20 MB of uuencoded lines, a file inside it
  tiny-parts.eml        multipart/mixed: 200,000 text parts of one short line each
  short-lines.eml       one million short lines
  many-attachments.eml  100,000 base64 attachments of 32 bytes each
  mixed-rtl-line.eml    one line of 20 MB, Hebrew, Arabic and Latin words, pointed and not
  emoji.eml             20 MB of emoji sequences (ZWJ, flags, skin tones, keycaps, tags) in
                        lines of about 250 bytes
  combining.eml         20 MB of letters with combining marks (decomposed Latin, pointed
                        Hebrew, Devanagari conjuncts) in lines of about 250 bytes
  big-base64-N.eml      the shape of big-base64.eml with an attachment of N MiB

Every line ends in CR LF. The bytes come from SHAKE-256 streams of fixed seeds. With no NAME,
the first five (the corpus compare.py times beside the peers) are written; a message already
there is kept.
"""
import base64
import binascii
import hashlib
import os
import re
import sys

MiB = 1 << 20
CRLF = b"\r\n"
CORPUS = ["big-base64.eml", "big-qp.eml", "big-uu.eml", "many-parts.eml", "nested.eml"]
HUGE_BODIES = ["long-line.eml", "long-token.eml", "bare-cr.eml", "bare-lf.eml", "empty-crlf.eml",
               "uu-lines.eml", "tiny-parts.eml", "short-lines.eml", "many-attachments.eml", "mixed-rtl-line.eml", "emoji.eml", "combining.eml"]
HEAD = [b"From: Bench Sender <sender@example.org>", b"To: Bench Receiver <receiver@example.net>",
        b"Date: Mon, 02 Jan 2006 15:04:05 +0100", b"MIME-Version: 1.0"]
WORDS = ("the of and to in is that it was for on are with as message letter attachment mailbox "
         "server weather garden station morning evening river mountain village people water "
         "number morning first which their would write other could sound little letter "
         "le la les de des un une et en est que qui dans pour pas sur avec été être très déjà "
         "où là après année élève garçon français château forêt fenêtre hôpital crème café "
         "résumé reçu théâtre côté goût fête île hôtel cœur naïf Noël connaître société "
         "numéro événement lumière étoile rivière soirée matinée général préféré").encode().split()

# Hebrew (some with points), Arabic (some with vowel marks) and Latin words, for one line that
# turns direction every few words.
MIXED_WORDS = ("שלום עולם ספר מכתב בֹּקֶר טוֹב תודה רבה مرحبا بالعالم كتاب رسالة مَرْحَبًا شُكْرًا "
               "صباح الخير hello world letter message garden river 2026 12:30").encode().split()
# Emoji sequences: ZWJ families and professions, flags, skin tones, a keycap, a tag sequence,
# emoji with the variation selector.
EMOJI = [e.encode() for e in [
    "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F469\u200D\U0001F4BB",
    "\U0001F1EB\U0001F1F7", "\U0001F1EF\U0001F1F5", "\U0001F44D\U0001F3FD",
    "\U0001F9D1\U0001F3FF\u200D\U0001F33E", "1\uFE0F\u20E3", "\u2764\uFE0F",
    "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F",
    "\U0001F600", "\U0001F44B\U0001F3FB"]]
# Letters with combining marks: decomposed Vietnamese and French, pointed Hebrew, Devanagari
# with vowel signs and viramas.
COMBINING = [c.encode() for c in [
    "Vie\u0323\u0302t", "ngu\u031B\u0303", "tie\u0302\u0301ng", "e\u0301le\u0300ve",
    "cha\u0302teau", "\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD", "\u0915\u094D\u0937\u093F",
    "\u0939\u093F\u0928\u094D\u0926\u0940", "a\u0308\u0304", "o\u0328\u0301"]]


def random_bytes(seed, n):
    return hashlib.shake_256(b"mimeview-bench:" + seed.encode()).digest(n)


def lines(*items):
    return b"".join(item + CRLF for item in items)


def base64_lines(data, eol=CRLF):
    """Base64 in lines of 76 characters (57 bytes each), written a block of lines at a time."""
    out = []
    block = 57 * 16384
    for i in range(0, len(data), block):
        encoded = base64.b64encode(data[i:i + block])
        out.append(b"".join(encoded[k:k + 76] + eol for k in range(0, len(encoded), 76)))
    return b"".join(out)


def multipart_head(subject, boundary):
    return lines(*HEAD, b"Subject: " + subject,
                 b'Content-Type: multipart/mixed; boundary="' + boundary + b'"', b"",
                 b"This is a multi-part message in MIME format.", b"")


def text_part(boundary, text):
    return lines(b"--" + boundary, b'Content-Type: text/plain; charset="us-ascii"',
                 b"Content-Transfer-Encoding: 7bit", b"", text)


def attachment_part(boundary, name, data):
    return lines(b"--" + boundary,
                 b'Content-Type: application/octet-stream; name="' + name + b'"',
                 b"Content-Transfer-Encoding: base64",
                 b'Content-Disposition: attachment; filename="' + name + b'"', b"") + \
        base64_lines(data)


def base64_message(f, mib, seed, name):
    boundary = b"=_bench_base64_" + seed.encode()
    f.write(multipart_head(b"one %d MiB base64 attachment" % mib, boundary))
    f.write(text_part(boundary, b"Please find the data file attached."))
    f.write(attachment_part(boundary, name, random_bytes(seed, mib * MiB)))
    f.write(lines(b"--" + boundary + b"--"))


def words(seed, size, vocabulary=WORDS):
    """About `size` bytes of words and spaces, as one line."""
    pick = random_bytes(seed, size // 2)
    out, n, i = [], 0, 0
    while n < size:
        word = vocabulary[pick[i % len(pick)] % len(vocabulary)]
        out.append(word)
        n += len(word) + 1
        i += 1
    return b" ".join(out)


def sequence_lines(seed, size, units):
    """About `size` bytes of words of one to three of `units` each, in lines of about 250."""
    pick = random_bytes(seed, size // 4)
    out, n, i, line = [], 0, 0, 0
    while n < size:
        word = b"".join(units[pick[(i + k) % len(pick)] % len(units)]
                        for k in range(1 + pick[i % len(pick)] % 3))
        line += len(word) + 1
        end = CRLF if line > 240 else b" "
        line = 0 if end == CRLF else line
        out.append(word + end)
        n += len(word) + len(end)
        i += 3
    return b"".join(out) + CRLF


def text(seed, size):
    """Paragraphs of sentences, one long line each, some broken by hard line breaks."""
    pick = random_bytes(seed, 1 << 20)
    sentences = []
    for i in range(4000):
        sentence = words("%s:%d" % (seed, i), 30 + pick[i] % 90)
        if i % 10 == 0:
            sentence += b" (x = %d)" % pick[i]
        sentences.append(sentence[:1].upper() + sentence[1:] + b".")

    def sentence(at):
        at = 2 * at % (len(pick) - 1)
        return sentences[int.from_bytes(pick[at:at + 2], "big") % len(sentences)]

    paragraphs, n, i = [], 0, 0
    while n < size:
        count = 1 + pick[i % len(pick)] % 9
        paragraph = b" ".join(sentence(i + k) for k in range(1, count + 1))
        if i % 8 == 0:
            paragraph = paragraph.replace(b". ", b"." + CRLF, 2)
        paragraphs.append(paragraph + CRLF + CRLF)
        n += len(paragraphs[-1])
        i += count + 1
    return b"".join(paragraphs)


def write_big_base64(f, folder):
    base64_message(f, 64, "big-base64", b"big-base64.bin")
    with open(os.path.join(folder, "big-base64.b64"), "wb") as raw:
        raw.write(base64_lines(random_bytes("big-base64", 64 * MiB), eol=b"\n"))


def write_big_qp(f, folder):
    f.write(lines(*HEAD, b"Subject: =?utf-8?q?texte_cod=C3=A9_quoted-printable?=",
                  b'Content-Type: text/plain; charset="utf-8"',
                  b"Content-Transfer-Encoding: quoted-printable", b""))
    f.write(binascii.b2a_qp(text("big-qp", 32 * MiB), istext=True))


def write_big_uu(f, folder):
    f.write(lines(*HEAD, b"Subject: a uuencoded file inside plain text",
                  b'Content-Type: text/plain; charset="us-ascii"',
                  b"Content-Transfer-Encoding: 7bit", b"",
                  b"Hello,", b"", b"the file you asked for follows.", b"", b"begin 644 data.bin"))
    data = random_bytes("big-uu", 16 * MiB)
    f.write(b"".join(binascii.b2a_uu(data[i:i + 45], backtick=True)[:-1] + CRLF
                     for i in range(0, len(data), 45)))
    f.write(lines(b"`", b"end", b"", b"Regards,", b"the sender"))


def write_many_parts(f, folder, count=20000, size=1024):
    boundary = b"=_bench_many_parts_0001"
    f.write(multipart_head(b"%d small attachments" % count, boundary))
    f.write(text_part(boundary, b"Twenty thousand small files follow."))
    data = random_bytes("many-parts", count * size)
    for i in range(count):
        f.write(attachment_part(boundary, b"part-%05d.bin" % (i + 1), data[i * size:(i + 1) * size]))
    f.write(lines(b"--" + boundary + b"--"))


def write_nested(f, folder, depth=30):
    boundaries = [b"=_bench_nest_%02d" % d for d in range(1, depth + 1)]
    f.write(multipart_head(b"multipart nested %d levels deep" % depth, boundaries[0]))
    for d in range(1, depth):
        f.write(lines(b"--" + boundaries[d - 1],
                      b'Content-Type: multipart/mixed; boundary="' + boundaries[d] + b'"', b"",
                      b"level %d" % (d + 1), b""))
    f.write(text_part(boundaries[-1], b"This is the bottom level."))
    f.write(attachment_part(boundaries[-1], b"deep.bin", random_bytes("nested", 4096)))
    for boundary in reversed(boundaries):
        f.write(lines(b"--" + boundary + b"--", b""))


def write_huge_body(f, shape):
    size = 20 * 1000 * 1000
    head = HEAD + [b"Subject: huge body: " + shape.encode()]
    if shape == "tiny-parts":
        boundary = b"=_bench_tiny_parts"
        f.write(lines(*head, b'Content-Type: multipart/mixed; boundary="' + boundary + b'"', b""))
        f.write(b"".join(lines(b"--" + boundary, b"Content-Type: text/plain", b"", b"part %06d" % i)
                         for i in range(200000)))
        f.write(lines(b"--" + boundary + b"--"))
        return
    if shape == "many-attachments":
        boundary = b"=_bench_many_attachments"
        f.write(lines(*head, b'Content-Type: multipart/mixed; boundary="' + boundary + b'"', b"",
                      b"--" + boundary, b"Content-Type: text/plain", b"",
                      b"One hundred thousand files."))
        for i in range(100000):
            f.write(lines(b"--" + boundary,
                          b'Content-Type: application/octet-stream; name="file-%06d.bin"' % i,
                          b"Content-Transfer-Encoding: base64", b"",
                          base64.b64encode(random_bytes("many-attachments:%d" % i, 32))))
        f.write(lines(b"--" + boundary + b"--"))
        return
    f.write(lines(*head, b"Content-Type: text/plain; charset=utf-8", b""))
    if shape == "long-line":
        f.write(words("long-line", size)[:size] + CRLF)
    elif shape == "long-token":
        f.write(random_bytes("long-token", size // 2).hex().encode() + CRLF)
    elif shape == "bare-cr":
        f.write(b"\r" * size)
    elif shape == "bare-lf":
        f.write(b"\n" * size)
    elif shape == "empty-crlf":
        f.write(CRLF * (size // 2))
    elif shape == "uu-lines":
        data = random_bytes("uu-lines", size * 45 // 63)
        f.write(lines(b"begin 644 data.bin"))
        f.write(b"".join(binascii.b2a_uu(data[i:i + 45], backtick=True)[:-1] + CRLF
                         for i in range(0, len(data), 45)))
        f.write(lines(b"`", b"end"))
    elif shape == "short-lines":
        f.write(b"".join(b"line %07d of the body" % i + CRLF for i in range(1000000)))
    elif shape == "mixed-rtl-line":
        # Cut at a character's end: the line stays valid UTF-8.
        f.write(words("mixed-rtl-line", size, MIXED_WORDS)[:size].decode("utf-8", "ignore").encode()
                + CRLF)
    elif shape in ("emoji", "combining"):
        f.write(sequence_lines(shape, size, EMOJI if shape == "emoji" else COMBINING))
    else:
        raise ValueError(shape)


WRITERS = {
    "big-base64.eml": write_big_base64,
    "big-qp.eml": write_big_qp,
    "big-uu.eml": write_big_uu,
    "many-parts.eml": write_many_parts,
    "nested.eml": write_nested,
}


def write(folder, name):
    """Writes the message `name` into `folder` unless it is there; returns its path."""
    path = os.path.join(folder, name)
    # big-base64's bare payload comes with it.
    if os.path.exists(path) and (name != "big-base64.eml" or
                                 os.path.exists(os.path.join(folder, "big-base64.b64"))):
        return path
    os.makedirs(folder, exist_ok=True)
    print("writing %s ..." % path, file=sys.stderr)
    linear = re.fullmatch(r"big-base64-(\d+)\.eml", name)
    with open(path + ".tmp", "wb") as f:
        if name in WRITERS:
            WRITERS[name](f, folder)
        elif name in HUGE_BODIES:
            write_huge_body(f, name[:-4])
        elif linear:
            mib = int(linear.group(1))
            base64_message(f, mib, "linear-%d" % mib, b"linear.bin")
        else:
            raise ValueError("no such benchmark message: " + name)
    os.replace(path + ".tmp", path)
    return path


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for name in sys.argv[2:] or CORPUS:
        path = write(sys.argv[1], name)
        print("%12d  %s" % (os.path.getsize(path), name))


if __name__ == "__main__":
    main()
