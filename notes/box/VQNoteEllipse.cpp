// The ellipse note: its sampled outline and its frame grips.
#include "VQNoteEllipse.h"

#include <algorithm>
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

// The outline's vertices at equal arc lengths, by the arc length's series.
//
// With half-axes a (at parameter 0) and b, the speed along the ellipse is
// sqrt(a^2 sin^2 t + b^2 cos^2 t). In the parameter theta with tan t = k tan theta,
// k = (b / a)^0.4, the speed becomes g(theta) = k sqrt(a^2 k^2 sin^2 + b^2 cos^2) / D^1.5,
// D = cos^2 + k^2 sin^2 (of theta): the substitution spreads the samples where the ellipse
// turns fastest, so that an even function of 2 theta with a quickly converging cosine series
// stands for any ellipse up to an axis ratio of 80 (n = 16 terms reach double precision up to
// a ratio of 2, 32 up to 6, 64 up to 24, 128 up to 80). The coefficients come from one pass over
// g at n + 1 equal steps of the first quarter (a table of cosines; no integration per point);
// the arc length from 0 is then c0 theta + sum d_m sin(2 m theta), and each vertex's theta is
// found by Newton's method on that series. The first quarter holds 17 of the 65 vertices; the
// ellipse's symmetry gives the others.
const int kMaxTerms = 128;

// cos(j pi / 128) for j = 0 .. 255.
const double* cosTable() {
  static const struct Table {
    double v[2 * kMaxTerms];
    Table() {
      for (int j = 0; j < 2 * kMaxTerms; ++j) v[j] = std::cos(j * 3.141592653589793 / kMaxTerms);
    }
  } table;
  return table.v;
}

// sum over j = 0 .. n - 1 (n a multiple of 4) of v[j] cos((step j + shift) pi / kMaxTerms),
// in four independent sums.
double sumOfProducts(const double* v, const double* cosines, unsigned step, unsigned shift, int n) {
  const unsigned mask = 2 * kMaxTerms - 1;
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  unsigned idx = shift;
  for (int j = 0; j < n; j += 4) {
    s0 += v[j] * cosines[idx & mask];
    s1 += v[j + 1] * cosines[(idx + step) & mask];
    s2 += v[j + 2] * cosines[(idx + 2 * step) & mask];
    s3 += v[j + 3] * cosines[(idx + 3 * step) & mask];
    idx += 4 * step;
  }
  return (s0 + s1) + (s2 + s3);
}

// The cosines and sines of the parameters of the first quarter's 17 vertices, t = 0 ..
// pi / 2. False for an axis ratio beyond 80 (or no ellipse at all): the caller then asks the
// platform's curve, as for any ellipse.
bool quarterSamples(double a, double b, double cosT[17], double sinT[17]) {
  if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b)) return false;
  const double ratio = std::max(a / b, b / a);
  int n;
  if (ratio <= 2.0)
    n = 16;
  else if (ratio <= 6.0)
    n = 32;
  else if (ratio <= 24.0)
    n = 64;
  else if (ratio <= 80.0)
    n = kMaxTerms;
  else
    return false;
  const int stride = kMaxTerms / n;
  const double* cosines = cosTable();
  const double k = std::pow(b / a, 0.4), kk = k * k;
  const double aa = a * a * kk, bb = b * b;
  // The speed in theta, from cos(2 theta).
  const auto speed = [&](double cos2) {
    const double c2 = 0.5 * (1.0 + cos2), s2 = 0.5 * (1.0 - cos2);
    const double d = c2 + kk * s2;
    return k * std::sqrt(aa * s2 + bb * c2) / (d * std::sqrt(d));
  };
  double g[kMaxTerms + 1];
  for (int j = 0; j <= n; ++j) g[j] = speed(cosines[j * stride]);
  // Cosine coefficients (a discrete cosine transform of the first kind), then those of the
  // arc length's sine terms, d_m = c_m / (2m).
  double d[kMaxTerms + 1];
  double c0 = 0.0;
  for (int m = 0; m <= n; ++m) {
    // g[n] counts half: it is added back after the sum over 0 .. n - 1.
    const unsigned step = static_cast<unsigned>(m * stride);
    double c =
        (sumOfProducts(g, cosines, step, 0, n) - 0.5 * g[0] + 0.5 * ((m & 1) ? -g[n] : g[n])) *
        (2.0 / n);
    if (m == 0 || m == n) c *= 0.5;
    if (m == 0)
      c0 = c;
    else
      d[m] = c / (2.0 * m);
  }
  if (!(c0 > 0) || !std::isfinite(c0)) return false;
  const double halfPi = 1.5707963267948966;
  const double h = halfPi / n;
  // The arc length at the steps: c0 theta_i + sum d_m sin(m i pi / n), a sine transform over
  // the same table (sin x = cos(x - pi / 2)).
  double length[kMaxTerms + 1];
  const unsigned mask = 2 * kMaxTerms - 1;
  d[0] = 0.0;
  for (int i = 0; i <= n; ++i) {
    const unsigned step = static_cast<unsigned>(i * stride);
    length[i] = c0 * (h * i) + sumOfProducts(d, cosines, step, 3 * kMaxTerms / 2, n) +
                d[n] * cosines[(step * n + 3 * kMaxTerms / 2) & mask];
  }
  const double quarter = c0 * halfPi;
  // Each vertex's theta, first from the cubic through the two steps about its length (with
  // the speed as the slope at both), then by Newton's method on the series, all vertices side
  // by side.
  double theta[15];
  int i = 0;
  for (int j = 1; j < 16; ++j) {
    const double target = quarter * (j / 16.0);
    while (i < n - 1 && length[i + 1] <= target) ++i;
    const double s0 = length[i], s1 = length[i + 1], m0 = g[i] * h, m1 = g[i + 1] * h;
    double u = s1 > s0 ? (target - s0) / (s1 - s0) : 0.5;
    for (int iteration = 0; iteration < 4; ++iteration) {
      const double u2 = u * u, u3 = u2 * u;
      const double value = (2 * u3 - 3 * u2 + 1) * s0 + (u3 - 2 * u2 + u) * m0 +
                           (-2 * u3 + 3 * u2) * s1 + (u3 - u2) * m1;
      const double slope = (6 * u2 - 6 * u) * s0 + (3 * u2 - 4 * u + 1) * m0 +
                           (-6 * u2 + 6 * u) * s1 + (3 * u2 - 2 * u) * m1;
      if (!(slope > 0)) break;
      u = std::min(1.0, std::max(0.0, u - (value - target) / slope));
    }
    theta[j - 1] = h * (i + u);
  }
  // Newton's steps shrink quadratically to the rounding of the series (about 1e-15): from
  // the cubic's theta two steps reach it, and further ones run only while a step is larger.
  for (int round = 0; round < 8; ++round) {
    double s2[15], c2[15], b1[15], b2[15];
    for (int p = 0; p < 15; ++p) {
      s2[p] = std::sin(2.0 * theta[p]);
      c2[p] = std::cos(2.0 * theta[p]);
      b1[p] = b2[p] = 0.0;
    }
    // Clenshaw's sums of d_m sin(2 m theta).
    for (int m = n; m >= 1; --m) {
      for (int p = 0; p < 15; ++p) {
        const double b0 = d[m] + 2.0 * c2[p] * b1[p] - b2[p];
        b2[p] = b1[p];
        b1[p] = b0;
      }
    }
    double largest = 0.0;
    for (int p = 0; p < 15; ++p) {
      const double target = quarter * ((p + 1) / 16.0);
      const double dx = (c0 * theta[p] + b1[p] * s2[p] - target) / speed(c2[p]);
      theta[p] -= dx;
      largest = std::max(largest, std::fabs(dx));
    }
    if (round >= 1 && largest <= 1e-12) break;
  }
  cosT[0] = 1.0;
  sinT[0] = 0.0;
  cosT[16] = 0.0;
  sinT[16] = 1.0;
  double previous = 0.0;
  for (int j = 1; j < 16; ++j) {
    const double x = theta[j - 1];
    if (!(x > previous && x < halfPi)) return false;
    previous = x;
    // t = atan(k tan x), through its cosine and sine.
    const double cx = std::cos(x), sx = std::sin(x) * k;
    const double r = 1.0 / std::sqrt(cx * cx + sx * sx);
    cosT[j] = cx * r;
    sinT[j] = sx * r;
  }
  return true;
}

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
  const OdGePoint3d centre = startPoint + d / 2.0;
  const OdGeVector3d major = u * (w / 2.0);
  const OdGeVector3d minor = OdGeVector3d::kZAxis.crossProduct(major) * ratio;
  double cosT[17], sinT[17];
  if (quarterSamples(major.length(), major.length() * ratio, cosT, sinT)) {
    // Vertex 16k + j of the quarter k: t_j, pi - t_(16-j), pi + t_j, 2 pi - t_(16-j).
    vertices.resize(kOutlineVertices);
    for (int i = 0; i < kOutlineVertices; ++i) {
      // The last vertex is the fourth quarter's end.
      const int quarter = i < 64 ? i / 16 : 3, j = i < 64 ? i % 16 : 16;
      double c, s;
      switch (quarter) {
        case 0:
          c = cosT[j], s = sinT[j];
          break;
        case 1:
          c = -cosT[16 - j], s = sinT[16 - j];
          break;
        case 2:
          c = -cosT[j], s = -sinT[j];
          break;
        default:
          c = cosT[16 - j], s = -sinT[16 - j];
          break;
      }
      const OdGePoint3d point = centre + major * c + minor * s;
      vertices[static_cast<unsigned>(i)] = OdGePoint2d(point.x, point.y);
    }
    m_sampled.vertices.swap(vertices);
    m_sampled.start = startPoint;
    m_sampled.end = endPoint;
    m_sampled.xAxis = u;
    m_sampled.valid = true;
    return m_sampled.vertices;
  }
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
