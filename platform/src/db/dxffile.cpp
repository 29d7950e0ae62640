// Whole-database DXF text: HEADER, CLASSES, TABLES (layers, block records), BLOCKS, ENTITIES,
// OBJECTS, in the standard structure so that other DXF readers can open the file.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "DbAttribute.h"
#include "DbBlockReference.h"
#include "DbDxfObjectRecord.h"
#include "DbFileIo.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbInternal.h"
#include "DbLinetypeTableRecord.h"
#include "DbProxyEntity.h"
#include "Gi/GiPolyline.h"
#include "Gi/GiProxyGraphics.h"
#include "OdError.h"

namespace {

// Gives the handle as uppercase hexadecimal without a prefix or padding, so handle 175 comes out
// as AF, the form DXF handles have.
OdString hexText(OdDbHandle h) {
  OdString s;
  s.format(OD_T("%llX"), static_cast<unsigned long long>(h));
  return s;
}

// The name for group 0. A proxy gives the DXF name of the class it stands for, not its own, so the
// text keeps the original type. Without a DXF name the class name is used, and an object without a
// class becomes ENTITY.
OdString dxfNameOf(const OdDbObject* pObj) {
  if (const OdDbProxyEntity* pProxy = dynamic_cast<const OdDbProxyEntity*>(pObj)) {
    if (!pProxy->classInfo().dxfName.isEmpty()) return pProxy->classInfo().dxfName;
    return pProxy->classInfo().className;
  }
  OdRxClass* pClass = pObj->isA();
  if (!pClass) return OD_T("ENTITY");
  return pClass->dxfName().isEmpty() ? pClass->name() : pClass->dxfName();
}

// Whether a class is one of the platform's own (not listed in CLASSES).
bool isPlatformClass(const OdDbObject* pObj) {
  // A proxy is tested first because its own class would pass the name test below, yet the class it
  // stands for has to be listed in CLASSES.
  if (dynamic_cast<const OdDbProxyEntity*>(pObj)) return false;
  OdRxClass* pClass = pObj->isA();
  return pClass && pClass->appName().isEmpty() && pClass->name().left(4) == OD_T("OdDb");
}

// The DWG-form record of an entity of a module's class (or of a proxy of one), and the proxy
// graphics drawn from it; both empty for the platform's own entities and for an entity whose
// record cannot be written.
struct EntityRecord {
  OdBinaryData record;
  OdBinaryData graphics;
};

EntityRecord recordOf(const OdDbObject* pObj, bool drawNow) {
  EntityRecord out;
  const OdDbEntity* pEnt = dynamic_cast<const OdDbEntity*>(pObj);
  if (!pEnt || odIsPlatformClass(pObj)) return out;
  OdDbDwgMemoryFilerPtr pRecord = OdDbDwgMemoryFiler::createObject(pObj->database());
  if (pObj->dwgOutFields(pRecord) != eOk || pRecord->filerStatus() != eOk) return out;
  out.record = pRecord->bytes();
  out.graphics = odEntityProxyGraphics(pEnt, out.record, drawNow);
  return out;
}

// The proxy graphics written with an entity: those a drawing file keeps with it.
OdBinaryData graphicsOf(const OdDbObject* pObj, bool drawNow) {
  return recordOf(pObj, drawNow).graphics;
}

void writeObject(OdDbDxfTextWriter* w, const OdDbObjectId& id, bool drawNow) {
  OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
  if (pObj.isNull())
    throw OdDbSaveFailure(
        eKeyNotFound, OdString(OD_T("object ")) + hexText(id.handle()) + OD_T(" cannot be opened"));
  const EntityRecord kept = recordOf(pObj, drawNow);
  w->setEntityGraphics(&kept.graphics);
  struct Clear {
    OdDbDxfTextWriter* w;
    ~Clear() { w->setEntityGraphics(nullptr); }
  } clear{w};
  w->wrString(0, dxfNameOf(pObj));
  const OdString className = pObj->isA() ? pObj->isA()->name() : dxfNameOf(pObj);
  OdResult res;
  try {
    res = pObj->dxfOutFields(w);
  } catch (const OdError& e) {
    throw OdDbSaveFailure(e.code(), odObjectFailureText(id.handle(), className, e.description()));
  }
  if (res == eOk) res = w->filerStatus();
  if (res != eOk)
    throw OdDbSaveFailure(res, odObjectFailureText(id.handle(), className, odResultText(res)));
  // R12 has no subclasses: no record either (its notes are written exploded).
  if (!kept.record.isEmpty() && w->writesSubclasses())
    odDxfWriteObjectRecord(w, odDxfClassInfoOf(pObj), kept.record);
}

}  // namespace

// ---- entities as standard entities (exploded DXF) ----------------------------------------------

const OdChar kOdDxfProxyAppName[] = OD_T("VQPROXY");

namespace {

const double kPi = 3.14159265358979323846;

// Writes what an entity's proxy graphics draw as standard DXF entities on the entity's layer,
// each with the extended data that names the entity.
class ExplodeWriter : public OdGiGeometry, public OdGiSubEntityTraits {
 public:
  // One writer serves one source entity. The handle counter is taken by reference, so the numbers
  // go on from one entity to the next; layer, class, label and source handle stay fixed for all
  // that it writes.
  ExplodeWriter(OdDbDxfTextWriter* w, OdDbHandle& nextHandle, const OdDbObjectId& ownerId,
                const OdString& layer, const OdString& className, const OdString& label,
                OdDbHandle entityHandle)
      : m_w(w),
        m_next(nextHandle),
        m_owner(ownerId),
        m_layer(layer),
        m_class(className),
        m_label(label),
        m_handle(entityHandle) {}

  // Traits: the colour and fill that the stream sets.
  void setColor(OdUInt16 color) override { m_color = color; }
  OdUInt16 color() const override { return m_color; }
  // The layer and the other traits below are dropped, and their getters give fixed defaults. What
  // is written goes on the layer given to the constructor, and only colour and fill change with
  // the stream.
  void setLayer(OdDbStub*) override {}
  OdDbStub* layer() const override { return nullptr; }
  void setLineType(OdDbStub*) override {}
  OdDbStub* lineType() const override { return nullptr; }
  void setFillType(OdGiFillType f) override { m_fill = f; }
  OdGiFillType fillType() const override { return m_fill; }
  void setLineWeight(OdDb::LineWeight) override {}
  OdDb::LineWeight lineWeight() const override { return OdDb::kLnWtByLwDefault; }
  void setLineTypeScale(double) override {}
  double lineTypeScale() const override { return 1.0; }
  void setThickness(double) override {}
  double thickness() const override { return 0.0; }
  void setSelectionMarker(OdGsMarker) override {}
  OdGsMarker selectionMarker() const override { return -1; }
  void setDrawFlags(OdUInt32) override {}
  OdUInt32 drawFlags() const override { return 0; }

  void circle(const OdGePoint3d& c, double r, const OdGeVector3d&) override {
    if (m_fill == kOdGiFillAlways) {
      hatch(arcPoints(c, r, 0.0, 2 * kPi, false));
      return;
    }
    begin(OD_T("CIRCLE"), OD_T("AcDbCircle"));
    m_w->wrPoint3d(10, c);
    m_w->wrDouble(40, r);
    end();
  }
  void circle(const OdGePoint3d&, const OdGePoint3d&, const OdGePoint3d&) override {}
  void circularArc(const OdGePoint3d& c, double r, const OdGeVector3d& normal,
                   const OdGeVector3d& startVector, double sweep, OdGiArcType type) override {
    // Angles in the plan (a normal pointing down turns the sweep around).
    double start = std::atan2(startVector.y, startVector.x);
    if (normal.z < 0) sweep = -sweep;
    if (type != kOdGiArcSimple) {
      std::vector<OdGePoint3d> pts = arcPoints(c, r, start, sweep, type == kOdGiArcSector);
      if (m_fill == kOdGiFillAlways)
        hatch(pts);
      else
        lwpolyline(pts, true);
      return;
    }
    if (sweep < 0) {
      start += sweep;
      sweep = -sweep;
    }
    begin(OD_T("ARC"), OD_T("AcDbCircle"));
    m_w->wrPoint3d(10, c);
    m_w->wrDouble(40, r);
    m_w->wrSubclassMarker(OD_T("AcDbArc"));
    m_w->wrDouble(50, start * 180.0 / kPi);
    m_w->wrDouble(51, (start + sweep) * 180.0 / kPi);
    end();
  }
  void circularArc(const OdGePoint3d&, const OdGePoint3d&, const OdGePoint3d&,
                   OdGiArcType) override {}
  void polyline(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d*, OdGsMarker) override {
    lwpolyline(std::vector<OdGePoint3d>(pts, pts + n), false);
  }
  void polygon(OdInt32 n, const OdGePoint3d* pts) override {
    const std::vector<OdGePoint3d> v(pts, pts + n);
    if (m_fill == kOdGiFillAlways)
      hatch(v);
    else
      lwpolyline(v, true);
  }
  void polyPolygon(OdInt32, const OdInt32*, const OdGePoint3d*) override {}
  void pline(const OdGiPolyline& pl, OdUInt32, OdUInt32) override {
    const unsigned n = pl.numVerts();
    if (r12()) return r12Pline(pl);
    begin(OD_T("LWPOLYLINE"), OD_T("AcDbPolyline"));
    m_w->wrInt32(90, static_cast<OdInt32>(n));
    m_w->wrInt16(70, pl.isClosed() ? 1 : 0);
    for (unsigned i = 0; i < n; ++i) {
      OdGePoint2d p;
      pl.getPointAt(i, p);
      double sw, ew;
      pl.getWidthsAt(i, sw, ew);
      m_w->wrPoint2d(10, p);
      if (sw != 0.0 || ew != 0.0) {
        m_w->wrDouble(40, sw);
        m_w->wrDouble(41, ew);
      }
      if (pl.getBulgeAt(i) != 0.0) m_w->wrDouble(42, pl.getBulgeAt(i));
    }
    const OdGeVector3d nv = pl.normal();
    const bool planView = nv.x == 0.0 && nv.y == 0.0 && nv.z == 1.0;
    if (!planView) m_w->wrVector3d(210, nv);
    end();
    // Readers that draw polylines without their widths (LibreCAD's) still show the wide
    // straight segments, an arrow's head among them, as the solid fills they look like.
    if (!planView) return;
    const unsigned segs = pl.isClosed() ? n : (n ? n - 1 : 0);
    for (unsigned i = 0; i < segs; ++i) {
      double sw, ew;
      pl.getWidthsAt(i, sw, ew);
      if ((sw == 0.0 && ew == 0.0) || pl.getBulgeAt(i) != 0.0) continue;
      OdGePoint2d a, b;
      pl.getPointAt(i, a);
      pl.getPointAt((i + 1) % n, b);
      const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      if (len == 0.0) continue;
      const double nx = -dy / len, ny = dx / len;
      const double z = pl.elevation();
      hatch({OdGePoint3d(a.x + nx * sw / 2, a.y + ny * sw / 2, z),
             OdGePoint3d(b.x + nx * ew / 2, b.y + ny * ew / 2, z),
             OdGePoint3d(b.x - nx * ew / 2, b.y - ny * ew / 2, z),
             OdGePoint3d(a.x - nx * sw / 2, a.y - ny * sw / 2, z)});
    }
  }
  void text(const OdGePoint3d& pos, const OdGeVector3d&, const OdGeVector3d& dir, double h,
            double width, double oblique, const OdString& msg) override {
    if (msg.isEmpty()) return;
    begin(OD_T("TEXT"), OD_T("AcDbText"));
    m_w->wrPoint3d(10, pos);
    m_w->wrDouble(40, h);
    m_w->wrString(1, msg);
    m_w->wrDouble(50, std::atan2(dir.y, dir.x) * 180.0 / kPi);
    if (width != 1.0) m_w->wrDouble(41, width);
    if (oblique != 0.0) m_w->wrDouble(51, oblique * 180.0 / kPi);
    m_w->wrString(7, OD_T("Standard"));
    m_w->wrSubclassMarker(OD_T("AcDbText"));
    end();
  }

  int written() const { return m_count; }

 private:
  static std::vector<OdGePoint3d> arcPoints(const OdGePoint3d& c, double r, double start,
                                            double sweep, bool throughCentre) {
    std::vector<OdGePoint3d> pts;
    const int n = std::max(8, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 32))));
    const bool full = std::fabs(sweep) >= 2 * kPi;
    for (int i = 0; i <= n - (full ? 1 : 0); ++i) {
      const double a = start + sweep * i / n;
      pts.push_back(OdGePoint3d(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z));
    }
    if (throughCentre) pts.push_back(c);
    return pts;
  }
  void begin(const OdChar* type, const OdChar* subclass) {
    m_w->wrString(0, type);
    m_w->wrHandle(5, m_next++);
    m_w->wrObjectId(330, m_owner);
    m_w->wrSubclassMarker(OD_T("AcDbEntity"));
    m_w->wrString(8, m_layer);
    if (m_color != kOdGiColorByLayer) m_w->wrInt16(62, static_cast<OdInt16>(m_color));
    m_w->wrSubclassMarker(subclass);
  }
  void end() {
    if (!m_class.isEmpty()) {
      m_w->wrString(1001, kOdDxfProxyAppName);
      m_w->wrString(1000, m_class);
      m_w->wrString(1000, m_label);
      m_w->wrHandle(1005, m_handle);
    }
    ++m_count;
    m_fill = kOdGiFillNever;
  }
  bool r12() const { return !m_w->writesSubclasses(); }
  // R12's polyline: a POLYLINE, its VERTEX records and SEQEND (the extended data with the
  // POLYLINE).
  void r12Polyline(const std::vector<OdGePoint3d>& pts, bool closed,
                   const std::vector<double>& bulges = {},
                   const std::vector<std::pair<double, double>>& widths = {}) {
    if (pts.empty()) return;
    begin(OD_T("POLYLINE"), OD_T(""));
    m_w->wrInt16(66, 1);
    m_w->wrPoint3d(10, OdGePoint3d(0, 0, pts[0].z));
    m_w->wrInt16(70, closed ? 1 : 0);
    const OdUInt16 color = m_color;
    end();
    for (size_t i = 0; i < pts.size(); ++i) {
      m_w->wrString(0, OD_T("VERTEX"));
      m_w->wrString(8, m_layer);
      if (color != kOdGiColorByLayer) m_w->wrInt16(62, static_cast<OdInt16>(color));
      m_w->wrPoint3d(10, pts[i]);
      if (i < widths.size() && (widths[i].first != 0.0 || widths[i].second != 0.0)) {
        m_w->wrDouble(40, widths[i].first);
        m_w->wrDouble(41, widths[i].second);
      }
      if (i < bulges.size() && bulges[i] != 0.0) m_w->wrDouble(42, bulges[i]);
      m_w->wrInt16(70, 0);
    }
    m_w->wrString(0, OD_T("SEQEND"));
    m_w->wrString(8, m_layer);
  }
  void r12Pline(const OdGiPolyline& pl) {
    std::vector<OdGePoint3d> pts;
    std::vector<double> bulges;
    std::vector<std::pair<double, double>> widths;
    for (unsigned i = 0; i < pl.numVerts(); ++i) {
      OdGePoint2d p;
      pl.getPointAt(i, p);
      pts.push_back(OdGePoint3d(p.x, p.y, pl.elevation()));
      bulges.push_back(pl.getBulgeAt(i));
      double sw, ew;
      pl.getWidthsAt(i, sw, ew);
      widths.push_back({sw, ew});
    }
    r12Polyline(pts, pl.isClosed(), bulges, widths);
  }
  // R12 has no hatches: a solid fill is written as SOLID triangles (ear clipping of the
  // outline, which may be concave; an outline that crosses itself fills what clipping finds).
  void r12Fill(std::vector<OdGePoint3d> pts) {
    if (pts.size() > 1 && pts.front().isEqualTo(pts.back())) pts.pop_back();
    double area = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      const OdGePoint3d& a = pts[i];
      const OdGePoint3d& b = pts[(i + 1) % pts.size()];
      area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(pts.begin(), pts.end());
    auto cross = [](const OdGePoint3d& o, const OdGePoint3d& a, const OdGePoint3d& b) {
      return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    const OdUInt16 color = m_color;
    auto triangle = [&](const OdGePoint3d& a, const OdGePoint3d& b, const OdGePoint3d& c) {
      m_color = color;
      begin(OD_T("SOLID"), OD_T(""));
      // The fourth corner repeats the third: a triangle.
      m_w->wrPoint3d(10, a);
      m_w->wrPoint3d(11, b);
      m_w->wrPoint3d(12, c);
      m_w->wrPoint3d(13, c);
      end();
    };
    size_t guard = 0;
    while (pts.size() > 3 && guard++ < 4 * pts.size() * pts.size()) {
      bool clipped = false;
      for (size_t i = 0; i < pts.size(); ++i) {
        const OdGePoint3d& a = pts[(i + pts.size() - 1) % pts.size()];
        const OdGePoint3d& b = pts[i];
        const OdGePoint3d& c = pts[(i + 1) % pts.size()];
        if (cross(a, b, c) <= 0) continue;
        bool inside = false;
        for (const OdGePoint3d& q : pts) {
          if (&q == &a || &q == &b || &q == &c) continue;
          if (cross(a, b, q) >= 0 && cross(b, c, q) >= 0 && cross(c, a, q) >= 0) {
            inside = true;
            break;
          }
        }
        if (inside) continue;
        triangle(a, b, c);
        pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
        clipped = true;
        break;
      }
      if (!clipped) break;  // no ear left (a degenerate outline): the rest as a fan
    }
    for (size_t i = 1; i + 1 < pts.size(); ++i) triangle(pts[0], pts[i], pts[i + 1]);
  }
  void lwpolyline(const std::vector<OdGePoint3d>& pts, bool closed) {
    if (pts.empty()) return;
    if (r12()) return r12Polyline(pts, closed);
    begin(OD_T("LWPOLYLINE"), OD_T("AcDbPolyline"));
    m_w->wrInt32(90, static_cast<OdInt32>(pts.size()));
    m_w->wrInt16(70, closed ? 1 : 0);
    if (pts[0].z != 0.0) m_w->wrDouble(38, pts[0].z);
    for (const OdGePoint3d& p : pts) m_w->wrPoint2d(10, OdGePoint2d(p.x, p.y));
    end();
  }
  // A solid fill of one outline.
  void hatch(const std::vector<OdGePoint3d>& pts) {
    if (pts.size() < 3) return;
    if (r12()) return r12Fill(pts);
    begin(OD_T("HATCH"), OD_T("AcDbHatch"));
    m_w->wrPoint3d(10, OdGePoint3d(0, 0, pts[0].z));
    m_w->wrVector3d(210, OdGeVector3d(0, 0, 1));
    m_w->wrString(2, OD_T("SOLID"));
    m_w->wrInt16(70, 1);
    m_w->wrInt16(71, 0);
    m_w->wrInt32(91, 1);
    m_w->wrInt32(92, 2 | 1);  // a polyline path, external
    m_w->wrInt16(72, 0);
    m_w->wrInt16(73, 1);
    m_w->wrInt32(93, static_cast<OdInt32>(pts.size()));
    for (const OdGePoint3d& p : pts) m_w->wrPoint2d(10, OdGePoint2d(p.x, p.y));
    m_w->wrInt32(97, 0);
    m_w->wrInt16(75, 1);
    m_w->wrInt16(76, 1);
    m_w->wrInt32(98, 0);
    end();
  }

  OdDbDxfTextWriter* m_w;
  // Refers to the counter in writeDxf, which must outlive this object.
  OdDbHandle& m_next;
  OdDbObjectId m_owner;
  OdString m_layer, m_class, m_label;
  OdDbHandle m_handle;
  OdUInt16 m_color = kOdGiColorByLayer;
  OdGiFillType m_fill = kOdGiFillNever;
  int m_count = 0;
};

// Writes an entity of a module's class as the standard entities of its graphics. Returns false
// for any other entity (written as it is).
bool writeExploded(OdDbDxfTextWriter* w, const OdDbObjectId& id, OdDbHandle& nextHandle,
                   const OdDxfWriteOptions& options) {
  OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
  const OdDbEntity* pEnt = dynamic_cast<const OdDbEntity*>(pObj.get());
  if (!pEnt || odIsPlatformClass(pEnt)) return false;
  const OdBinaryData graphics = graphicsOf(pEnt, options.drawGraphics);
  const OdDbProxyEntity* pProxy = dynamic_cast<const OdDbProxyEntity*>(pEnt);
  const OdString className =
      pProxy ? pProxy->originalClassName() : (pEnt->isA() ? pEnt->isA()->name() : OdString());
  OdString label = options.entityLabel ? options.entityLabel(pEnt) : OdString();
  if (label.isEmpty()) label = odGiProxyGraphicsLabel(graphics.getPtr(), graphics.length());
  ExplodeWriter ex(w, nextHandle, pEnt->ownerId(), pEnt->layer(), className, label, id.handle());
  ex.setColor(pEnt->colorIndex());
  odGiDrawProxyGraphics(graphics.getPtr(), graphics.length(), ex, ex);
  return true;
}

// The number of entities the exploded form of every entity can take at most (a handle each).
OdDbHandle explodedHandleBudget(OdDbDatabase* pDb, bool drawNow) {
  OdDbHandle n = 0;
  for (const OdDbObjectId& blockId : pDb->blockIds())
    for (const OdDbObjectId& id : pDb->entityIds(blockId)) {
      OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
      const OdBinaryData g = graphicsOf(pObj, drawNow);
      if (g.length() >= 8)
        n += OdUInt32(g[4]) | (OdUInt32(g[5]) << 8) | (OdUInt32(g[6]) << 16) |
             (OdUInt32(g[7]) << 24);
    }
  return n;
}

// The extents of model space (from the origin when it draws nothing).
OdDbExtents modelExtents(OdDbDatabase* pDb) {
  OdDbExtents all;
  for (const OdDbObjectId& id : pDb->entityIds(pDb->getModelSpaceId())) {
    OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
    const OdDbEntity* pEnt = dynamic_cast<const OdDbEntity*>(pObj.get());
    OdDbExtents e;
    // Entities that give no extents, or invalid ones, are passed over and do not stop the save.
    if (pEnt && pEnt->getGeomExtents(e) == eOk && e.isValidExtents()) all.addExt(e);
  }
  if (!all.isValidExtents()) all.set(OdGePoint3d::kOrigin, OdGePoint3d::kOrigin);
  return all;
}

// Writes a database as DXF text into a sink, a section at a time: the writer's text goes to
// the sink, and is emptied, whenever a part of it is complete and it has grown past a buffer's
// size, so that the whole text is never held.
class DxfWriter {
 public:
  DxfWriter(OdDbDatabase* pDb, OdDbContentSink& out, const OdDxfWriteOptions& options)
      : m_pDb(pDb),
        m_out(out),
        m_options(options),
        m_pW(OdDbDxfTextWriter::createObject(pDb)),
        m_w(m_pW.get()),
        m_layers(pDb->layerIds()),
        m_blocks(pDb->blockIds()),
        m_firstExtra(firstExtraHandle()),
        m_extra(m_firstExtra),
        m_attributeRecords(attributeRecordCount()),
        m_attributeHandle(m_firstExtra + 16 + 2 * m_blocks.length() + 1),
        m_explodedHandle(firstExplodedHandle()),
        m_explode(options.explode || options.version == OdDb::kDxfR12),
        m_r12(options.version == OdDb::kDxfR12) {
    m_w->setDxfVersion(options.version);
  }

  void write() {
    collectClasses();
    writeHeader();
    writeClasses();
    // The root dictionary's handle is the first of the extra ones.
    m_dictHandle = m_extra++;
    writeTables();
    writeBlocks();
    writeEntities();
    writeObjects();
    m_w->wrString(0, OD_T("EOF"));
    if (m_w->filerStatus() != eOk)
      throw OdDbSaveFailure(m_w->filerStatus(), OD_T("a value could not be written as DXF"));
    pass(0);
  }

 private:
  // A class of entities that are not the platform's own, and how many of them there are.
  struct ClassRow {
    OdString dxfName, className, appName;
    OdInt32 proxyFlags;
    OdInt32 count;
    bool wasProxy;
    bool isEntity;
  };
  static const size_t kPartSize = 256 * 1024;

  // Handles for the items that are not database objects (tables, their own records, block
  // begin and end, the root dictionary) come after every database handle, and those of
  // exploded entities after them.
  OdDbHandle firstExplodedHandle() const {
    return m_firstExtra + 16 + 2 * m_blocks.length() + 1 + m_attributeRecords;
  }
  // The ATTRIB and SEQEND records the block references' attributes take: they are no database
  // objects, and have handles of their own after the extra ones.
  OdDbHandle attributeRecordCount() const {
    OdDbHandle n = 0;
    for (const OdDbObjectId& blockId : m_blocks)
      for (const OdDbObjectId& id : m_pDb->entityIds(blockId)) {
        OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
        const OdDbBlockReference* pRef = dynamic_cast<const OdDbBlockReference*>(pObj.get());
        if (pRef && pRef->numAttributes() > 0) n += pRef->numAttributes() + 1;
      }
    return n;
  }
  // The first handle after those of every object written: not the database's handle seed,
  // which a drawing read back from the text sets past the text's own extra handles, so that
  // writing it again would give every table a new handle.
  OdDbHandle firstExtraHandle() const {
    OdDbHandle last = 0;
    for (const OdDbObjectIdArray* ids : {&m_layers, &m_blocks})
      for (const OdDbObjectId& id : *ids) last = std::max(last, id.handle());
    for (const OdDbObjectId& blockId : m_blocks)
      for (const OdDbObjectId& id : m_pDb->entityIds(blockId)) last = std::max(last, id.handle());
    return last + 1;
  }
  // Hands the text written so far to the sink when it is at least atLeast bytes.
  void pass(size_t atLeast) {
    const std::string& text = m_w->text();
    if (text.size() < atLeast) return;
    m_out.append(text.data(), text.size());
    m_w->clear();
  }
  void beginSection(const OdChar* name) {
    m_w->wrString(0, OD_T("SECTION"));
    m_w->wrString(2, name);
  }
  void endSection() { m_w->wrString(0, OD_T("ENDSEC")); }

  // The classes of the entities that are not the platform's own, in order of first use.
  void collectClasses() {
    // Rows by DXF name and class name, so that counting an entity takes constant time.
    std::unordered_map<std::wstring, size_t> rowOf;
    for (const OdDbObjectId& blockId : m_blocks) {
      for (const OdDbObjectId& id : m_pDb->entityIds(blockId)) {
        OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
        if (pObj.isNull() || isPlatformClass(pObj)) continue;
        ClassRow row = classRowOf(pObj);
        const std::wstring key = row.dxfName.str() + L'\n' + row.className.str();
        const auto found = rowOf.emplace(key, m_classes.size());
        if (found.second) {
          row.count = 1;
          m_classes.push_back(row);
        } else {
          ++m_classes[found.first->second].count;
        }
      }
    }
  }
  static ClassRow classRowOf(const OdDbObject* pObj) {
    if (const OdDbProxyEntity* pProxy = dynamic_cast<const OdDbProxyEntity*>(pObj)) {
      const OdDbProxyClassInfo& info = pProxy->classInfo();
      return {dxfNameOf(pObj), info.className, info.appName, info.proxyFlags, 0, true, true};
    }
    OdRxClass* pClass = pObj->isA();
    return {
        dxfNameOf(pObj), pClass->name(), pClass->appName(), pClass->proxyFlags(), 0, false, true};
  }

  void writeHeader() {
    beginSection(OD_T("HEADER"));
    m_w->wrString(9, OD_T("$ACADVER"));
    m_w->wrString(1, m_w->dxfVersion());
    m_w->wrString(9, OD_T("$DWGCODEPAGE"));
    m_w->wrString(3, OD_T("ANSI_1252"));
    // Tables and their own records, two per block and the dictionary use extra handles, and
    // exploded entities one each (R12 is written without handles).
    if (!m_r12) {
      m_w->wrString(9, OD_T("$HANDSEED"));
      const OdDbHandle explodedBudget =
          m_explode ? explodedHandleBudget(m_pDb, m_options.drawGraphics) : 0;
      m_w->wrHandle(5, firstExplodedHandle() + explodedBudget);
    }
    // Where the drawing is, for readers that open it on its extents, and its units (none
    // given: unitless, metric measurement).
    m_ext = modelExtents(m_pDb);
    m_w->wrString(9, OD_T("$INSUNITS"));
    m_w->wrInt16(70, 0);
    m_w->wrString(9, OD_T("$MEASUREMENT"));
    m_w->wrInt16(70, 1);
    m_w->wrString(9, OD_T("$EXTMIN"));
    m_w->wrPoint3d(10, m_ext.minPoint());
    m_w->wrString(9, OD_T("$EXTMAX"));
    m_w->wrPoint3d(10, m_ext.maxPoint());
    m_w->wrString(9, OD_T("$LIMMIN"));
    m_w->wrPoint2d(10, OdGePoint2d(m_ext.minPoint().x, m_ext.minPoint().y));
    m_w->wrString(9, OD_T("$LIMMAX"));
    m_w->wrPoint2d(10, OdGePoint2d(m_ext.maxPoint().x, m_ext.maxPoint().y));
    // The line type scales, where the drawing has its own.
    if (m_pDb->ltscale() != 1.0) {
      m_w->wrString(9, OD_T("$LTSCALE"));
      m_w->wrDouble(40, m_pDb->ltscale());
    }
    if (m_pDb->celtscale() != 1.0) {
      m_w->wrString(9, OD_T("$CELTSCALE"));
      m_w->wrDouble(40, m_pDb->celtscale());
    }
    endSection();
  }

  void writeClasses() {
    // Exploded, no entity of these classes is left in the text.
    if (m_explode) m_classes.clear();
    if (m_r12) return;
    beginSection(OD_T("CLASSES"));
    for (const ClassRow& c : m_classes) {
      m_w->wrString(0, OD_T("CLASS"));
      m_w->wrString(1, c.dxfName);
      m_w->wrString(2, c.className);
      m_w->wrString(3, c.appName);
      m_w->wrInt32(90, c.proxyFlags);
      m_w->wrInt32(91, c.count);
      m_w->wrInt16(280, c.wasProxy ? 1 : 0);
      m_w->wrInt16(281, c.isEntity ? 1 : 0);
    }
    endSection();
  }

  void writeTables() {
    beginSection(OD_T("TABLES"));
    writeViewportTable();
    writeLineTypeTable();
    writeObjectTable(OD_T("LAYER"), m_layers);
    writeStyleTable();
    writeAppIdTable();
    if (!m_r12) writeObjectTable(OD_T("BLOCK_RECORD"), m_blocks);
    endSection();
  }
  // A table of records that are not database objects; gives the table's handle.
  OdDbHandle beginTable(const OdChar* name, int count) {
    m_w->wrString(0, OD_T("TABLE"));
    m_w->wrString(2, name);
    const OdDbHandle h = m_extra++;
    m_w->wrHandle(5, h);
    m_w->wrHandle(330, 0);
    m_w->wrSubclassMarker(OD_T("AcDbSymbolTable"));
    m_w->wrInt16(70, static_cast<OdInt16>(count));
    return h;
  }
  void beginRecord(const OdChar* type, OdDbHandle table, const OdChar* subclass,
                   const OdString& name) {
    m_w->wrString(0, type);
    m_w->wrHandle(5, m_extra++);
    m_w->wrHandle(330, table);
    m_w->wrSubclassMarker(OD_T("AcDbSymbolTableRecord"));
    m_w->wrSubclassMarker(subclass);
    m_w->wrString(2, name);
    m_w->wrInt16(70, 0);
  }
  void endTable() { m_w->wrString(0, OD_T("ENDTAB")); }
  // A symbol table of database records: its own handle, owned by none, then its records.
  void writeObjectTable(const OdChar* name, const OdDbObjectIdArray& ids) {
    beginTable(name, static_cast<int>(ids.length()));
    for (const OdDbObjectId& id : ids) writeObject(m_w, id, false);
    endTable();
  }
  // The active viewport looks at the extents (with a margin).
  void writeViewportTable() {
    const OdDbHandle t = beginTable(OD_T("VPORT"), 1);
    beginRecord(OD_T("VPORT"), t, OD_T("AcDbViewportTableRecord"), OD_T("*Active"));
    const OdGePoint3d& lo = m_ext.minPoint();
    const OdGePoint3d& hi = m_ext.maxPoint();
    const double width = std::max(hi.x - lo.x, 1.0), height = std::max(hi.y - lo.y, 1.0);
    m_w->wrPoint2d(10, OdGePoint2d(0, 0));
    m_w->wrPoint2d(11, OdGePoint2d(1, 1));
    m_w->wrPoint2d(12, OdGePoint2d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2));
    m_w->wrPoint2d(13, OdGePoint2d(0, 0));
    m_w->wrPoint2d(14, OdGePoint2d(10, 10));
    m_w->wrPoint2d(15, OdGePoint2d(10, 10));
    m_w->wrPoint3d(16, OdGePoint3d(0, 0, 1));
    m_w->wrPoint3d(17, OdGePoint3d(0, 0, 0));
    const double aspect = 4.0 / 3.0;
    m_w->wrDouble(40, 1.1 * std::max(height, width / aspect));
    m_w->wrDouble(41, aspect);
    m_w->wrDouble(42, 50.0);
    endTable();
  }
  // The line types that layers and entities name: the three that every drawing has, then the
  // drawing's own.
  void writeLineTypeTable() {
    OdDbObjectIdArray own;
    for (const OdDbObjectId& id : m_pDb->linetypeIds()) {
      OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
      const OdDbLinetypeTableRecord* pRec = OdDbLinetypeTableRecord::cast(pObj.get()).get();
      if (pRec && !pRec->isByBlock() && !pRec->isByLayer() &&
          pRec->name().iCompare(OD_T("Continuous")) != 0)
        own.append(id);
    }
    const OdDbHandle t = beginTable(OD_T("LTYPE"), 3 + static_cast<int>(own.length()));
    const OdChar* names[3] = {OD_T("ByBlock"), OD_T("ByLayer"), OD_T("Continuous")};
    for (const OdChar* name : names) {
      beginRecord(OD_T("LTYPE"), t, OD_T("AcDbLinetypeTableRecord"), name);
      m_w->wrString(3, OdString(name) == OD_T("Continuous") ? OD_T("Solid line") : OD_T(""));
      m_w->wrInt16(72, 65);
      m_w->wrInt16(73, 0);
      m_w->wrDouble(40, 0.0);
    }
    for (const OdDbObjectId& id : own) writeObject(m_w, id, false);
    endTable();
  }
  // The text style that texts name.
  void writeStyleTable() {
    const OdDbHandle t = beginTable(OD_T("STYLE"), 1);
    beginRecord(OD_T("STYLE"), t, OD_T("AcDbTextStyleTableRecord"), OD_T("Standard"));
    m_w->wrDouble(40, 0.0);
    m_w->wrDouble(41, 1.0);
    m_w->wrDouble(50, 0.0);
    m_w->wrInt16(71, 0);
    m_w->wrDouble(42, 2.5);
    m_w->wrString(3, OD_T("txt"));
    m_w->wrString(4, OD_T(""));
    endTable();
  }
  // The application of the extended data of exploded entities.
  void writeAppIdTable() {
    const OdDbHandle t = beginTable(OD_T("APPID"), 2);
    for (const OdChar* name : {OD_T("ACAD"), kOdDxfProxyAppName})
      beginRecord(OD_T("APPID"), t, OD_T("AcDbRegAppTableRecord"), name);
    endTable();
  }

  void writeEntity(const OdDbObjectId& id) {
    if (m_r12 && writeR12Drawn(id)) {
    } else if (!m_explode || !writeExploded(m_w, id, m_explodedHandle, m_options)) {
      writeObject(m_w, id, m_options.drawGraphics);
      if (m_attributeRecords > 0) writeAttributes(id);
    }
    pass(kPartSize);
  }
  // A block reference's attributes after it, as ATTRIB records closed by SEQEND.
  void writeAttributes(const OdDbObjectId& id) {
    OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
    const OdDbBlockReference* pRef = dynamic_cast<const OdDbBlockReference*>(pObj.get());
    if (!pRef || pRef->numAttributes() == 0) return;
    for (unsigned i = 0; i < pRef->numAttributes(); ++i) {
      m_w->wrString(0, OD_T("ATTRIB"));
      m_w->wrHandle(5, m_attributeHandle++);
      m_w->wrObjectId(330, id);
      const OdResult res = pRef->attributeAt(i)->dxfOutFields(m_w);
      if (res != eOk || m_w->filerStatus() != eOk)
        throw OdDbSaveFailure(
            res != eOk ? res : m_w->filerStatus(),
            odObjectFailureText(id.handle(), OD_T("AcDbAttribute"), odResultText(res)));
    }
    m_w->wrString(0, OD_T("SEQEND"));
    m_w->wrHandle(5, m_attributeHandle++);
    m_w->wrObjectId(330, id);
    m_w->wrSubclassMarker(OD_T("AcDbEntity"));
    m_w->wrString(8, pRef->layer());
  }
  // An entity of the platform that R12 has no type for (light polylines, hatches, ellipses,
  // splines, multiline texts, ...) written as the R12 entities of what it draws. False for
  // the others.
  bool writeR12Drawn(const OdDbObjectId& id) {
    OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
    const OdDbEntity* pEnt = dynamic_cast<const OdDbEntity*>(pObj.get());
    if (!pEnt || !odIsPlatformClass(pEnt)) return false;
    static const OdChar* const kR12Types[] = {OD_T("LINE"),   OD_T("CIRCLE"), OD_T("ARC"),
                                              OD_T("TEXT"),   OD_T("INSERT"), OD_T("POINT"),
                                              OD_T("SOLID"),  OD_T("TRACE"),  OD_T("3DFACE"),
                                              OD_T("ATTRIB"), OD_T("ATTDEF"), OD_T("POLYLINE")};
    const OdString type = dxfNameOf(pEnt);
    for (const OdChar* t : kR12Types)
      if (type == t) return false;
    OdGiProxyGraphicsWriter drawn;
    try {
      drawn.draw(pEnt);
    } catch (const OdError&) {
      return true;  // what cannot draw has nothing to write
    }
    const OdBinaryData bytes = drawn.bytes();
    ExplodeWriter ex(m_w, m_explodedHandle, pEnt->ownerId(), pEnt->layer(), OdString(), OdString(),
                     id.handle());
    ex.setColor(pEnt->colorIndex());
    odGiDrawProxyGraphics(bytes.getPtr(), bytes.length(), ex, ex);
    return true;
  }
  void writeBlocks() {
    beginSection(OD_T("BLOCKS"));
    for (const OdDbObjectId& blockId : m_blocks) writeBlock(blockId);
    endSection();
  }
  // A block's begin, its entities (those of model and paper space go to the ENTITIES
  // section) and its end.
  void writeBlock(const OdDbObjectId& blockId) {
    OdDbObjectPtr pObj = blockId.openObject(OdDb::kForRead);
    OdDbBlockTableRecord* pBlock = static_cast<OdDbBlockTableRecord*>(pObj.get());
    const OdString name = pBlock->getName();
    const bool paper = blockId == m_pDb->getPaperSpaceId();
    // R12 has no blocks for model and paper space.
    if (m_r12 && (paper || blockId == m_pDb->getModelSpaceId())) return;
    writeBlockEntity(OD_T("BLOCK"), blockId, paper, OD_T("AcDbBlockBegin"));
    m_w->wrString(2, name);
    m_w->wrInt16(70, 0);
    m_w->wrPoint3d(10, OdGePoint3d::kOrigin);
    m_w->wrString(3, name);
    m_w->wrString(1, OdString());
    if (blockId != m_pDb->getModelSpaceId() && !paper)
      for (const OdDbObjectId& id : m_pDb->entityIds(blockId)) writeEntity(id);
    writeBlockEntity(OD_T("ENDBLK"), blockId, paper, OD_T("AcDbBlockEnd"));
  }
  // What BLOCK and ENDBLK have in common, up to their own subclass marker.
  void writeBlockEntity(const OdChar* type, const OdDbObjectId& blockId, bool paper,
                        const OdChar* subclass) {
    m_w->wrString(0, type);
    m_w->wrHandle(5, m_extra++);
    m_w->wrObjectId(330, blockId);
    m_w->wrSubclassMarker(OD_T("AcDbEntity"));
    if (paper) m_w->wrInt16(67, 1);
    m_w->wrString(8, OD_T("0"));
    m_w->wrSubclassMarker(subclass);
  }

  void writeEntities() {
    beginSection(OD_T("ENTITIES"));
    for (const OdDbObjectId& id : m_pDb->entityIds(m_pDb->getModelSpaceId())) writeEntity(id);
    for (const OdDbObjectId& id : m_pDb->entityIds(m_pDb->getPaperSpaceId())) writeEntity(id);
    endSection();
  }

  void writeObjects() {
    if (m_r12) return;
    beginSection(OD_T("OBJECTS"));
    m_w->wrString(0, OD_T("DICTIONARY"));
    m_w->wrHandle(5, m_dictHandle);
    m_w->wrHandle(330, 0);
    m_w->wrSubclassMarker(OD_T("AcDbDictionary"));
    m_w->wrInt16(281, 1);
    endSection();
  }

  OdDbDatabase* m_pDb;
  OdDbContentSink& m_out;
  const OdDxfWriteOptions& m_options;
  OdDbDxfTextWriterPtr m_pW;
  OdDbDxfTextWriter* m_w;
  const OdDbObjectIdArray m_layers;
  const OdDbObjectIdArray m_blocks;
  const OdDbHandle m_firstExtra;
  OdDbHandle m_extra;             // the next handle for an item that is not a database object
  OdDbHandle m_attributeRecords;  // the ATTRIB and SEQEND records to write
  OdDbHandle m_attributeHandle;   // the next handle of one of them
  OdDbHandle m_explodedHandle;    // the next handle for an exploded entity
  // R12 knows no custom entities (they are written exploded), no classes, block records or
  // objects.
  const bool m_explode;
  const bool m_r12;
  OdDbHandle m_dictHandle = 0;
  std::vector<ClassRow> m_classes;
  OdDbExtents m_ext;  // of model space
};

void writeDxf(OdDbDatabase* pDb, OdDbContentSink& out, const OdDxfWriteOptions& options) {
  DxfWriter(pDb, out, options).write();
}

// ---- reading ----------------------------------------------------------------------------------

class DxfLoader {
 public:
  // Over text that the caller keeps for the whole load, or over an open file (fd >= 0, which
  // the loader's reader then owns).
  DxfLoader(const std::string& text, const OdString& source) : m_text(text), m_source(source) {}
  // The text reference needs something to refer to even when a file is read, hence the static
  // string, which outlives each loader.
  DxfLoader(int fd, size_t size, const OdString& source)
      : m_text(kNoText), m_fd(fd), m_fileSize(size), m_source(source) {}
  ~DxfLoader() {
    // Closes the file only if load() was never reached, as load() gives the descriptor away and
    // sets m_fd to -1.
    if (m_fd >= 0) ::close(m_fd);
  }
  DxfLoader(const DxfLoader&) = delete;
  DxfLoader& operator=(const DxfLoader&) = delete;
  OdDbDatabasePtr load(int* pSkipped, std::vector<OdString>* pWarnings);

 private:
  [[noreturn]] void bad(const OdString& what, int line) const {
    OdString text;
    text.format(OD_T("%ls: not a readable DXF file: %ls (line %d)"), m_source.c_str(), what.c_str(),
                line);
    throw OdError(eBadFileFormat, text);
  }
  // Consumes items up to and including the next group 0 and gives its value; false at the end.
  bool nextObjectStart(OdString& type);
  void expectObjectStart(OdString& type, const OdChar* where) {
    if (!nextObjectStart(type))
      bad(OdString(OD_T("the file ends inside ")) + where, m_r->currentLine());
  }
  void readClasses();
  void readTables();
  void readBlocks();
  void readEntities();
  // Reads the object whose group 0 is the next item; afterwards the reader stands before the
  // following group 0. When it is of no usable class or cannot read itself, it is skipped
  // with a warning.
  void readEntity(const OdDbObjectId& blockId);
  // Consumes the object whose group 0 is the next item, unread, with a warning saying why.
  void skipObject(const OdChar* why);
  void skipped(const OdString& type, int line, const OdString& why);
  bool readTableRecord(const OdString& type);
  OdRxClass* classForDxfName(const OdString& dxfName) const;
  // Layer "0", model space and paper space, made when the text has not given them.
  void ensureDefaults();

  static const std::string kNoText;
  OdDbObjectId m_lastReference;  // the block reference last read, for the attributes after it
  const std::string& m_text;
  int m_fd = -1;
  size_t m_fileSize = 0;
  OdString m_source;
  OdDbDxfTextReaderPtr m_r;
  OdDbDatabasePtr m_pDb;
  std::map<OdString, OdString> m_classNames;           // DXF name -> class name, from CLASSES
  std::map<OdString, OdDbProxyClassInfo> m_classInfo;  // DXF name -> the whole CLASS entry
  // Registered classes by DXF name (built once, when the first entity needs it).
  mutable std::unordered_map<std::wstring, OdRxClass*> m_byDxfName;
  mutable bool m_byDxfNameReady = false;
  int m_skipped = 0;
  std::vector<OdString> m_warnings;
};

const std::string DxfLoader::kNoText;

// EOF counts as the end just like running out of items, so a file that stops within a section is
// reported by expectObjectStart. Values of the groups passed over are not read.
bool DxfLoader::nextObjectStart(OdString& type) {
  OdDbDxfTextReader* r = m_r.get();
  for (;;) {
    const int c = r->nextItem();
    if (c < 0) return false;
    if (c == 0) {
      type = r->rdString();
      if (type == OD_T("EOF")) return false;
      return true;
    }
  }
}

// Reads the sections in the order of the text, then completes the defaults. Damage to the
// structure throws, while an entity that cannot be used is skipped and counted. Call it once per
// loader: the file is handed over and the count and warnings are not reset. Both outputs are set
// only on success.
OdDbDatabasePtr DxfLoader::load(int* pSkipped, std::vector<OdString>* pWarnings) {
  m_r = OdDbDxfTextReader::createObject(nullptr);
  // A file is read in parts, never whole; text that the caller keeps is read in place.
  const int fd = m_fd;
  // Cleared before the call, so that the destructor cannot close a descriptor which the reader
  // already owns.
  m_fd = -1;
  const OdResult split =
      fd >= 0 ? m_r->setTextFile(fd, m_fileSize) : m_r->setTextView(m_text.data(), m_text.size());
  if (split == eFileError)
    throw OdError(eFileError, m_source + OD_T(": read error: ") + m_r->errorWhat());
  if (split != eOk) bad(m_r->errorWhat(), m_r->errorLine());
  OdDbDxfTextReader* r = m_r.get();
  if (r->itemCount() == 0) bad(OD_T("no DXF data"), 1);
  m_pDb = OdDbDatabase::createObject();
  OdDbDatabase* pDb = m_pDb.get();
  OdDbDatabaseAccess::makeEmpty(pDb);
  // New handles come after every handle of the text, so the text's handles stay free.
  OdDbDatabaseAccess::setHandseed(pDb, r->maxHandle() + 1);
  r->setDatabase(pDb);

  for (;;) {
    const int code = r->nextItem();
    if (code < 0) break;
    // Group 999 is a comment, allowed here between sections; inside a section comments are passed
    // over with the other unread groups.
    if (code == 999) continue;
    const OdString value = r->rdString();
    if (code == 0 && value == OD_T("EOF")) break;
    if (code != 0 || value != OD_T("SECTION")) bad(OD_T("expected a SECTION"), r->currentLine());
    if (r->nextItem() != 2) bad(OD_T("a SECTION without a name"), r->currentLine());
    const OdString name = r->rdString();
    if (name == OD_T("CLASSES")) {
      readClasses();
    } else if (name == OD_T("TABLES")) {
      readTables();
    } else if (name == OD_T("BLOCKS")) {
      readBlocks();
    } else if (name == OD_T("ENTITIES")) {
      readEntities();
    } else {
      // HEADER, OBJECTS and anything else are not needed.
      OdString type;
      do {
        expectObjectStart(type, name.c_str());
      } while (type != OD_T("ENDSEC"));
    }
  }
  ensureDefaults();
  if (pSkipped) *pSkipped = m_skipped;
  if (pWarnings) *pWarnings = m_warnings;
  // The reader stays a member of the loader, so it is detached from the database that now goes to
  // the caller.
  r->setDatabase(nullptr);
  return m_pDb;
}

// Can be called again at any time, since it adds just what is missing by name. Each path that adds
// entities calls it first, because their layer and space must exist even when the text has no
// TABLES section.
void DxfLoader::ensureDefaults() {
  OdDbDatabase* pDb = m_pDb.get();
  OdDbObjectId layer0 = pDb->getLayerId(OD_T("0"));
  if (layer0.isNull()) {
    OdDbLayerTableRecordPtr pLayer = OdDbLayerTableRecord::createObject();
    pLayer->setName(OD_T("0"));
    layer0 = OdDbDatabaseAccess::addLayer(pDb, pLayer, 0);
  }
  OdDbObjectId ids[2];
  const OdChar* names[2] = {OdDbBlockTableRecord::kModelSpaceName,
                            OdDbBlockTableRecord::kPaperSpaceName};
  for (int i = 0; i < 2; ++i) {
    // The ids follow the order of names: 0 is model space and 1 is paper space.
    ids[i] = pDb->getBlockId(names[i]);
    if (ids[i].isNull()) {
      OdDbBlockTableRecordPtr pBlock = OdDbBlockTableRecord::createObject();
      pBlock->setName(names[i]);
      ids[i] = OdDbDatabaseAccess::addBlock(pDb, pBlock, 0);
    }
  }
  OdDbDatabaseAccess::setSpecialIds(pDb, ids[0], ids[1], ids[0], layer0);
}

void DxfLoader::readClasses() {
  OdDbDxfTextReader* r = m_r.get();
  OdString type;
  expectObjectStart(type, OD_T("CLASSES"));
  while (type != OD_T("ENDSEC")) {
    if (type == OD_T("CLASS")) {
      OdString dxfName;
      OdDbProxyClassInfo info;
      while (!r->atEndOfObject()) {
        const int c = r->nextItem();
        if (c == 1) dxfName = r->rdString();
        if (c == 2) info.className = r->rdString();
        if (c == 3) info.appName = r->rdString();
        if (c == 90) info.proxyFlags = r->rdInt32();
        if (c == 281) info.isEntity = r->rdInt16() != 0;
      }
      r->resetFilerStatus();
      if (!dxfName.isEmpty() && !info.className.isEmpty()) {
        m_classNames[dxfName] = info.className;
        info.dxfName = dxfName;
        m_classInfo[dxfName] = info;
      }
    }
    expectObjectStart(type, OD_T("CLASSES"));
  }
}

// Expects the record's group 0 as the next item and reads the record twice: once for the handle,
// then from the start through the class. False means the fields could not be read, which
// readTables treats as a damaged file.
bool DxfLoader::readTableRecord(const OdString& type) {
  OdDbDxfTextReader* r = m_r.get();
  OdDbDatabase* pDb = m_pDb.get();
  const size_t start = r->mark();
  r->resetFilerStatus();
  r->beginObject();
  OdDbHandle handle = 0;
  // The handle is taken only when group 5 directly follows group 0. Otherwise it stays 0 and the
  // record gets a new one.
  if (r->nextItem() == 5) handle = r->rdHandle();
  r->rewindTo(start);
  r->beginObject();
  OdDbObjectPtr pRec;
  if (type == OD_T("LAYER"))
    pRec = OdDbLayerTableRecord::createObject();
  else
    pRec = OdDbBlockTableRecord::createObject();
  const OdResult res = pRec->dxfInFields(r);
  r->endObject();
  if (res != eOk) return false;
  // A handle already in use cannot be given twice, so the later record gets a new one.
  if (static_cast<const OdDbDatabase*>(pDb)->getOdDbObjectId(handle).isValid()) handle = 0;
  if (OdDbLayerTableRecord* pLayer = dynamic_cast<OdDbLayerTableRecord*>(pRec.get())) {
    // The first record of a name wins. A repeated one is dropped without a warning and still
    // counts as read.
    if (pDb->getLayerId(pLayer->nameInternal()).isNull())
      OdDbDatabaseAccess::addLayer(pDb, pLayer, handle);
  } else {
    OdDbBlockTableRecord* pBlock = static_cast<OdDbBlockTableRecord*>(pRec.get());
    if (pDb->getBlockId(pBlock->getName()).isNull())
      OdDbDatabaseAccess::addBlock(pDb, pBlock, handle);
  }
  return true;
}

void DxfLoader::readTables() {
  OdDbDxfTextReader* r = m_r.get();
  OdString type;
  expectObjectStart(type, OD_T("TABLES"));
  while (type != OD_T("ENDSEC")) {
    // The comparison is with group 0 values, so the heading of a table, which is TABLE with the
    // name in group 2, does not match. Records of other types are passed over.
    if (type == OD_T("LAYER") || type == OD_T("BLOCK_RECORD")) {
      r->pushBackItem();
      const int line = r->currentLine();
      if (!readTableRecord(type))
        bad(OdString(OD_T("a ")) + type + OD_T(" entry that cannot be read"), line);
    }
    expectObjectStart(type, OD_T("TABLES"));
  }
}

void DxfLoader::readBlocks() {
  OdDbDxfTextReader* r = m_r.get();
  OdDbDatabase* pDb = m_pDb.get();
  OdString type;
  expectObjectStart(type, OD_T("BLOCKS"));
  while (type != OD_T("ENDSEC")) {
    if (type != OD_T("BLOCK")) {
      expectObjectStart(type, OD_T("BLOCKS"));
      continue;
    }
    // Also done for each block, as BLOCKS may come before or without TABLES.
    ensureDefaults();
    OdString name;
    while (!r->atEndOfObject())
      if (r->nextItem() == 2) name = r->rdString();
    OdDbObjectId blockId = pDb->getBlockId(name);
    // A block that BLOCK_RECORD did not list is made here. The id stays null when the name is
    // empty or refused, and the entities of the block are then skipped one by one.
    if (blockId.isNull() && !name.isEmpty()) {
      OdDbBlockTableRecordPtr pBlock = OdDbBlockTableRecord::createObject();
      if (pBlock->setName(name) == eOk) blockId = OdDbDatabaseAccess::addBlock(pDb, pBlock, 0);
    }
    for (;;) {
      const size_t at = r->mark();
      expectObjectStart(type, OD_T("a BLOCK"));
      if (type == OD_T("ENDBLK")) break;
      if (type == OD_T("ENDSEC")) bad(OD_T("a BLOCK without ENDBLK"), r->currentLine());
      // The type was read only to look for the end of the block. Both calls below expect to meet
      // the object's group 0 themselves.
      r->rewindTo(at);
      // An entity that has no block to go to is still consumed, or the loop would meet it
      // again for ever.
      if (blockId.isNull()) {
        skipObject(OD_T("it is in a BLOCK without a usable name"));
      } else {
        readEntity(blockId);
      }
    }
    expectObjectStart(type, OD_T("BLOCKS"));
  }
}

void DxfLoader::readEntities() {
  OdDbDxfTextReader* r = m_r.get();
  ensureDefaults();
  OdString type;
  expectObjectStart(type, OD_T("ENTITIES"));
  while (type != OD_T("ENDSEC")) {
    r->pushBackItem();
    // A null block id leaves the choice between model and paper space to the entity's own group
    // 67.
    readEntity(OdDbObjectId::kNull);
    expectObjectStart(type, OD_T("ENTITIES"));
  }
}

// The class named in the text's CLASSES section comes first. If that class is not registered, the
// search goes on by DXF name, and null means that the entity will be skipped.
OdRxClass* DxfLoader::classForDxfName(const OdString& dxfName) const {
  auto it = m_classNames.find(dxfName);
  if (it != m_classNames.end())
    if (OdRxClass* pClass = odrxFindClass(it->second)) return pClass;
  if (!m_byDxfNameReady) {
    // The first registered class with a constructor wins, as a walk of the registry would.
    for (int i = 0; i < odrxNumClasses(); ++i) {
      OdRxClass* pClass = odrxClassAt(i);
      // emplace leaves an existing entry as it is, which is what makes the first class win.
      if (pClass && pClass->constructor() && !pClass->dxfName().isEmpty())
        m_byDxfName.emplace(pClass->dxfName().str(), pClass);
    }
    m_byDxfNameReady = true;
  }
  const auto found = m_byDxfName.find(dxfName.str());
  return found == m_byDxfName.end() ? nullptr : found->second;
}

void DxfLoader::skipped(const OdString& type, int line, const OdString& why) {
  ++m_skipped;
  OdString text;
  text.format(OD_T("line %d: %ls skipped: %ls"), line, type.c_str(), why.c_str());
  m_warnings.push_back(text);
}

void DxfLoader::skipObject(const OdChar* why) {
  OdDbDxfTextReader* r = m_r.get();
  r->beginObject();
  const OdString type = r->rdString();
  const int line = r->currentLine();
  while (!r->atEndOfObject()) r->nextItem();
  // A bad value in a skipped object must not count against the object read after it.
  r->resetFilerStatus();
  r->endObject();
  skipped(type, line, why);
}

void DxfLoader::readEntity(const OdDbObjectId& blockIdIn) {
  OdDbDxfTextReader* r = m_r.get();
  OdDbDatabase* pDb = m_pDb.get();
  const size_t start = r->mark();
  r->resetFilerStatus();
  r->beginObject();
  const OdString type = r->rdString();
  const int line = r->currentLine();
  OdDbHandle handle = 0;
  bool paper = false;
  OdDxfObjectRecordReader kept;
  int lastLine = line;
  while (!r->atEndOfObject()) {
    const int c = r->nextItem();
    lastLine = r->currentLine();
    if (c == 5 && handle == 0) handle = r->rdHandle();
    if (c == 67) paper = r->rdInt16() == 1;
    if (kept.wants(c)) kept.add(c, r->rdString(), r->currentLine());
  }
  kept.finish(lastLine);
  r->resetFilerStatus();
  r->endObject();
  const size_t after = r->mark();
  // The end of a block reference's attributes.
  if (type == OD_T("SEQEND")) return;

  OdDbEntityPtr pEnt;
  if (kept.hasRecord()) {
    // An entity of a module's class with its own record: made from the record (or kept as a
    // proxy of it); the common data comes from the DXF groups.
    if (!kept.fault().isEmpty())
      return skipped(type, line, OdString(OD_T("its object record is damaged: ")) + kept.fault());
    OdDbProxyClassInfo info;
    const auto found = m_classInfo.find(type);
    if (found != m_classInfo.end()) info = found->second;
    if (info.className.isEmpty()) info.className = type;
    info.dxfName = type;
    kept.completeClassInfo(info);
    OdString why;
    pEnt = odDxfEntityFromRecord(pDb, info, kept, why);
    if (pEnt.isNull()) return skipped(type, line, why);
    r->rewindTo(start);
    r->beginObject();
    OdResult res = pEnt->OdDbEntity::dxfInFields(r);
    if (res == eOk) res = r->filerStatus();
    r->resetFilerStatus();
    r->rewindTo(after);
    if (res != eOk)
      return skipped(type, line,
                     OdString(OD_T("its common data cannot be read: ")) + odResultText(res));
  } else {
    OdRxClass* pClass = classForDxfName(type);
    if (!pClass) return skipped(type, line, OD_T("no registered class reads it"));
    OdRxObjectPtr pNew;
    try {
      pNew = pClass->create();
    } catch (const OdError& e) {
      return skipped(type, line, OdString(OD_T("its class makes no object: ")) + e.description());
    }
    pEnt = OdDbEntity::cast(pNew.get());
    if (pEnt.isNull() || dynamic_cast<OdDbProxyEntity*>(pEnt.get()))
      return skipped(type, line, OD_T("its class makes no entity"));

    r->rewindTo(start);
    r->beginObject();
    OdResult res;
    try {
      res = pEnt->dxfInFields(r);
    } catch (const OdError&) {
      res = eBadDxfSequence;
    }
    if (res == eOk) res = r->filerStatus();
    // The line of the group whose value was refused, when the filer saw it (a NaN, a bad
    // number).
    const int badLine = r->filerStatus() != eOk ? r->errorLine() : 0;
    r->resetFilerStatus();
    r->rewindTo(after);
    if (res != eOk) {
      OdString why = OdString(OD_T("it cannot be read: ")) + odResultText(res);
      if (badLine > 0) {
        OdString at;
        at.format(OD_T(" (at line %d)"), badLine);
        why += at;
      }
      return skipped(type, line, why);
    }
  }

  if (pEnt->layerId().isNull()) pEnt->setDatabaseDefaults(pDb);
  // An attribute belongs to the block reference it follows.
  if (OdDbAttribute* pAttr = dynamic_cast<OdDbAttribute*>(pEnt.get())) {
    OdDbObjectPtr pObj =
        m_lastReference.isNull() ? OdDbObjectPtr() : m_lastReference.openObject(OdDb::kForWrite);
    OdDbBlockReference* pRef = dynamic_cast<OdDbBlockReference*>(pObj.get());
    if (!pRef) return skipped(type, line, OD_T("it follows no block reference"));
    if (pRef->appendAttribute(OdDbAttributePtr(pAttr)) != eOk)
      skipped(type, line, OD_T("its block reference takes no more attributes"));
    return;
  }
  if (static_cast<const OdDbDatabase*>(pDb)->getOdDbObjectId(handle).isValid()) handle = 0;
  const OdDbObjectId blockId =
      !blockIdIn.isNull() ? blockIdIn : (paper ? pDb->getPaperSpaceId() : pDb->getModelSpaceId());
  const OdDbObjectId added = OdDbDatabaseAccess::addEntity(pDb, pEnt, blockId, handle);
  if (added.isNull()) skipped(type, line, OD_T("it cannot be added to the drawing"));
  m_lastReference = dynamic_cast<OdDbBlockReference*>(pEnt.get()) ? added : OdDbObjectId();
}

}  // namespace

OdResult odWriteDxf(OdDbDatabase* pDb, std::string& text, OdString* pError,
                    const OdDxfWriteOptions& options) {
  // Emptied before the check, so a caller never finds old text after a refused call.
  text.clear();
  if (!pDb) {
    if (pError) *pError = OD_T("no database");
    return eInvalidInput;
  }
  return odMakeContent(
      text, [pDb, &options](OdDbContentSink& out) { writeDxf(pDb, out, options); }, pError);
}

OdResult odWriteDxf(OdDbDatabase* pDb, std::string& text, OdString* pError) {
  return odWriteDxf(pDb, text, pError, OdDxfWriteOptions());
}

OdResult odSaveDxf(OdDbDatabase* pDb, const OdString& path, const OdDxfWriteOptions& options) {
  if (!pDb) {
    // There is no error argument here, so the reason goes where the last save error is kept.
    odSetLastSaveError(path + OD_T(": not saved: no database"));
    return eInvalidInput;
  }
  return odSaveToFile(path, [pDb, &options](OdDbContentSink& out) { writeDxf(pDb, out, options); });
}

OdResult odSaveDxf(OdDbDatabase* pDb, const OdString& path) {
  return odSaveDxf(pDb, path, OdDxfWriteOptions());
}

namespace {
OdDbDatabasePtr loadDxf(DxfLoader& loader, int* pSkipped, const OdString& sourceName,
                        std::vector<OdString>* pWarnings) {
  // Makes each standard exception an OdError that names the source. The order of the handlers
  // matters: an OdError passes unchanged, and bad_alloc must come before std::exception, its base,
  // or lack of memory would be reported as a bad file.
  try {
    return loader.load(pSkipped, pWarnings);
  } catch (const OdError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw OdError(eOutOfMemory, sourceName + OD_T(": out of memory while loading"));
  } catch (const std::exception& e) {
    throw OdError(eBadFileFormat,
                  sourceName + OD_T(": not a readable DXF file: ") + OdString(e.what()));
  }
}

}  // namespace

OdDbDatabasePtr odReadDxf(const std::string& text, int* pSkipped, const OdString& sourceName,
                          std::vector<OdString>* pWarnings) {
  // The loader refers to text without copying it, so the caller's string must stay unchanged until
  // the load is done.
  DxfLoader loader(text, sourceName);
  return loadDxf(loader, pSkipped, sourceName, pWarnings);
}

OdDbDatabasePtr odLoadDxf(const OdString& path, int* pSkipped, std::vector<OdString>* pWarnings) {
  OdString error;
  size_t size = 0;
  const int fd = odOpenForReading(path, kOdMaxFileSize, OD_T("a DXF drawing"), size, error);
  // Three results are told apart: -1 is an error, 0 or more is an open file to read in parts, and
  // another negative value leads to reading the whole content into memory below.
  if (fd == -1) throw OdError(eFileError, error);
  if (fd >= 0) {
    // A regular file is read in parts as the load goes.
    DxfLoader loader(fd, size, path);
    return loadDxf(loader, pSkipped, path, pWarnings);
  }
  std::string text;
  if (!odReadWholeFile(path, kOdMaxFileSize, OD_T("a DXF drawing"), text, error))
    throw OdError(eFileError, error);
  return odReadDxf(text, pSkipped, path, pWarnings);
}
