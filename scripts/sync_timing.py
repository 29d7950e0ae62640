#!/usr/bin/env python3
"""What the disk sync costs a save: wall-clock time of vqnote's writing commands with and
without --sync, measured in one run.

    scripts/sync_timing.py [--vqnote build/bin/vqnote ...] [--runs 20] [--dir DIR] [--copies N]

Builds the demo drawing, then runs each writing command (a drawing saved by `set -o`, a DXF, an
SVG) with and without --sync, interleaved, and prints the median wall-clock time of each as a
ratio to the same command without --sync. A vqnote that has no --sync (one from before the
option) is run as it is, so that giving --vqnote twice compares a build that always synced with
one that syncs when asked. DIR must be on a real disk (on a memory file system a sync costs
nothing); by default a folder beside this script's checkout. --copies N makes the drawing N
times the demo's notes first. Only ratios are printed; nothing is judged.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def wall_seconds(argv):
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def enlarged(vqnote, demo, out, copies):
    """A drawing with the demo's notes `copies` times over (new ids), made by import."""
    notes = json.loads(subprocess.run([vqnote, "export", demo, "-o", "-", "-q"], check=True,
                                      capture_output=True, text=True).stdout)
    many = []
    for i in range(copies):
        for note in notes["notes"]:
            copy = dict(note)
            copy["id"] = f"{note['id']}-{i}"
            copy.pop("handle", None)
            many.append(copy)
    notes["notes"] = many
    path = os.path.join(out, "many.json")
    with open(path, "w") as f:
        json.dump(notes, f)
    big = os.path.join(out, "big.vqd")
    subprocess.run([vqnote, "new", big, "-q"], check=True)
    subprocess.run([vqnote, "import", big, path, "-q", "--no-backup"], check=True)
    return big


def has_sync(vqnote):
    out = subprocess.run([vqnote, "help", "set"], capture_output=True, text=True).stdout
    return "--sync" in out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vqnote", action="append", help="vqnote to measure (repeatable)")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--dir", help="folder on a disk for the files written")
    parser.add_argument("--copies", type=int, default=1,
                        help="the demo's notes this many times over (a larger drawing)")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    programs = args.vqnote or [os.path.join(root, "build", "bin", "vqnote")]
    with tempfile.TemporaryDirectory(dir=args.dir or root) as work:
        plans = []
        for index, vqnote in enumerate(programs):
            out = os.path.join(work, str(index))
            os.mkdir(out)
            subprocess.run([vqnote, "demo", "--out", out, "-q"], check=True,
                           stdout=subprocess.DEVNULL)
            demo = os.path.join(out, "demo.vqd")
            note = "line-window"
            if args.copies > 1:
                demo = enlarged(vqnote, demo, out, args.copies)
                note += "-0"
            commands = {
                "save": [vqnote, "set", demo, "--note", note, "--color", "2", "-o",
                         os.path.join(out, "s.vqd")],
                "dxf": [vqnote, "dxf", demo, "-o", os.path.join(out, "s.dxf")],
                "render": [vqnote, "render", demo, "-o", os.path.join(out, "s.svg")],
            }
            variants = {}
            for name, argv in commands.items():
                variants[name] = argv + ["-q"]
                if has_sync(vqnote):
                    variants[name + " --sync"] = argv + ["-q", "--sync"]
            plans.append((vqnote, variants, {name: [] for name in variants}))
        for _ in range(args.runs):
            for _, variants, times in plans:
                for name, argv in variants.items():
                    times[name].append(wall_seconds(argv))
        first = plans[0][2]
        for vqnote, variants, times in plans:
            print(f"{vqnote}: wall-clock time relative to the same command without --sync "
                  f"(medians of {args.runs} interleaved runs)")
            for name in variants:
                base = statistics.median(times[name.replace(" --sync", "")])
                ratio = statistics.median(times[name]) / base
                against_first = statistics.median(times[name]) / statistics.median(
                    first[name.replace(" --sync", "")])
                print(f"  {name:16s} {ratio:6.2f}x   ({against_first:5.2f}x the first vqnote's "
                      "run without --sync)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
