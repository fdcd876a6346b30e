#!/usr/bin/env python3
"""Whole-process timings of mimedump beside the decoders users pick instead.

usage: compare.py [options]

Writes the benchmark messages with bench/messages.py (deterministic; kept in --corpus and
made again only when missing), then times, per message and interleaved (one run of every case
per round, the order rotating from round to round):

  mimedump --extract DIR FILE     mimedump --json FILE > /dev/null
  mimedump FILE > /dev/null       (load and parse, next to no output)
  py_email    bench/peers/py_email_decode.py FILE DIR (Python's email package)
  gmime       bench/peers/gmime_decode FILE DIR (built with the benchmarks when GMime is there)
  ripmime     ripmime -i FILE -d DIR
  munpack     munpack -C DIR -q FILE
  cat FILE > /dev/null            and, for big-base64, base64 -d of the bare payload and
                                  dd writing 64 MiB (cat and dd together: the physical limit)

A peer that is not installed is left out, with a note.

Every case is timed in two memory states, printed as two tables:

  warm  right after memory as large as the case's largest peak was touched and freed, so
        the pages the case takes come straight from the kernel's free lists;
  cold  after --pause seconds idle. On a virtual machine whose balloon reports free pages
        to the host (virtio_balloon with free page reporting: bit 5 of the device's
        /sys/bus/virtio/devices/*/features string is 1; compare.py prints what it finds),
        the host takes freed memory back after a few seconds, and every page a process
        then touches first costs a fault in the host too. Elsewhere the two states agree.

Each run writes into a fresh empty folder, emptied outside the timed span. Printed per
message: the median (and lowest) wall time, the median peak resident memory of each case,
and the ratios of mimedump's times to each. Then the linearity check: big-base64-shaped
messages with attachments of 16, 64 and 256 MiB (from messages.py too), mimedump
--extract, --json and the text form timed interleaved, in milliseconds per MiB of message.

With a viewer (bench/viewer_open), the viewer table: for big-base64, big-qp and the odd bodies
of messages.py (one 20 MB line of words, one without spaces, 20 MB of bare CRs, a million short
lines, 100,000 attachments, one 20 MB line of Hebrew, Arabic and Latin words, 20 MB of emoji
sequences, 20 MB of combining marks), the viewer's open until painted and its peak memory beside
mimedump --json on the same file, and its two scroll steps once open (Ctrl+End, Page Up),
against the targets: open <= 2 x json + 0.3 s, peak <= 2 x json + 150 MiB, a step < 0.1 s.

Environment: MIMEDUMP (default: the first of build*/tools/mimedump); GMIME_DECODE (default:
bench/gmime_decode beside mimedump's build); PYTHON (for the py_email peer).
"""
import argparse
import glob
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

import messages

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HERE = os.path.dirname(os.path.abspath(__file__))
MESSAGES = messages.CORPUS
PEERS = ["py_email", "gmime", "ripmime", "munpack"]
OURS = ["mimedump-extract", "mimedump-json"]
MiB = 1 << 20


def default_mimedump():
    found = sorted(glob.glob(os.path.join(ROOT, "build*", "tools", "mimedump")))
    rel = [p for p in found if "rel" in os.path.basename(os.path.dirname(os.path.dirname(p))).lower()]
    return (rel or found or ["mimedump"])[0]


GNU_TIME = "/usr/bin/time"


def run_once(argv, out_dir, stdout_path=os.devnull):
    """One timed run: wall seconds, peak resident KiB, exit status. The peak comes from GNU
    time, a small process that forks the case: a child of this interpreter would report the
    interpreter's own size as its floor, since Linux keeps the peak across exec."""
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    # Every case starts with the earlier cases' output on disk: otherwise the write-back of
    # one tool's hundred megabytes is timed in the next tool's run.
    os.sync()
    report = os.path.join(os.path.dirname(out_dir), "time.txt")
    wrapped = [GNU_TIME, "-q", "-f", "%M %x", "-o", report] + argv
    with open(stdout_path, "wb") as out, open(os.devnull, "wb") as err:
        start = time.perf_counter()
        status = subprocess.call(wrapped, stdout=out, stderr=err)
        wall = time.perf_counter() - start
    with open(report) as f:
        fields = f.read().split()
    peak, code = int(fields[-2]), int(fields[-1])
    return wall, peak, code if status == 0 else status


VIEWER_CASE = "viewer-open"


def free_page_reporting():
    """'yes' or 'no' for a virtio balloon that reports free pages to the host, else 'no
    balloon'."""
    found = "no balloon"
    for device in glob.glob("/sys/bus/virtio/devices/*"):
        if os.path.basename(os.path.realpath(os.path.join(device, "driver"))) != "virtio_balloon":
            continue
        try:
            with open(os.path.join(device, "features")) as f:
                features = f.read().strip()
        except OSError:
            continue
        found = "yes" if len(features) > 5 and features[5] == "1" else "no"
    return found


class MemoryState:
    """Puts the machine's free memory in a state before each timed run: "warm" touches and
    frees `size` bytes right before it, "cold" waits `pause` seconds."""

    def __init__(self, name, pause, size=0):
        self.name, self.pause, self.size = name, pause, size

    def prepare(self):
        if self.name == "cold":
            time.sleep(self.pause)
        elif self.size > 0:
            touched = b"\x01" * self.size  # one allocation, every page written
            del touched


def time_cases(cases, rounds, warmup, out_dir, state=None):
    """cases: name -> argv with {out} for the output folder. Interleaved runs; the first
    `warmup` rounds are not counted; `state` (a MemoryState) is made before each run. Returns
    name -> list of (wall, peak_kib, status); for the viewer, whose process also starts Qt,
    the open command's own time (as viewer_open reports it) goes to name + ":open", and the
    peak of the first open to name + ":openpeak"."""
    names = list(cases)
    runs = {n: [] for n in names}
    report = os.path.join(os.path.dirname(out_dir), "viewer.txt")
    for r in range(warmup + rounds):
        shift = r % len(names)
        for name in names[shift:] + names[:shift]:
            argv = [a.replace("{out}", out_dir) for a in cases[name]]
            if state is not None:
                state.prepare()
            res = run_once(argv, out_dir, report if name == VIEWER_CASE else os.devnull)
            if r < warmup:
                continue
            runs[name].append(res)
            if name == VIEWER_CASE:
                with open(report) as f:
                    text = f.read()
                m = re.search(r"^run 1: open command ([0-9.]+) s, with its events ([0-9.]+) s, "
                              r"Ctrl\+End ([0-9.]+) s, Page Up ([0-9.]+) s", text, re.M)
                if m:
                    for key, group in ((":open", 1), (":painted", 2), (":end", 3), (":pageup", 4)):
                        runs.setdefault(name + key, []).append((float(m.group(group)), 0, 0))
                # The open's own peak, before View Source and the text box beside it run in
                # the same process.
                m = re.search(r"^peak resident memory after the first open: ([0-9.]+) MiB", text, re.M)
                if m:
                    runs.setdefault(name + ":openpeak", []).append((0, float(m.group(1)) * 1024, 0))
    shutil.rmtree(out_dir, ignore_errors=True)
    return runs


def summary(samples):
    walls = [s[0] for s in samples]
    return {
        "median_s": statistics.median(walls),
        "min_s": min(walls),
        "peak_mib": statistics.median(s[1] for s in samples) / 1024,
        "exit": max(s[2] for s in samples),
    }


def ensure_corpus(corpus, names):
    for name in names:
        messages.write(corpus, name)


def peer_commands(mimedump):
    """The peers that are installed: name -> argv with {file} and {out}."""
    gmime = os.environ.get("GMIME_DECODE") or os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(mimedump))), "bench", "gmime_decode")
    commands = {
        "py_email": [os.environ.get("PYTHON", sys.executable),
                     os.path.join(HERE, "peers", "py_email_decode.py"), "{file}", "{out}"],
        "gmime": [gmime, "{file}", "{out}"],
        "ripmime": ["ripmime", "-i", "{file}", "-d", "{out}"],
        # munpack leaves the parts it cannot name in TMPDIR: that is its output too.
        "munpack": ["env", "TMPDIR={out}", "munpack", "-C", "{out}", "-q", "{file}"],
    }
    found = {}
    for name, argv in commands.items():
        program = argv[2] if argv[0] == "env" else argv[0]
        if shutil.which(program):
            found[name] = argv
        else:
            print("compare.py: %s left out (%s not found)" % (name, program), file=sys.stderr)
    return found


def message_cases(mimedump, corpus, msg, peers, viewer):
    path = os.path.join(corpus, msg)
    cases = {
        "mimedump-extract": [mimedump, "--extract", "{out}", path],
        "mimedump-json": [mimedump, "--json", path],
        # Load and parse with next to no output: the component alone, beside its two uses.
        "mimedump-text": [mimedump, path],
    }
    for name, argv in peers.items():
        cases[name] = [a.replace("{file}", path) for a in argv]
    cases["cat"] = ["sh", "-c", 'exec cat "$0" > /dev/null', path]
    if viewer and msg == "big-base64.eml":
        cases[VIEWER_CASE] = [viewer, path, "1"]
    if msg == "big-base64.eml":
        cases["base64-d"] = ["sh", "-c", 'exec base64 -d "$0" > /dev/null',
                             os.path.join(corpus, "big-base64.b64")]
        # Writing the attachment's 64 MiB: with cat's read, what any extraction must do.
        cases["dd-64MiB"] = ["dd", "if=/dev/zero", "of={out}/zero", "bs=1M", "count=64", "status=none"]
    return cases


def print_table(title, size, stats, state=""):
    ext = stats["mimedump-extract"]["median_s"]
    js = stats["mimedump-json"]["median_s"]
    print("\n%s (%.1f MiB)%s" % (title, size / MiB, ", " + state if state else ""))
    print("  %-17s %9s %9s %9s %8s %10s %10s" %
          ("case", "median_s", "min_s", "peak_MiB", "peak/sz", "extract/x", "json/x"))
    for name, s in stats.items():
        if ":" in name and not name.endswith(":open"):
            continue
        if name.endswith(":open"):
            print("  %-17s %9.4f %9.4f %9s %8s %10.3f %10.3f  (the open command alone, in process)" %
                  (name, s["median_s"], s["min_s"], "-", "-", ext / s["median_s"], js / s["median_s"]))
            continue
        flag = "" if s["exit"] == 0 else "  (exit %d)" % s["exit"]
        print("  %-17s %9.4f %9.4f %9.1f %8.2f %10.3f %10.3f%s" %
              (name, s["median_s"], s["min_s"], s["peak_mib"], s["peak_mib"] * MiB / size,
               ext / s["median_s"], js / s["median_s"], flag))


def linearity(mimedump, work, sizes, rounds, warmup):
    """Also times the same message shape with an empty attachment ("N" = 0): its time is the
    fixed cost of a run (process start, libraries, locale data), shown taken off as well."""
    folder = os.path.join(work, "linear")
    os.makedirs(folder, exist_ok=True)
    cases, files = {}, {}
    for mib in [0] + sizes:
        path = messages.write(folder, "big-base64-%d.eml" % mib)
        files[mib] = path
        cases["extract-%d" % mib] = [mimedump, "--extract", "{out}", path]
        cases["json-%d" % mib] = [mimedump, "--json", path]
        cases["text-%d" % mib] = [mimedump, path]
    runs = time_cases(cases, rounds, warmup, os.path.join(work, "out"))
    print("\nlinearity: big-base64 shape, attachment of N MiB (median of %d interleaved runs)" % rounds)
    print("  %-12s %9s %9s %9s %11s %9s %8s" %
          ("case", "file_MiB", "median_s", "ms/MiB", "net_ms/MiB", "peak_MiB", "peak/sz"))
    result = {}
    for mode in ("extract", "json", "text"):
        fixed = summary(runs["%s-0" % mode])["median_s"]
        per, net = [], []
        for mib in sizes:
            size = os.path.getsize(files[mib])
            s = summary(runs["%s-%d" % (mode, mib)])
            ms = s["median_s"] * 1000 / (size / MiB)
            ms_net = (s["median_s"] - fixed) * 1000 / (size / MiB)
            per.append(ms)
            net.append(ms_net)
            result["%s-%d" % (mode, mib)] = dict(s, ms_per_mib=ms, net_ms_per_mib=ms_net, size=size)
            print("  %-12s %9.1f %9.4f %9.3f %11.3f %9.1f %8.2f" % ("%s-%d" % (mode, mib), size / MiB,
                  s["median_s"], ms, ms_net, s["peak_mib"], s["peak_mib"] * MiB / size))
        spread = max(per) / min(per) - 1
        spread_net = max(net) / min(net) - 1
        result[mode + "-spread"] = spread
        result[mode + "-spread-net"] = spread_net
        result[mode + "-fixed_s"] = fixed
        print("  %s: time per MiB varies by %.1f%% (max/min - 1); %.1f%% once the %.1f ms of an "
              "empty attachment are taken off" % (mode, 100 * spread, 100 * spread_net, 1000 * fixed))
    return result


VIEWER_SHAPES = ["big-base64.eml", "big-qp.eml"] + messages.HUGE_BODIES


def viewer_table(mimedump, viewer, corpus, shapes, rounds, warmup, work):
    """The viewer beside mimedump --json per shape, against the issue's targets."""
    result, lines = {}, []
    for msg in shapes:
        path = messages.write(corpus, msg)
        runs = time_cases({"mimedump-json": [mimedump, "--json", path], VIEWER_CASE: [viewer, path, "1"]},
                          rounds, warmup, os.path.join(work, "out"))
        st = {name: summary(r) for name, r in runs.items()}
        js, v = st["mimedump-json"], st[VIEWER_CASE]
        row = {
            "size": os.path.getsize(path),
            "json_s": js["median_s"], "json_peak_mib": js["peak_mib"],
            "open_s": st[VIEWER_CASE + ":painted"]["median_s"],
            "viewer_peak_mib": st.get(VIEWER_CASE + ":openpeak", v)["peak_mib"],
            "process_s": v["median_s"],
            "end_s": st[VIEWER_CASE + ":end"]["median_s"], "pageup_s": st[VIEWER_CASE + ":pageup"]["median_s"],
            "exit": max(js["exit"], v["exit"]),
        }
        row["open_ok"] = row["open_s"] <= 2 * row["json_s"] + 0.3
        row["peak_ok"] = row["viewer_peak_mib"] <= 2 * row["json_peak_mib"] + 150
        row["steps_ok"] = max(row["end_s"], row["pageup_s"]) < 0.1
        result[msg] = row
        sys.stdout.flush()
    print("\nviewer: open until painted and peak memory beside mimedump --json (median of %d)" % rounds)
    print("  %-21s %7s %8s %8s %9s %7s %9s %9s %7s %8s %8s  %s" %
          ("message", "MiB", "json_s", "open_s", "open/json", "limit", "json_MiB", "view_MiB",
           "mem/json", "end_s", "pgup_s", "targets"))
    for msg, r in result.items():
        verdict = "met" if r["open_ok"] and r["peak_ok"] and r["steps_ok"] else "NOT met (%s)" % ", ".join(
            k for k in ("open", "peak", "steps") if not r[k + "_ok"])
        print("  %-21s %7.1f %8.3f %8.3f %9.2f %7.3f %9.1f %9.1f %7.2f %8.4f %8.4f  %s%s" %
              (msg[:-4], r["size"] / MiB, r["json_s"], r["open_s"], r["open_s"] / r["json_s"],
               2 * r["json_s"] + 0.3, r["json_peak_mib"], r["viewer_peak_mib"],
               r["viewer_peak_mib"] / r["json_peak_mib"], r["end_s"], r["pageup_s"], verdict,
               "" if r["exit"] == 0 else "  (exit %d)" % r["exit"]))
    return result


def check_targets(stats, sizes, lin, state):
    """The issue's targets, from this run's figures in one memory state."""
    lines = []

    def verdict(ok):
        return "met" if ok else "NOT met"

    b = stats.get("big-base64.eml")
    if b and VIEWER_CASE + ":open" in b:
        # The open command alone, against the limit of 2 x --json + 0.3 s; the whole
        # process also starts Qt and opens View Source.
        opened = b[VIEWER_CASE + ":open"]["median_s"]
        limit = 2 * b["mimedump-json"]["median_s"] + 0.3
        lines.append("big-base64 viewer open  %.3f s (<= 2 x json + 0.3 s = %.3f s)  %s" %
                     (opened, limit, verdict(opened <= limit)))
    if b and "dd-64MiB" in b:
        limit = b["cat"]["median_s"] + b["dd-64MiB"]["median_s"]
        r = b["mimedump-extract"]["median_s"] / limit
        lines.append("big-base64 extract / (cat + dd 64 MiB) %.3f (<= 1.5)   %s" % (r, verdict(r <= 1.5)))
    for msg in ("big-base64.eml", "big-qp.eml", "big-uu.eml"):
        s = stats.get(msg)
        if not s:
            continue
        for mode in ("extract", "json"):
            ours = s["mimedump-" + mode]
            if "gmime" in s:
                r = ours["median_s"] / s["gmime"]["median_s"]
                lines.append("%-10s %-7s / gmime               %.3f (<= 0.3)   %s" %
                             (msg[:-4], mode, r, verdict(r <= 0.3)))
            factor = 1.5 if msg == "big-qp.eml" and mode == "json" else 1.2
            bound = factor * sizes[msg] / MiB + 32
            lines.append("%-10s %-7s peak %7.1f MiB (<= %.1f x file + 32 MiB = %.1f)  %s" %
                         (msg[:-4], mode, ours["peak_mib"], factor, bound, verdict(ours["peak_mib"] <= bound)))
    for msg in ("big-base64.eml", "big-qp.eml", "big-uu.eml", "many-parts.eml"):
        s = stats.get(msg)
        if not s:
            continue
        peers = [p for p in PEERS if p in s]
        if not peers:
            continue
        worst = max(s["mimedump-extract"]["median_s"] / s[p]["median_s"] for p in peers)
        lines.append("%-14s extract / fastest peer %.3f (< 1)     %s" % (msg[:-4], worst, verdict(worst < 1)))
    if lin:
        for mode in ("extract", "json", "text"):
            sp, net = lin[mode + "-spread"], lin[mode + "-spread-net"]
            lines.append("linear %-7s per-MiB spread   %.1f%% (<= 20%%) %s; less fixed cost %.1f%%" %
                         (mode, 100 * sp, verdict(sp <= 0.2), 100 * net))
    if lines:
        print("\ntargets, %s" % state)
        for l in lines:
            print("  " + l)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--mimedump", default=os.environ.get("MIMEDUMP") or default_mimedump())
    ap.add_argument("--viewer", default=os.environ.get("VIEWER_OPEN"),
                    help="bench/viewer_open of a viewer build (default: beside mimedump's build)")
    ap.add_argument("--corpus", default="/tmp/mimeview-bench-messages")
    ap.add_argument("--work", default="/tmp/mime-bench-compare")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--states", default="warm,cold",
                    help="memory states to time the messages in: warm, cold or both")
    ap.add_argument("--pause", type=float, default=5.0,
                    help="seconds idle before each cold run (free page reporting waits about 2 s)")
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--messages", default=",".join(MESSAGES), help="comma-separated; empty for none")
    ap.add_argument("--peers", default=",".join(PEERS), help="comma-separated; empty for none")
    ap.add_argument("--sizes", default="16,64,256", help="MiB for the linearity check; empty to skip it")
    ap.add_argument("--viewer-shapes", default=",".join(VIEWER_SHAPES),
                    help="comma-separated messages for the viewer table; empty to skip it")
    args = ap.parse_args()

    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("compare.py: needs GNU time at %s (Debian package time)" % GNU_TIME)
    mimedump = os.path.abspath(args.mimedump) if os.sep in args.mimedump else args.mimedump
    viewer = args.viewer
    if viewer is None:
        beside = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(mimedump))), "bench", "viewer_open")
        viewer = beside if os.access(beside, os.X_OK) else ""
    viewer = os.path.abspath(viewer) if viewer else ""
    chosen = [m for m in args.messages.split(",") if m]
    peers = [p for p in args.peers.split(",") if p]
    sizes = [int(s) for s in args.sizes.split(",") if s]
    os.makedirs(args.work, exist_ok=True)
    installed = peer_commands(mimedump)
    peers = {p: installed[p] for p in peers if p in installed}
    ensure_corpus(args.corpus, chosen)

    print("mimedump: %s" % mimedump)
    if viewer:
        print("viewer:   %s" % viewer)
    print("%d runs after %d warm-up, interleaved; %d cores; %s" %
          (args.runs, args.warmup, os.cpu_count(), time.strftime("%Y-%m-%dT%H:%MZ", time.gmtime())))
    states = [st for st in args.states.split(",") if st]
    print("free page reporting to a host: %s (cold differs from warm only with it)" % free_page_reporting())
    by_state, file_sizes = {}, {}
    for state in states:
        stats = by_state.setdefault(state, {})
        for msg in chosen:
            file_sizes[msg] = os.path.getsize(os.path.join(args.corpus, msg))
            # Warm: three times the message, about the most any case here holds at once.
            memory = MemoryState(state, args.pause, 3 * file_sizes[msg])
            described = ("warm (right after %.0f MiB were touched and freed)" % (3 * file_sizes[msg] / MiB)
                         if state == "warm" else "cold (after %.0f s idle)" % args.pause)
            cases = message_cases(mimedump, args.corpus, msg, peers, viewer)
            runs = time_cases(cases, args.runs, args.warmup, os.path.join(args.work, "out"), memory)
            stats[msg] = {name: summary(r) for name, r in runs.items()}
            print_table(msg, file_sizes[msg], stats[msg], described)
            sys.stdout.flush()
    lin = linearity(mimedump, args.work, sizes, args.runs, args.warmup) if sizes else None
    shapes = [m for m in args.viewer_shapes.split(",") if m]
    view = None
    if viewer and shapes:
        view = viewer_table(mimedump, viewer, args.corpus, shapes, args.runs, args.warmup, args.work)
    for state, stats in by_state.items():
        check_targets(stats, file_sizes, lin if state == states[0] else None, state)
    with open(os.path.join(args.work, "results.json"), "w") as f:
        json.dump({"messages": by_state, "sizes": file_sizes, "linear": lin, "viewer": view}, f, indent=1)
    print("\nresults: %s" % os.path.join(args.work, "results.json"))


if __name__ == "__main__":
    main()
