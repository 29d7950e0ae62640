#!/usr/bin/python3
"""Compares vqnote's renders of DXF files with ezdxf's drawing add-on, file by file.

For each file of the sample list: vqnote renders it to SVG (fitted to its extents, no UCS
icon) and headless Chromium takes a screenshot of that SVG; ezdxf renders the same file at the
same size, centre and zoom (ezdxf_render.py, matplotlib backend). On both pictures the ink
pixels are those that differ from the white background by more than a threshold in some
channel; the agreement of A with B is the share of A's ink pixels that have an ink pixel of B
within two pixels (in x and y). A file passes when both ways reach the required share.

    compare_ezdxf.py VQNOTE SAMPLE_LIST CORPUS_ROOT OUT_DIR [--min 0.95] [--size 400x300]

Exit status 0 when every file passes, 1 otherwise; a table of the shares goes to standard
output.
"""
import argparse
import os
import re
import subprocess
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
CHROMIUM = "/usr/bin/chromium"
INK_THRESHOLD = 60  # channel difference from white that counts as ink
REACH = 2  # pixels


def ink(path):
    img = np.asarray(Image.open(path).convert("RGB")).astype(np.int16)
    return (255 - img).max(axis=2) > INK_THRESHOLD


def dilate(mask, reach):
    out = mask.copy()
    h, w = mask.shape
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            shifted = np.zeros_like(mask)
            ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
            xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
            shifted[yd, xd] = mask[ys, xs]
            out |= shifted
    return out


def share(a, b):
    """Share of a's ink pixels with ink of b within REACH pixels (1 when a has none)."""
    n = int(a.sum())
    if n == 0:
        return 1.0 if int(b.sum()) == 0 else 0.0
    return float((a & dilate(b, REACH)).sum()) / n


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=300)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vqnote")
    ap.add_argument("sample")
    ap.add_argument("root")
    ap.add_argument("out")
    ap.add_argument("--min", type=float, default=0.95)
    ap.add_argument("--size", default="400x300")
    args = ap.parse_args()
    w, h = (int(v) for v in args.size.split("x"))
    os.makedirs(args.out, exist_ok=True)
    with open(args.sample) as f:
        files = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    failures = 0
    print(f"{'file':60} {'ours~ezdxf':>10} {'ezdxf~ours':>10}")
    for rel in files:
        path = os.path.join(args.root, rel)
        stem = re.sub(r"[^A-Za-z0-9]+", "_", rel)
        svg = os.path.join(args.out, stem + ".svg")
        ours = os.path.join(args.out, stem + ".vqnote.png")
        theirs = os.path.join(args.out, stem + ".ezdxf.png")
        r = run([args.vqnote, "render", path, "-o", svg, "--size", args.size, "--no-ucs-icon"])
        # The status line ("wrote ...: ... drawing units per pixel, centre X,Y") is on stderr.
        m = re.search(r"([-0-9.e+]+) drawing units per pixel, centre ([-0-9.e+]+),([-0-9.e+]+)",
                      r.stderr)
        if r.returncode != 0 or not m:
            print(f"{rel:60} vqnote failed: {(r.stderr or r.stdout).strip()}")
            failures += 1
            continue
        upp, cx, cy = m.group(1), m.group(2), m.group(3)
        r = run([CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                 f"--window-size={w},{h}", f"--screenshot={ours}", "file://" + os.path.abspath(svg)])
        if not os.path.exists(ours):
            print(f"{rel:60} chromium failed: {r.stderr.strip()[-200:]}")
            failures += 1
            continue
        r = run([sys.executable, os.path.join(HERE, "ezdxf_render.py"), path, theirs, str(w), str(h),
                 cx, cy, upp])
        if r.returncode != 0:
            print(f"{rel:60} ezdxf failed: {r.stderr.strip()[-200:]}")
            failures += 1
            continue
        a, b = ink(ours), ink(theirs)
        ab, ba = share(a, b), share(b, a)
        ok = ab >= args.min and ba >= args.min
        failures += 0 if ok else 1
        print(f"{rel:60} {ab:10.3f} {ba:10.3f}{'' if ok else '  BELOW ' + str(args.min)}")
    print(f"{len(files) - failures} of {len(files)} files agree (both ways >= {args.min})")
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
