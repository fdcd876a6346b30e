#!/usr/bin/env python3
"""Python's mailbox and email packages as a peer of mimedump on a mailbox: every message of
the mbox FILE parsed with the default policy, and every leaf part decoded.

usage: py_mailbox_decode.py FILE
Prints the number of messages and of parts decoded.
"""
import email
import email.policy
import mailbox
import sys


def main():
    messages = parts = 0
    box = mailbox.mbox(sys.argv[1], factory=None, create=False)
    for key in box.iterkeys():
        message = email.message_from_bytes(box.get_bytes(key), policy=email.policy.default)
        messages += 1
        for part in message.walk():
            if not part.is_multipart():
                part.get_payload(decode=True)
                parts += 1
    print(f"{messages} messages, {parts} parts")


if __name__ == "__main__":
    main()
