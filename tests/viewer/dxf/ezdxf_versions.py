#!/usr/bin/env python3
"""Two jobs for the DXF version tests, with the Debian package python3-ezdxf.

    ezdxf_versions.py write DIR    one small drawing per DXF version ezdxf writes, DIR/ez_R12.dxf
                                   ... DIR/ez_R2018.dxf: a layer, a line, a circle, a text, a
                                   polyline and a block inserted once; prints the file names
    ezdxf_versions.py audit FILE.. each file read with ezdxf's recover and audited; prints one
                                   line "FILE: VERSION errors=N fixes=N" (and the errors) per file

Exit code 77 when ezdxf is not installed.
"""
import sys

try:
    import ezdxf
    from ezdxf import recover
except ImportError:
    print("SKIPPED: python3-ezdxf is not installed")
    sys.exit(77)

VERSIONS = ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]


def write(folder):
    for v in VERSIONS:
        doc = ezdxf.new(v, setup=True)  # with its standard line types, styles, dimension styles
        msp = doc.modelspace()
        doc.layers.add("WALLS", color=3)
        msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "WALLS"})
        msp.add_circle((5, 5), 2)
        msp.add_text("Hello", dxfattribs={"height": 1})
        if v == "R12":
            msp.add_polyline2d([(0, 0), (3, 0), (3, 3)])
        else:
            msp.add_lwpolyline([(0, 0), (3, 0), (3, 3)])
        block = doc.blocks.new("B1")
        block.add_line((0, 0), (1, 1))
        msp.add_blockref("B1", (2, 2))
        path = "%s/ez_%s.dxf" % (folder, v)
        doc.saveas(path)
        print(path)


def audit(paths):
    for path in paths:
        try:
            doc, auditor = recover.readfile(path)
        except Exception as e:  # a file ezdxf cannot read at all
            print("%s: unreadable: %s" % (path, e))
            continue
        more = doc.audit()
        errors = list(auditor.errors) + list(more.errors)
        fixes = list(auditor.fixes) + list(more.fixes)
        print("%s: %s errors=%d fixes=%d" % (path, doc.dxfversion, len(errors), len(fixes)))
        for e in errors:
            print("  error: %s" % (e.message,))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "write":
        write(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "audit":
        audit(sys.argv[2:])
    else:
        print(__doc__)
        sys.exit(2)
