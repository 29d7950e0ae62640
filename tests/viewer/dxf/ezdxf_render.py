#!/usr/bin/python3
"""Renders a DXF file's model space with ezdxf's drawing add-on (matplotlib backend) to PNG,
for a given view: centre, drawing units per pixel and picture size, on a white background.

    ezdxf_render.py FILE OUT.png WIDTH HEIGHT CX CY UNITS_PER_PIXEL
"""
import sys

import matplotlib

matplotlib.use("Agg")
import ezdxf  # noqa: E402
from ezdxf import recover  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402
from ezdxf.addons.drawing.properties import LayoutProperties  # noqa: E402


def main():
    path, out = sys.argv[1], sys.argv[2]
    w, h = int(sys.argv[3]), int(sys.argv[4])
    cx, cy, upp = float(sys.argv[5]), float(sys.argv[6]), float(sys.argv[7])
    doc, _ = recover.readfile(path)
    msp = doc.modelspace()
    fig = plt.figure(figsize=(w / 100, h / 100), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    ctx = RenderContext(doc)
    props = LayoutProperties.from_layout(msp)
    props.set_colors("#ffffff")
    backend = MatplotlibBackend(ax, adjust_figure=False)
    Frontend(ctx, backend).draw_layout(msp, finalize=True, layout_properties=props)
    ax.set_xlim(cx - w / 2 * upp, cx + w / 2 * upp)
    ax.set_ylim(cy - h / 2 * upp, cy + h / 2 * upp)
    ax.set_axis_off()
    fig.savefig(out, dpi=100, facecolor="#ffffff")


if __name__ == "__main__":
    main()
