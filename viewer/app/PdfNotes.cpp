// The notes' PDF annotations, written with qpdf.
#include "PdfNotes.h"

// qpdf 11 interface: std::shared_ptr throughout.
#define POINTERHOLDER_TRANSITION 4
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sstream>

#include "DbEntity.h"
#include "DbExtents.h"
#include "DbLayerTableRecord.h"
#include "Errors.h"
#include "Gi/GiExtents.h"
#include "Gi/GiSvg.h"
#include "Session.h"
#include "VqMarkup.h"

namespace {

typedef QPDFObjectHandle Obj;

struct PagePoint {
  double x, y;
};

// World point to PDF page space (points, y up from the bottom edge).
PagePoint toPage(const VqPdfPageNotes& page, double x, double y) {
  const OdGePoint2d p = page.view.worldToPixel(OdGePoint3d(x, y, 0));
  return PagePoint{p.x, page.heightPt - p.y};
}

// Writes at most three decimals and trims trailing zeros. PDF has no notation for infinity or NaN,
// so such a value is written as 0.
Obj num(double v) {
  return Obj::newReal(std::isfinite(v) ? v : 0.0, 3, true);
}

// PDF wants actual colour components, so index 256 is looked up as 7 and the bytes are scaled to
// 0..1. The import turns the result back into an index with nearestIndex.
Obj rgb(OdUInt16 index) {
  const OdUInt32 c = OdGiSvgWriter::colorIndexToRgb(index == 256 ? 7 : index);
  return Obj::newArray(
      {num(((c >> 16) & 0xFF) / 255.0), num(((c >> 8) & 0xFF) / 255.0), num((c & 0xFF) / 255.0)});
}

// Input that isn't an array starting with two numbers gives a default point instead of an
// exception. The third coordinate is dropped, since only x and y matter on the page.
OdGePoint3d point(const nlohmann::ordered_json& j) {
  if (!j.is_array() || j.size() < 2 || !j[0].is_number() || !j[1].is_number()) return {};
  return OdGePoint3d(j[0].get<double>(), j[1].get<double>(), 0);
}

// Callers pass a value that may be null because its key is absent; checking the type first avoids
// the exception get() would throw.
std::string text(const nlohmann::ordered_json& j) {
  return j.is_string() ? j.get<std::string>() : std::string();
}

// The note's text with its CR LF line breaks as PDF text takes them.
std::string contentsText(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a CR directly before an LF is left out: "a\r\nb" becomes "a\nb", while a lone CR stays.
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

// Flattens the points into x, y, x, y, the layout both /Vertices and an ink stroke take. Anything
// but an array gives an empty list.
Obj pointArray(const VqPdfPageNotes& page, const nlohmann::ordered_json& pts) {
  Obj a = Obj::newArray();
  if (!pts.is_array()) return a;
  for (const auto& p : pts) {
    const OdGePoint3d w = point(p);
    const PagePoint q = toPage(page, w.x, w.y);
    a.appendItem(num(q.x));
    a.appendItem(num(q.y));
  }
  return a;
}

// The attached file as a /Filespec dictionary: the file's bytes embedded when it is a readable
// regular file under the bound, else only its name, with a description saying why.
Obj fileSpec(QPDF& pdf, const std::string& path, std::string& note) {
  Obj fs = Obj::newDictionary();
  fs.replaceKey("/Type", Obj::newName("/Filespec"));
  std::string name = path;
  const size_t slash = name.find_last_of('/');
  // /F and /UF carry only the part after the last slash, such as "c.png" for "a/b/c.png"; the full
  // path goes into /Desc.
  if (slash != std::string::npos) name = name.substr(slash + 1);
  fs.replaceKey("/F", Obj::newUnicodeString(name));
  fs.replaceKey("/UF", Obj::newUnicodeString(name));
  // Opening at the end makes tellg() give the file's size. A file that can't be opened gets -1,
  // which leads to the "not readable" text below.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  // The sign is tested before the cast, as -1 would turn into a huge unsigned number, and the
  // bound is tested before the buffer is allocated.
  if (in && size >= 0 && static_cast<size_t>(size) <= kMaxEmbeddedBytes) {
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    // A short or failed read falls through to the version with the name only, so a partly read
    // file is never embedded.
    if (in.read(&bytes[0], size)) {
      Obj ef = pdf.newStream(bytes);
      ef.getDict().replaceKey("/Type", Obj::newName("/EmbeddedFile"));
      Obj params = Obj::newDictionary();
      params.replaceKey("/Size", Obj::newInteger(size));
      ef.getDict().replaceKey("/Params", params);
      Obj efd = Obj::newDictionary();
      efd.replaceKey("/F", ef);
      efd.replaceKey("/UF", ef);
      fs.replaceKey("/EF", efd);
      fs.replaceKey("/Desc", Obj::newUnicodeString(path));
      return fs;
    }
  }
  // note is set only on this path. The caller takes a non-empty value as the sign that embedding
  // failed and repeats the reason in the annotation's contents.
  note = size > static_cast<std::streamoff>(kMaxEmbeddedBytes) ? " (not embedded: too large)"
                                                               : " (not embedded: not readable)";
  fs.replaceKey("/Desc", Obj::newUnicodeString(path + note));
  return fs;
}

// Builds the annotation of one note; a null object for an entity that is not a note kind.
Obj annotationOf(QPDF& pdf, const VqSession& session, const VqPdfPageNotes& page,
                 const OdDbEntity* pEnt, double rect[4]) {
  VqMarkup* markup = session.markup();
  if (!markup) return Obj::newNull();
  const nlohmann::ordered_json j = markup->noteKinds().noteJson(pEnt);
  const std::string kind = text(j.value("kind", nlohmann::ordered_json()));
  const nlohmann::ordered_json f = j.value("fields", nlohmann::ordered_json::object());
  Obj a = Obj::newDictionary();
  a.replaceKey("/Type", Obj::newName("/Annot"));
  // The note's id travels as the annotation's name. It is the only link by which vqApplyReview
  // finds the note again.
  a.replaceKey("/NM", Obj::newUnicodeString(text(j.value("id", nlohmann::ordered_json()))));
  a.replaceKey("/T", Obj::newUnicodeString(std::to_string(j.value("userId", 0))));
  a.replaceKey("/F", Obj::newInteger(4));  // printed
  const OdUInt16 color = static_cast<OdUInt16>(j.value("color", 7));
  a.replaceKey("/C", rgb(color));
  const bool filled = j.value("fill", false);
  // A negative line weight is raised to 0, and an absent one counts as 1.
  const double weight = std::max(0.0, j.value("lineWeight", 1.0));
  Obj bs = Obj::newDictionary();
  bs.replaceKey("/W", num(weight));
  bs.replaceKey("/S", Obj::newName("/S"));
  a.replaceKey("/BS", bs);
  std::string contents = contentsText(text(f.value("text", nlohmann::ordered_json())));
  if (kind == "line" || kind == "arrow") {
    a.replaceKey("/Subtype", Obj::newName("/Line"));
    const OdGePoint3d s = point(f.value("start", nlohmann::ordered_json()));
    const OdGePoint3d e = point(f.value("end", nlohmann::ordered_json()));
    const PagePoint ps = toPage(page, s.x, s.y), pe = toPage(page, e.x, e.y);
    a.replaceKey("/L", Obj::newArray({num(ps.x), num(ps.y), num(pe.x), num(pe.y)}));
    // The arrowhead goes second, on the end point, where readAnnot looks for it to tell an arrow
    // from a line.
    if (kind == "arrow")
      a.replaceKey("/LE", Obj::newArray({Obj::newName("/None"), Obj::newName("/ClosedArrow")}));
    if (kind == "arrow") a.replaceKey("/IC", rgb(color));
  } else if (kind == "rect" || kind == "ellipse") {
    a.replaceKey("/Subtype", Obj::newName(kind == "rect" ? "/Square" : "/Circle"));
  } else if (kind == "freehand") {
    a.replaceKey("/Subtype", Obj::newName("/Ink"));
    a.replaceKey("/InkList",
                 Obj::newArray({pointArray(page, f.value("points", nlohmann::ordered_json()))}));
  } else if (kind == "cloud") {
    // A cloud without a "closed" field counts as closed. The choice of subtype is also how a new
    // annotation's "closed" is worked out on import.
    a.replaceKey("/Subtype", Obj::newName(f.value("closed", true) ? "/Polygon" : "/PolyLine"));
    a.replaceKey("/Vertices", pointArray(page, f.value("points", nlohmann::ordered_json())));
    Obj be = Obj::newDictionary();
    be.replaceKey("/S", Obj::newName("/C"));
    be.replaceKey("/I", Obj::newInteger(1));
    a.replaceKey("/BE", be);
  } else if (kind == "text" || kind == "leader") {
    a.replaceKey("/Subtype", Obj::newName("/FreeText"));
    const OdUInt16 tc = static_cast<OdUInt16>(j.value("textColor", 0));
    // A text colour of 0 or 256 falls back to the note's own colour.
    const OdUInt32 c = OdGiSvgWriter::colorIndexToRgb(tc == 0 || tc == 256 ? color : tc);
    std::ostringstream da;
    // The text size is in drawing units and becomes points by the view's scale: 12 at 0.5 units
    // per pixel gives 24. The floor of 1 keeps text readable by the viewer at coarse scales: 12 at
    // 24 units per pixel would be 0.5.
    da << "/Helv " << std::max(1.0, j.value("textSize", 12.0) / page.view.unitsPerPixel) << " Tf "
       << ((c >> 16) & 0xFF) / 255.0 << " " << ((c >> 8) & 0xFF) / 255.0 << " "
       << (c & 0xFF) / 255.0 << " rg";
    a.replaceKey("/DA", Obj::newString(da.str()));
    if (kind == "leader") {
      const OdGePoint3d tip = point(f.value("leader", nlohmann::ordered_json()));
      const OdGePoint3d at = point(f.value("position", nlohmann::ordered_json()));
      const PagePoint pt = toPage(page, tip.x, tip.y), pa = toPage(page, at.x, at.y);
      a.replaceKey("/IT", Obj::newName("/FreeTextCallout"));
      // The tip comes first and the text position second; newNote reads the first pair as the
      // leader point.
      a.replaceKey("/CL", Obj::newArray({num(pt.x), num(pt.y), num(pa.x), num(pa.y)}));
      a.replaceKey("/LE", Obj::newName("/OpenArrow"));
    }
  } else if (kind == "picture" || kind == "voice") {
    a.replaceKey("/Subtype", Obj::newName("/FileAttachment"));
    a.replaceKey("/Name", Obj::newName(kind == "voice" ? "/Graph" : "/Paperclip"));
    const nlohmann::ordered_json files = f.value("files", nlohmann::ordered_json::array());
    const nlohmann::ordered_json comments = f.value("comments", nlohmann::ordered_json::array());
    std::string desc;
    // Runs to the longer of the two lists, so a comment without a file is still shown: one file
    // and two comments give a second entry "File 2: (none)" with its comment.
    for (size_t i = 0; i < std::max(files.size(), comments.size()); ++i) {
      if (i) desc += "\n";
      desc +=
          "File " + std::to_string(i + 1) + ": " + (i < files.size() ? text(files[i]) : "(none)");
      if (i < comments.size() && !text(comments[i]).empty())
        desc += "\n  Comment: " + text(comments[i]);
    }
    if (kind == "voice") desc += "\nSeconds: " + std::to_string(f.value("seconds", 0));
    // One annotation holds one attachment, so only the first file is offered for embedding; the
    // others appear by path in the description.
    if (!files.empty()) {
      std::string why;
      a.replaceKey("/FS", fileSpec(pdf, text(files[0]), why));
      if (!why.empty()) desc += "\n" + text(files[0]) + why;
    }
    contents = desc;
  } else {
    return Obj::newNull();
  }
  // Lines and arrows are left out because /IC colours an arrow's head and was set above to the
  // arrow's own colour. For the other kinds a fill colour of 0 means the note's colour.
  if (filled && kind != "line" && kind != "arrow") {
    const OdUInt16 fc = static_cast<OdUInt16>(j.value("fillColor", 0));
    a.replaceKey("/IC", rgb(fc == 0 ? color : fc));
  }
  if (!contents.empty()) a.replaceKey("/Contents", Obj::newUnicodeString(contents));
  a.replaceKey("/Rect", Obj::newArray({num(rect[0]), num(rect[1]), num(rect[2]), num(rect[3])}));
  return a;
}

}  // namespace

// Takes a rendered PDF holding both sheet pages and pages with single notes' appearances. Each
// sheet gets its layers, its recorded view and, if asked for, its annotations; then the page tree
// is cut down to the sheets and the result written to memory. Any failure surfaces as one
// VqCommandError.
std::string vqFinishPdf(const VqSession& session, const std::string& bytes,
                        const std::vector<VqPdfPageNotes>& sheets, bool withAnnotations) {
  try {
    QPDF pdf;
    pdf.processMemoryFile("render", bytes.data(), bytes.size());
    QPDFPageDocumentHelper doc(pdf);
    // A copy of the page list, taken before any change. sheetPage and appearancePage are indices
    // into it and keep their meaning while the tree is rebuilt.
    std::vector<QPDFPageObjectHelper> all = doc.getAllPages();
    std::vector<bool> isSheet(all.size(), false);
    // The layers' documents stay open until the result is written: their streams are copied
    // from them then.
    std::vector<std::unique_ptr<QPDF>> layerDocs;
    std::map<std::string, Obj> groups;  // optional content group by layer name
    Obj order = Obj::newArray();
    for (const VqPdfPageNotes& sheet : sheets) {
      // An index outside the document is passed over, and a page that no entry names isn't marked,
      // so it drops out of the final tree.
      if (sheet.sheetPage < 0 || static_cast<size_t>(sheet.sheetPage) >= all.size()) continue;
      isSheet[static_cast<size_t>(sheet.sheetPage)] = true;
      QPDFPageObjectHelper page = all[static_cast<size_t>(sheet.sheetPage)];
      Obj pageObj = page.getObjectHandle();
      if (!pageObj.getKey("/Resources").isDictionary())
        pageObj.replaceKey("/Resources", Obj::newDictionary());
      Obj resources = pageObj.getKey("/Resources");
      for (const char* key : {"/XObject", "/Properties"})
        if (!resources.getKey(key).isDictionary()) resources.replaceKey(key, Obj::newDictionary());
      std::string content;
      for (size_t k = 0; k < sheet.layers.size(); ++k) {
        const VqPdfLayer& layer = sheet.layers[k];
        std::unique_ptr<QPDF> one(new QPDF);
        one->processMemoryFile("layer", layer.pdf.data(), layer.pdf.size());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*one).getAllPages();
        if (pages.empty()) continue;
        // The layer's page becomes a form that can be drawn on the sheet. It belongs to another
        // document, and has to be copied into this one before it can be referred to.
        Obj form = pdf.copyForeignObject(pages[0].getFormXObjectForPage(false));
        layerDocs.push_back(std::move(one));
        auto g = groups.find(layer.name);
        // The map outlives the loop over sheets, so a layer present on several sheets gets a
        // single group and one switch in the viewer. The order array lists groups as they are
        // first met.
        if (g == groups.end()) {
          Obj ocg = Obj::newDictionary();
          ocg.replaceKey("/Type", Obj::newName("/OCG"));
          ocg.replaceKey("/Name", Obj::newUnicodeString(layer.name));
          g = groups.emplace(layer.name, pdf.makeIndirectObject(ocg)).first;
          order.appendItem(g->second);
        }
        // The layer's index ties its form to its group in the page's resources. Layer 0 is drawn
        // by "/OC /VqOc0 BDC q /VqLayer0 Do Q EMC", with its graphics state closed off from the
        // next layer.
        const std::string tag = std::to_string(k);
        resources.getKey("/XObject").replaceKey("/VqLayer" + tag, form);
        resources.getKey("/Properties").replaceKey("/VqOc" + tag, g->second);
        content += "/OC /VqOc" + tag + " BDC q /VqLayer" + tag + " Do Q EMC\n";
      }
      if (!content.empty()) {
        // The sheet's own content leaves its transform in force: it is closed off first.
        page.addPageContents(pdf.newStream(std::string("q\n")), true);
        // The last argument says whether the stream goes in front. The page then reads q, sheet,
        // Q, layers, which puts the layers on top in their given order.
        page.addPageContents(pdf.newStream("Q\n" + content), false);
      }
      // The view the sheet was drawn in, so that a reviewed copy maps back to the drawing.
      Obj view = Obj::newDictionary();
      view.replaceKey("/Center", Obj::newArray({Obj::newReal(sheet.view.centerX, 12, true),
                                                Obj::newReal(sheet.view.centerY, 12, true)}));
      // The scale needs far more decimals than coordinates: 0.0004 cut to three decimals would be
      // 0, and pageView refuses a scale that isn't positive.
      view.replaceKey("/UnitsPerPixel", Obj::newReal(sheet.view.unitsPerPixel, 15, true));
      view.replaceKey("/Size", Obj::newArray({Obj::newInteger(sheet.view.widthPx),
                                              Obj::newInteger(sheet.view.heightPx)}));
      view.replaceKey("/Height", Obj::newReal(sheet.heightPt, 6, true));
      pageObj.replaceKey("/VqNoteView", view);
      // Without annotations the view is still recorded but no ids are, so on import new
      // annotations can be placed and no note is reported as missing.
      if (!withAnnotations) continue;
      Obj annots = Obj::newArray();
      Obj ids = Obj::newArray();  // the notes that have an annotation on the page
      for (size_t i = 0; i < sheet.notes.size(); ++i) {
        OdDbEntityPtr pEnt = VqSession::openEntity(sheet.notes[i]);
        if (pEnt.isNull()) continue;
        // The rectangle of what the note draws in the sheet's view (text notes report no
        // extents of their own).
        OdGiExtentsCollector collector(sheet.view);
        try {
          collector.draw(pEnt.get());
        } catch (const std::exception&) {
          // A note that can't be drawn costs only its own annotation; the rest of the document is
          // still finished.
          continue;
        }
        const OdDbExtents ext = collector.extents();
        if (!ext.isValidExtents()) continue;
        const PagePoint lo = toPage(sheet, ext.minPoint().x, ext.minPoint().y);
        const PagePoint hi = toPage(sheet, ext.maxPoint().x, ext.maxPoint().y);
        // The padding has to stay equal on all four sides, because the import finds a move by
        // comparing the centre of this rectangle with that of the freshly drawn one.
        const double pad = 2.0;
        double rect[4] = {std::min(lo.x, hi.x) - pad, std::min(lo.y, hi.y) - pad,
                          std::max(lo.x, hi.x) + pad, std::max(lo.y, hi.y) + pad};
        Obj annot = annotationOf(pdf, session, sheet, pEnt.get(), rect);
        if (annot.isNull()) continue;
        // The list may be shorter than the notes, and -1 stands for no page of its own; such a
        // note gets no /AP entry.
        const int ap = i < sheet.appearancePage.size() ? sheet.appearancePage[i] : -1;
        if (ap >= 0 && static_cast<size_t>(ap) < all.size()) {
          Obj form = all[static_cast<size_t>(ap)].getFormXObjectForPage(false);
          // The box equals the annotation's /Rect, so a viewer fitting one to the other neither
          // scales nor shifts the drawing.
          form.getDict().replaceKey(
              "/BBox", Obj::newArray({num(rect[0]), num(rect[1]), num(rect[2]), num(rect[3])}));
          Obj apd = Obj::newDictionary();
          apd.replaceKey("/N", form);
          annot.replaceKey("/AP", apd);
        }
        annot.replaceKey("/P", page.getObjectHandle());
        // Hiding the note's layer hides its annotation too.
        OdDbLayerTableRecordPtr pLayer;
        OdDbObjectPtr layerObj = pEnt->layerId().openObject(OdDb::kForRead);
        if (!layerObj.isNull()) pLayer = OdDbLayerTableRecord::cast(layerObj.get());
        if (!pLayer.isNull()) {
          // Only a layer that already has a group from the sheets handled so far can be linked;
          // otherwise the annotation stays independent of the layer switches.
          auto g = groups.find(pLayer->getName().toUtf8());
          if (g != groups.end()) annot.replaceKey("/OC", g->second);
        }
        annots.appendItem(pdf.makeIndirectObject(annot));
        // Listed only once the annotation exists. A note passed over above is therefore not taken
        // for one whose annotation a reviewer deleted.
        ids.appendItem(annot.getKey("/NM"));
      }
      if (annots.getArrayNItems() > 0) page.getObjectHandle().replaceKey("/Annots", annots);
      pageObj.replaceKey("/VqNoteIds", ids);
    }
    // The page tree is the sheets alone (one list: removing the appearance pages one by one
    // would walk the tree once per note).
    Obj tree = pdf.getRoot().getKey("/Pages");
    Obj kids = Obj::newArray();
    for (size_t i = 0; i < all.size(); ++i) {
      if (!isSheet[i]) continue;
      // The tree becomes flat: each sheet hangs directly from the root node, so /Count is simply
      // the number of kids.
      all[i].getObjectHandle().replaceKey("/Parent", tree);
      kids.appendItem(all[i].getObjectHandle());
    }
    // Appearance pages are cut off here. Their drawings live on in the /AP forms, and the writer
    // puts out only objects that can still be reached.
    tree.replaceKey("/Kids", kids);
    tree.replaceKey("/Count", Obj::newInteger(kids.getArrayNItems()));
    // qpdf keeps its own list of pages, which has to be refreshed after /Kids was edited by hand.
    pdf.updateAllPagesCache();
    if (order.getArrayNItems() > 0) {
      Obj d = Obj::newDictionary();
      d.replaceKey("/Order", order);
      // The same array serves as the display order, the groups switched on and, below, the full
      // list, so every layer starts visible.
      d.replaceKey("/ON", order);
      d.replaceKey("/BaseState", Obj::newName("/ON"));
      Obj props = Obj::newDictionary();
      props.replaceKey("/OCGs", order);
      props.replaceKey("/D", d);
      pdf.getRoot().replaceKey("/OCProperties", props);
    }
    QPDFWriter w(pdf);
    w.setOutputMemory();
    w.setObjectStreamMode(qpdf_o_generate);
    w.write();
    std::shared_ptr<Buffer> out(w.getBufferSharedPointer());
    // The bytes are copied into the string, so the result doesn't depend on the buffer or the
    // writer.
    return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
  } catch (const std::exception& e) {
    throw VqCommandError(std::string("the PDF could not be finished: ") + e.what());
  }
}
