// Geometry helpers shared by the draw contexts and the temporary entities (internal).
#pragma once

#include <cmath>
#include <vector>

#include "DbExtents.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint2d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"

namespace odgi {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

inline bool isFinite(double v) {
  return std::isfinite(v);
}
inline bool isFinite(const OdGePoint3d& p) {
  return isFinite(p.x) && isFinite(p.y) && isFinite(p.z);
}
inline bool isFinite(const OdGeVector3d& v) {
  return isFinite(v.x) && isFinite(v.y) && isFinite(v.z);
}
inline bool isFinite(const OdGePoint2d& p) {
  return isFinite(p.x) && isFinite(p.y);
}

// Angle in [0, 2 pi).
double normalizeAngle(double a);

// The x and y axes of the plane with the given unit normal (the arbitrary-axis convention:
// the x axis is Wy x N when N is close to the world Z axis, Wz x N otherwise).
void planeAxes(const OdGeVector3d& normal, OdGeVector3d& xAxis, OdGeVector3d& yAxis);

// World point of a point (x, y) of the plane with that normal at that elevation.
OdGePoint3d planeToWorld(const OdGeVector3d& normal, double elevation, double x, double y);
// Plane coordinates of a world point (z is the height above the plane through the origin).
OdGePoint3d worldToPlane(const OdGeVector3d& normal, const OdGePoint3d& p);

// A bulged segment from p0 to p1 as an arc in plane coordinates: centre, radius, start angle
// and signed sweep (positive counter-clockwise). False for a straight segment (bulge 0, or
// coincident ends).
bool bulgeArc(const OdGePoint2d& p0, const OdGePoint2d& p1, double bulge, OdGePoint2d& center,
              double& radius, double& startAngle, double& sweep);

// Adds the world extents of an arc: centre c, unit axes x and y of its plane, radius r, from
// angle start turning sweep (either sign).
void addArcExtents(OdDbExtents& ext, const OdGePoint3d& c, const OdGeVector3d& x,
                   const OdGeVector3d& y, double r, double start, double sweep);

// Number of chords for an arc of that sweep: at most pi/64 per chord, at least one.
int arcChordCount(double sweep);

// The points of a bulged segment from p0 to p1 (plane coordinates), p0 excluded, p1 included.
void appendBulgeSegment(std::vector<OdGePoint2d>& out, const OdGePoint2d& p0, const OdGePoint2d& p1,
                        double bulge);

// Whether m maps the plane with that normal conformally (equal scale along two perpendicular
// directions, angles kept); the scale is stored in scale.
bool isConformalInPlane(const OdGeMatrix3d& m, const OdGeVector3d& normal, double& scale);

}  // namespace odgi
