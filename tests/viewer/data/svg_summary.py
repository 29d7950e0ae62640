# Reads an SVG written by vqnote with a real XML parser and prints what the tests check, one
# item a line:
#   svg WIDTH HEIGHT
#   world TRANSFORM
#   drawing STROKE-WIDTHS            (comma separated, "-" for none)
#   note ID SHAPES GRIP-GLYPHS STROKE-WIDTHS CLASS...
#   tooltip ID HEX                   (the note's <title> text, UTF-8 in hexadecimal)
#   data ID HEX HEX HEX              (data-note-id, -class, -handle, UTF-8 in hexadecimal)
#   labels ID N N ...                (the grip labels' texts)
#   ucs X0,Y0 X1,Y1                  (the first axis of the coordinate-system icon)
# A document that does not parse ends the script with a traceback and exit code 1.
import sys
import xml.dom.minidom


def elements(node):
    return [n for n in node.childNodes if n.nodeType == n.ELEMENT_NODE]


def widths(shapes):
    ws = [s.getAttribute("stroke-width") for s in shapes if s.getAttribute("stroke-width")]
    return ",".join(ws) if ws else "-"


doc = xml.dom.minidom.parse(sys.argv[1])
svg = doc.documentElement
print("svg", svg.getAttribute("width"), svg.getAttribute("height"))
for g in doc.getElementsByTagName("g"):
    gid = g.getAttribute("id")
    if gid == "world":
        print("world", g.getAttribute("transform"))
    elif gid == "drawing":
        print("drawing", widths(elements(g)))
    elif gid.startswith("note-"):
        # A text is a group of uses of its glyphs (class "text"): one shape.
        shapes = [e for e in elements(g) if e.tagName not in ("g", "title") or
                  (e.tagName == "g" and "text" in e.getAttribute("class").split())]
        glyphs = 0
        for sub in elements(g):
            if sub.tagName == "g" and "grips" in sub.getAttribute("class").split():
                glyphs += len(elements(sub))
        print("note", gid, len(shapes), glyphs, widths(shapes), g.getAttribute("class"))
        data = [g.getAttribute("data-note-" + k).encode("utf-8").hex() or "-"
                for k in ("id", "class", "handle")]
        print("data", gid, *data)
        for sub in elements(g):
            if sub.tagName == "g" and "grip-labels" in sub.getAttribute("class").split():
                # A text is a <text> element, or glyphs that name it (aria-label).
                texts = [t.getAttribute("aria-label") or
                         "".join(c.data for c in t.childNodes if c.nodeType == c.TEXT_NODE)
                         for t in elements(sub)]
                print("labels", gid, *texts)
        for t in [e for e in elements(g) if e.tagName == "title"]:
            text = "".join(c.data for c in t.childNodes if c.nodeType == c.TEXT_NODE)
            print("tooltip", gid, text.encode("utf-8").hex() or "-")
    elif gid == "ucs-icon":
        first = [e for e in elements(g) if e.tagName == "polyline"][0]
        print("ucs", first.getAttribute("points"))
