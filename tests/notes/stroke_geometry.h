// Helpers of the freehand and cloud note tests: making strokes, grip app data, and the arcs of
// a drawn polyline sampled densely from their own definition (an arc through both ends whose
// sagitta is the bulge times half the chord), so that what the tests check does not lean on
// the platform's or the note's arithmetic of bulges.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "DbEntity.h"
#include "DbExtents.h"
#include "Ge/GePoint3d.h"
#include "Gi/GiRecorder.h"
#include "OdArray.h"
#include "VQNoteCloudLine.h"
#include "VQNoteHandDrawLine.h"

namespace stroketest {

const double kPi = 3.14159265358979323846;

inline OdGePoint3dArray pointsOf(std::initializer_list<OdGePoint3d> points) {
  OdGePoint3dArray out;
  for (const OdGePoint3d& p : points) out.append(p);
  return out;
}

inline VQNoteHandDrawLinePtr makeStroke(bool cloud, const OdGePoint3dArray& points,
                                        bool closed = false) {
  VQNoteHandDrawLinePtr p = cloud ? VQNoteHandDrawLinePtr(VQNoteCloudLine::createObject())
                                  : VQNoteHandDrawLine::createObject();
  p->SetPointList(points);
  p->SetClosed(closed);
  p->SetID(L"stroke-3");
  return p;
}

// The points of one segment from a to b with bulge b: the ends and `steps` - 1 points between,
// evenly spaced in angle along the arc (a straight segment for a zero bulge).
inline std::vector<OdGePoint3d> sampleSegment(const OdGePoint3d& a, const OdGePoint3d& b,
                                              double bulge, int steps) {
  std::vector<OdGePoint3d> out;
  const OdGeVector3d chord = b - a;
  const double len = chord.length();
  if (bulge == 0.0 || len == 0.0) {
    for (int i = 0; i <= steps; ++i) out.push_back(a + chord * (double(i) / steps));
    return out;
  }
  // The arc's middle lies the sagitta away from the chord's middle, to the right of the chord
  // for an arc that turns counter-clockwise (positive bulge).
  const OdGeVector3d right(chord.y / len, -chord.x / len, 0);
  const OdGePoint3d mid = a + chord / 2 + right * (bulge * len / 2);
  // The circle through a, mid and b.
  const double ax = a.x, ay = a.y, bx = mid.x, by = mid.y, cx = b.x, cy = b.y;
  const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) +
                     (cx * cx + cy * cy) * (ay - by)) /
                    d;
  const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) +
                     (cx * cx + cy * cy) * (bx - ax)) /
                    d;
  const double r = std::hypot(ax - ux, ay - uy);
  const double a0 = std::atan2(ay - uy, ax - ux);
  const double am = std::atan2(by - uy, bx - ux);
  const double a1 = std::atan2(cy - uy, cx - ux);
  // Sweep from a0 to a1 the way that passes am.
  auto ccw = [](double from, double to) {
    double s = std::fmod(to - from, 2 * kPi);
    return s < 0 ? s + 2 * kPi : s;
  };
  double sweep = ccw(a0, a1);
  if (ccw(a0, am) > sweep) sweep -= 2 * kPi;
  for (int i = 0; i <= steps; ++i) {
    const double t = a0 + sweep * i / steps;
    out.push_back(OdGePoint3d(ux + r * std::cos(t), uy + r * std::sin(t), a.z));
  }
  return out;
}

// Every segment of a drawn pline record, sampled: one list of points per segment.
inline std::vector<std::vector<OdGePoint3d>> sampleRecord(const OdGiRecord& pl, int steps) {
  std::vector<std::vector<OdGePoint3d>> out;
  const size_t n = pl.points.size();
  const size_t segments = n < 2 ? 0 : (pl.closed ? n : n - 1);
  for (size_t i = 0; i < segments; ++i)
    out.push_back(sampleSegment(pl.points[i], pl.points[(i + 1) % n], pl.bulges[i], steps));
  return out;
}

// The box around every sampled point.
inline OdDbExtents boxOf(const std::vector<std::vector<OdGePoint3d>>& samples) {
  OdDbExtents ext;
  for (const auto& seg : samples)
    for (const OdGePoint3d& p : seg) ext.addPoint(p);
  return ext;
}

// Whether p lies strictly inside the polygon (crossing count; points on an edge are not).
inline bool strictlyInside(const OdGePoint3dArray& polygon, const OdGePoint3d& p, double tol) {
  const unsigned n = polygon.size();
  for (unsigned i = 0; i < n; ++i) {
    const OdGePoint3d& a = polygon[i];
    const OdGePoint3d& b = polygon[(i + 1) % n];
    const OdGeVector3d ab = b - a;
    const double len = ab.length();
    if (len == 0) continue;
    const double t = (p - a).dotProduct(ab) / (len * len);
    const OdGePoint3d foot = a + ab * std::min(1.0, std::max(0.0, t));
    if (foot.distanceTo(p) <= tol) return false;  // on the boundary
  }
  bool inside = false;
  for (unsigned i = 0, j = n - 1; i < n; j = i++) {
    const OdGePoint3d& a = polygon[i];
    const OdGePoint3d& b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

}  // namespace stroketest
