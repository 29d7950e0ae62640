#!/usr/bin/env python3
"""Entity kinds of other programs' drawings as vqnote draws them, compared with ezdxf's drawing
add-on at the same view.

Each case builds a small DXF with ezdxf, renders it with `vqnote render` (PNG, fitted view) and
with ezdxf's drawing add-on on the same window (the centre and scale vqnote reports), and
compares the dark pixels: at least 95% of the dark pixels of each picture must lie within two
pixels of a dark pixel of the other. Both pictures are 96 dpi, and ezdxf's line weights are
scaled to their width in millimetres at that resolution (as vqnote draws them), so a heavy line
that one of them draws thin fails the comparison.

    draw_compare.py --vqnote PATH [--only NAME[,NAME...]] [--keep DIR] [--list]

Each case is also written back (`vqnote dxf` of the file it read): ezdxf's audit of that DXF
must find no error, and ezdxf's picture of it must match ezdxf's picture of the original in the
same way, so what vqnote keeps of the line types, weights, dimensions and leaders is checked too.

--keep writes each case's files to DIR: NAME.dxf, NAME-vqnote.png, NAME-ezdxf.png,
NAME-side.png (the two side by side), NAME-back.dxf and NAME-back-ezdxf.png.

Adding a case: write a function that takes a new ezdxf document (R2010, with ezdxf's standard
line types, text and dimension styles) and adds entities to it, and register it with
@case("name"). It may return a document of its own (another DXF version, or one read back after
a change). Options of @case: `ours` (a function that changes the document vqnote reads, after
ezdxf's picture is made: for example to take away a dimension's block) and `size`.
"""
import argparse
import io
import math
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77
SIZE = (800, 600)
DPI = 96
RADIUS = 2
AT_LEAST = 0.95
DARK = 160  # luminance below which a pixel is dark (white background)

# Sizes given as overrides (the dimension's extended data), so that both readers take them
# from the file.
DIM_STYLE = {"dimasz": 3.0, "dimtxt": 3.5, "dimexo": 1.0, "dimexe": 2.0, "dimgap": 1.0,
             "dimtad": 1, "dimdec": 2, "dimdsep": ord(".")}


CASES = []


def case(name, ours=None, size=SIZE):
    def register(fn):
        CASES.append({"name": name, "build": fn, "ours": ours, "size": size})
        return fn
    return register


# ---- the cases --------------------------------------------------------------------------------

@case("linetypes")
def linetypes(doc):
    """DASHED, CENTER, DASHDOT and DOT on lines, a circle, an arc and a polyline."""
    doc.header["$LTSCALE"] = 10.0
    msp = doc.modelspace()
    for i, lt in enumerate(["DASHED", "CENTER", "DASHDOT", "DOT", "PHANTOM"]):
        msp.add_line((0, i * 12), (120, i * 12), dxfattribs={"linetype": lt})
    msp.add_circle((160, 24), 24, dxfattribs={"linetype": "DASHED"})
    msp.add_arc((160, 24), 16, 30, 250, dxfattribs={"linetype": "CENTER"})
    msp.add_lwpolyline([(0, 70), (60, 90), (120, 70), (180, 90)], dxfattribs={"linetype": "DASHDOT"})


@case("linetype-scales")
def linetype_scales(doc):
    """Entity scales (48), CELTSCALE (kept, not drawn), by layer and by block."""
    doc.header["$LTSCALE"] = 5.0
    doc.header["$CELTSCALE"] = 3.0
    msp = doc.modelspace()
    msp.add_line((0, 0), (150, 0), dxfattribs={"linetype": "DASHED", "ltscale": 0.5})
    msp.add_line((0, 12), (150, 12), dxfattribs={"linetype": "DASHED", "ltscale": 2.0})
    doc.layers.add("HIDDEN-LAYER", linetype="CENTER")
    msp.add_line((0, 24), (150, 24), dxfattribs={"layer": "HIDDEN-LAYER"})
    blk = doc.blocks.new("BYBLOCK-LINES")
    blk.add_line((0, 0), (150, 0), dxfattribs={"linetype": "BYBLOCK"})
    blk.add_circle((75, 10), 8, dxfattribs={"linetype": "BYBLOCK"})
    msp.add_blockref("BYBLOCK-LINES", (0, 40), dxfattribs={"linetype": "DASHDOT"})


@case("lineweights")
def lineweights(doc):
    """By entity, by layer, by block and the default."""
    msp = doc.modelspace()
    for i, lw in enumerate([50, 100, 211]):
        msp.add_line((0, i * 10), (100, i * 10), dxfattribs={"lineweight": lw})
    doc.layers.add("HEAVY", lineweight=158)
    msp.add_line((0, 30), (100, 30), dxfattribs={"layer": "HEAVY"})
    msp.add_circle((130, 15), 12, dxfattribs={"layer": "HEAVY"})
    blk = doc.blocks.new("BYBLOCK-WEIGHT")
    blk.add_line((0, 0), (100, 0), dxfattribs={"lineweight": -2})
    msp.add_blockref("BYBLOCK-WEIGHT", (0, 42), dxfattribs={"lineweight": 140})
    msp.add_line((0, 52), (100, 52), dxfattribs={"lineweight": -3})
    msp.add_lwpolyline([(110, 40), (150, 55), (150, 35)], dxfattribs={"lineweight": 100})


@case("lineweights-dashed")
def lineweights_dashed(doc):
    """A heavy dashed line: the dashes keep the weight."""
    doc.header["$LTSCALE"] = 10.0
    msp = doc.modelspace()
    msp.add_line((0, 0), (150, 0), dxfattribs={"linetype": "DASHED", "lineweight": 158})
    msp.add_line((0, 20), (150, 20), dxfattribs={"linetype": "CENTER", "lineweight": 70})


def _linear_dims(doc):
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 0))
    msp.add_line((100, 0), (100, 60))
    msp.add_linear_dim(base=(50, -15), p1=(0, 0), p2=(100, 0), dimstyle="Standard",
                       override=DIM_STYLE).render()
    msp.add_linear_dim(base=(120, 30), p1=(100, 0), p2=(100, 60), angle=90,
                       dimstyle="Standard", override=DIM_STYLE).render()
    msp.add_aligned_dim(p1=(0, 0), p2=(100, 60), distance=12, dimstyle="Standard",
                        override=DIM_STYLE).render()


@case("dimension-linear")
def dimension_linear(doc):
    """Rotated and aligned dimensions with their *D blocks."""
    _linear_dims(doc)


@case("dimension-radial")
def dimension_radial(doc):
    """Radius and diameter dimensions with their blocks."""
    msp = doc.modelspace()
    # No circles: the dimensions are all there is to see.
    # The texts small beside the lines: text is compared in the cases of its own kind.
    style = dict(DIM_STYLE, dimtxt=1.5)
    msp.add_radius_dim(center=(0, 0), radius=40, angle=45, dimstyle="EZ_RADIUS_INSIDE",
                       override=style).render()
    msp.add_diameter_dim(center=(100, 0), radius=35, angle=30, dimstyle="EZ_RADIUS_INSIDE",
                         override=style).render()
    msp.add_radius_dim(center=(100, 0), radius=35, angle=200, dimstyle="EZ_RADIUS_INSIDE",
                       override=style).render()


def _drop_dimension_blocks(doc):
    """The same dimensions without their pictures: drawn from the definition points."""
    for dim in doc.modelspace().query("DIMENSION"):
        name = dim.dxf.geometry
        dim.dxf.discard("geometry")
        if name in doc.blocks:
            doc.blocks.delete_block(name, safe=False)


@case("dimension-defpoints", ours=_drop_dimension_blocks)
def dimension_defpoints(doc):
    """Rotated and aligned dimensions whose file has no *D block (ezdxf's picture is of its own
    block)."""
    _linear_dims(doc)


@case("dimension-radial-defpoints", ours=_drop_dimension_blocks)
def dimension_radial_defpoints(doc):
    """Radius and diameter dimensions drawn from their definition points."""
    msp = doc.modelspace()
    style = dict(DIM_STYLE, dimtxt=1.5)
    msp.add_radius_dim(center=(0, 0), radius=40, angle=45, dimstyle="EZ_RADIUS_INSIDE",
                       override=style).render()
    msp.add_diameter_dim(center=(100, 0), radius=35, angle=30, dimstyle="EZ_RADIUS_INSIDE",
                         override=style).render()


@case("leader")
def leader(doc):
    """Leaders from their vertices, with and without an arrowhead."""
    msp = doc.modelspace()
    msp.add_leader([(0, 0), (20, 20), (40, 20)], dimstyle="Standard")
    msp.add_leader([(60, 0), (70, 25), (100, 25)], dimstyle="Standard",
                   override={"dimasz": 5})
    ld = msp.add_leader([(0, -30), (50, -10)], dimstyle="Standard")
    ld.dxf.has_arrowhead = 0


@case("plate")
def plate(doc):
    """A part drawing: a heavy outline, hidden and centre lines by layer, dimensions with their
    blocks, a leader."""
    doc.header["$LTSCALE"] = 4.0
    doc.layers.add("OUTLINE", lineweight=70)
    doc.layers.add("HIDDEN", linetype="DASHED", lineweight=25)
    doc.layers.add("AXES", linetype="CENTER", color=1)
    doc.layers.add("DIMS", color=5)
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (120, 0), (120, 50), (80, 70), (0, 70)], close=True,
                       dxfattribs={"layer": "OUTLINE"})
    for x in (30, 90):
        msp.add_circle((x, 30), 10, dxfattribs={"layer": "OUTLINE"})
        msp.add_line((x - 16, 30), (x + 16, 30), dxfattribs={"layer": "AXES"})
        msp.add_line((x, 14), (x, 46), dxfattribs={"layer": "AXES"})
    msp.add_line((0, 12), (120, 12), dxfattribs={"layer": "HIDDEN"})
    msp.add_line((0, 58), (100, 58), dxfattribs={"layer": "HIDDEN"})
    dims = {"layer": "DIMS"}
    msp.add_linear_dim(base=(60, -14), p1=(0, 0), p2=(120, 0), dimstyle="Standard",
                       override=DIM_STYLE, dxfattribs=dims).render()
    msp.add_linear_dim(base=(-14, 35), p1=(0, 0), p2=(0, 70), angle=90, dimstyle="Standard",
                       override=DIM_STYLE, dxfattribs=dims).render()
    msp.add_linear_dim(base=(60, 82), p1=(30, 70), p2=(90, 70), dimstyle="Standard",
                       override=DIM_STYLE, dxfattribs=dims).render()
    msp.add_leader([(97, 37), (110, 62), (128, 62)], dimstyle="Standard",
                   override={"dimasz": 3.0}, dxfattribs=dims)


@case("linetypes-r12")
def linetypes_r12(doc):
    """Line types of an R12 file (no subclass markers, no line weights)."""
    import ezdxf
    r12 = ezdxf.new("R12", setup=True)
    r12.header["$LTSCALE"] = 10.0
    msp = r12.modelspace()
    msp.add_line((0, 0), (120, 0), dxfattribs={"linetype": "DASHED"})
    msp.add_line((0, 12), (120, 12), dxfattribs={"linetype": "CENTER"})
    msp.add_circle((150, 6), 15, dxfattribs={"linetype": "DASHDOT"})
    return r12


@case("attributes")
def attributes(doc):
    """A block with a visible and an invisible attribute, inserted twice with other values; the
    definitions themselves are not drawn through the references."""
    blk = doc.blocks.new("TITLE")
    blk.add_lwpolyline([(0, 0), (80, 0), (80, 24), (0, 24)], close=True)
    blk.add_attdef("NAME", (4, 14), "name", dxfattribs={"height": 5})
    blk.add_attdef("SECRET", (4, 4), "secret", dxfattribs={"height": 5}).is_invisible = True
    msp = doc.modelspace()
    for i, (name, secret) in enumerate([("FIRST PART", "S-1"), ("SECOND", "S-2")]):
        ref = msp.add_blockref("TITLE", (0, i * 40))
        ref.add_auto_attribs({"NAME": name, "SECRET": secret})


# ---- running them -----------------------------------------------------------------------------

def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def skip(text):
    print("SKIPPED: " + text)
    sys.exit(SKIP)


def run(args):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        fail("%s exited with %d: %s" % (" ".join(args), r.returncode, r.stderr.strip()))
    return r


def render_ours(vqnote, dxf, out, size):
    r = run([vqnote, "render", dxf, "-o", out, "--size", "%dx%d" % size, "--no-ucs-icon"])
    m = re.search(r"([0-9.eE+-]+) drawing units per pixel, centre ([0-9.eE+-]+),([0-9.eE+-]+)",
                  r.stderr)
    if not m:
        fail("vqnote render did not say its view: " + r.stderr)
    return float(m.group(1)), float(m.group(2)), float(m.group(3))


def render_ezdxf(doc, out, size, upp, cx, cy):
    import logging
    import matplotlib
    matplotlib.use("Agg")
    # ezdxf's text styles name fonts that are not installed; matplotlib falls back quietly.
    logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.config import Configuration
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties

    w, h = size
    fig = plt.figure(figsize=(w / DPI, h / DPI), dpi=DPI)
    ax = fig.add_axes([0, 0, 1, 1])
    msp = doc.modelspace()
    props = LayoutProperties.from_layout(msp)
    props.set_colors("#ffffff")
    # Line weights at their width in millimetres (matplotlib takes points).
    config = Configuration.defaults().with_changes(lineweight_scaling=72.0 / 25.4)
    ctx = RenderContext(doc)
    # ezdxf 0.18 reads the layers before the line types, and so draws every layer's line type
    # as continuous: the layers get their patterns here.
    for layer in ctx.layers.values():
        layer.linetype_pattern = ctx.line_pattern.get(layer.linetype_name, layer.linetype_pattern)
    Frontend(ctx, MatplotlibBackend(ax), config=config).draw_layout(
        msp, finalize=False, layout_properties=props)
    ax.set_xlim(cx - w / 2 * upp, cx + w / 2 * upp)
    ax.set_ylim(cy - h / 2 * upp, cy + h / 2 * upp)
    ax.set_axis_off()
    fig.savefig(out, dpi=DPI, facecolor="white")
    plt.close(fig)


def dark_mask(path, size):
    import numpy
    from PIL import Image
    img = Image.open(path).convert("L")
    if img.size != size:
        fail("%s is %dx%d, not %dx%d" % (path, img.size[0], img.size[1], size[0], size[1]))
    return numpy.asarray(img) < DARK


def dilate(mask, r):
    import numpy
    h, w = mask.shape
    out = numpy.zeros_like(mask)
    padded = numpy.pad(mask, r)
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if dx * dx + dy * dy <= r * r:
                out |= padded[r + dy:r + dy + h, r + dx:r + dx + w]
    return out


def within(a, b):
    """Share of a's dark pixels with a dark pixel of b within RADIUS."""
    n = int(a.sum())
    if n == 0:
        return 0.0
    return float((a & dilate(b, RADIUS)).sum()) / n


def side_by_side(ours, theirs, out):
    from PIL import Image, ImageDraw
    a, b = Image.open(ours).convert("RGB"), Image.open(theirs).convert("RGB")
    both = Image.new("RGB", (a.width + b.width + 10, max(a.height, b.height) + 20), "white")
    both.paste(a, (0, 20))
    both.paste(b, (a.width + 10, 20))
    d = ImageDraw.Draw(both)
    d.text((4, 4), "vqnote", fill="black")
    d.text((a.width + 14, 4), "ezdxf drawing add-on", fill="black")
    d.line([(a.width + 5, 0), (a.width + 5, both.height)], fill=(160, 160, 160))
    both.save(out)


def run_case(c, vqnote, work, keep):
    import ezdxf
    name = c["name"]
    doc = ezdxf.new("R2010", setup=True)
    built = c["build"](doc)
    if built is not None:
        doc = built
    theirs_png = os.path.join(work, name + "-ezdxf.png")
    ours_png = os.path.join(work, name + "-vqnote.png")
    dxf = os.path.join(work, name + ".dxf")
    # ezdxf's picture is of the document it built; vqnote reads the file it was saved to (read
    # back, after the case's change for vqnote).
    theirs_doc = doc
    if c["ours"]:
        stream = io.StringIO()
        doc.write(stream)
        ours_doc = ezdxf.read(io.StringIO(stream.getvalue()))
        c["ours"](ours_doc)
        ours_doc.saveas(dxf)
    else:
        doc.saveas(dxf)
    upp, cx, cy = render_ours(vqnote, dxf, ours_png, c["size"])
    render_ezdxf(theirs_doc, theirs_png, c["size"], upp, cx, cy)
    ours, theirs = dark_mask(ours_png, c["size"]), dark_mask(theirs_png, c["size"])
    results = [("vqnote", ours, theirs)]
    # Written back: vqnote's DXF of what it read, audited and drawn by ezdxf, must show the
    # same (line types, weights, dimensions and leaders kept).
    back = os.path.join(work, name + "-back.dxf")
    back_png = os.path.join(work, name + "-back-ezdxf.png")
    run([vqnote, "dxf", dxf, "-o", back, "-q"])
    back_doc = ezdxf.readfile(back)
    auditor = back_doc.audit()
    if auditor.has_errors:
        fail("%s: ezdxf's audit of vqnote's DXF found errors: %s" % (
            name, "; ".join(str(e.message) for e in auditor.errors)))
    render_ezdxf(back_doc, back_png, c["size"], upp, cx, cy)
    results.append(("written back", dark_mask(back_png, c["size"]), theirs))
    if keep:
        import shutil
        os.makedirs(keep, exist_ok=True)
        for f in (dxf, ours_png, theirs_png, back, back_png):
            shutil.copy(f, keep)
        side_by_side(ours_png, theirs_png, os.path.join(keep, name + "-side.png"))
    return [(label, within(x, y), within(y, x), int(x.sum()), int(y.sum()))
            for label, x, y in results]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vqnote", required=True)
    ap.add_argument("--only", default="")
    ap.add_argument("--keep", default="")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--files", default="",
                    help="DXF files to draw side by side into --keep (scores shown, not checked)")
    args = ap.parse_args()
    if args.list:
        for c in CASES:
            print(c["name"])
        return
    if args.files:
        import ezdxf
        if not args.keep:
            fail("--files needs --keep")
        os.makedirs(args.keep, exist_ok=True)
        for path in args.files.split(","):
            base = os.path.join(args.keep, os.path.splitext(os.path.basename(path))[0])
            upp, cx, cy = render_ours(args.vqnote, path, base + "-vqnote.png", SIZE)
            render_ezdxf(ezdxf.readfile(path), base + "-ezdxf.png", SIZE, upp, cx, cy)
            side_by_side(base + "-vqnote.png", base + "-ezdxf.png", base + "-side.png")
            a, b = dark_mask(base + "-vqnote.png", SIZE), dark_mask(base + "-ezdxf.png", SIZE)
            print("%s: within ezdxf's %.3f, ezdxf's within it %.3f -> %s-side.png"
                  % (path, within(a, b), within(b, a), base))
        return
    try:
        import ezdxf  # noqa: F401
        import matplotlib  # noqa: F401
        import numpy  # noqa: F401
        from PIL import Image  # noqa: F401
    except ImportError as e:
        skip("%s: ezdxf's drawing add-on, numpy and Pillow are needed (Debian python3-ezdxf, "
             "python3-matplotlib, python3-numpy, python3-pil)" % e)
    only = set(n for n in args.only.split(",") if n)
    unknown = only - set(c["name"] for c in CASES)
    if unknown:
        fail("no such case: " + ", ".join(sorted(unknown)))
    failed = []
    with tempfile.TemporaryDirectory() as work:
        for c in CASES:
            if only and c["name"] not in only:
                continue
            for label, a, b, na, nb in run_case(c, args.vqnote, work, args.keep):
                ok = a >= AT_LEAST and b >= AT_LEAST and na > 0 and nb > 0
                print("%-26s %-12s %s  within ezdxf's %.3f (%d px), ezdxf's within it %.3f "
                      "(%d px)" % (c["name"], label, "ok  " if ok else "FAIL", a, na, b, nb))
                if not ok:
                    failed.append(c["name"] + " (" + label + ")")
    if failed:
        fail("%d case(s) differ from ezdxf's drawing: %s" % (len(failed), ", ".join(failed)))
    print("all cases match ezdxf's drawing")


if __name__ == "__main__":
    main()
