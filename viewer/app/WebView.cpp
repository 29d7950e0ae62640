// The interactive view behind vqnote serve: view, frames, picking, grip drags, saving.
#include "WebView.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbExtents.h"
#include "DbFiles.h"
#include "DbLayerTableRecord.h"
#include "Errors.h"
#include "Files.h"
#include "Gi/GiExtents.h"
#include "Gi/GiSvg.h"
#include "OdError.h"
#include "Render.h"
#include "Session.h"
#include "ViewDecor.h"
#include "VqHost.h"

namespace {

// Turns the page's requests into host view changes, mouse messages, selections and saves on one
// drawing, and builds the SVG, note list and grip pixels that the page shows. A mouse call pumps a
// message through the host and then asks the grip engine whether a drag is running; a release that
// ended no drag, and whose press started none, may become a click that picks a note. Drawing,
// picking and pixel boxes all use the host's current view, so setView or fit has to put the page's
// view there first. Changes are found by comparing fingerprints with the one kept at construction
// and after each successful save.
enum : OdUInt16 { kGripColor = 5 };
// A press and release closer than this many pixels is a click.
const int kClickSlack = 4;

// Draws one entity; an entity that fails to draw is left out of the frame (the page goes on).
void drawEntity(OdGiSvgWriter& svg, const OdDbEntity* pEnt) {
  try {
    svg.draw(pEnt);
  } catch (const std::exception&) {
  }
}

int pickBoxPixels() {
  resbuf rb;
  // The host's variable counts only when it reads back as a positive short. The result is used as
  // a half-width: 3 makes noteAtPixel search a window reaching 3 pixels to each side.
  if (yxedGetVar(L"PICKBOX", &rb) == RTNORM && rb.restype == RTSHORT && rb.resval.rint > 0)
    return rb.resval.rint;
  return 3;
}

bool finitePositive(double v) {
  return std::isfinite(v) && v > 0;
}

// The quantum that coordinates are rounded to for a view: the power of ten at most a tenth of
// a pixel, so that a rounded point is off by at most a twentieth of a pixel.
double viewQuantum(double unitsPerPixel) {
  return std::pow(10.0, std::floor(std::log10(unitsPerPixel / 10.0)));
}

// Writes v rounded to the quantum q with no more digits than q has.
void putRounded(std::string& out, double v, double q, int decimals) {
  double r = std::round(v / q) * q;
  if (r == 0) r = 0;  // no "-0"
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, r);
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return;
  int end = n;
  if (decimals > 0) {
    while (end > 0 && text[end - 1] == '0') --end;
    if (end > 0 && text[end - 1] == '.') --end;
  }
  if (end == 2 && text[0] == '-' && text[1] == '0') {
    out += '0';
    return;
  }
  out.append(text, static_cast<size_t>(end));
}

// The numbers of an attribute value (a path, a point list or one coordinate) rounded.
void roundValue(std::string& out, const char* p, const char* end, double q, int decimals) {
  while (p < end) {
    const char c = *p;
    const bool starts =
        (c >= '0' && c <= '9') || ((c == '-' || c == '+' || c == '.') && p + 1 < end &&
                                   ((p[1] >= '0' && p[1] <= '9') || p[1] == '.'));
    if (!starts) {
      out += c;
      ++p;
      continue;
    }
    char* stop = nullptr;
    const std::string token(p, static_cast<size_t>(std::min<std::ptrdiff_t>(end - p, 48)));
    const double v = std::strtod(token.c_str(), &stop);
    const size_t used = static_cast<size_t>(stop - token.c_str());
    if (used == 0 || !std::isfinite(v)) {
      out += c;
      ++p;
      continue;
    }
    putRounded(out, v, q, decimals);
    p += used;
  }
}

// The scale of an element's own transform="matrix(a b c d e f)" (the square root of its
// determinant), or 0 when it has another transform or none that can be read.
double ownScale(std::string_view tag) {
  const size_t at = tag.find(" transform=\"matrix(");
  if (at == std::string_view::npos) return 0;
  const std::string text(tag.substr(at + 19, 200));
  double m[6];
  const char* p = text.c_str();
  for (double& v : m) {
    char* stop = nullptr;
    v = std::strtod(p, &stop);
    if (stop == p) return 0;
    p = stop;
    while (*p == ' ' || *p == ',') ++p;
  }
  const double det = std::fabs(m[0] * m[3] - m[1] * m[2]);
  return std::isfinite(det) && det > 0 ? std::sqrt(det) : 0;
}

// Coordinates as the view needs them: the points of paths and point lists and the centres and
// radii of circles, rounded to the view's quantum (in world units; in an element with a scale
// of its own, such as a text's glyphs in their font units, to the quantum over that scale).
// What lies in definitions (<defs>, <symbol>: shapes used at sizes unknown here) is left as
// it is.
std::string compactCoordinates(const std::string& svg, double unitsPerPixel) {
  if (!(unitsPerPixel > 0) || !std::isfinite(unitsPerPixel)) return svg;
  const double world = viewQuantum(unitsPerPixel);
  static const char* const kNames[] = {" d=\"", " points=\"", " cx=\"", " cy=\"", " r=\""};
  std::string out;
  out.reserve(svg.size());
  size_t at = 0;
  int inDefinitions = 0;
  while (at < svg.size()) {
    const size_t open = svg.find('<', at);
    if (open == std::string::npos) break;
    const size_t close = svg.find('>', open);
    if (close == std::string::npos) break;
    out.append(svg, at, open - at);
    const char* tag = svg.data() + open;
    const size_t len = close + 1 - open;
    const std::string_view view(tag, len);
    at = close + 1;
    const bool closing = len > 1 && tag[1] == '/', empty = len > 1 && tag[len - 2] == '/';
    const std::string_view name = view.substr(closing ? 2 : 1, 6);
    if (name.rfind("defs", 0) == 0 || name.rfind("symbol", 0) == 0) {
      if (closing)
        inDefinitions = std::max(0, inDefinitions - 1);
      else if (!empty)
        ++inDefinitions;
    }
    double q = world;
    if (view.find(" transform=\"") != std::string_view::npos) {
      const double scale = ownScale(view);
      q = scale > 0 ? std::pow(10.0, std::floor(std::log10(world / scale))) : 0;
    }
    if (inDefinitions > 0 || closing || !(q > 0) || len < 3 || tag[1] == '?' || tag[1] == '!') {
      out.append(tag, len);
      continue;
    }
    const int decimals = std::max(0, static_cast<int>(std::lround(-std::log10(q))));
    // The attributes to round, in the order they stand in the tag.
    size_t pos = 0;
    for (;;) {
      size_t best = std::string_view::npos, nameLen = 0;
      for (const char* attr : kNames) {
        const size_t f = view.find(attr, pos);
        if (f < best) {
          best = f;
          nameLen = std::strlen(attr);
        }
      }
      if (best == std::string_view::npos) break;
      const size_t valueStart = best + nameLen;
      const size_t valueEnd = view.find('"', valueStart);
      if (valueEnd == std::string_view::npos) break;
      out.append(tag + pos, valueStart - pos);
      roundValue(out, tag + valueStart, tag + valueEnd, q, decimals);
      pos = valueEnd;
    }
    out.append(tag + pos, len - pos);
  }
  out.append(svg, at, std::string::npos);
  return out;
}

}  // namespace

VqWebView::VqWebView(VqSession& session, const std::string& path)
    : m_session(session), m_path(path), m_readOnly(session.imported()) {
  m_engine.clearSelection();
  OdDbDatabase* pDb = m_session.drawing();
  for (const OdDbObjectId& space : {pDb->getModelSpaceId(), pDb->getPaperSpaceId()})
    for (const OdDbObjectId& id : pDb->entityIds(space, true)) {
      OdDbObjectPtr obj = id.openObject(OdDb::kForRead, true);
      m_counts[id] = obj.isNull() || obj->isErased() ? 0 : obj->modificationCount() + 1;
    }
}

bool VqWebView::setView(double centreX, double centreY, double unitsPerPixel, int widthPx,
                        int heightPx) {
  // The isfinite tests are needed beside the limits: a NaN compares false with 1e15 and would pass
  // them.
  if (!std::isfinite(centreX) || !std::isfinite(centreY) || !finitePositive(unitsPerPixel) ||
      std::fabs(centreX) > 1e15 || std::fabs(centreY) > 1e15 || unitsPerPixel < 1e-9 ||
      unitsPerPixel > 1e12)
    return false;
  if (widthPx < 50 || heightPx < 50 || widthPx > 4000 || heightPx > 4000) return false;
  // The view does not change under a running drag: its offsets are measured in it.
  if (m_engine.isDragging()) return false;
  // Starts from the view the host has, so that the fields not set below keep their values.
  VqHostView view = vqHostGetView();
  view.centre = OdGePoint3d(centreX, centreY, 0);
  view.unitsPerPixel = unitsPerPixel;
  view.widthPx = widthPx;
  view.heightPx = heightPx;
  if (!vqHostSetView(view)) return false;
  // Grip positions of rotation grips depend on the zoom.
  m_engine.refresh();
  return true;
}

bool VqWebView::fit(int widthPx, int heightPx) {
  if (widthPx < 50 || heightPx < 50 || widthPx > 4000 || heightPx > 4000) return false;
  OdGePoint3d centre;
  double upp = 1.0;
  vqFitView(m_session.drawing(), widthPx, heightPx, centre, upp);
  // setView checks everything again, the fitted centre and scale included, and refuses during a
  // drag, so fit returns false then too.
  return setView(centre.x, centre.y, upp, widthPx, heightPx);
}

OdGiViewParams VqWebView::viewParams() {
  const VqHostView view = vqHostGetView();
  OdGiViewParams params;
  params.centerX = view.centre.x;
  params.centerY = view.centre.y;
  params.unitsPerPixel = view.unitsPerPixel;
  params.widthPx = view.widthPx;
  params.heightPx = view.heightPx;
  return params;
}

namespace {

void resolveLayerColors(OdGiSvgWriter& svg) {
  svg.setLayerColorResolver([](OdDbStub* pLayer) -> OdUInt16 {
    OdDbLayerTableRecordPtr pRec = vqOpenLayer(pLayer);
    return pRec.isNull() ? 7 : pRec->colorIndex();
  });
}

}  // namespace

void VqWebView::drawDrawing(OdGiSvgWriter& svg, std::vector<OdDbObjectId>* notes) const {
  OdDbDatabase* pDb = m_session.drawing();
  svg.beginGroup(OD_T("drawing"), OD_T("drawing"));
  // Only what meets the view (the host's frame walk).
  for (const VqViewItem& item : vqHostEntitiesInView(pDb, pDb->currentSpaceId(), viewParams())) {
    OdDbEntityPtr pEnt = VqSession::openEntity(item.id);
    if (pEnt.isNull() || !vqLayerShown(pEnt.get())) continue;
    if (m_session.isNote(pEnt.get())) {
      if (notes) notes->push_back(item.id);
      continue;
    }
    if (item.dot)
      vqHostDrawDot(svg, pEnt.get(), item.dotAt);
    else
      drawEntity(svg, pEnt.get());
  }
  svg.endGroup();
  if (notes) withDragged(*notes);
}

void VqWebView::withDragged(std::vector<OdDbObjectId>& notes) const {
  // The moved copy shows wherever the drag took it, also when the note itself is out of view.
  const OdDbObjectId previewed = draggedId();
  if (!previewed.isNull() && std::find(notes.begin(), notes.end(), previewed) == notes.end())
    notes.push_back(previewed);
}

std::vector<OdDbObjectId> VqWebView::shownNotes() const {
  std::vector<OdDbObjectId> notes;
  OdDbDatabase* pDb = m_session.drawing();
  for (const VqViewItem& item : vqHostEntitiesInView(pDb, pDb->currentSpaceId(), viewParams())) {
    OdDbEntityPtr pEnt = VqSession::openEntity(item.id);
    if (!pEnt.isNull() && m_session.isNote(pEnt.get()) && vqLayerShown(pEnt.get()))
      notes.push_back(item.id);
  }
  withDragged(notes);
  return notes;
}

void VqWebView::drawNotes(OdGiSvgWriter& svg, const std::vector<OdDbObjectId>& notes) const {
  const OdArray<OdDbObjectId> selection = vqHostPickFirst();
  auto isSelected = [&selection](const OdDbObjectId& id) {
    for (const OdDbObjectId& s : selection)
      if (s == id) return true;
    return false;
  };
  // The entity whose grip is being dragged is shown as the engine's moved copy.
  OdDbObjectId previewed;
  OdDbEntityPtr preview;
  if (m_engine.isDragging()) {
    previewed = draggedId();
    preview = m_engine.dragCopy();
  }
  for (const OdDbObjectId& id : notes) {
    OdDbEntityPtr pEnt = VqSession::openEntity(id);
    if (pEnt.isNull()) continue;
    OdString cls = VqSession::className(pEnt.get());
    if (VqSession::isProxy(pEnt.get())) cls += OD_T(" proxy");
    if (isSelected(id)) cls += OD_T(" selected");
    const bool showCopy = id == previewed && !preview.isNull();
    if (showCopy) cls += OD_T(" preview");
    svg.beginGroup(OdString::fromUtf8("note-" + VqSession::handleText(id)), cls);
    if (showCopy) {
      pEnt.release();
      drawEntity(svg, preview.get());
    } else {
      drawEntity(svg, pEnt.get());
    }
    svg.endGroup();
  }
}

void VqWebView::drawGripGroup(OdGiSvgWriter& svg) const {
  if (m_engine.grips().empty()) return;
  svg.beginGroup(OD_T("grips"), OD_T("grips"));
  svg.traits().setColor(kGripColor);
  try {
    m_engine.drawGrips(svg.viewportDraw());
  } catch (const std::exception&) {
  }
  svg.endGroup();
}

std::string VqWebView::frame() const {
  OdGiSvgWriter svg(viewParams());
  resolveLayerColors(svg);
  std::vector<OdDbObjectId> notes;
  drawDrawing(svg, &notes);
  drawNotes(svg, notes);
  drawGripGroup(svg);
  return compactCoordinates(svg.document(), vqHostGetView().unitsPerPixel);
}

std::string VqWebView::drawingFrame() const {
  OdGiSvgWriter svg(viewParams());
  resolveLayerColors(svg);
  drawDrawing(svg, nullptr);
  return compactCoordinates(svg.document(), vqHostGetView().unitsPerPixel);
}

std::string VqWebView::notesFrame(const std::vector<OdDbObjectId>* only) const {
  OdGiSvgWriter svg(viewParams());
  resolveLayerColors(svg);
  drawNotes(svg, only ? *only : shownNotes());
  drawGripGroup(svg);
  return compactCoordinates(svg.document(), vqHostGetView().unitsPerPixel);
}

OdDbObjectId VqWebView::draggedId() const {
  if (!m_engine.isDragging()) return OdDbObjectId();
  return m_engine.grips()[static_cast<size_t>(m_engine.hotGrip())].entityId;
}

OdDbObjectId VqWebView::noteAtPixel(int px, int py) const {
  OdDbDatabase* pDb = m_session.drawing();
  const int box = pickBoxPixels();
  // The pick box as a window in user coordinates, selected by the host's crossing selection.
  const OdGeMatrix3d toUcs = vqHostUcs(pDb).inverse();
  // A click at (100, 50) with a box of 3 gives the corners (97, 47) and (103, 53), turned into
  // world points and then into the user coordinates that the selection call is given.
  OdGePoint3d a = vqHostPixelToWorld(px - box, py - box);
  OdGePoint3d b = vqHostPixelToWorld(px + box, py + box);
  a.transformBy(toUcs);
  b.transformBy(toUcs);
  const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
  ads_name ss = {0, 0};
  if (yxedSSGet(L"C", pa, pb, nullptr, ss) != RTNORM) return OdDbObjectId();
  // Of the notes the box touches, the one with the smallest extents: a small note lying on a
  // large one is the one meant. On a tie the later one, which is drawn on top.
  OdDbObjectId best;
  double bestArea = std::numeric_limits<double>::infinity();
  ads_name ent;
  for (OdInt32 i = 0; yxedSSName(ss, i, ent) == RTNORM; ++i) {
    OdDbObjectId id;
    if (oddbGetObjectId(id, ent) != eOk || id.isNull()) continue;
    OdDbEntityPtr pEnt = VqSession::openEntity(id);
    if (pEnt.isNull() || !m_session.isNote(pEnt.get())) continue;
    OdDbExtents ext;
    // Stays 0 for a note whose extents are missing, invalid or throw; such a note counts as the
    // smallest and can still be picked.
    double area = 0;
    try {
      if (pEnt->getGeomExtents(ext) == eOk && ext.isValidExtents()) {
        const OdGeVector3d d = ext.maxPoint() - ext.minPoint();
        area = d.x * d.y;
      }
    } catch (const std::exception&) {
    }
    // Starting from infinity, the first note is taken, and an equal area replaces the earlier one:
    // areas 200, 12, 12 give the third note.
    if (area <= bestArea) {
      best = id;
      bestArea = area;
    }
  }
  // The loop leaves its body only by continue, so the set is freed once on this path; a return
  // added inside the loop would leak it.
  yxedSSFree(ss);
  return best;
}

VqWebView::MouseResult VqWebView::mouse(Button button, int px, int py) {
  MouseResult r;
  switch (button) {
    case Button::kDown: {
      if (m_pressed) break;  // a second press without a release is not a new press
      m_pressed = true;
      m_dropRelease = false;
      m_pressX = px;
      m_pressY = py;
      MSG msg = vqHostMouseMessage(WM_LBUTTONDOWN, px, py);
      vqHostPumpMessage(msg);
      m_pressStartedDrag = m_engine.isDragging();
      recordChanges();
      break;
    }
    case Button::kMove: {
      MSG msg = vqHostMouseMessage(WM_MOUSEMOVE, px, py);
      vqHostPumpMessage(msg);
      break;
    }
    case Button::kUp: {
      if (!m_pressed) break;
      m_pressed = false;
      if (m_dropRelease) {
        m_dropRelease = false;
        break;
      }
      const bool wasDragging = m_engine.isDragging();
      MSG msg = vqHostMouseMessage(WM_LBUTTONUP, px, py);
      vqHostPumpMessage(msg);
      if (m_engine.isDragging()) {
        // A filter that swallowed the release: the drag ends as a lost release does.
        MSG esc = vqHostCharMessage(VK_ESCAPE);
        vqHostPumpMessage(esc);
      }
      if (wasDragging) {
        const bool changed = recordChanges();
        switch (m_engine.lastOutcome()) {
          case GripEngine::Outcome::kApplied:
            r.outcome = "applied";
            break;
          case GripEngine::Outcome::kCancelled:
            // The release came back as an Escape: the module's filter took the drag over.
            r.outcome = changed ? "filter" : "cancelled";
            break;
          default:
            r.outcome = "failed";
            break;
        }
        m_engine.refresh();
        recordChanges();
      } else if (!m_pressStartedDrag && std::abs(px - m_pressX) <= kClickSlack &&
                 std::abs(py - m_pressY) <= kClickSlack) {
        const OdDbObjectId hit = noteAtPixel(px, py);
        OdArray<OdDbObjectId> ids;
        if (!hit.isNull()) ids.push_back(hit);
        const OdArray<OdDbObjectId> old = vqHostPickFirst();
        r.selectionChanged = old.size() != ids.size() || (!ids.empty() && old[0] != ids[0]);
        m_engine.select(ids);
        recordChanges();
      }
      break;
    }
  }
  r.dragging = m_engine.isDragging();
  return r;
}

bool VqWebView::escape() {
  const bool wasDragging = m_engine.isDragging();
  MSG esc = vqHostCharMessage(VK_ESCAPE);
  vqHostPumpMessage(esc);
  // The button is still down; its release must not reach the filters, where a rotation that
  // the cancelled drag left pending would still be applied.
  if (wasDragging && m_pressed) m_dropRelease = true;
  recordChanges();
  return wasDragging;
}

void VqWebView::save() {
  if (m_engine.isDragging()) throw VqCommandError("a grip drag is running; finish it first");
  if (m_readOnly)
    throw VqCommandError(m_path +
                         " was read from DXF, which keeps only the notes' class markers: it is "
                         "shown but not saved back, so that no note loses its data");
  // A file that is gone has nothing to keep: the save makes it again.
  struct stat st;
  if (m_keepBackup && !m_backupKept && ::stat(m_path.c_str(), &st) == 0) {
    vqKeepBackup(m_path);
    m_backupKept = true;
  }
  OdDbDatabase* pDb = m_session.drawing();
  if (odSaveDatabase(pDb, vqPlatformPath(m_path)) != eOk)
    throw vqFileError("save", m_path, odLastSaveError().toUtf8());
  m_dirty = false;
}

bool VqWebView::dirty() const {
  return m_dirty;
}

bool VqWebView::recordChanges(const OdDbObjectId& added) {
  std::vector<OdDbObjectId> changed;
  bool edited = false;
  auto look = [&](const OdDbObjectId& id) {
    if (id.isNull()) return;
    OdDbObjectPtr obj = id.openObject(OdDb::kForRead, true);
    const std::uint64_t count = obj.isNull() || obj->isErased() ? 0 : obj->modificationCount() + 1;
    auto it = m_counts.find(id);
    if (it != m_counts.end() && it->second == count) return;
    m_counts[id] = count;
    changed.push_back(id);
    edited = true;
  };
  const OdArray<OdDbObjectId> selection = vqHostPickFirst();
  for (const OdDbObjectId& id : m_selectionSeen) look(id);
  for (const OdDbObjectId& id : selection) look(id);
  look(added);
  // A note that left or joined the selection is drawn differently.
  auto holds = [](const OdArray<OdDbObjectId>& ids, const OdDbObjectId& id) {
    for (const OdDbObjectId& s : ids)
      if (s == id) return true;
    return false;
  };
  for (const OdDbObjectId& id : m_selectionSeen)
    if (!holds(selection, id)) changed.push_back(id);
  for (const OdDbObjectId& id : selection)
    if (!holds(m_selectionSeen, id)) changed.push_back(id);
  m_selectionSeen = selection;
  // A drag shows a copy in place of its note; at its end the note is shown again.
  const OdDbObjectId preview = draggedId();
  if (!m_previewSeen.isNull() && m_previewSeen != preview) {
    look(m_previewSeen);
    changed.push_back(m_previewSeen);
  }
  m_previewSeen = preview;
  if (!changed.empty()) {
    ++m_version;
    for (const OdDbObjectId& id : changed) m_changedAt[id] = m_version;
  }
  if (edited) {
    m_dirty = true;
    ++m_edits;
  }
  return edited;
}

std::vector<OdDbObjectId> VqWebView::changedSince(std::uint64_t since) const {
  std::vector<OdDbObjectId> out;
  for (const auto& c : m_changedAt) {
    if (c.second <= since) continue;
    auto count = m_counts.find(c.first);
    if (count == m_counts.end() || count->second != 0) out.push_back(c.first);
  }
  return out;
}

std::vector<std::string> VqWebView::erasedSince(std::uint64_t since) const {
  std::vector<std::string> out;
  for (const auto& c : m_changedAt) {
    if (c.second <= since) continue;
    auto count = m_counts.find(c.first);
    if (count != m_counts.end() && count->second == 0)
      out.push_back(VqSession::handleText(c.first));
  }
  return out;
}

std::vector<VqWebView::NoteInfo> VqWebView::notes() const {
  std::vector<NoteInfo> out;
  OdDbDatabase* pDb = m_session.drawing();
  for (const OdDbObjectId& id : pDb->entityIds(pDb->currentSpaceId())) {
    OdDbEntityPtr pEnt = VqSession::openEntity(id);
    if (pEnt.isNull() || !m_session.isNote(pEnt.get())) continue;
    pEnt.release();
    out.push_back(noteInfo(id));
  }
  return out;
}

VqWebView::NoteInfo VqWebView::noteInfo(const OdDbObjectId& id) const {
  NoteInfo n;
  OdDbEntityPtr pEnt = VqSession::openEntity(id);
  if (pEnt.isNull()) return n;
  n.handle = VqSession::handleText(id);
  n.id = VqSession::shownText(m_session.noteId(pEnt.get())).toUtf8();
  n.className = VqSession::className(pEnt.get()).toUtf8();
  for (const OdDbObjectId& s : m_selectionSeen) n.selected = n.selected || s == id;
  OdDbExtents ext;
  try {
    ext.reset();
    const OdResult res = pEnt->getGeomExtents(ext);
    // A note that reports no extents (a text note adds nothing to a box) has the box of what
    // it draws in this view.
    if (res == eOk && !ext.isValidExtents()) {
      OdGiExtentsCollector drawn(viewParams());
      drawn.draw(pEnt.get());
      ext = drawn.extents();
    }
    if (res == eOk && ext.isValidExtents()) {
      const OdGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
      n.extents[0] = lo.x;
      n.extents[1] = lo.y;
      n.extents[2] = hi.x;
      n.extents[3] = hi.y;
      bool first = true;
      for (const OdGePoint3d& corner :
           {lo, OdGePoint3d(hi.x, lo.y, lo.z), hi, OdGePoint3d(lo.x, hi.y, hi.z)}) {
        double x, y;
        vqHostWorldToPixel(corner, x, y);
        n.box[0] = first ? x : std::min(n.box[0], x);
        n.box[1] = first ? y : std::min(n.box[1], y);
        n.box[2] = first ? x : std::max(n.box[2], x);
        n.box[3] = first ? y : std::max(n.box[3], y);
        first = false;
      }
    }
  } catch (const std::exception&) {
  }
  return n;
}

std::vector<std::pair<double, double>> VqWebView::gripPixels() const {
  std::vector<std::pair<double, double>> out;
  for (const GripEngine::Grip& g : m_engine.grips()) {
    double x, y;
    vqHostWorldToPixel(g.point, x, y);
    out.emplace_back(x, y);
  }
  return out;
}

void VqWebView::selectHandles(const std::vector<std::string>& handles) {
  if (m_engine.isDragging()) return;
  OdDbDatabase* pDb = m_session.drawing();
  OdArray<OdDbObjectId> ids;
  for (const OdDbObjectId& id : pDb->entityIds(pDb->currentSpaceId())) {
    for (const std::string& h : handles)
      if (VqSession::handleText(id) == h) {
        OdDbEntityPtr pEnt = VqSession::openEntity(id);
        if (!pEnt.isNull() && m_session.isNote(pEnt.get())) ids.push_back(id);
      }
  }
  m_engine.select(ids);
  recordChanges();
}

void VqWebView::noteAdded(const OdDbObjectId& id) {
  OdArray<OdDbObjectId> ids;
  if (!id.isNull()) ids.push_back(id);
  m_engine.select(ids);
  recordChanges(id);
}

void VqWebView::saveAs(const std::string& target) {
  if (m_engine.isDragging()) throw VqCommandError("a grip drag is running; finish it first");
  if (odSaveDatabase(m_session.drawing(), vqPlatformPath(target)) != eOk)
    throw vqFileError("save", target, odLastSaveError().toUtf8());
  // From now on the new file is the drawing: saved in the project's format, with nothing in
  // it to back up that this run did not write.
  m_path = target;
  m_dirty = false;
  m_backupKept = true;
  m_readOnly = false;
}

void VqWebView::restore(const std::string& file) {
  if (m_engine.isDragging()) throw VqCommandError("a grip drag is running; finish it first");
  m_engine.clearSelection();
  m_session.openDrawing(file);
  // Every note is new to the page: it loads the whole state again.
  m_counts.clear();
  m_changedAt.clear();
  m_selectionSeen.clear();
  m_previewSeen = OdDbObjectId();
  OdDbDatabase* pDb = m_session.drawing();
  for (const OdDbObjectId& space : {pDb->getModelSpaceId(), pDb->getPaperSpaceId()})
    for (const OdDbObjectId& id : pDb->entityIds(space, true)) {
      OdDbObjectPtr obj = id.openObject(OdDb::kForRead, true);
      m_counts[id] = obj.isNull() || obj->isErased() ? 0 : obj->modificationCount() + 1;
    }
  ++m_version;
  m_dirty = true;
  ++m_edits;
}
