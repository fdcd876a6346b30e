#!/usr/bin/python3
"""Compares the attachments mimedump finds with those of Python's email package.

Runs `mimedump --json` and Python's email parser (policy.default) on each message of a
folder (by default the test messages of Python's own email package, Debian package
libpython3.11-testsuite) and matches their attachments by the SHA-256 of their decoded
bytes, then compares the names. Prints one line per message and, after the table, every
difference with the rule that makes it.

Python's attachments here are the leaf parts that are not body text: every part whose
type is not text/plain, and text/plain parts whose disposition is "attachment", the same
split mimedump makes (a message/rfc822 part counts as one leaf). A multipart part with a
boundary but no delimiter line is text to both: Python keeps its body as a string with a
defect, mimedump shows it in Body.

    scripts/compare-python-email.py [--mimedump PATH] [FOLDER]

Exit status 0 when every difference is one the rules below explain, 1 otherwise.
"""

import argparse
import email
import email.policy
import hashlib
import json
import os
import subprocess
import sys
import tempfile

DEFAULT_FOLDER = "/usr/lib/python3.11/test/test_email/data"
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_MIMEDUMP = os.path.join(HERE, "..", "build", "tools", "mimedump")

# Why a difference is expected, keyed by the short name printed in the table.
RULES = {
    "crlf": "line ends: mimedump ends every line of an unencoded part and every hard line "
            "break of quoted-printable with CR LF and keeps the "
            "line end before the next delimiter in the part; Python keeps the file's LF and "
            "gives that last line end to the delimiter (RFC 2046 5.1.1)",
    "unknow": "an attachment without a name is named \"unknow\" N and the extension of its "
              "type; Python gives none",
    "invalid-type": "a Content-Type without a subtype (\"text\") is a type other than "
                    "text/plain, so an attachment; Python reads it as text/plain "
                    "(RFC 2045 5.2)",
    "no-boundary": "a multipart entity without a boundary parameter is split at empty lines "
                   "and \"--\" lines; Python keeps the whole body as one leaf",
    "same-boundary": "Python's quirk: a nested multipart that reuses its parent's boundary "
                     "(RFC 2046 5.1.1 forbids it) loses the parts after its first one in "
                     "Python, while mimedump splits them all at the shared delimiter lines",
}

# Differences that the matching cannot tell apart by itself, each read by hand once:
# message -> the rule behind its remaining differences.
KNOWN = {
    "msg_14.txt": "invalid-type",
    "msg_15.txt": "same-boundary",
    "msg_25.txt": "no-boundary",
    "msg_39.txt": "same-boundary",
    "msg_41.txt": "no-boundary",
}


def sha(data):
    return hashlib.sha256(data).hexdigest()


def normalised(data):
    """The bytes with CR LF and CR read as LF and the line ends at the end dropped."""
    return data.replace(b"\r\n", b"\n").replace(b"\r", b"\n").rstrip(b"\n")


def message_text(ctype, payload):
    """A message/* payload as Python writes it back: its enclosed messages or header blocks."""
    parts = payload if isinstance(payload, list) else [payload]
    return normalised(b"\n".join(p.as_bytes() if hasattr(p, "as_bytes") else bytes(str(p), "utf-8")
                                 for p in parts))


def reparsed(ctype, data):
    """Bytes of a message/* attachment parsed by Python as the body of such a part."""
    wrapper = email.message_from_bytes(b"Content-Type: " + ctype.encode() + b"\n\n" + data,
                                       policy=email.policy.default)
    return message_text(ctype, wrapper.get_payload())


def python_attachments(path):
    """(file name, decoded bytes or message text, type, is a message) of each leaf that is
    not body text."""
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    found = []

    def walk(part):
        ctype = part.get_content_type()
        if part.get_content_maintype() == "message":
            found.append((part.get_filename(), message_text(ctype, part.get_payload()), ctype, True))
        elif part.is_multipart():
            for sub in part.iter_parts():
                walk(sub)
        elif part.get_content_maintype() == "multipart" and part.get_boundary():
            pass  # a boundary but no delimiter line: body text
        elif ctype != "text/plain" or part.get_content_disposition() == "attachment":
            found.append((part.get_filename(), part.get_payload(decode=True) or b"", ctype, False))

    walk(message)
    return found


def mimedump_attachments(mimedump, path, scratch):
    """mimedump's attachments, each with its decoded bytes (from --extract, by digest)."""
    env = dict(os.environ, TZ="UTC", LC_ALL="C")
    run = subprocess.run([mimedump, "--json", path], capture_output=True, env=env, check=False)
    if run.returncode != 0:
        raise RuntimeError("mimedump failed on %s: %s" % (path, run.stderr.decode()))
    attachments = json.loads(run.stdout)["attachments"]
    out = os.path.join(scratch, os.path.basename(path))
    os.makedirs(out)
    subprocess.run([mimedump, "--extract", out, path], capture_output=True, env=env, check=True)
    by_digest = {}
    for name in os.listdir(out):
        with open(os.path.join(out, name), "rb") as f:
            data = f.read()
        by_digest[sha(data)] = data
    for a in attachments:
        a["bytes"] = by_digest.get(a["sha256"], b"")
    return attachments


def compare(ours, theirs):
    """Matches Python's attachments to ours: (same, [(rule or None, text)])."""
    remaining = list(ours)
    same = 0
    notes = []
    for py_name, data, ctype, is_message in theirs:
        rule = None
        if is_message:
            match = next((a for a in remaining if a["content_type"].lower() == ctype and
                          reparsed(ctype, a["bytes"]) == data), None)
        else:
            match = next((a for a in remaining if a["sha256"] == sha(data)), None)
            if match is None:
                match = next((a for a in remaining if normalised(a["bytes"]) == normalised(data)),
                             None)
                rule = "crlf" if match is not None else None
        if match is None:
            notes.append((None, "%s %s (%d bytes) not among mimedump's" % (ctype, py_name, len(data))))
            continue
        remaining.remove(match)
        if rule:
            notes.append((rule, "%s %s: %d bytes, Python %d" % (ctype, match["file_name"],
                                                                match["size"], len(data))))
        if py_name and match["file_name"] != py_name:
            notes.append((None, "%s named %r, Python %r" % (ctype, match["file_name"], py_name)))
            continue
        if not py_name and match["file_name"].startswith("unknow"):
            notes.append(("unknow", "%s is %s" % (ctype, match["file_name"])))
        same += 1
    for a in remaining:
        notes.append((None, "%s %s (%d bytes) only in mimedump" %
                      (a["content_type"] or "embedded", a["file_name"], a["size"])))
    return same, notes


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--mimedump", default=DEFAULT_MIMEDUMP)
    parser.add_argument("folder", nargs="?", default=DEFAULT_FOLDER)
    args = parser.parse_args()

    names = sorted(n for n in os.listdir(args.folder) if n.startswith("msg_") and n.endswith(".txt"))
    if not names:
        sys.exit("no msg_*.txt in %s (Debian package libpython3.11-testsuite)" % args.folder)

    print("%-12s %5s %7s %5s  %s" % ("message", "ours", "python", "same", "differences"))
    listed = []
    unexplained = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name in names:
            path = os.path.join(args.folder, name)
            ours = mimedump_attachments(args.mimedump, path, scratch)
            theirs = python_attachments(path)
            same, notes = compare(ours, theirs)
            kinds = []
            for rule, text in notes:
                rule = rule or KNOWN.get(name)
                if rule is None:
                    rule = "UNEXPLAINED"
                    unexplained += 1
                kinds.append(rule)
                listed.append((name, rule, text))
            print("%-12s %5d %7d %5d  %s" % (name, len(ours), len(theirs), same,
                                             ", ".join(sorted(set(kinds))) or "-"))
    print()
    for name, rule, text in listed:
        print("%-12s %-18s %s" % (name, rule, text))
    print()
    for rule in sorted({rule for _, rule, _ in listed}):
        print("%-18s %s" % (rule, RULES.get(rule, "no rule explains this difference")))
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
