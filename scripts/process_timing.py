#!/usr/bin/env python3
"""Whole-process CPU time of vqnote commands against `vqnote --help`, measured in one run.

    scripts/process_timing.py [--vqnote build/bin/vqnote ...] [--runs 30]

Builds the demo drawing with each vqnote, then runs every command and `vqnote --help` of every
vqnote in turn, interleaved, and prints the CPU time (user + system) of each command as the
ratio of the medians to that of the same vqnote's --help. Giving --vqnote more than once
compares builds (before and after a change) in the same run. Only ratios are printed as
results; nothing is judged.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile


def cpu_seconds(argv):
    """CPU time of one run of argv (its children included), output discarded."""
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("failed: " + " ".join(argv))
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vqnote", action="append", help="vqnote to measure (repeatable)")
    parser.add_argument("--runs", type=int, default=30, help="runs of each command")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    programs = args.vqnote or [os.path.join(root, "build", "bin", "vqnote")]

    with tempfile.TemporaryDirectory() as work:
        plans = []
        for index, vqnote in enumerate(programs):
            out = os.path.join(work, str(index))
            os.mkdir(out)
            subprocess.run([vqnote, "demo", "--out", out], check=True, stdout=subprocess.DEVNULL)
            demo = os.path.join(out, "demo.vqd")
            commands = {
                "--help": [vqnote, "--help"],
                "render": [vqnote, "render", demo, "-o", os.path.join(out, "r.svg")],
                "list": [vqnote, "list", demo],
                "dxf": [vqnote, "dxf", demo, "-o", os.path.join(out, "r.dxf")],
            }
            plans.append((vqnote, commands, {name: [] for name in commands}))
        for _ in range(args.runs):
            for _, commands, times in plans:
                for name, argv in commands.items():
                    times[name].append(cpu_seconds(argv))
        for vqnote, commands, times in plans:
            base = statistics.median(times["--help"])
            print(f"{vqnote}: CPU time relative to `vqnote --help` (medians of {args.runs} "
                  "interleaved runs)")
            for name in commands:
                if name != "--help":
                    print(f"  {name:8s} {statistics.median(times[name]) / base:6.2f} x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
