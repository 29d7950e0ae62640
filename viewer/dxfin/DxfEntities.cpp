// The conversion of DXF entity records into platform entities: the table of converters by
// entity type, and the converters of the types with little to convert.
#include "DxfEntities.h"

#include <cmath>

#include "DbArc.h"
#include "DbBlockReference.h"
#include "DbCircle.h"
#include "DbEllipse.h"
#include "DbLine.h"
#include "DbPoint.h"
#include "DbPolyline.h"
#include "DbProxyEntity.h"
#include "DbRay.h"
#include "DbSolid.h"
#include "DbSpline.h"
#include "DbTrace.h"
#include "DbXline.h"
#include "DxfImporter.h"
#include "DxfRecordFiler.h"
#include "OdError.h"
#include "RxObject.h"
#include "RxObjectImpl.h"

namespace vqdxf {

namespace {

const double kPi = 3.14159265358979323846;
const double kDeg = kPi / 180.0;

// ---- types the platform's entities read ---------------------------------------------------------

// Reads the record through the entity's own DXF reader (one place for its group codes).
OdDbEntityPtr readByEntity(Importer& im, const Record& r, OdDbEntityPtr pEnt) {
  OdStaticRxObject<RecordFiler> filer(im.in(), r, im.db());
  if (pEnt->dxfInFields(&filer) == eOk) return pEnt;
  im.skip(r.type + " (its data cannot be read)");
  return OdDbEntityPtr();
}

OdDbEntityPtr convertLine(Importer& im, const Record& r, const std::vector<Record>&) {
  return readByEntity(im, r, OdDbLine::createObject());
}

OdDbEntityPtr convertPoint(Importer& im, const Record& r, const std::vector<Record>&) {
  return readByEntity(im, r, OdDbPoint::createObject());
}

OdDbEntityPtr convertSolid(Importer& im, const Record& r, const std::vector<Record>&) {
  return readByEntity(im, r, OdDbSolid::createObject());
}

OdDbEntityPtr convertTrace(Importer& im, const Record& r, const std::vector<Record>&) {
  return readByEntity(im, r, OdDbTrace::createObject());
}

OdDbEntityPtr convertXline(Importer& im, const Record& r, const std::vector<Record>&) {
  return readByEntity(im, r, OdDbXline::createObject());
}

OdDbEntityPtr convertRay(Importer& im, const Record& r, const std::vector<Record>&) {
  return readByEntity(im, r, OdDbRay::createObject());
}

// ---- types the import converts itself -----------------------------------------------------------

// CIRCLE and ARC: the platform's reader of circles keeps its default radius where a file gives
// none, and turns degrees into radians in another order of rounding; a foreign file's circle
// without a radius is no circle, and the angles stay as they were imported.
OdDbEntityPtr circleOrArc(Importer& im, const Record& r, bool arc) {
  const RecordReader& in = im.in();
  OdGePoint3d c;
  double radius = 0, a0 = 0, a1 = 360;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const int code = r.groups[i].code;
    if (code == 10)
      c = in.point(r, i);
    else if (code == 40)
      radius = in.number(r.groups[i], r);
    else if (code == 50)
      a0 = in.number(r.groups[i], r);
    else if (code == 51)
      a1 = in.number(r.groups[i], r);
  }
  const OdGeVector3d n = in.normalOf(r);
  if (!(radius > 0)) {
    im.skip(r.type + " (no radius)");
    return OdDbEntityPtr();
  }
  if (arc) {
    OdDbArcPtr p = OdDbArc::createObject();
    p->setNormal(n);
    p->setCenter(ocsToWorld(n, c));
    p->setRadius(radius);
    p->setStartAngle(a0 * kDeg);
    p->setEndAngle(a1 * kDeg);
    return OdDbEntityPtr(p);
  }
  OdDbCirclePtr p = OdDbCircle::createObject();
  p->setNormal(n);
  p->setCenter(ocsToWorld(n, c));
  p->setRadius(radius);
  return OdDbEntityPtr(p);
}

OdDbEntityPtr convertCircle(Importer& im, const Record& r, const std::vector<Record>&) {
  return circleOrArc(im, r, false);
}

OdDbEntityPtr convertArc(Importer& im, const Record& r, const std::vector<Record>&) {
  return circleOrArc(im, r, true);
}

// The platform's reader of ellipses takes the major axis as written; a foreign file's axis is
// put into the plane of the normal, and a bad axis or ratio is skipped, not refused.
OdDbEntityPtr convertEllipse(Importer& im, const Record& r, const std::vector<Record>&) {
  const RecordReader& in = im.in();
  OdGePoint3d c, major;
  double ratio = 1, t0 = 0, t1 = 2 * kPi;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const int code = r.groups[i].code;
    if (code == 10)
      c = in.point(r, i);
    else if (code == 11)
      major = in.point(r, i);
    else if (code == 40)
      ratio = in.number(r.groups[i], r);
    else if (code == 41)
      t0 = in.number(r.groups[i], r);
    else if (code == 42)
      t1 = in.number(r.groups[i], r);
  }
  const OdGeVector3d n = in.normalOf(r);
  OdDbEllipsePtr p = OdDbEllipse::createObject();
  const OdGeVector3d axis = major - OdGePoint3d::kOrigin;
  if (p->set(c, n, axis.orthoProject(n), ratio) != eOk) {
    im.skip("ELLIPSE (no ellipse: zero axis or bad ratio)");
    return OdDbEntityPtr();
  }
  // A full turn stays a closed ellipse; parameters are taken as the file gives them.
  if (std::fabs(t1 - t0 - 2 * kPi) > 1e-9 && std::fabs(t1 - t0) > 1e-12) {
    p->setStartParam(t0);
    p->setEndParam(t1);
  }
  return OdDbEntityPtr(p);
}

// The platform's reader of polylines keeps widths and bulges as written and has no bound; a
// foreign file's vertex count is checked against its limit and its vertices, and a missing
// width stays the polyline's constant width.
OdDbEntityPtr convertLwPolyline(Importer& im, const Record& r, const std::vector<Record>&) {
  const RecordReader& in = im.in();
  OdDbPolylinePtr p = OdDbPolyline::createObject();
  long declared = -1;
  int flags = 0;
  double constWidth = -1, elevation = 0;
  struct V {
    OdGePoint2d pt;
    double w0 = -1, w1 = -1, bulge = 0;
  };
  std::vector<V> verts;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    switch (g.code) {
      case 90:
        declared = in.integer(g, r, 0, INT32_MAX);
        if (declared > im.limits().maxPolylineVertices)
          in.bad("a LWPOLYLINE declares " + std::to_string(declared) + " vertices, more than " +
                     std::to_string(im.limits().maxPolylineVertices),
                 g.line);
        // Each vertex takes at least two groups.
        if (static_cast<size_t>(declared) * 2 > r.groups.size())
          in.bad("a LWPOLYLINE declares " + std::to_string(declared) + " vertices, but only " +
                     std::to_string(r.groups.size()) + " values follow",
                 g.line);
        break;
      case 70:
        flags = static_cast<int>(in.integer(g, r, -32768, 32767));
        break;
      case 43:
        constWidth = in.number(g, r);
        break;
      case 38:
        elevation = in.number(g, r);
        break;
      case 10: {
        const OdGePoint3d q = in.point(r, i);
        verts.push_back(V{OdGePoint2d(q.x, q.y)});
        break;
      }
      case 40:
        if (!verts.empty()) verts.back().w0 = in.number(g, r);
        break;
      case 41:
        if (!verts.empty()) verts.back().w1 = in.number(g, r);
        break;
      case 42:
        if (!verts.empty()) verts.back().bulge = in.number(g, r);
        break;
      default:
        break;
    }
  }
  if (declared >= 0 && static_cast<size_t>(declared) != verts.size())
    im.warnOnce("a LWPOLYLINE (line " + std::to_string(r.line) + ") declares " +
                std::to_string(declared) + " vertices and has " + std::to_string(verts.size()) +
                "; the vertices it has are used");
  if (verts.empty()) {
    im.skip("LWPOLYLINE (no vertices)");
    return OdDbEntityPtr();
  }
  for (size_t i = 0; i < verts.size(); ++i) {
    const V& v = verts[i];
    p->addVertexAt(static_cast<unsigned>(i), v.pt, std::isfinite(v.bulge) ? v.bulge : 0.0,
                   v.w0 >= 0 ? v.w0 : -1.0, v.w1 >= 0 ? v.w1 : -1.0);
  }
  p->setClosed((flags & 1) != 0);
  p->setNormal(in.normalOf(r));
  p->setElevation(elevation);
  if (constWidth > 0) p->setConstantWidth(constWidth);
  return OdDbEntityPtr(p);
}

// The old-style polyline, a POLYLINE record and its VERTEX records, which the platform does not
// file: it becomes a lightweight polyline (3D polylines and meshes are skipped).
OdDbEntityPtr convertPolyline(Importer& im, const Record& r, const std::vector<Record>& vertices) {
  const RecordReader& in = im.in();
  int flags = 0;
  double w0 = 0, w1 = 0, elevation = 0;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    if (g.code == 70)
      flags = static_cast<int>(in.integer(g, r, -32768, 32767));
    else if (g.code == 40)
      w0 = in.number(g, r);
    else if (g.code == 41)
      w1 = in.number(g, r);
    else if (g.code == 10)
      elevation = in.point(r, i).z;
  }
  if (flags & (8 | 16 | 64)) {
    im.skip(flags & 8 ? "POLYLINE (3D)" : "POLYLINE (mesh)");
    return OdDbEntityPtr();
  }
  OdDbPolylinePtr p = OdDbPolyline::createObject();
  unsigned n = 0;
  for (const Record& v : vertices) {
    if (v.type != "VERTEX") continue;
    OdGePoint3d q;
    double vw0 = w0, vw1 = w1, bulge = 0;
    int vflags = 0;
    for (size_t i = 0; i < v.groups.size(); ++i) {
      const Group& g = v.groups[i];
      if (g.code == 10)
        q = in.point(v, i);
      else if (g.code == 40)
        vw0 = in.number(g, v);
      else if (g.code == 41)
        vw1 = in.number(g, v);
      else if (g.code == 42)
        bulge = in.number(g, v);
      else if (g.code == 70)
        vflags = static_cast<int>(in.integer(g, v, -32768, 32767));
    }
    if (vflags & 16) continue;  // a spline frame's control point, not on the curve
    p->addVertexAt(n++, OdGePoint2d(q.x, q.y), bulge, vw0 > 0 ? vw0 : -1.0, vw1 > 0 ? vw1 : -1.0);
  }
  if (n == 0) {
    im.skip("POLYLINE (no vertices)");
    return OdDbEntityPtr();
  }
  p->setClosed((flags & 1) != 0);
  p->setNormal(in.normalOf(r));
  p->setElevation(elevation);
  return OdDbEntityPtr(p);
}

// The platform's reader of splines has no bound on its points and refuses data that make no
// curve; a foreign file's spline is bounded and falls back to its fit points.
OdDbEntityPtr convertSpline(Importer& im, const Record& r, const std::vector<Record>&) {
  const RecordReader& in = im.in();
  int flags = 0, degree = 3;
  OdGeDoubleArray knots, weights;
  OdGePoint3dArray ctrl, fit;
  const size_t cap = static_cast<size_t>(im.limits().maxSplinePoints);
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    switch (g.code) {
      case 70:
        flags = static_cast<int>(in.integer(g, r, -32768, 32767));
        break;
      case 71:
        degree = static_cast<int>(in.integer(g, r, -32768, 32767));
        break;
      case 40:
        knots.append(in.number(g, r));
        break;
      case 41:
        weights.append(in.number(g, r));
        break;
      case 10:
        ctrl.append(in.point(r, i));
        break;
      case 11:
        fit.append(in.point(r, i));
        break;
      default:
        break;
    }
    if (knots.size() > cap || ctrl.size() > cap || fit.size() > cap)
      in.bad("a SPLINE with more than " + std::to_string(cap) + " points or knots", g.line);
  }
  OdDbSplinePtr p = OdDbSpline::createObject();
  p->setNormal(in.normalOf(r));
  // Weights that are all 1 make no rational curve.
  bool rational = false;
  for (double wgt : weights) rational = rational || wgt != 1.0;
  if (!rational) weights.clear();
  if (!ctrl.isEmpty() && p->setNurbsData(degree, (flags & 1) != 0, knots, ctrl, weights) == eOk)
    return OdDbEntityPtr(p);
  if (fit.size() >= 2 && p->setFitData(fit, (flags & 1) != 0) == eOk) return OdDbEntityPtr(p);
  im.skip("SPLINE (its knots, control or fit points make no curve)");
  return OdDbEntityPtr();
}

// The platform's reader of block references reads its own files, where the block is named by
// its handle; a foreign file names it, and may use it before it defines it.
OdDbEntityPtr convertInsert(Importer& im, const Record& r, const std::vector<Record>&) {
  const RecordReader& in = im.in();
  OdString name;
  OdGePoint3d pos;
  double s[3] = {1, 1, 1}, rot = 0, cs = 0, rs = 0;
  long cols = 1, rows = 1;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    switch (g.code) {
      case 2:
        name = g.value;
        break;
      case 10:
        pos = in.point(r, i);
        break;
      case 41:
      case 42:
      case 43:
        s[g.code - 41] = in.number(g, r);
        break;
      case 50:
        rot = in.number(g, r) * kDeg;
        break;
      case 70:
        cols = in.integer(g, r, -32768, 32767);
        break;
      case 71:
        rows = in.integer(g, r, -32768, 32767);
        break;
      case 44:
        cs = in.number(g, r);
        break;
      case 45:
        rs = in.number(g, r);
        break;
      default:
        break;
    }
  }
  if (name.isEmpty()) {
    im.skip("INSERT (no block name)");
    return OdDbEntityPtr();
  }
  const OdDbObjectId block = im.blockFor(name);
  if (block.isNull()) {
    im.skip("INSERT (block name not usable)");
    return OdDbEntityPtr();
  }
  // Some writers give flat blocks a z scale of 0; in a plan it changes nothing, so it is 1.
  if (s[2] == 0) s[2] = 1;
  const OdGeVector3d n = in.normalOf(r);
  OdDbBlockReferencePtr p = OdDbBlockReference::createObject();
  p->setBlockTableRecord(block);
  p->setNormal(n);
  p->setPosition(ocsToWorld(n, pos));
  if (p->setScaleFactors(s[0], s[1], s[2]) != eOk) {
    im.skip("INSERT (scale 0)");
    return OdDbEntityPtr();
  }
  p->setRotation(rot);
  if (cols < 1) cols = 1;
  if (rows < 1) rows = 1;
  if (p->setArray(static_cast<int>(cols), static_cast<int>(rows), cs, rs) != eOk)
    in.bad("an INSERT array of " + std::to_string(cols) + " x " + std::to_string(rows) +
               " copies, more than " + std::to_string(OdDbBlockReference::kMaxArrayItems),
           r.line);
  return OdDbEntityPtr(p);
}

}  // namespace

Converter converterFor(const std::string& type) {
  // Looked through in turn, the types most files hold most of first: a search costs less
  // than a tree or a hash for a list this short.
  struct Entry {
    const char* type;
    Converter convert;
  };
  static const Entry kConverters[] = {
      {"LINE", convertLine},
      {"ARC", convertArc},
      {"CIRCLE", convertCircle},
      {"TEXT", convertText},
      {"LWPOLYLINE", convertLwPolyline},
      {"POLYLINE", convertPolyline},
      {"INSERT", convertInsert},
      {"SOLID", convertSolid},
      {"POINT", convertPoint},
      {"MTEXT", convertMText},
      {"HATCH", convertHatch},
      {"SPLINE", convertSpline},
      {"ELLIPSE", convertEllipse},
      {"TRACE", convertTrace},
      {"DIMENSION", convertDimension},
      {"LEADER", convertLeader},
      {"XLINE", convertXline},
      {"RAY", convertRay},
      {"ATTDEF", convertAttDef},
  };
  for (const Entry& e : kConverters)
    if (type == e.type) return e.convert;
  return nullptr;
}

}  // namespace vqdxf
