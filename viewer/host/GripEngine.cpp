// The grip engine: selection, grip collection and drawing, and drags driven by messages.
#include "GripEngine.h"

#include <algorithm>
#include <cmath>

#include "DbHostAppServices.h"
#include "Gi/GiGeometry.h"
#include "Gi/GiSubEntityTraits.h"
#include "Gi/GiViewportDraw.h"
#include "HostState.h"
#include "OdError.h"

namespace {

// Colours of the default glyph: warm grips blue, the dragged grip red.
constexpr OdUInt16 kWarmColor = 5;
constexpr OdUInt16 kHotColor = 1;

OdDbEntityPtr openEntity(const OdDbObjectId& id, OdDb::OpenMode mode) {
  OdDbObjectPtr obj = id.openObject(mode);
  return obj.isNull() ? OdDbEntityPtr() : OdDbEntity::cast(obj.get());
}

// How many entities ahead a walk over the selection asks for the memory it will read: enough
// to cover a miss to main memory with the work on the entities in between.
constexpr size_t kPrefetchAhead = 8;

// Asks for the memory a walk over a list of entries will read: the ID record of the entry two
// spans ahead of position i, and the entity of the one a span ahead (its record asked for a
// span earlier), as OdDbObjectId::prefetchAhead does for a plain list of IDs.
template <class Item, class List>
void prefetchWalk(const List& items, OdDbObjectId Item::*idOf, size_t i) {
  if (i + 2 * kPrefetchAhead < items.size()) (items[i + 2 * kPrefetchAhead].*idOf).prefetchRecord();
  if (i + kPrefetchAhead < items.size()) (items[i + kPrefetchAhead].*idOf).prefetchObject();
}

// Empties a list of grips or entries, asking for the ID stubs ahead of their release (each
// release writes the stub's reference count).
template <class Item, class List>
void releaseInOrder(List& items, OdDbObjectId Item::*idOf) {
  const size_t n = items.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kPrefetchAhead < n) (items[i + kPrefetchAhead].*idOf).prefetchRecord(true);
    (items[i].*idOf).setNull();
  }
  items.clear();
}

// Grows a list of grips before it runs out of room, to as many as the members collected so
// far (done of total) project for the whole selection: a big selection's list is then copied
// about once instead of at every doubling, and it does not end with up to twice the room it
// needs (at a million entities, each copy and each fresh block of pages costs more than the
// grips themselves). A projection that falls short still grows the list by half at least.
void makeRoomAhead(GripEngine::GripList& grips, size_t done, size_t total) {
  constexpr size_t kRoomAhead = 64;  // more grips than most entities have
  const size_t size = grips.size();
  if (done >= total || grips.capacity() - size >= kRoomAhead) return;
  const size_t projected = size + (size * (total - done) + done - 1) / done + kRoomAhead;
  grips.reserve(std::max(projected, size + size / 2 + kRoomAhead));
}

// The record numbered index among an entity's records (numbered as collectGrips numbers them);
// null when the entity no longer offers that many.
OdDbGripDataPtr recordAt(const OdDbGripDataPtrArray& records, int index) {
  if (index < 0 || static_cast<unsigned>(index) >= records.size()) return OdDbGripDataPtr();
  return records[static_cast<unsigned>(index)];
}

}  // namespace

GripEngine::GripEngine() {
  m_handlerId = vqHostAddMessageHandler([this](const MSG& msg) { onMessage(msg); });
}

GripEngine::~GripEngine() {
  vqHostRemoveMessageHandler(m_handlerId);
}

int GripEngine::gripSize() const {
  resbuf rb;
  if (yxedGetVar(L"GRIPSIZE", &rb) == RTNORM && rb.restype == RTSHORT && rb.resval.rint > 0)
    return rb.resval.rint;
  return 5;
}

void GripEngine::select(const OdArray<OdDbObjectId>& ids) {
  vqHostSetPickFirst(ids);
  refresh();
}

void GripEngine::clearSelection() {
  vqHostSetPickFirst(OdArray<OdDbObjectId>());
  refresh();
}

void GripEngine::refresh() {
  collect(false, OdDbObjectId());
}

// Exactly the same: any change at all, however small, counts.
bool GripEngine::Circumstances::operator==(const Circumstances& o) const {
  const VqHostView &a = view, &b = o.view;
  if (a.widthPx != b.widthPx || a.heightPx != b.heightPx || a.centre.x != b.centre.x ||
      a.centre.y != b.centre.y || a.centre.z != b.centre.z || a.unitsPerPixel != b.unitsPerPixel ||
      a.direction.x != b.direction.x || a.direction.y != b.direction.y ||
      a.direction.z != b.direction.z || size != o.size || pDb != o.pDb)
    return false;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (ucs.entry[r][c] != o.ucs.entry[r][c]) return false;
  return true;
}

GripEngine::Circumstances GripEngine::currentCircumstances(int size) {
  Circumstances c;
  c.view = vqHostGetView();
  c.size = size;
  OdDbHostAppServices* services = oddbHostApplicationServices();
  c.pDb = services ? services->workingDatabase() : nullptr;
  if (c.pDb) c.ucs = vqHostUcs(c.pDb);
  return c;
}

void GripEngine::collect(bool keepUnchanged, const OdDbObjectId& except) {
  const int size = gripSize();
  const Circumstances now = currentCircumstances(size);
  keepUnchanged = keepUnchanged && now == m_circumstances;
  m_circumstances = now;
  const std::vector<OdDbObjectId>& members = vqhost_detail::state().pickFirst;
  bool sameMembers = members.size() == m_collected.size();
  for (size_t i = 0; sameMembers && i < members.size(); ++i)
    sameMembers = members[i] == m_collected[i].id;
  if (keepUnchanged && sameMembers) {
    refreshInPlace(except, now.view, size);
    return;
  }

  CollectedList oldCollected;
  oldCollected.swap(m_collected);
  // Forgotten now, unless kept grips are still to be taken from it.
  if (!keepUnchanged) releaseInOrder(oldCollected, &Collected::id);
  GripList old;
  if (keepUnchanged) {
    old.swap(m_grips);
    m_grips.reserve(old.size());
  } else {
    // The old records go before the new ones are made; the list keeps its room for them.
    releaseInOrder(m_grips, &Grip::entityId);
    // Every member has a grip or more as a rule: room for one each from the start saves the
    // list's growth most of its copies.
    m_grips.reserve(members.size());
  }
  // The members are copied first, so that the loop walks the engine's own list (an entity
  // asked for its grips might change the pick-first set).
  m_collected.resize(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    if (i + kPrefetchAhead < members.size()) members[i + kPrefetchAhead].prefetchRecord(true);
    m_collected[i].id = members[i];
  }

  for (size_t i = 0; i < m_collected.size(); ++i) {
    prefetchWalk(m_collected, &Collected::id, i);
    Collected& entry = m_collected[i];
    const OdDbObjectId& id = entry.id;
    entry.first = m_grips.size();
    OdDbEntityPtr ent = openEntity(id, OdDb::kForRead);
    if (!ent.isNull()) {
      const Collected* pOld = i < oldCollected.size() ? &oldCollected[i] : nullptr;
      if (keepUnchanged && pOld && pOld->id == id && unchanged(*pOld, ent.get(), except)) {
        for (size_t k = 0; k < pOld->count; ++k) m_grips.push_back(std::move(old[pOld->first + k]));
        entry.modifications = pOld->modifications;
        entry.opened = true;
      } else {
        ask(entry, ent.get(), m_grips, now.view, size);
      }
    }
    entry.count = m_grips.size() - entry.first;
    makeRoomAhead(m_grips, i + 1, m_collected.size());
  }
}

bool GripEngine::unchanged(const Collected& entry, const OdDbEntity* pEnt,
                           const OdDbObjectId& except) const {
  return entry.opened && !entry.failed && entry.id != except &&
         entry.modifications == pEnt->modificationCount() && !pEnt->isWriteEnabled();
}

void GripEngine::ask(Collected& entry, const OdDbEntity* pEnt, GripList& out,
                     const VqHostView& view, int size) {
  entry.opened = true;
  entry.failed = false;
  entry.modifications = pEnt->modificationCount();
  const size_t first = out.size();
  // An entity that fails while it reports its grips shows none.
  try {
    collectGrips(out, pEnt, entry.id, view, size);
  } catch (const OdError&) {
    m_records.clear();
    out.resize(first);
    entry.failed = true;
  }
}

// The selection is the one the grips were collected for: the grips of an entity asked again
// take the place of its old ones when there are as many, and only when some entity's number
// of grips changed is the list put together anew.
void GripEngine::refreshInPlace(const OdDbObjectId& except, const VqHostView& view, int size) {
  std::vector<std::pair<size_t, GripList>> resized;  // by entry, in order
  GripList fresh;
  for (size_t i = 0; i < m_collected.size(); ++i) {
    prefetchWalk(m_collected, &Collected::id, i);
    Collected& entry = m_collected[i];
    OdDbEntityPtr ent = openEntity(entry.id, OdDb::kForRead);
    fresh.clear();
    if (ent.isNull()) {
      entry.opened = false;  // gone (erased): no grips
    } else if (unchanged(entry, ent.get(), except)) {
      continue;
    } else {
      ask(entry, ent.get(), fresh, view, size);
    }
    if (fresh.size() == entry.count)
      std::move(fresh.begin(), fresh.end(), m_grips.begin() + static_cast<long>(entry.first));
    else
      resized.emplace_back(i, std::move(fresh));
  }
  if (resized.empty()) return;
  GripList grips;
  size_t next = 0;
  for (size_t i = 0; i < m_collected.size(); ++i) {
    Collected& entry = m_collected[i];
    const size_t first = grips.size();
    if (next < resized.size() && resized[next].first == i) {
      for (Grip& g : resized[next++].second) grips.push_back(std::move(g));
    } else {
      for (size_t k = 0; k < entry.count; ++k) grips.push_back(std::move(m_grips[entry.first + k]));
    }
    entry.first = first;
    entry.count = grips.size() - first;
  }
  m_grips.swap(grips);
}

void GripEngine::collectGrips(GripList& out, const OdDbEntity* pEnt, const OdDbObjectId& id,
                              const VqHostView& view, int size) {
  // One list of records for every entity: it keeps its room from one to the next.
  m_records.clear();
  const OdResult res = pEnt->getGripPoints(m_records, view.unitsPerPixel, size, view.direction, 0);
  if (res == eOk) {
    int index = 0;
    for (unsigned i = 0; i < m_records.size(); ++i) {
      if (m_records[i].isNull()) continue;
      out.emplace_back();
      Grip& g = out.back();
      g.entityId = id;
      g.point = m_records[i]->gripPoint();
      g.hasRecord = true;
      g.index = index++;
    }
    m_records.clear();
  } else if (res == eNotImplementedYet) {
    m_records.clear();
    // The entity offers only plain points; their drags go to the index form.
    OdGePoint3dArray points;
    OdIntArray osnapModes, geomIds;
    if (pEnt->getGripPoints(points, osnapModes, geomIds) != eOk) return;
    for (unsigned i = 0; i < points.size(); ++i) {
      out.emplace_back();
      Grip& g = out.back();
      g.entityId = id;
      g.point = points[i];
      g.index = static_cast<int>(i);
    }
  } else {
    m_records.clear();
  }
}

OdDbGripDataPtrArray GripEngine::recordsOf(const OdDbObjectId& id) const {
  OdDbGripDataPtrArray records, kept;
  OdDbEntityPtr ent = openEntity(id, OdDb::kForRead);
  if (ent.isNull()) return kept;
  const VqHostView& view = m_circumstances.view;
  try {
    if (ent->getGripPoints(records, view.unitsPerPixel, m_circumstances.size, view.direction, 0) !=
        eOk)
      return kept;
  } catch (const OdError&) {
    return kept;
  }
  // Numbered as collectGrips numbers them: the records that are there.
  for (const OdDbGripDataPtr& rec : records)
    if (!rec.isNull()) kept.push_back(rec);
  return kept;
}

OdDbGripDataPtr GripEngine::gripRecord(int grip) const {
  if (grip < 0 || static_cast<size_t>(grip) >= m_grips.size()) return OdDbGripDataPtr();
  if (grip == m_hot) return m_hotRecord;
  const Grip& g = m_grips[static_cast<size_t>(grip)];
  if (!g.hasRecord) return OdDbGripDataPtr();
  return recordAt(recordsOf(g.entityId), g.index);
}

int GripEngine::gripAtPixel(int px, int py) const {
  const double reach = gripSize();
  int best = -1;
  double bestDist = 0.0;
  for (size_t i = 0; i < m_grips.size(); ++i) {
    double gx, gy;
    vqHostWorldToPixel(m_grips[i].point, gx, gy);
    const double d = std::hypot(gx - px, gy - py);
    if (d <= reach && (best < 0 || d < bestDist)) {
      best = static_cast<int>(i);
      bestDist = d;
    }
  }
  return best;
}

void GripEngine::drawGrips(OdGiViewportDraw* pVd) const {
  if (!pVd) return;
  const int size = gripSize();
  const VqHostView view = vqHostGetView();
  OdGeVector3d xAxis, yAxis;
  vqHostViewAxes(xAxis, yAxis);
  // The records of the entity whose grips are being drawn (an entity's grips follow each other).
  OdDbGripDataPtrArray records;
  OdDbObjectId recordsOfId;
  for (size_t i = 0; i < m_grips.size(); ++i) {
    const Grip& g = m_grips[i];
    const bool hot = static_cast<int>(i) == m_hot;
    const OdDbGripOperations::DrawType type =
        hot ? OdDbGripOperations::kHotGrip : OdDbGripOperations::kWarmGrip;
    OdDbGripData* pRecord = nullptr;
    if (hot) {
      pRecord = hotRecord();
    } else if (g.hasRecord) {
      if (recordsOfId != g.entityId || records.isEmpty()) {
        records = recordsOf(g.entityId);
        recordsOfId = g.entityId;
      }
      pRecord = recordAt(records, g.index).get();
    }
    if (pRecord && pRecord->viewportDraw()) {
      OdGePoint3d image = g.point + (hot ? m_offset : OdGeVector3d());
      pRecord->viewportDraw()(pRecord, pVd, g.entityId, type, &image, size);
      continue;
    }
    // The default glyph: a filled square of the grip size, facing the viewer.
    const double h = size * view.unitsPerPixel;
    const OdGePoint3d c = g.point;
    const OdGePoint3d square[4] = {c - xAxis * h - yAxis * h, c - xAxis * h + yAxis * h,
                                   c + xAxis * h + yAxis * h, c + xAxis * h - yAxis * h};
    pVd->subEntityTraits().setColor(hot ? kHotColor : kWarmColor);
    pVd->subEntityTraits().setFillType(kOdGiFillAlways);
    pVd->geometry().polygon(4, square);
  }
}

OdGeVector3d GripEngine::offsetAt(int px, int py) const {
  // The cursor's point on the plane through the grip facing the viewer.
  const Grip& g = m_grips[static_cast<size_t>(m_hot)];
  const OdGeVector3d dir = vqHostGetView().direction.normal();
  OdGePoint3d p = vqHostPixelToWorld(px, py);
  p += dir * (g.point - p).dotProduct(dir);
  return p - g.point;
}

OdResult GripEngine::moveGrip(OdDbEntity* pEnt, const Grip& grip,
                              const OdGeVector3d& offset) const {
  if (grip.hasRecord) {
    // Only the dragged grip moves, by its own record's app data.
    if (!hotRecord()) return eInvalidInput;
    OdDbVoidPtrArray appData;
    appData.push_back(hotRecord()->appData());
    return pEnt->moveGripPointsAt(appData, offset, 0);
  }
  OdIntArray indices;
  indices.push_back(grip.index);
  return pEnt->moveGripPointsAt(indices, offset);
}

void GripEngine::beginDrag(int grip) {
  m_hot = grip;
  m_offset = OdGeVector3d();
  m_copy.release();
  m_copies = 0;
  const Grip& g = m_grips[static_cast<size_t>(grip)];
  m_hotRecord = OdDbGripDataPtr();
  if (g.hasRecord) {
    m_hotRecord = recordAt(recordsOf(g.entityId), g.index);
  }
  if (hotRecord() && hotRecord()->gripOpStatFunc())
    hotRecord()->gripOpStatFunc()(hotRecord(), g.entityId, OdDbGripOperations::kGripStart);
}

void GripEngine::endDrag(OdDbGripOperations::GripStatus status, Outcome outcome) {
  const Grip g = m_grips[static_cast<size_t>(m_hot)];
  m_hot = -1;
  m_copy.release();
  m_outcome = outcome;
  OdDbGripDataPtr pRecord = m_hotRecord;
  m_hotRecord = OdDbGripDataPtr();
  if (!pRecord.isNull() && pRecord->gripOpStatFunc())
    pRecord->gripOpStatFunc()(pRecord.get(), g.entityId, status);
  // The dragged entity and whatever changed meanwhile (the filters may have edited others)
  // are asked again; the rest keep their grips.
  collect(true, g.entityId);
}

void GripEngine::onMessage(const MSG& msg) {
  const int px = GET_X_LPARAM(msg.lParam);
  const int py = GET_Y_LPARAM(msg.lParam);
  switch (msg.message) {
    case WM_LBUTTONDOWN:
      if (!isDragging()) {
        const int grip = gripAtPixel(px, py);
        if (grip >= 0) beginDrag(grip);
      }
      break;
    case WM_MOUSEMOVE: {
      if (!isDragging()) break;
      m_offset = offsetAt(px, py);
      // A fresh copy of the database entity each time, moved by the whole offset, so that
      // what the copy records describes the whole drag.
      m_copy.release();
      const Grip& g = m_grips[static_cast<size_t>(m_hot)];
      OdDbEntityPtr ent = openEntity(g.entityId, OdDb::kForRead);
      if (ent.isNull()) break;
      // An entity that cannot be copied or whose copy refuses the move shows no preview for
      // this move; the drag goes on, and the release still goes to the entity itself.
      try {
        OdDbEntityPtr copy = OdDbEntity::cast(ent->clone().get());
        ent.release();
        if (copy.isNull()) break;
        ++m_copies;
        moveGrip(copy.get(), g, m_offset);
        m_copy = copy;
      } catch (const OdError&) {
        m_copy.release();
      }
      break;
    }
    case WM_LBUTTONUP: {
      if (!isDragging()) break;
      m_offset = offsetAt(px, py);
      const Grip g = m_grips[static_cast<size_t>(m_hot)];
      m_copy.release();
      OdDbEntityPtr ent = openEntity(g.entityId, OdDb::kForWrite);
      Outcome outcome = Outcome::kFailed;
      if (!ent.isNull()) {
        try {
          if (moveGrip(ent.get(), g, m_offset) == eOk) outcome = Outcome::kApplied;
        } catch (const OdError&) {
          outcome = Outcome::kFailed;
        }
      }
      ent.release();
      endDrag(outcome == Outcome::kApplied ? OdDbGripOperations::kGripEnd
                                           : OdDbGripOperations::kGripAbort,
              outcome);
      break;
    }
    case WM_CHAR:
      if (msg.wParam != VK_ESCAPE) break;
      if (isDragging())
        endDrag(OdDbGripOperations::kGripAbort, Outcome::kCancelled);
      else if (!m_grips.empty())
        clearSelection();  // Escape without a drag drops the selection, as in any viewer
      break;
    default:
      break;
  }
}

GripEngine::Outcome GripEngine::dragGrip(int gripIndex, const std::vector<CPoint>& path) {
  if (gripIndex < 0 || static_cast<size_t>(gripIndex) >= m_grips.size() || isDragging())
    return Outcome::kNone;
  double gx, gy;
  vqHostWorldToPixel(m_grips[static_cast<size_t>(gripIndex)].point, gx, gy);
  const CPoint start(static_cast<int>(std::lround(gx)), static_cast<int>(std::lround(gy)));
  m_outcome = Outcome::kNone;
  MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, start.x, start.y);
  vqHostPumpMessage(down);
  if (!isDragging()) return Outcome::kNone;
  for (const CPoint& p : path) {
    MSG move = vqHostMouseMessage(WM_MOUSEMOVE, p.x, p.y);
    vqHostPumpMessage(move);
  }
  const CPoint end = path.empty() ? start : path.back();
  MSG up = vqHostMouseMessage(WM_LBUTTONUP, end.x, end.y);
  vqHostPumpMessage(up);
  // A filter that consumed the release leaves the drag running; the host then ends it the
  // way a lost button release is ended: as a cancel.
  if (isDragging()) endDrag(OdDbGripOperations::kGripAbort, Outcome::kCancelled);
  return m_outcome;
}
