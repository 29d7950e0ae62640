#!/usr/bin/env python3
"""Notes seen by readers that have no note module: vqnote's own render without the module,
ezdxf's drawing add-on on the DXF with proxy graphics, and LibreCAD's dxf2pdf on the exploded DXF.
Each check compares the colours of the notes in the reader's picture with vqnote's render of the
same drawing with the module: a note colour must be found, within a few pixels, where vqnote
draws it. A check whose program is missing is skipped (exit code 77) with a message that says
which package to install.

    dxf_readers.py --vqnote PATH CHECK [--screenshots DIR]

CHECK is one of no-module, ezdxf-proxy, ezdxf-audit, librecad. With --screenshots, the pictures
the check made are also written to DIR (no-module.png, ezdxf-proxy.png, librecad-explode.png).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# The Debian Python, where python3-ezdxf, python3-matplotlib and python3-pil are installed.
DEBIAN_PYTHON = "/usr/bin/python3"
NOTE_LAYER_SUFFIX = "VQNoteLayer"


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def skip(text):
    print("SKIPPED: " + text)
    sys.exit(SKIP)


def run(args, **kw):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    if r.returncode != 0:
        fail("%s exited with %d: %s" % (" ".join(args), r.returncode, r.stderr.strip()))
    return r


def need_numpy_pil():
    try:
        import numpy  # noqa: F401
        from PIL import Image  # noqa: F401
    except ImportError:
        skip("numpy and Pillow are needed to compare pictures (Debian python3-numpy, python3-pil)")


class Demo:
    """The demo drawing and vqnote's render of it with the module (the reference picture)."""

    def __init__(self, vqnote, work):
        self.vqnote = vqnote
        self.work = work
        run([vqnote, "demo", "--out", os.path.join(work, "demo")])
        self.drawing = os.path.join(work, "demo", "demo.vqd")
        self.width, self.height = 800, 600
        self.reference = os.path.join(work, "reference.png")
        self.upp, self.centre = self.render(self.reference, [])

    def render(self, out, extra):
        r = run([self.vqnote, "render", self.drawing, "-o", out, "--size",
                 "%dx%d" % (self.width, self.height)] + extra)
        m = re.search(r"([0-9.eE+-]+) drawing units per pixel", r.stderr)
        if not m:
            fail("vqnote render did not say its scale: " + r.stderr)
        return float(m.group(1)), None

    def dxf(self, name, extra):
        out = os.path.join(self.work, name)
        run([self.vqnote, "dxf", self.drawing, "-o", out] + extra)
        return out


def load_rgb(path):
    import numpy
    from PIL import Image
    return numpy.asarray(Image.open(path).convert("RGB")).astype(numpy.int32)


def note_colours(img, min_pixels=40):
    """The saturated colours of a picture (the notes'; the plan is grey and black), as quantised
    RGB triples with their pixel counts. Pale blends of a colour with the background at the
    edges of smoothed lines are left out: readers smooth differently, or not at all."""
    import numpy
    sat = img.max(axis=2) - img.min(axis=2) >= 120
    q = (img[sat] // 32) * 32 + 16
    colours, counts = numpy.unique(q, axis=0, return_counts=True)
    return [(tuple(int(v) for v in c), int(n)) for c, n in zip(colours, counts) if n >= min_pixels]


def dilate(mask, r):
    import numpy
    out = mask.copy()
    h, w = mask.shape
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            ys, yd = (slice(dy, h), slice(0, h - dy)) if dy >= 0 else (slice(0, h + dy), slice(-dy, h))
            xs, xd = (slice(dx, w), slice(0, w - dx)) if dx >= 0 else (slice(0, w + dx), slice(-dx, w))
            out[yd, xd] |= mask[ys, xs]
    return out


def colour_match(ref, other, radius=4, tolerance=90):
    """For every note colour of ref: the share of its pixels near which other has a pixel of
    that colour. Returns the overall share and one line per colour."""
    import numpy
    total = found = 0
    lines = []
    for colour, _ in note_colours(ref):
        c = numpy.array(colour)
        in_ref = numpy.sqrt(((ref - c) ** 2).sum(axis=2)) < tolerance
        in_other = numpy.sqrt(((other - c) ** 2).sum(axis=2)) < tolerance
        hit = int((in_ref & dilate(in_other, radius)).sum())
        n = int(in_ref.sum())
        total += n
        found += hit
        lines.append("  colour %s: %d of %d pixels found" % (colour, hit, n))
    return (found / total if total else 0.0), lines


def content_box(img):
    """The box of the pixels that are not (near) white: where a picture has its drawing."""
    import numpy
    ink = img.min(axis=2) < 200
    ys, xs = numpy.nonzero(ink)
    if len(xs) == 0:
        fail("the picture is empty")
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


def place_at(img, box, size):
    """A picture moved so that its content box starts where box does, on a canvas of size."""
    import numpy
    from PIL import Image
    x0, y0, x1, y1 = content_box(img)
    crop = Image.fromarray(img[y0:y1, x0:x1].astype(numpy.uint8))
    canvas = Image.new("RGB", size, (255, 255, 255))
    canvas.paste(crop, (box[0], box[1]))
    return numpy.asarray(canvas).astype(numpy.int32)


def expect_match(name, ref, other, at_least):
    share, lines = colour_match(ref, other)
    print("%s: %.0f%% of the note pixels of vqnote's render found" % (name, 100 * share))
    print("\n".join(lines))
    if share < at_least:
        fail("%s: only %.0f%% of the notes' pixels found (at least %.0f%% expected)"
             % (name, 100 * share, 100 * at_least))
    return share


def keep(screenshots, path, name):
    if screenshots:
        os.makedirs(screenshots, exist_ok=True)
        shutil.copyfile(path, os.path.join(screenshots, name))
        print("screenshot: " + os.path.join(screenshots, name))


EZDXF_RENDER = r"""
import sys, ezdxf
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from ezdxf.addons.drawing import RenderContext, Frontend
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
from ezdxf.addons.drawing.properties import LayoutProperties
path, out, x0, x1, y0, y1, w, h = sys.argv[1:]
doc = ezdxf.readfile(path)
msp = doc.modelspace()
fig = plt.figure(figsize=(int(w) / 100, int(h) / 100), dpi=100)
ax = fig.add_axes([0, 0, 1, 1])
props = LayoutProperties.from_layout(msp)
props.set_colors("#ffffff")  # the reference picture's background; colour 7 is then black
Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(msp, finalize=False,
                                                                 layout_properties=props)
ax.set_xlim(float(x0), float(x1))
ax.set_ylim(float(y0), float(y1))
ax.set_axis_off()
fig.savefig(out, dpi=100, facecolor="white")
"""

EZDXF_AUDIT = r"""
import sys, ezdxf
path, = sys.argv[1:]
doc = ezdxf.readfile(path)
auditor = doc.audit()
for e in auditor.errors:
    print("error:", e)
msp = doc.modelspace()
types = sorted(set(e.dxftype() for e in msp))
print("types:", " ".join(types))
for e in msp:
    if getattr(e, "proxy_graphic", None):
        print("graphics:", e.dxftype(), e.dxf.handle, len(e.proxy_graphic))
    if e.has_xdata("VQPROXY"):
        tags = [t.value for t in e.get_xdata("VQPROXY")]
        print("xdata:", e.dxftype(), e.dxf.layer, "|".join(str(v) for v in tags))
print("header:", doc.header.get("$EXTMIN"), doc.header.get("$EXTMAX"), doc.header.get("$INSUNITS"))
print("linetypes:", " ".join(sorted(l.dxf.name for l in doc.linetypes)))
vp = doc.viewports.get("*Active")
print("viewport:", vp[0].dxf.center if vp else None, vp[0].dxf.height if vp else None)
sys.exit(1 if auditor.has_errors else 0)
"""


def ezdxf_available():
    if not os.path.exists(DEBIAN_PYTHON):
        return False
    return subprocess.run([DEBIAN_PYTHON, "-c", "import ezdxf, matplotlib"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def extents_window(demo):
    """The world window of the reference picture: its centre is the middle of the extents that
    the DXF header gives, its size the render's scale times the picture."""
    r = run([DEBIAN_PYTHON, "-c", "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
             "print(*d.header['$EXTMIN'][:2], *d.header['$EXTMAX'][:2])",
             demo.dxf("window.dxf", [])])
    x0, y0, x1, y1 = map(float, r.stdout.split())
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hw, hh = demo.upp * demo.width / 2, demo.upp * demo.height / 2
    return cx - hw, cx + hw, cy - hh, cy + hh


def check_no_module(demo, screenshots):
    need_numpy_pil()
    out = os.path.join(demo.work, "no-module.png")
    demo.render(out, ["--no-module"])
    listing = run([demo.vqnote, "list", demo.drawing, "--no-module"]).stdout
    titles = re.findall(r"Note \d+ of \d+: (.*)", listing)
    notes = re.findall(r'Note \d+ of \d+: "([^"]+)" (\w+) \(handle (\w+)\)',
                       run([demo.vqnote, "list", demo.drawing]).stdout)
    if not titles or len(titles) != len(notes):
        fail("list --no-module names %d notes, list %d:\n%s" % (len(titles), len(notes), listing))
    for name, cls, handle in notes:
        want = 'proxy of %s (handle %s, id "%s")' % (cls, handle, name)
        if not any(t.startswith(want) for t in titles):
            fail("list --no-module has no line %r:\n%s" % (want, listing))
    print("%d proxies listed with their class and id" % len(notes))
    expect_match("no-module render", load_rgb(demo.reference), load_rgb(out), 0.95)
    keep(screenshots, out, "no-module.png")


def check_ezdxf_proxy(demo, screenshots):
    if not ezdxf_available():
        skip("ezdxf's drawing add-on is not installed (Debian python3-ezdxf, python3-matplotlib)")
    need_numpy_pil()
    x0, x1, y0, y1 = extents_window(demo)
    dxf = demo.dxf("demo.dxf", [])
    out = os.path.join(demo.work, "ezdxf.png")
    args = [str(v) for v in (x0, x1, y0, y1, demo.width, demo.height)]
    run([DEBIAN_PYTHON, "-c", EZDXF_RENDER, dxf, out] + args)
    ref = load_rgb(demo.reference)
    expect_match("ezdxf render of the DXF", ref, load_rgb(out), 0.85)
    # The same DXF without its proxy graphics shows (almost) nothing of the notes: what ezdxf
    # drew of them came from the graphics.
    with open(dxf, encoding="utf-8") as f:
        lines = f.read().split("\n")
    stripped = []
    i = 0
    while i + 1 < len(lines):
        if lines[i].strip() in ("92", "310"):
            i += 2
            continue
        stripped += lines[i:i + 2]
        i += 2
    bare = os.path.join(demo.work, "bare.dxf")
    with open(bare, "w", encoding="utf-8") as f:
        f.write("\n".join(stripped) + "\n")
    bare_png = os.path.join(demo.work, "bare.png")
    run([DEBIAN_PYTHON, "-c", EZDXF_RENDER, bare, bare_png] + args)
    share, _ = colour_match(ref, load_rgb(bare_png))
    print("without proxy graphics: %.0f%% of the note pixels found" % (100 * share))
    if share > 0.2:
        fail("the notes show without their proxy graphics too: the comparison proves nothing")
    keep(screenshots, out, "ezdxf-proxy.png")


def check_ezdxf_audit(demo, screenshots):
    if not ezdxf_available():
        skip("ezdxf is not installed (Debian python3-ezdxf)")
    listing = run([demo.vqnote, "list", demo.drawing]).stdout
    notes = re.findall(r'Note \d+ of \d+: "([^"]+)" (\w+) \(handle (\w+)\)', listing)
    if not notes:
        fail("vqnote list names no notes:\n" + listing)
    for name, extra in (("demo.dxf", []), ("exploded.dxf", ["--explode"])):
        r = subprocess.run([DEBIAN_PYTHON, "-c", EZDXF_AUDIT, demo.dxf(name, extra)],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        print("%s:\n%s" % (name, r.stdout))
        if r.returncode != 0:
            fail("ezdxf's audit of %s found errors: %s %s" % (name, r.stdout, r.stderr))
        if "Continuous" not in r.stdout.split("linetypes:")[1].split("\n")[0]:
            fail(name + ": no LTYPE Continuous")
        if "viewport: None" in r.stdout:
            fail(name + ": no active viewport")
        if not extra:
            with_graphics = set(tuple(line.split()[1:3]) for line in r.stdout.split("\n")
                                if line.startswith("graphics:"))
            for name_, cls, handle in notes:
                if (cls, handle) not in with_graphics:
                    fail("note %s (%s, handle %s) has no proxy graphics in the DXF"
                         % (name_, cls, handle))
            print("every note (%d) carries its proxy graphics" % len(notes))
        if extra:
            types = r.stdout.split("types:")[1].split("\n")[0].split()
            standard = {"LWPOLYLINE", "HATCH", "TEXT", "MTEXT", "CIRCLE", "ARC"}
            if not set(types) <= standard:
                fail("the exploded DXF has other types: %s" % types)
            xdata = [line.split(" ", 3) for line in r.stdout.split("\n")
                     if line.startswith("xdata:")]
            for name_, cls, handle in notes:
                mine = [x for x in xdata if x[3].split("|")[:2] == [cls, name_]]
                if not mine:
                    fail("note %s (%s) has no exploded entity with its class and id" % (name_, cls))
                if any(not x[2].endswith(NOTE_LAYER_SUFFIX) for x in mine):
                    fail("an exploded entity of %s is not on the note layer" % name_)
            print("every note (%d) is exploded onto the note layer with its class and id"
                  % len(notes))


def librecad_picture(demo, librecad, pdftoppm, dxf, name):
    """LibreCAD's print of a DXF as a picture whose drawing has the size and place it has in
    vqnote's render: LibreCAD fits the drawing to its page, the page becomes a picture at the
    resolution that gives the drawing its size in the render (measured at 100 dpi first)."""
    env = dict(os.environ)
    # LibreCAD is a Qt program: Qt's offscreen platform needs no display.
    env["QT_QPA_PLATFORM"] = "offscreen"
    r = subprocess.run([librecad, "dxf2pdf", "-a", "-t", demo.work, dxf], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    pdf = os.path.splitext(dxf)[0] + ".pdf"
    if r.returncode != 0 or not os.path.exists(pdf):
        fail("librecad dxf2pdf failed (%d): %s" % (r.returncode, r.stderr.strip()))
    base = os.path.join(demo.work, name)
    ref = load_rgb(demo.reference)
    run([pdftoppm, "-png", "-r", "100", "-singlefile", pdf, base])
    box = content_box(load_rgb(base + ".png"))
    ref_box = content_box(ref)
    dpi = 100.0 * (ref_box[2] - ref_box[0]) / (box[2] - box[0])
    run([pdftoppm, "-png", "-r", "%.3f" % dpi, "-singlefile", pdf, base])
    return base + ".png", place_at(load_rgb(base + ".png"), ref_box, (ref.shape[1], ref.shape[0]))


def check_librecad(demo, screenshots):
    librecad = shutil.which("librecad")
    pdftoppm = shutil.which("pdftoppm")
    if not librecad:
        skip("LibreCAD is not installed (Debian librecad)")
    if not pdftoppm:
        skip("pdftoppm is not installed (Debian poppler-utils)")
    need_numpy_pil()
    ref = load_rgb(demo.reference)
    out, picture = librecad_picture(demo, librecad, pdftoppm,
                                    demo.dxf("exploded.dxf", ["--explode"]), "librecad")
    # LibreCAD draws polylines without their widths (wide lines come out thin) and its own
    # fonts: 64% of the notes' pixels were found with LibreCAD 2.2, none without the explode.
    expect_match("LibreCAD render of the exploded DXF", ref, picture, 0.5)
    # The DXF that is not exploded shows LibreCAD nothing of the notes (it does not draw proxy
    # graphics): what it drew above are the standard entities.
    _, plain = librecad_picture(demo, librecad, pdftoppm, demo.dxf("plain.dxf", []), "plain")
    share, _ = colour_match(ref, plain)
    print("LibreCAD render of the DXF that is not exploded: %.0f%% found" % (100 * share))
    if share > 0.2:
        fail("LibreCAD shows the notes without the exploded entities: the check proves nothing")
    keep(screenshots, out, "librecad-explode.png")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--vqnote", required=True)
    ap.add_argument("check", choices=["no-module", "ezdxf-proxy", "ezdxf-audit", "librecad"])
    ap.add_argument("--screenshots")
    opts = ap.parse_args()
    checks = {"no-module": check_no_module, "ezdxf-proxy": check_ezdxf_proxy,
              "ezdxf-audit": check_ezdxf_audit, "librecad": check_librecad}
    with tempfile.TemporaryDirectory(prefix="vq-readers-") as work:
        demo = Demo(opts.vqnote, work)
        checks[opts.check](demo, opts.screenshots)
    print("ok")


if __name__ == "__main__":
    main()
