#!/usr/bin/env python3
"""Python's email package as a peer of mimedump --extract: every part of FILE that is not a
multipart, decoded, into DIR as N-NAME (N counting from 1, NAME the part's file name or
"part").

usage: py_email_decode.py FILE DIR
"""
import email
import email.policy
import os
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    for n, part in enumerate((p for p in message.walk() if not p.is_multipart()), 1):
        name = os.path.basename(part.get_filename() or "") or "part"
        with open(os.path.join(sys.argv[2], "%d-%s" % (n, name)), "wb") as out:
            out.write(part.get_payload(decode=True) or b"")


if __name__ == "__main__":
    main()
