// Reading a reviewed PDF's annotations back with qpdf.
#include "PdfImport.h"

#define POINTERHOLDER_TRANSITION 4
#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>

#include "DbEntity.h"
#include "DbExtents.h"
#include "Errors.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiExtents.h"
#include "Gi/GiSvg.h"
#include "Session.h"
#include "VqHost.h"
#include "VqMarkup.h"

namespace {

typedef QPDFObjectHandle Obj;
using json = nlohmann::ordered_json;

typedef VqReviewAnnot Annot;
typedef VqReviewSheet Sheet;

// Values of magnitude 1e9 or more are refused along with infinities and NaN, which bounds the
// arithmetic done later on page coordinates. When the object is no number, v keeps its old value,
// so readAnnot's defaults survive an absent key.
bool number(Obj o, double& v) {
  if (!o.isNumber()) return false;
  v = o.getNumericValue();
  return std::isfinite(v) && std::fabs(v) < 1e9;
}

// Up to max numbers of an array (pairs kept whole); false when it is no array of numbers.
bool numbers(Obj a, std::vector<double>& out, size_t max) {
  out.clear();
  if (!a.isArray()) return false;
  const int n = a.getArrayNItems();
  // The parameter max counts pairs, so the limit is 2 * max numbers: with max 2, an array of four
  // passes and one of five is refused whole, not cut to length.
  if (n < 0 || static_cast<size_t>(n) > 2 * max) return false;
  for (int i = 0; i < n; ++i) {
    double v;
    // A bad element ends the reading, but the numbers before it stay in out. A caller that ignores
    // the result has to test the size, as is done for lines, where exactly four numbers are asked
    // for.
    if (!number(a.getArrayItem(i), v)) return false;
    out.push_back(v);
  }
  if (out.size() % 2) out.pop_back();
  return true;
}

// Gives an empty string for an object of another type, so callers can't tell an absent entry from
// an empty one. The length is bounded at 65536 bytes of UTF-8, not characters.
std::string textOf(Obj o) {
  if (!o.isString()) return std::string();
  std::string s = o.getUTF8Value();
  if (s.size() > 65536) s.resize(65536);
  return s;
}

Annot readAnnot(Obj a) {
  Annot r;
  r.subtype = a.getKey("/Subtype").isName() ? a.getKey("/Subtype").getName() : std::string();
  r.name = textOf(a.getKey("/NM"));
  r.contents = textOf(a.getKey("/Contents"));
  std::vector<double> v;
  // The two corners may come in any order; after this rect holds left, bottom, right, top. A
  // malformed rectangle leaves the four zeros of the struct.
  if (numbers(a.getKey("/Rect"), v, 2) && v.size() == 4) {
    r.rect[0] = std::min(v[0], v[2]);
    r.rect[1] = std::min(v[1], v[3]);
    r.rect[2] = std::max(v[0], v[2]);
    r.rect[3] = std::max(v[1], v[3]);
  }
  if (numbers(a.getKey("/C"), v, 2) && v.size() >= 2) {
    // Three numbers: RGB; one: grey (read as one pair is dropped, so grey is skipped).
    Obj c = a.getKey("/C");
    // The count is taken from the array itself because numbers() has cut three values to two. Four
    // values pass the size test above, since the limit there is two pairs, and are turned away
    // here, so only RGB sets hasColour.
    if (c.getArrayNItems() == 3) {
      for (int i = 0; i < 3; ++i) number(c.getArrayItem(i), r.colour[i]);
      r.hasColour = true;
    }
  }
  Obj ic = a.getKey("/IC");
  if (ic.isArray() && ic.getArrayNItems() == 3) {
    r.hasFill = true;
    // The &= doesn't short-circuit, so each of the three components is read, and one that is no
    // number clears hasFill for good.
    for (int i = 0; i < 3; ++i) r.hasFill &= number(ic.getArrayItem(i), r.fill[i]);
  }
  if (a.getKey("/BS").isDictionary()) {
    double w;
    if (number(a.getKey("/BS").getKey("/W"), w) && w >= 0) r.width = w;
  }
  r.title = textOf(a.getKey("/T"));
  r.subject = textOf(a.getKey("/Subj"));
  r.date = textOf(a.getKey("/M"));
  numbers(a.getKey("/L"), r.line, 2);
  numbers(a.getKey("/CL"), r.callout, 3);
  if (r.subtype == "/Polygon" || r.subtype == "/PolyLine")
    numbers(a.getKey("/Vertices"), r.points, kMaxAnnotationPoints);
  // Only the first stroke of an ink annotation is taken, which matches the single stroke that
  // annotationOf writes for a freehand note.
  if (r.subtype == "/Ink") {
    Obj ink = a.getKey("/InkList");
    if (ink.isArray() && ink.getArrayNItems() > 0)
      numbers(ink.getArrayItem(0), r.points, kMaxAnnotationPoints);
  }
  Obj le = a.getKey("/LE");
  // The second name belongs to the end point of the line, where annotationOf puts the arrowhead.
  // An arrowhead at the start alone therefore leaves arrowEnd false, and a new annotation of that
  // sort becomes a plain line.
  if (le.isArray() && le.getArrayNItems() == 2 && le.getArrayItem(1).isName()) {
    const std::string e = le.getArrayItem(1).getName();
    r.arrowEnd =
        e == "/ClosedArrow" || e == "/OpenArrow" || e == "/RClosedArrow" || e == "/ROpenArrow";
  }
  Obj fs = a.getKey("/FS");
  if (fs.isDictionary())
    r.file = textOf(fs.getKey("/UF")).empty() ? textOf(fs.getKey("/F")) : textOf(fs.getKey("/UF"));
  else if (fs.isString())
    r.file = textOf(fs);
  return r;
}

// The view a sheet was drawn in, as vqnote recorded it on the page.
bool pageView(Obj page, OdGiViewParams& view, double& heightPt) {
  // Reads back the dictionary that vqFinishPdf stores on each sheet. The view is filled in only
  // after all the checks have passed; the bound of 1e6 on the size keeps the casts to int in
  // range, and a positive scale and height are needed for mapping points back.
  Obj v = page.getKey("/VqNoteView");
  if (!v.isDictionary()) return false;
  std::vector<double> c, size;
  double upp = 0;
  if (!numbers(v.getKey("/Center"), c, 1) || c.size() != 2) return false;
  if (!numbers(v.getKey("/Size"), size, 1) || size.size() != 2) return false;
  if (!number(v.getKey("/UnitsPerPixel"), upp) || !(upp > 0)) return false;
  if (!number(v.getKey("/Height"), heightPt) || !(heightPt > 0)) return false;
  if (!(size[0] >= 1 && size[1] >= 1 && size[0] <= 1e6 && size[1] <= 1e6)) return false;
  view.centerX = c[0];
  view.centerY = c[1];
  view.unitsPerPixel = upp;
  view.widthPx = static_cast<int>(size[0]);
  view.heightPx = static_cast<int>(size[1]);
  return true;
}

// Undoes toPage: one page point is one pixel of the recorded view, but page y runs up from the
// bottom and pixel y down from the top. On a page 600 points high, y = 500 is pixel row 100.
OdGePoint3d toWorld(const Sheet& s, double x, double y) {
  return s.view.pixelToWorld(x, s.heightPt - y);
}

json pointJson(const OdGePoint3d& p) {
  return json::array({p.x, p.y, 0.0});
}

json pointsJson(const Sheet& s, const std::vector<double>& v) {
  json a = json::array();
  for (size_t i = 0; i + 1 < v.size(); i += 2) a.push_back(pointJson(toWorld(s, v[i], v[i + 1])));
  return a;
}

// The colour index whose colour is nearest to the RGB (0..1 each).
int nearestIndex(const double c[3]) {
  int best = 7;
  double bestD = 1e9;
  for (int i = 1; i <= 255; ++i) {
    const OdUInt32 rgb = OdGiSvgWriter::colorIndexToRgb(static_cast<OdUInt16>(i));
    const double d = std::pow(((rgb >> 16) & 0xFF) / 255.0 - c[0], 2) +
                     std::pow(((rgb >> 8) & 0xFF) / 255.0 - c[1], 2) +
                     std::pow((rgb & 0xFF) / 255.0 - c[2], 2);
    if (d < bestD - 1e-12) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// Existing CRs are dropped before one is put ahead of each LF, so "a\nb" and "a\r\nb" both give
// "a\r\nb" and no CR is ever doubled.
std::string withCrLf(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') continue;
    if (s[i] == '\n') out += '\r';
    out += s[i];
  }
  return out;
}

// Used only to compare texts, so that a difference in line ends alone doesn't count as an edit.
std::string withLf(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

// The note for a new annotation; a null json for a subtype that makes no note.
json newNote(const Sheet& s, const Annot& a) {
  json n = json::object();
  json f = json::object();
  const double* r = a.rect;
  // On the page lo is the bottom left corner and hi the top right one. The rect and ellipse
  // corners below mix the two to give top left first, then bottom right.
  const OdGePoint3d lo = toWorld(s, r[0], r[1]), hi = toWorld(s, r[2], r[3]);
  const OdGePoint3d leftMiddle = toWorld(s, r[0], (r[1] + r[3]) / 2);
  // A subtype whose points are too few fails its branch and ends in the null json at the bottom,
  // the same as an unsupported subtype; the caller counts both as skipped.
  if (a.subtype == "/Line" && a.line.size() == 4) {
    n["kind"] = a.arrowEnd ? "arrow" : "line";
    f["start"] = pointJson(toWorld(s, a.line[0], a.line[1]));
    f["end"] = pointJson(toWorld(s, a.line[2], a.line[3]));
  } else if (a.subtype == "/Square" || a.subtype == "/Circle") {
    n["kind"] = a.subtype == "/Square" ? "rect" : "ellipse";
    f["corners"] =
        json::array({pointJson(OdGePoint3d(lo.x, hi.y, 0)), pointJson(OdGePoint3d(hi.x, lo.y, 0))});
  } else if (a.subtype == "/Ink" && a.points.size() >= 4) {
    n["kind"] = "freehand";
    f["points"] = pointsJson(s, a.points);
  } else if ((a.subtype == "/Polygon" || a.subtype == "/PolyLine") && a.points.size() >= 4) {
    n["kind"] = "cloud";
    f["points"] = pointsJson(s, a.points);
    f["closed"] = a.subtype == "/Polygon";
  } else if (a.subtype == "/FreeText") {
    n["kind"] = a.callout.size() >= 4 ? "leader" : "text";
    f["text"] = withCrLf(a.contents.empty() ? std::string(" ") : a.contents);
    f["position"] = pointJson(leftMiddle);
    // The first pair of the callout line is the tip it points at, in the order annotationOf writes
    // /CL.
    if (a.callout.size() >= 4) f["leader"] = pointJson(toWorld(s, a.callout[0], a.callout[1]));
  } else if (a.subtype == "/FileAttachment") {
    n["kind"] = "picture";
    f["position"] = pointJson(toWorld(s, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2));
    f["files"] = json::array({a.file});
    f["comments"] = json::array({a.contents});
  } else {
    return json();
  }
  if (a.hasColour) n["color"] = nearestIndex(a.colour);
  n["fields"] = f;
  return n;
}

// The page rectangle of what the note draws in the sheet's view.
bool drawnRect(const Sheet& s, const OdDbEntity* pNote, double rect[4]) {
  // Measures the note as vqFinishPdf did when it wrote the annotation: by drawing it into an
  // extents collector for the same view. Returns false, leaving rect unset, when drawing throws or
  // yields no extents.
  OdGiExtentsCollector c(s.view);
  try {
    c.draw(pNote);
  } catch (const std::exception&) {
    return false;
  }
  if (!c.extents().isValidExtents()) return false;
  const OdGePoint2d lo = s.view.worldToPixel(c.extents().minPoint());
  const OdGePoint2d hi = s.view.worldToPixel(c.extents().maxPoint());
  rect[0] = std::min(lo.x, hi.x);
  rect[2] = std::max(lo.x, hi.x);
  // The y axis flips here, so the larger pixel y gives the lower edge of the page rectangle.
  rect[1] = s.heightPt - std::max(lo.y, hi.y);
  rect[3] = s.heightPt - std::min(lo.y, hi.y);
  return true;
}

}  // namespace

bool vqLooksLikePdf(const std::string& bytes) {
  // A string shorter than five bytes, even an empty one, compares unequal and doesn't throw.
  return bytes.compare(0, 5, "%PDF-") == 0;
}

std::vector<VqReviewSheet> vqReadPdfReview(const std::string& bytes, const std::string& name,
                                           int& skipped) {
  if (bytes.size() > kMaxReviewBytes)
    throw VqCommandError(name + " is larger than " + std::to_string(kMaxReviewBytes >> 20) +
                         " MB; not read");
  std::vector<Sheet> sheets;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // The document reads from this buffer without copying it, so bytes has to outlive pdf.
    pdf.processMemoryFile(name.c_str(), bytes.data(), bytes.size());
    size_t total = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      Obj p = page.getObjectHandle();
      Sheet s;
      Obj annots = p.getKey("/Annots");
      const int n = annots.isArray() ? annots.getArrayNItems() : 0;
      // Without a recorded view there is no way from page points to the drawing, so the page is
      // passed over and its annotations are added to the caller's count.
      if (!pageView(p, s.view, s.heightPt)) {
        skipped += n;
        continue;
      }
      Obj ids = p.getKey("/VqNoteIds");
      if (ids.isArray())
        for (int i = 0; i < ids.getArrayNItems() && i < static_cast<int>(kMaxReviewAnnotations);
             ++i)
          s.ids.push_back(textOf(ids.getArrayItem(i)));
      for (int i = 0; i < n; ++i) {
        // The total runs across all sheets rather than per page, and counts array items before
        // they are known to be dictionaries.
        if (++total > kMaxReviewAnnotations)
          throw VqCommandError(name + " has more than " + std::to_string(kMaxReviewAnnotations) +
                               " annotations; not read");
        Obj a = annots.getArrayItem(i);
        if (!a.isDictionary()) continue;
        s.annots.push_back(readAnnot(a));
      }
      sheets.push_back(std::move(s));
    }
  } catch (const VqCommandError&) {
    // Lets the annotation limit's error out with its own wording; the handler below would report
    // it as an unreadable PDF.
    throw;
  } catch (const std::exception& e) {
    throw VqCommandError(name + " is not a PDF that can be read: " + vqOneLine(e.what()));
  }
  if (sheets.empty()) throw VqCommandError(name + " has no page that vqnote wrote");
  return sheets;
}

VqReviewResult vqApplyPdfReview(VqSession& session, const std::string& bytes,
                                const std::string& name, bool eraseMissing) {
  int skipped = 0;
  // Everything is read before anything changes.
  const std::vector<Sheet> sheets = vqReadPdfReview(bytes, name, skipped);
  return vqApplyReview(session, sheets, name, eraseMissing, skipped);
}

// An annotation whose name matches a note's id edits that note in place. Any other is turned into
// a note that waits in made until every sheet is done, and erasing comes last. The missing ids are
// gathered sheet by sheet along the way.
VqReviewResult vqApplyReview(VqSession& session, const std::vector<VqReviewSheet>& sheets,
                             const std::string& name, bool eraseMissing, int skipped) {
  VqMarkup* markup = session.markup();
  if (!markup) throw VqCommandError("the note module is not loaded");
  VqNoteKinds& kinds = markup->noteKinds();
  VqReviewResult result;
  result.skipped = skipped;

  // The drawing's notes by id.
  OdDbDatabase* pDb = session.drawing();
  std::map<std::string, OdDbObjectId> byId;
  for (const OdDbObjectId& id : pDb->entityIds(pDb->currentSpaceId())) {
    OdDbEntityPtr pEnt = VqSession::openEntity(id);
    if (pEnt.isNull() || !session.isNote(pEnt.get()) || VqSession::isProxy(pEnt.get())) continue;
    const std::string noteId = session.noteId(pEnt.get()).toUtf8();
    // When several notes share an id, the first one met keeps it and the others can't be reached
    // by name.
    if (!noteId.empty() && !byId.count(noteId)) byId[noteId] = id;
  }

  // seen holds the names that matched a note, which decides what is missing. takenIds starts with
  // the drawing's ids and grows with each new one, so of two new annotations with the same name
  // only the first passes its name on.
  std::set<std::string> seen, takenIds;
  for (const auto& entry : byId) takenIds.insert(entry.first);
  std::vector<OdDbEntityPtr> made;
  for (const Sheet& s : sheets) {
    VqHostView view;
    view.widthPx = s.view.widthPx;
    view.heightPx = s.view.heightPx;
    view.centre = OdGePoint3d(s.view.centerX, s.view.centerY, 0);
    view.unitsPerPixel = s.view.unitsPerPixel;
    vqHostSetView(view);
    // A hundredth of a page point in drawing units: at 0.5 units per pixel it is 0.005.
    // Coordinates are written with three decimals, an error of at most 0.0005 point, so that
    // rounding stays well inside it.
    const double tol = 0.01 * s.view.unitsPerPixel;
    for (const Annot& a : s.annots) {
      auto it = a.name.empty() ? byId.end() : byId.find(a.name);
      if (it == byId.end()) {
        json n = newNote(s, a);
        // The annotation's name becomes the new note's id unless a note has it already.
        if (!n.is_null() && !a.name.empty() && !takenIds.count(a.name)) {
          n["id"] = a.name;
          takenIds.insert(a.name);
        }
        if (n.is_null()) {
          ++result.skipped;
          continue;
        }
        try {
          made.push_back(kinds.makeNote(n, true));
        } catch (const VqNoteValueError& e) {
          vqWarn(name + ": a " + a.subtype.substr(1) + " annotation makes no note: " + e.what());
          ++result.skipped;
        }
        continue;
      }
      seen.insert(a.name);
      OdDbObjectPtr pObj = it->second.openObject(OdDb::kForWrite);
      OdDbEntityPtr pNote = pObj.isNull() ? OdDbEntityPtr() : OdDbEntity::cast(pObj.get());
      if (pNote.isNull()) continue;
      const json now = kinds.noteJson(pNote.get());
      const std::string kind = now.value("kind", std::string());
      const json f = now.value("fields", json::object());
      json changes = json::object();
      json fields = json::object();
      if (a.hasColour) {
        const OdUInt32 rgb =
            OdGiSvgWriter::colorIndexToRgb(static_cast<OdUInt16>(now.value("color", 7)));
        const double was[3] = {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                               (rgb & 0xFF) / 255.0};
        bool differs = false;
        // Allows a rounding of one 8-bit step: 128 against 129 differs by 0.0039, below the limit
        // of 0.0059, while two steps, 0.0078, count as a new colour.
        for (int k = 0; k < 3; ++k) differs |= std::fabs(was[k] - a.colour[k]) > 1.5 / 255;
        if (differs) changes["color"] = nearestIndex(a.colour);
      }
      bool moved = false;
      if ((kind == "line" || kind == "arrow") && a.line.size() == 4) {
        const OdGePoint3d s0 = toWorld(s, a.line[0], a.line[1]),
                          e0 = toWorld(s, a.line[2], a.line[3]);
        auto differs = [&](const json& p, const OdGePoint3d& q) {
          return !p.is_array() || p.size() < 2 || std::fabs(p[0].get<double>() - q.x) > tol ||
                 std::fabs(p[1].get<double>() - q.y) > tol;
        };
        // Both ends are sent even if one alone moved. A stored end that isn't an array of at least
        // two values counts as different.
        if (differs(f.value("start", json()), s0) || differs(f.value("end", json()), e0)) {
          fields["start"] = pointJson(s0);
          fields["end"] = pointJson(e0);
        }
      } else if ((kind == "freehand" || kind == "cloud") && a.points.size() >= 4) {
        const json pts = pointsJson(s, a.points);
        const json was = f.value("points", json::array());
        // A changed number of points is already an edit; testing it first also keeps the loop from
        // indexing past the shorter list.
        bool differs = pts.size() != was.size();
        for (size_t k = 0; !differs && k < pts.size(); ++k)
          differs = std::fabs(pts[k][0].get<double>() - was[k][0].get<double>()) > tol ||
                    std::fabs(pts[k][1].get<double>() - was[k][1].get<double>()) > tol;
        if (differs) fields["points"] = pts;
      } else {
        // Moved by as much as its rectangle moved (the rectangle is what it draws, padded
        // alike on every side).
        double r[4];
        if (drawnRect(s, pNote.get(), r)) {
          // Compares centres, so the even padding cancels out. A note drawn from 10 to 50 is
          // written as 8 to 52; dragged to 18 to 62 it gives (18 + 62 - 10 - 50) / 2 = 10 points.
          const double dx = (a.rect[0] + a.rect[2] - r[0] - r[2]) / 2;
          const double dy = (a.rect[1] + a.rect[3] - r[1] - r[3]) / 2;
          // Shifts of half a point or less are ignored. Page y and drawing y both run up, so dy
          // needs no change of sign when scaled to units.
          if (std::hypot(dx, dy) > 0.5) {
            pNote->transformBy(OdGeMatrix3d::translation(
                OdGeVector3d(dx * s.view.unitsPerPixel, dy * s.view.unitsPerPixel, 0)));
            moved = true;
          }
        }
      }
      if (kind == "text" || kind == "leader") {
        // An emptied annotation text leaves the note's text alone. Picture and voice notes are
        // kept out of the comments below because annotationOf fills their contents with a
        // generated file list.
        if (withLf(f.value("text", std::string())) != withLf(a.contents) && !a.contents.empty())
          fields["text"] = withCrLf(a.contents);
      } else if (!a.contents.empty() && kind != "picture" && kind != "voice") {
        result.comments.push_back(a.name + ": " + a.contents);
      }
      // changeNote gets the fields side by side with "color", unlike makeNote, which gets them
      // nested under "fields".
      for (auto it2 = fields.begin(); it2 != fields.end(); ++it2) changes[it2.key()] = it2.value();
      if (!changes.empty()) {
        try {
          kinds.changeNote(pNote.get(), changes);
        } catch (const VqNoteValueError& e) {
          vqWarn(name + ": note " + a.name + " keeps its values: " + e.what());
          continue;
        }
      }
      if (moved || !changes.empty()) ++result.updated;
    }
    // An id from the page is missing when no annotation so far carried it and the drawing still
    // has such a note. The search in the result keeps an id listed on several sheets from being
    // reported twice.
    for (const std::string& id : s.ids)
      if (!id.empty() && !seen.count(id) && byId.count(id) &&
          std::find(result.missing.begin(), result.missing.end(), id) == result.missing.end())
        result.missing.push_back(id);
  }
  for (OdDbEntityPtr& pNote : made) {
    if (pDb->addEntity(pNote.get(), pDb->currentSpaceId()).isNull())
      throw VqCommandError("a note could not be added to the drawing; nothing was saved");
    pNote.release();
    ++result.added;
  }
  if (eraseMissing)
    for (const std::string& id : result.missing) {
      // Indexing can't insert an empty entry, since only ids found in byId get into missing. A
      // note counts as erased only when erase() reports success.
      OdDbObjectPtr pObj = byId[id].openObject(OdDb::kForWrite);
      if (!pObj.isNull() && pObj->erase() == eOk) ++result.erased;
    }
  return result;
}
