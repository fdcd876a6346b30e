#!/usr/bin/env python3
"""Whole-process timings of mimedump and the viewer on a large mbox.

usage: mailbox_bench.py [options]

Writes the mailbox with bench/mailbox_messages.py (--size MiB, kept in --mbox and made again
only when missing), then times, interleaved (one run of every case per round):

  mimedump --json --jobs 1 MBOX > /dev/null      mimedump --json --jobs N MBOX > /dev/null
  mimedump --extract DIR --jobs 1 MBOX           mimedump --extract DIR --jobs N MBOX
  gmime_mbox MBOX        (GMime's parser looping over the mailbox, every part decoded)
  py_mailbox_decode.py MBOX   (with --python: Python's mailbox and email packages, likewise)
  viewer_open MBOX 1     (the viewer's index of the mailbox and its first message shown)
  wc -l MBOX

and prints the medians, the peak resident memory of each case, the ratios the mailbox
targets are stated in, and the load average before and after (the speed-up of N jobs needs N
idle cores). A case whose program is missing is left out, with a note.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MiB = 1 << 20


def timed(argv, stdout=subprocess.DEVNULL):
    """Wall seconds and peak resident memory in KiB of one run, from GNU time."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%e %M"] + argv,
                       stdout=stdout, stderr=subprocess.DEVNULL, check=True)
        seconds, kib = report.read().split()[-2:]
    return float(seconds), int(kib)


def largest_message(path):
    """The size of the largest message, by the From lines that begin them."""
    largest = start = 0
    with open(path, "rb") as f:
        data = f.read()
    for m in re.finditer(rb"\n\nFrom ", data):
        largest = max(largest, m.start() - start)
        start = m.start() + 2
    return max(largest, len(data) - start)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build-rel"))
    ap.add_argument("--mbox", default="/tmp/mimeview-bench-archive.mbox")
    ap.add_argument("--size", type=float, default=2048, help="MiB of the generated mailbox")
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default="/tmp/mimeview-bench-mailbox")
    ap.add_argument("--python", action="store_true",
                    help="also Python's mailbox and email packages (minutes on 2 GiB)")
    args = ap.parse_args()

    mimedump = os.path.join(args.build, "tools", "mimedump")
    gmime = os.path.join(args.build, "bench", "gmime_mbox")
    viewer = os.path.join(args.build, "bench", "viewer_open")
    if not os.path.exists(args.mbox):
        subprocess.run([sys.executable, os.path.join(HERE, "mailbox_messages.py"), args.mbox,
                        str(args.size)], check=True)
    size = os.path.getsize(args.mbox)
    messages = int(subprocess.run([mimedump, "--json", args.mbox], capture_output=True,
                                  check=True).stdout.count(b"\n"))
    largest = largest_message(args.mbox)
    os.makedirs(args.work, exist_ok=True)
    out = os.path.join(args.work, "out")

    def extract(jobs):
        def run():
            subprocess.run(["rm", "-rf", out], check=True)
            os.mkdir(out)
            return timed([mimedump, "--jobs", str(jobs), "--extract", out, args.mbox])
        return run

    cases = {
        "json 1": lambda: timed([mimedump, "--json", "--jobs", "1", args.mbox]),
        f"json {args.jobs}": lambda: timed([mimedump, "--json", "--jobs", str(args.jobs), args.mbox]),
        "extract 1": extract(1),
        f"extract {args.jobs}": extract(args.jobs),
        "wc -l": lambda: timed(["wc", "-l", args.mbox]),
    }
    if os.path.exists(gmime):
        cases["gmime"] = lambda: timed([gmime, args.mbox])
    else:
        print(f"note: {gmime} is not built (GMime missing): left out")
    if args.python:
        peer = os.path.join(HERE, "peers", "py_mailbox_decode.py")
        cases["python"] = lambda: timed([sys.executable, peer, args.mbox])
    if os.path.exists(viewer):
        def view():
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            with tempfile.NamedTemporaryFile("r") as report:
                run = subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%e %M", viewer,
                                      args.mbox, "1"], capture_output=True, text=True, env=env,
                                     check=True)
                kib = int(report.read().split()[-1])
            opened = re.search(r"with its events ([0-9.]+) s", run.stdout)
            return float(opened.group(1)), kib
        cases["viewer"] = view
    else:
        print(f"note: {viewer} is not built (no viewer): left out")

    print(f"mailbox {args.mbox}: {size / MiB:.0f} MiB, {messages} messages, largest "
          f"{largest / MiB:.1f} MiB; load average {os.getloadavg()[0]:.1f} on "
          f"{os.cpu_count()} cores")
    subprocess.run(["cat", args.mbox], stdout=subprocess.DEVNULL, check=True)  # page cache
    samples = {name: [] for name in cases}
    for _ in range(args.runs):
        for name, case in cases.items():
            samples[name].append(case())
    subprocess.run(["rm", "-rf", out], check=True)
    med = {name: statistics.median(s for s, _ in runs) for name, runs in samples.items()}
    mem = {name: max(k for _, k in runs) / 1024 for name, runs in samples.items()}
    for name in cases:
        print(f"  {name:12} {med[name]:8.3f} s  (lowest {min(s for s, _ in samples[name]):.3f}),"
              f" peak {mem[name]:7.1f} MiB")
    n = args.jobs
    bound = (2 * largest * n) / MiB + 256
    print(f"--json --jobs {n} vs --jobs 1: {med['json 1'] / med[f'json {n}']:.2f}x faster"
          f" (target {0.75 * n:.1f}x with {n} idle cores)")
    print(f"--extract --jobs {n} vs --jobs 1: {med['extract 1'] / med[f'extract {n}']:.2f}x faster"
          " (target 4x)")
    if "gmime" in med:
        print(f"--json --jobs 1 vs GMime's parser: {med['gmime'] / med['json 1']:.2f}x faster"
              " (target > 1x)")
    if "python" in med:
        print(f"--json --jobs 1 vs Python's mailbox and email: "
              f"{med['python'] / med['json 1']:.1f}x faster")
    print(f"peak memory of --json --jobs {n}: {mem[f'json {n}']:.0f} MiB, of --extract: "
          f"{mem[f'extract {n}']:.0f} MiB (bound: 2 x largest message x jobs + 256 MiB ="
          f" {bound:.0f} MiB)")
    if "viewer" in med:
        limit = 2 * med["wc -l"] + 0.3
        print(f"viewer index and first message: {med['viewer']:.3f} s, {med['viewer'] / med['wc -l']:.2f}x"
              f" wc -l ({med['wc -l']:.3f} s; target within 2 x wc -l + 0.3 s = {limit:.3f} s),"
              f" peak {mem['viewer']:.0f} MiB")
    print(f"load average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
