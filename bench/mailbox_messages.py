#!/usr/bin/env python3
"""Writes a generated mbox of realistic messages, the same bytes on every run.

usage: mailbox_messages.py OUT SIZE_MIB

Messages as a list archive or a webmail export holds them, about 54 KiB on average (so
2048 MiB is about 40,000 messages): 55% text/plain (8bit or quoted-printable, French and
English), 25% multipart/alternative with an HTML part, 20% multipart/mixed with one or two
base64 attachments (PDF, PNG, ZIP, CSV) of 8 KiB to 400 KiB. Header fields as mailers write
them (Received, Message-ID, encoded words in some subjects). Body lines that begin with
"From " are quoted as mboxrd writers do, and each message ends with an empty line. The bytes
come from a seeded generator.
"""
import base64
import hashlib
import random
import sys

MiB = 1 << 20
WORDS = ("the of and to in is that it was for on are with as message letter attachment mailbox "
         "server weather garden station morning evening river mountain village people water "
         "number first which their would write other could sound little report meeting "
         "le la les de des un une et en est que qui dans pour pas sur avec été être très déjà "
         "où là après année élève garçon français château forêt fenêtre hôpital crème café "
         "résumé reçu théâtre côté goût fête île hôtel cœur naïf Noël société numéro").split()
NAMES = ["Alice Martin", "Bob Durand", "Carol Smith", "Dana Lefèvre", "Élodie Garnier",
         "Frank Miller", "Grace Hopper", "Hugo Bernard", "Inès Moreau", "Jan Kowalski"]
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
ATTACHMENTS = [("application/pdf", "report-{}.pdf"), ("image/png", "photo-{}.png"),
               ("application/zip", "archive-{}.zip"), ("text/csv", "figures-{}.csv")]


class Writer:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        # Attachment bytes are slices of one block of pseudo-random bytes.
        self.noise = hashlib.shake_256(b"mailbox-bench").digest(8 * MiB)

    def words(self, n):
        return " ".join(self.rng.choice(WORDS) for _ in range(n))

    def paragraph(self):
        lines = []
        for _ in range(self.rng.randint(2, 8)):
            line = self.words(self.rng.randint(6, 13))
            if self.rng.random() < 0.02:
                line = "From " + line  # a line a writer must quote
            lines.append(line[0].upper() + line[1:])
        return "\n".join(lines)

    def text(self, size):
        parts = []
        total = 0
        while total < size:
            parts.append(self.paragraph())
            total += len(parts[-1]) + 2
        return "\n\n".join(parts) + "\n"

    def header(self, n, content_type):
        rng = self.rng
        name = rng.choice(NAMES)
        address = name.split()[0].lower().replace("é", "e").replace("è", "e") + "@example.org"
        day, month = rng.randint(1, 28), rng.randint(1, 12)
        hour, minute, second = rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59)
        weekday = DAYS[(day + month) % 7]
        subject = self.words(rng.randint(3, 8))
        if rng.random() < 0.2:
            subject = "=?utf-8?b?" + base64.b64encode(subject.encode()).decode() + "?="
        date = f"{weekday}, {day} {MONTHS[month - 1]} 2026 {hour:02}:{minute:02}:{second:02} +0100"
        from_line = (f"From {address} {weekday} {MONTHS[month - 1]} {day:2} "
                     f"{hour:02}:{minute:02}:{second:02} 2026")
        lines = [from_line,
                 f"Return-Path: <{address}>",
                 f"Received: from mail{n % 7}.example.org (mail{n % 7}.example.org [192.0.2.{n % 250}])",
                 f"\tby mx.example.net with ESMTPS id {n:08x}; {date}",
                 f"From: {name} <{address}>",
                 "To: archive-list@example.net",
                 f"Subject: {subject}",
                 f"Date: {date}",
                 f"Message-ID: <{n}.{rng.randint(0, 1 << 30)}@example.org>",
                 "MIME-Version: 1.0",
                 f"Content-Type: {content_type}"]
        return "\n".join(lines) + "\n"

    def qp(self, text):
        import quopri
        return quopri.encodestring(text.encode()).decode()

    def message(self, n):
        rng = self.rng
        kind = rng.random()
        if kind < 0.55:
            body = self.text(rng.randint(1000, 20000))
            if rng.random() < 0.5:
                return (self.header(n, "text/plain; charset=utf-8") +
                        "Content-Transfer-Encoding: 8bit\n\n" + body)
            return (self.header(n, "text/plain; charset=utf-8") +
                    "Content-Transfer-Encoding: quoted-printable\n\n" + self.qp(body))
        if kind < 0.80:
            body = self.text(rng.randint(3000, 20000))
            html = "<html><body>" + "".join(f"<p>{p}</p>\n" for p in body.split("\n\n")) + "</body></html>\n"
            boundary = f"=-alt-{n}"
            return (self.header(n, f'multipart/alternative; boundary="{boundary}"') + "\n" +
                    f"--{boundary}\nContent-Type: text/plain; charset=utf-8\n"
                    "Content-Transfer-Encoding: quoted-printable\n\n" + self.qp(body) +
                    f"--{boundary}\nContent-Type: text/html; charset=utf-8\n"
                    "Content-Transfer-Encoding: quoted-printable\n\n" + self.qp(html) +
                    f"--{boundary}--\n")
        boundary = f"=-mixed-{n}"
        out = [self.header(n, f'multipart/mixed; boundary="{boundary}"'), "\n",
               f"--{boundary}\nContent-Type: text/plain; charset=utf-8\n"
               "Content-Transfer-Encoding: 8bit\n\n", self.text(rng.randint(500, 4000))]
        for _ in range(rng.choice([1, 1, 2])):
            size = int(8 * 1024 * (50 ** rng.random()))  # 8 KiB to 400 KiB, most of them small
            start = rng.randint(0, len(self.noise) - size)
            data = base64.encodebytes(self.noise[start:start + size]).decode()
            ctype, name = rng.choice(ATTACHMENTS)
            name = name.format(n)
            out.append(f"--{boundary}\nContent-Type: {ctype}; name=\"{name}\"\n"
                       f"Content-Disposition: attachment; filename=\"{name}\"\n"
                       "Content-Transfer-Encoding: base64\n\n" + data)
        out.append(f"--{boundary}--\n")
        return "".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, size = sys.argv[1], int(float(sys.argv[2]) * MiB)
    writer = Writer(1)
    written = count = 0
    with open(path, "wb") as out:
        while written < size:
            count += 1
            text = writer.message(count)
            head, body = text.split("\n", 1)
            # mboxrd: every line of ">"s followed by "From " gets one more ">".
            lines = body.split("\n")
            for i, line in enumerate(lines):
                stripped = line.lstrip(">")
                if stripped.startswith("From "):
                    lines[i] = ">" + line
            data = (head + "\n" + "\n".join(lines) + "\n").encode()
            out.write(data)
            written += len(data)
    print(f"{path}: {count} messages, {written / MiB:.0f} MiB")


if __name__ == "__main__":
    main()
