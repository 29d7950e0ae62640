// The ellipse note: its sampled outline and its frame grips.
#include "VQNoteEllipse.h"

#include <cmath>

#include "DbEllipse.h"
#include "DbPolyline.h"
#include "Ge/GePoint2d.h"
#include "NoteGripData.h"
#include "OdArray.h"
#include "ViewServices.h"

VQNOTE_DEFINE_MEMBERS(VQNoteEllipse, VQNoteRect, 2)

namespace {

// Distance of the rotation grip outside the frame's right edge, in screen pixels.
const double kRotationGripPixels = 20.0;

}  // namespace

VQNoteEllipse::VQNoteEllipse() {}

const OdGePoint2dArray& VQNoteEllipse::Outline() const {
  const OdGeVector3d u = FrameXAxis();
  // The frame the vertices were sampled from, compared value for value (no tolerance: any
  // change samples again, and a frame with a NaN never matches).
  const auto same = [](const OdGeVector3d& a, const OdGeVector3d& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  };
  if (m_sampled.valid && same(m_sampled.start.asVector(), startPoint.asVector()) &&
      same(m_sampled.end.asVector(), endPoint.asVector()) && same(m_sampled.xAxis, u))
    return m_sampled.vertices;

  const OdGeVector3d d = endPoint - startPoint;
  // The frame is measured in the XY plane, where the outline is drawn: a difference in the
  // corners' z adds neither to the width nor to the height. w = |d| cos a and h = |d| sin a,
  // with a the angle from d to u about the Z axis, are the diagonal's projections on u and on
  // -v; taken as projections, a frame without width has a width of exactly 0 rather than the
  // rounding error of cos(pi / 2).
  const OdGeVector3d flat(d.x, d.y, 0.0);
  const double w = flat.dotProduct(u);
  const double h = flat.crossProduct(u).dotProduct(OdGeVector3d::kZAxis);
  // Corners read unnormalised from a file, or mirrored by a transformation, can give a negative
  // ratio; the ellipse meant is still the inscribed one, which only the ratio's size decides.
  // A frame without width gives a ratio that is not finite, which the platform refuses: the
  // outline then has no vertices.
  const double ratio = std::fabs(h / w);

  m_sampled.valid = false;
  OdGePoint2dArray vertices;
  OdDbEllipsePtr pEllipse = OdDbEllipse::createObject();
  pEllipse->set(startPoint + d / 2.0, OdGeVector3d::kZAxis, u * (w / 2.0), ratio, 0.0,
                6.283185307179586);
  double endParam = 0.0, length = 0.0;
  if (pEllipse->getEndParam(endParam) == eOk && pEllipse->getDistAtParam(endParam, length) == eOk &&
      std::isfinite(length)) {
    const double step = length * 0.015625;
    vertices.reserve(kOutlineVertices);
    for (int i = 0; i < kOutlineVertices; ++i) {
      OdGePoint3d point;
      if (pEllipse->getPointAtDist(i * step, point) != eOk) continue;  // that vertex is missing
      vertices.push_back(OdGePoint2d(point.x, point.y));
    }
  }
  m_sampled.vertices.swap(vertices);
  m_sampled.start = startPoint;
  m_sampled.end = endPoint;
  m_sampled.xAxis = u;
  m_sampled.valid = true;
  return m_sampled.vertices;
}

OdDbEntity* VQNoteEllipse::CreateEntity() const {
  const OdGePoint2dArray& vertices = Outline();
  OdDbPolylinePtr pLine = OdDbPolyline::createObject();
  for (unsigned i = 0; i < vertices.size(); ++i)
    pLine->addVertexAt(i, vertices[i], 0.0, -1.0, -1.0, 0);
  pLine->setConstantWidth(GetPolylineWidth());
  pLine->setClosed(true);
  return pLine.detach();
}

// The source samples first if it has not yet: the copy is made to be drawn (the grip engine's
// moved copy, the copy a save draws), and the source, drawn or saved again, needs the same
// samples; so they are taken once for both.
void VQNoteEllipse::copyFrom(const OdRxObject* pSource) {
  VQNoteRect::copyFrom(pSource);
  if (const VQNoteEllipse* pSrc = dynamic_cast<const VQNoteEllipse*>(pSource)) {
    pSrc->Outline();
    m_sampled = pSrc->m_sampled;
  }
}

OdResult VQNoteEllipse::subGetGripPoints(OdDbGripDataPtrArray& grips, double /*curViewUnitSize*/,
                                         int /*gripSize*/, const OdGeVector3d& /*curViewDir*/,
                                         int /*bitFlags*/) const {
  assertReadEnabled();
  OdGePoint3d tl, bl, tr, br;
  OdGeVector3d u, v;
  GetCalData(tl, bl, tr, br, u, v);
  // The edge lines of the two squares are the four sides of the frame. Each record gets its own
  // list.
  OdGeVector3dArray topLeftEdges;
  topLeftEdges.append(tr - tl);
  topLeftEdges.append(bl - tl);
  OdGeVector3dArray bottomRightEdges;
  bottomRightEdges.append(bl - br);
  bottomRightEdges.append(tr - br);
  AppendNoteGrip(grips, kGripTopLeft, tl, kNoteGlyphSquareAndEdges, topLeftEdges);
  AppendNoteGrip(grips, kGripBottomLeft, bl);
  AppendNoteGrip(grips, kGripBottomRight, br, kNoteGlyphSquareAndEdges, bottomRightEdges);
  AppendNoteGrip(grips, kGripTopRight, tr);
  AppendNoteGrip(grips, kGripRotate, br + (tr - br) / 2.0 + u * PixelToWcs(kRotationGripPixels),
                 kNoteGlyphCircle);
  AppendNoteGrip(grips, kGripMove, bl + (tr - bl) / 2.0);
  return eOk;
}
