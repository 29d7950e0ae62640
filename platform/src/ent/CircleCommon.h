// The circle that OdDbCircle and OdDbArc both lie on: centre, radius and unit normal, with angles
// measured counter-clockwise about the normal from the x axis of its plane (the arbitrary-axis
// convention). Internal to the entity implementations.
#pragma once

#include <cmath>

#include "../db/DbInternal.h"
#include "DbExtents.h"
#include "EntCommon.h"
#include "OdString.h"

namespace odent {

inline bool isValidRadius(double radius) {
  return radius > 0 && std::isfinite(radius);
}

inline bool isValidCircle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) {
  return odgi::isFinite(center) && isValidRadius(radius) && isUnitNormal(normal);
}

// Whether a circle's record holds a circle; when not, the field at fault is named for the
// loader's message (odSetReadRefusal).
inline bool acceptReadCircle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) {
  if (isValidCircle(center, radius, normal)) return true;
  if (!odgi::isFinite(center))
    odSetReadRefusal(OD_T("the centre is not finite"));
  else if (!isValidRadius(radius))
    odSetReadRefusal(odFormat(OD_T("the radius %g is not a positive finite number"), radius));
  else
    odSetReadRefusal(OD_T("the normal is not a direction of length 1"));
  return false;
}

inline OdGePoint3d pointOnCircle(const OdGePoint3d& center, double radius,
                                 const OdGeVector3d& normal, double angle) {
  OdGeVector3d x, y;
  odgi::planeAxes(normal, x, y);
  return center + x * (radius * std::cos(angle)) + y * (radius * std::sin(angle));
}

// The derivative of the point at angle with respect to the angle.
inline OdGeVector3d circleFirstDeriv(double radius, const OdGeVector3d& normal, double angle) {
  OdGeVector3d x, y;
  odgi::planeAxes(normal, x, y);
  return x * (-radius * std::sin(angle)) + y * (radius * std::cos(angle));
}

// The angle of p, in [0, 2 pi); false when p is not on the circle.
inline bool angleOnCircle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                          const OdGePoint3d& p, double& angle) {
  OdGeVector3d x, y;
  odgi::planeAxes(normal, x, y);
  const OdGeVector3d v = p - center;
  const double tol = 1e-9 * (1.0 + radius);
  if (std::fabs(v.dotProduct(normal)) > tol || std::fabs(v.length() - radius) > tol) return false;
  angle = odgi::normalizeAngle(std::atan2(v.dotProduct(y), v.dotProduct(x)));
  return true;
}

// Extents of the part of the circle from startAngle sweeping counter-clockwise by sweep.
inline OdDbExtents circleArcExtents(const OdGePoint3d& center, double radius,
                                    const OdGeVector3d& normal, double startAngle, double sweep) {
  OdGeVector3d x, y;
  odgi::planeAxes(normal, x, y);
  OdDbExtents ext;
  odgi::addArcExtents(ext, center, x, y, radius, startAngle, sweep);
  return ext;
}

// Moves the circle by xfm. False, and no change, when xfm would not keep it a circle.
inline bool transformCircle(const OdGeMatrix3d& xfm, OdGePoint3d& center, double& radius,
                            OdGeVector3d& normal) {
  double scale;
  if (!odgi::isConformalInPlane(xfm, normal, scale)) return false;
  OdGeVector3d x, y;
  odgi::planeAxes(normal, x, y);
  OdGeVector3d n;
  if (!unitNormalOf((xfm * x).crossProduct(xfm * y), n) || !std::isfinite(radius * scale))
    return false;
  center = xfm * center;
  radius *= scale;
  normal = n;
  return true;
}

// The "AcDbCircle" subclass of the DXF entity: marker, thickness when not zero, the centre in
// plane coordinates, the radius, and the normal when it is not the z axis.
inline void dxfOutCircle(OdDbDxfFiler* pFiler, const OdGePoint3d& center, double radius,
                         const OdGeVector3d& normal, double thickness) {
  pFiler->wrSubclassMarker(OD_T("AcDbCircle"));
  if (thickness != 0.0) pFiler->wrDouble(39, thickness);
  pFiler->wrPoint3d(10, odgi::worldToPlane(normal, center));
  pFiler->wrDouble(40, radius);
  if (!normal.isEqualTo(OdGeVector3d::kZAxis)) pFiler->wrVector3d(210, normal);
}

// Reads the groups of the "AcDbCircle" subclass to the end of the object, handing every group
// code it does not know to other(code). radius comes in as the value to keep when the group is
// missing; thickness is stored as it is read. On eOk the circle is valid, the normal is
// normalised and the centre (written in plane coordinates) is in world coordinates.
template <class Other>
OdResult dxfInCircle(OdDbDxfFiler* pFiler, OdGePoint3d& center, double& radius,
                     OdGeVector3d& normal, double& thickness, Other other) {
  if (!pFiler->atSubclassData(OD_T("AcDbCircle"))) return eBadDxfSequence;
  OdGePoint3d c;
  OdGeVector3d n = OdGeVector3d::kZAxis;
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    switch (code) {
      case 10:
        c = pFiler->rdPoint3d();
        break;
      case 40:
        radius = pFiler->rdDouble();
        break;
      case 39:
        thickness = pFiler->rdDouble();
        break;
      case 210:
        n = pFiler->rdVector3d();
        break;
      default:
        other(code);
        break;
    }
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  if (!isUnitNormal(n) || !isValidRadius(radius)) return eBadFileFormat;
  normal = n.normal();
  center = odgi::planeToWorld(normal, c.z, c.x, c.y);
  return eOk;
}

}  // namespace odent
