#!/usr/bin/env python3
"""The scale table: per-note times of every operation from 10^3 to 10^6 notes, and memory.

    scripts/scale.py [--bench build/bin/scale_bench ...] [--sizes 1000 10000 100000 1000000]
                     [--reps 3] [--rounds 1]

Runs the scale benchmark once per size and round, each in a process of its own (so that the
peak memory is that size's), and prints for every operation the time per note at each size
(the fastest over the rounds) and its growth (the per-note time at the largest size over that
at the smallest), then the memory the drawing holds per note and each operation's peak over
it. Giving --bench more than once compares builds: their runs alternate, size by size and
round by round, so that other work on the machine falls on all of them alike, and a last
table gives each figure of every build as a ratio to the first build's.
A long run (a million notes takes a few minutes): it is not part of the test suite.
"""

import argparse
import os
import subprocess
import sys
import tempfile

OPERATIONS = ["build", "first_draw", "draw", "save", "save_copy", "load_read", "load", "svg",
              "svg_copy", "dxf_write", "dxf_read", "selection",
              "grip_drag", "release", "release_built"]


def run(bench, size, reps, work):
    out = subprocess.run([bench, "--size", str(size), "--reps", str(reps), "--dir", work],
                         check=True, capture_output=True, text=True).stdout
    figures = {}
    for line in out.splitlines():
        name, value = line.split()
        figures[name] = float(value)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", action="append", help="scale_bench to run (repeatable)")
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000, 10000, 100000, 1000000])
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=1)
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    benches = args.bench or [os.path.join(root, "build", "bin", "scale_bench")]
    sizes = sorted(args.sizes)
    with tempfile.TemporaryDirectory() as work:
        # rows[bench][size]: the fastest of every time over the rounds; memory figures too.
        results = {bench: {} for bench in benches}
        for size in sizes:
            for _ in range(args.rounds):
                for bench in benches:
                    figures = run(bench, size, args.reps, work)
                    best = results[bench].setdefault(size, figures)
                    for name, value in figures.items():
                        best[name] = min(best[name], value)
        for bench in benches:
            rows = results[bench]
            print(f"{bench}: time per note in microseconds (fastest of {args.reps})")
            print("  " + f"{'':12s}" + "".join(f"{s:>12d}" for s in sizes) + f"{'growth':>10s}")
            for op in OPERATIONS:
                if op not in rows[sizes[0]]:
                    continue  # a build that does not measure it
                times = [rows[s][op] * 1e6 for s in sizes]
                growth = times[-1] / times[0] if times[0] > 0 else float("nan")
                print("  " + f"{op:12s}" + "".join(f"{t:12.3f}" for t in times) +
                      f"{growth:9.2f}x")
            # What a user waits for, one operation against another in the same process.
            pairs = [("first_draw", "draw", "first/again"), ("release", "load", "close/open"),
                     ("save", "save_copy", "save/copy"), ("load", "load_read", "load/read"),
                     ("svg", "svg_copy", "svg/copy"),
                     ("release_built", "build", "close/build")]
            for a, b, label in pairs:
                if a in rows[sizes[0]] and b in rows[sizes[0]]:
                    ratios = [rows[s][a] / rows[s][b] for s in sizes]
                    print("  " + f"{label:12s}" + "".join(f"{v:11.2f}x" for v in ratios))
            held = [rows[s]["held_bytes_per_note"] for s in sizes]
            print("  memory: what the drawing holds per note (bytes), and each operation's peak")
            print("  resident size over the size before the drawing was built, per held byte")
            print("  " + f"{'held B/note':12s}" + "".join(f"{v:12.0f}" for v in held))
            for op in OPERATIONS:
                key = op + "_peak"
                if key not in rows[sizes[0]]:
                    continue
                ratios = [rows[s][key] / rows[s]["held_bytes_per_note"] for s in sizes]
                print("  " + f"{op:12s}" + "".join(f"{v:11.2f}x" for v in ratios))
            if "held_drawn_bytes_per_note" in rows[sizes[0]]:
                drawn = [rows[s]["held_drawn_bytes_per_note"] for s in sizes]
                print("  once drawn, notes keep their drawings: what the drawing then holds per")
                print("  note, and the peaks of the operations after the first draw over it")
                print("  " + f"{'held B/note':12s}" + "".join(f"{v:12.0f}" for v in drawn))
                for op in OPERATIONS[OPERATIONS.index("draw"):]:
                    key = op + "_peak"
                    if key not in rows[sizes[0]]:
                        continue
                    ratios = [rows[s][key] / rows[s]["held_drawn_bytes_per_note"] for s in sizes]
                    print("  " + f"{op:12s}" + "".join(f"{v:11.2f}x" for v in ratios))
            loads = [(op, f"held_{op}_bytes_per_note") for op in ("load", "dxf_read")]
            loads = [(op, key) for op, key in loads if key in rows[sizes[0]]]
            if loads:
                print("  a loaded drawing holds what it was loaded with besides its notes: what it")
                print("  holds per note, and the load's peak over it")
                for op, key in loads:
                    held = [rows[s][key] for s in sizes]
                    print("  " + f"{op + ' B/note':12s}" + "".join(f"{v:12.0f}" for v in held))
                    ratios = [rows[s][op + "_peak"] / rows[s][key] for s in sizes]
                    print("  " + f"{op + ' peak':12s}" + "".join(f"{v:11.2f}x" for v in ratios))
            print()
        for bench in benches[1:]:
            print(f"{bench} over {benches[0]}: per-note time, same run")
            print("  " + f"{'':12s}" + "".join(f"{s:>12d}" for s in sizes))
            for op in OPERATIONS:
                if op not in results[bench][sizes[0]] or op not in results[benches[0]][sizes[0]]:
                    continue
                ratios = [results[bench][s][op] / results[benches[0]][s][op] for s in sizes]
                print("  " + f"{op:12s}" + "".join(f"{v:11.2f}x" for v in ratios))
            print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
