// OdDbSpline: evaluation (de Boor), flattening within a deviation, filing.
#include "DbSpline.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"

// Holds a spline in one of two forms and turns it into points. Whether m_ctrl is empty decides the
// form: with control points, the knots, degree and weights define the curve, and without them the
// fit points do. Parameter range, evaluation, grips and tolerance branch on that test. Drawing and
// extents both go through flattened(), which samples evaluate() or fitPointAt(). The setters and
// the filing readers check their input before storing the lists, because evaluation indexes knots
// and points without checks of its own.
ODENT_DEFINE_MEMBERS(OdDbSpline, OdDbCurve, "SPLINE")

namespace {

bool allFinite(const OdGePoint3dArray& pts) {
  for (const OdGePoint3d& p : pts)
    if (!odgi::isFinite(p)) return false;
  return true;
}

// The gate in front of evaluate(), which relies on these rules for its indexing and divisions.
// With n control points the knot count must be n + degree + 1, so 4 points of degree 3 need 8
// knots. An empty weight list is valid and counts as all weights 1.
bool validNurbs(int degree, const OdGeDoubleArray& knots, const OdGePoint3dArray& ctrl,
                const OdGeDoubleArray& weights) {
  // The upper limit matters as much as the lower one: evaluate() keeps its working points in a
  // fixed array of kMaxDegree + 1 rows.
  if (degree < 1 || degree > OdDbSpline::kMaxDegree) return false;
  const unsigned n = ctrl.length();
  if (n < static_cast<unsigned>(degree) + 1 || knots.length() != n + degree + 1) return false;
  if (!weights.isEmpty() && weights.length() != n) return false;
  // Knots may repeat but not decrease. The span search in evaluate() walks forward and depends on
  // that order.
  for (unsigned i = 0; i < knots.length(); ++i)
    if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) return false;
  // The curve runs from knots[degree] to knots[n], and this stretch must have a positive length.
  // For degree 2, n = 4 and knots 0 0 0 1 2 2 2 it is 0 to 2.
  if (!(knots[n] > knots[static_cast<unsigned>(degree)])) return false;
  // Positive weights keep the homogeneous denominator from vanishing. The negated test also turns
  // NaN away.
  for (double w : weights)
    if (!(w > 0) || !std::isfinite(w)) return false;
  return allFinite(ctrl);
}

}  // namespace

OdDbSpline::OdDbSpline() = default;

// Replaces the whole definition or, on eInvalidInput, leaves the fields as they were. Old fit
// points are dropped, since they described another curve.
OdResult OdDbSpline::setNurbsData(int degree, bool closed, const OdGeDoubleArray& knots,
                                  const OdGePoint3dArray& controlPoints,
                                  const OdGeDoubleArray& weights) {
  assertWriteEnabled();
  if (!validNurbs(degree, knots, controlPoints, weights)) return eInvalidInput;
  m_degree = degree;
  m_closed = closed;
  m_knots = knots;
  m_ctrl = controlPoints;
  m_weights = weights;
  m_fit.clear();
  return eOk;
}

// Switches the spline to its fit form: emptying m_ctrl is what sends evaluation to fitPointAt().
// Two points are the minimum because the open curve's end tangents use the first and last pairs.
// m_degree keeps its value and still affects the sampling in flattened().
OdResult OdDbSpline::setFitData(const OdGePoint3dArray& fitPoints, bool closed) {
  assertWriteEnabled();
  if (fitPoints.length() < 2 || !allFinite(fitPoints)) return eInvalidInput;
  m_fit = fitPoints;
  m_closed = closed;
  m_knots.clear();
  m_ctrl.clear();
  m_weights.clear();
  return eOk;
}

int OdDbSpline::degree() const {
  assertReadEnabled();
  return m_degree;
}
bool OdDbSpline::isClosed() const {
  assertReadEnabled();
  return m_closed;
}
OdGeDoubleArray OdDbSpline::knots() const {
  assertReadEnabled();
  return m_knots;
}
OdGePoint3dArray OdDbSpline::controlPoints() const {
  assertReadEnabled();
  return m_ctrl;
}
OdGeDoubleArray OdDbSpline::weights() const {
  assertReadEnabled();
  return m_weights;
}
OdGePoint3dArray OdDbSpline::fitPoints() const {
  assertReadEnabled();
  return m_fit;
}
// True only when the fit points define the curve. A spline filed with both lists answers false
// here, although fitPoints() still returns its points.
bool OdDbSpline::hasFitData() const {
  assertReadEnabled();
  return m_ctrl.isEmpty() && !m_fit.isEmpty();
}
OdGeVector3d OdDbSpline::normal() const {
  assertReadEnabled();
  return m_normal;
}

OdResult OdDbSpline::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  m_normal = normal.normal();
  return eOk;
}

OdResult OdDbSpline::getStartParam(double& startParam) const {
  assertReadEnabled();
  if (!m_ctrl.isEmpty()) {
    // The first m_degree knots lie before the range in which a full set of control points acts, so
    // the curve starts at this knot.
    startParam = m_knots[static_cast<unsigned>(m_degree)];
    return eOk;
  }
  if (m_fit.isEmpty()) return eNotApplicable;
  startParam = 0;
  return eOk;
}

OdResult OdDbSpline::getEndParam(double& endParam) const {
  assertReadEnabled();
  if (!m_ctrl.isEmpty()) {
    endParam = m_knots[m_ctrl.length()];
    return eOk;
  }
  if (m_fit.isEmpty()) return eNotApplicable;
  // Fit parameters count segments. Five points give an end of 4 when open and 5 when closed, the
  // extra segment leading back to the first point.
  endParam = m_fit.length() - (m_closed ? 0.0 : 1.0);
  return eOk;
}

OdResult OdDbSpline::getPointAtParam(double param, OdGePoint3d& pointOnCurve) const {
  double t0, t1;
  OdResult r = getStartParam(t0);
  if (r == eOk) r = getEndParam(t1);
  if (r != eOk) return r;
  // The small slack accepts parameters that rounding has pushed just past an end, and the next
  // line clamps them back into the range. Written as a negated test, it also rejects NaN.
  if (!(param >= t0 - 1e-12 && param <= t1 + 1e-12)) return eInvalidInput;
  param = std::min(t1, std::max(t0, param));
  pointOnCurve = m_ctrl.isEmpty() ? fitPointAt(param) : evaluate(param);
  return eOk;
}

// De Boor's algorithm on homogeneous points.
OdGePoint3d OdDbSpline::evaluate(double t) const {
  const int p = m_degree;
  const int n = static_cast<int>(m_ctrl.length());
  // Finds the span k with knots[k] <= t < knots[k + 1]. Stopping at n - 1 puts the end parameter
  // into the last span: with degree 2, n = 4 and knots 0 0 0 1 2 2 2, both t = 1 and t = 2 give k
  // = 3.
  int k = p;
  while (k < n - 1 && t >= m_knots[static_cast<unsigned>(k + 1)]) ++k;
  // Each row holds x, y and z multiplied by the weight, then the weight itself. Blending all four
  // alike makes the rational curve come out of plain linear steps.
  double d[OdDbSpline::kMaxDegree + 1][4];
  for (int j = 0; j <= p; ++j) {
    // Only the p + 1 control points from k - p to k influence the span k.
    const unsigned i = static_cast<unsigned>(j + k - p);
    const double w = m_weights.isEmpty() ? 1.0 : m_weights[i];
    d[j][0] = m_ctrl[i].x * w;
    d[j][1] = m_ctrl[i].y * w;
    d[j][2] = m_ctrl[i].z * w;
    d[j][3] = w;
  }
  // Round r leaves rows r to p valid, and after p rounds row p is the point. The inner loop runs
  // downward because row j needs row j - 1 from the previous round, which an upward loop would
  // have overwritten.
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const double lo = m_knots[static_cast<unsigned>(j + k - p)];
      const double hi = m_knots[static_cast<unsigned>(j + 1 + k - r)];
      // Repeated knots can make hi equal to lo, and the zero then avoids a division by zero. With
      // knots 0 0 0 1 2 2 2, degree 2 and t = 0.5, round 1 at j = 2 has lo = 0 and hi = 2, so a =
      // 0.25.
      const double a = hi > lo ? (t - lo) / (hi - lo) : 0.0;
      for (int c = 0; c < 4; ++c) d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
    }
  const double w = d[p][3] != 0 ? d[p][3] : 1.0;
  return OdGePoint3d(d[p][0] / w, d[p][1] / w, d[p][2] / w);
}

// Centripetal Catmull-Rom through the fit points; parameter i at fit point i.
OdGePoint3d OdDbSpline::fitPointAt(double t) const {
  const int n = static_cast<int>(m_fit.length());
  const int segs = m_closed ? n : n - 1;
  // The end parameter belongs to the last segment. For 5 open points t = 4 gives i = 3 and u = 1,
  // not a fifth segment.
  int i = std::min(segs - 1, std::max(0, static_cast<int>(std::floor(t))));
  const double u = t - i;
  // Gives the neighbours that the first and last segments lack. A closed curve wraps, so k = -1
  // with 4 points is point 3; adding n first is needed because % keeps the sign in C++. An open
  // curve mirrors the second point through the first, and likewise at the far end.
  auto at = [&](int k) -> OdGePoint3d {
    if (m_closed) return m_fit[static_cast<unsigned>(((k % n) + n) % n)];
    if (k < 0) return m_fit[0] + (m_fit[0] - m_fit[1]);
    if (k >= n)
      return m_fit[static_cast<unsigned>(n - 1)] +
             (m_fit[static_cast<unsigned>(n - 1)] - m_fit[static_cast<unsigned>(n - 2)]);
    return m_fit[static_cast<unsigned>(k)];
  };
  const OdGePoint3d p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
  // Centripetal spacing: the step is the square root of the chord, so a chord of 4 gives a step of
  // 2. The lower bound replaces the zero step of coincident points, by which lerp would divide.
  auto knot = [](double ti, const OdGePoint3d& a, const OdGePoint3d& b) {
    return ti + std::max(1e-12, std::sqrt(a.distanceTo(b)));
  };
  const double t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
  // Maps u from 0..1 onto t1..t2, so u = 0 yields p1 and u = 1 yields p2, which makes the curve
  // pass through the fit points.
  const double tt = t1 + (t2 - t1) * u;
  auto lerp = [](const OdGePoint3d& a, const OdGePoint3d& b, double ta, double tb, double x) {
    const double f = (x - ta) / (tb - ta);
    return a + (b - a) * f;
  };
  // Three blends, then two, then one. Here tt lies between t1 and t2, so a1 and a3 extend their
  // segments past p1 and before p2 rather than interpolating inside them.
  const OdGePoint3d a1 = lerp(p0, p1, t0, t1, tt), a2 = lerp(p1, p2, t1, t2, tt),
                    a3 = lerp(p2, p3, t2, t3, tt);
  const OdGePoint3d b1 = lerp(a1, a2, t0, t2, tt), b2 = lerp(a2, a3, t1, t3, tt);
  return lerp(b1, b2, t1, t2, tt);
}

// Returns the curve as a polyline in parameter order, or an empty array when there are no points.
// A deviation that is not positive and finite is replaced by tolerance().
OdGePoint3dArray OdDbSpline::flattened(double deviation) const {
  assertReadEnabled();
  OdGePoint3dArray out;
  double t0, t1;
  if (getStartParam(t0) != eOk || getEndParam(t1) != eOk) return out;
  if (!(deviation > 0) || !std::isfinite(deviation)) deviation = tolerance();
  std::function<OdGePoint3d(double)> f = [this](double t) {
    return m_ctrl.isEmpty() ? fitPointAt(t) : evaluate(t);
  };
  // Break points: the distinct knots inside the range (or the fit points), each span then
  // halved until its middle lies within the deviation of the chord.
  std::vector<double> breaks;
  if (m_ctrl.isEmpty()) {
    for (int i = 0; i <= static_cast<int>(t1); ++i) breaks.push_back(i);
  } else {
    // Repeated knots are skipped, as they would give spans of no length: 0 0 0 1 2 2 2 with degree
    // 2 leaves the breaks 0, 1 and 2.
    for (unsigned i = static_cast<unsigned>(m_degree); i <= m_ctrl.length(); ++i)
      if (breaks.empty() || m_knots[i] > breaks.back()) breaks.push_back(m_knots[i]);
  }
  if (breaks.size() < 2) breaks = {t0, t1};
  // Each span starts with a few samples, so that a span whose middle happens to lie on its
  // chord (an S shape) is still refined.
  const int kStart = std::max(4, m_degree * 2);
  // The first point goes in here because refine() appends only the end of each piece. Neighbouring
  // pieces therefore do not store their shared point twice.
  out.append(f(breaks.front()));
  std::function<void(double, const OdGePoint3d&, double, const OdGePoint3d&, int)> refine =
      [&](double a, const OdGePoint3d& pa, double b, const OdGePoint3d& pb, int depth) {
        // Bounds the output however small the deviation is. Once the cap is reached, the remaining
        // pieces add nothing.
        if (out.length() >= static_cast<unsigned>(kMaxFlatPoints)) return;
        const double m = (a + b) / 2;
        const OdGePoint3d pm = f(m);
        const OdGeVector3d chord = pb - pa;
        const double len = chord.length();
        // Height of the middle point over the chord's line, as the cross product's length divided
        // by the base. For a chord (4, 0, 0) and a middle at (2, 1, 0) from pa this is 4 / 4 = 1.
        // When both ends coincide there is no line, and the distance to the end itself is used.
        const double dist =
            len > 0 ? chord.crossProduct(pm - pa).length() / len : pm.distanceTo(pa);
        // The depth limit ends the halving where the deviation cannot be met, at no more than
        // 65536 pieces for each starting piece. The left half must be refined first, as points are
        // appended in curve order.
        if (depth < 16 && dist > deviation) {
          refine(a, pa, m, pm, depth + 1);
          refine(m, pm, b, pb, depth + 1);
        } else {
          out.append(pb);
        }
      };
  for (size_t s = 0; s + 1 < breaks.size(); ++s) {
    double a = breaks[s];
    OdGePoint3d pa = out.last();
    for (int k = 1; k <= kStart; ++k) {
      // Computed from the ends of the span each time, so rounding does not add up from step to
      // step.
      const double b = breaks[s] + (breaks[s + 1] - breaks[s]) * k / kStart;
      const OdGePoint3d pb = f(b);
      refine(a, pa, b, pb, 0);
      a = b;
      pa = pb;
    }
  }
  return out;
}

// A deviation for extents and callers without a view: a small part of the curve's size.
double OdDbSpline::tolerance() const {
  // Measures the box around the defining points, not the curve, so it can be called from
  // flattened() without recursing. A diagonal of 50 gives 0.005; no points, or points that all
  // coincide, give 1e-6.
  OdDbExtents e;
  for (const OdGePoint3d& p : m_ctrl.isEmpty() ? m_fit : m_ctrl) e.addPoint(p);
  if (!e.isValidExtents()) return 1e-6;
  const double size = e.minPoint().distanceTo(e.maxPoint());
  return size > 0 ? size * 1e-4 : 1e-6;
}

bool OdDbSpline::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd) return true;
  // The point handed to deviation() is the first defining point, or the origin for an empty
  // spline, which then flattens to nothing and is not drawn.
  const OdGePoint3d ref =
      m_ctrl.isEmpty() ? (m_fit.isEmpty() ? OdGePoint3d() : m_fit[0]) : m_ctrl[0];
  const OdGePoint3dArray pts = flattened(pWd->deviation(kOdGiMaxDevForCurve, ref));
  if (pts.length() >= 2) pWd->geometry().polyline(static_cast<OdInt32>(pts.length()), pts.getPtr());
  return true;
}

OdResult OdDbSpline::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  extents = OdDbExtents();
  // Uses points on the curve rather than the control points, whose box can be much larger than the
  // curve.
  const OdGePoint3dArray pts = flattened(tolerance());
  if (pts.isEmpty()) return eInvalidExtents;
  extents.addPoints(pts);
  return eOk;
}

OdResult OdDbSpline::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  // A B-spline is affinely invariant: moving its points moves the curve.
  for (OdGePoint3d& p : m_ctrl) p.transformBy(xfm);
  for (OdGePoint3d& p : m_fit) p.transformBy(xfm);
  // A matrix may flatten the normal to nothing, as a projection along it does. The old normal is
  // kept in that case, so m_normal stays usable.
  OdGeVector3d n = m_normal;
  n.transformBy(xfm);
  if (odent::isUnitNormal(n)) m_normal = n.normal();
  return eOk;
}

OdResult OdDbSpline::subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& /*osnapModes*/,
                                      OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  // Appends without clearing the caller's array, in the order in which the points are stored.
  for (const OdGePoint3d& p : m_ctrl.isEmpty() ? m_fit : m_ctrl) gripPoints.append(p);
  return eOk;
}

OdResult OdDbSpline::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dwgOutFields(pFiler);
  if (r != eOk) return r;
  // The version comes before the spline's own data, so that dwgInFields() can turn down a newer
  // layout before reading it. The order and the count in front of each list must match that
  // method.
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrVector3d(m_normal);
  pFiler->wrBool(m_closed);
  pFiler->wrInt32(m_degree);
  pFiler->wrUInt32(m_knots.length());
  for (double k : m_knots) pFiler->wrDouble(k);
  pFiler->wrUInt32(m_ctrl.length());
  for (const OdGePoint3d& p : m_ctrl) pFiler->wrPoint3d(p);
  pFiler->wrUInt32(m_weights.length());
  for (double w : m_weights) pFiler->wrDouble(w);
  pFiler->wrUInt32(m_fit.length());
  for (const OdGePoint3d& p : m_fit) pFiler->wrPoint3d(p);
  return pFiler->filerStatus();
}

namespace {
// Reads a count and then that many values, refusing counts the data cannot hold (each value
// takes at least one byte), so a damaged count never makes a large allocation.
template <class T, class Read>
bool readList(OdDbDwgFiler* pFiler, OdArray<T>& out, Read read) {
  const OdUInt32 n = pFiler->rdUInt32();
  // The count means nothing if reading it failed, so the status is checked before n is used.
  if (pFiler->filerStatus() != eOk) return false;
  if (OdDbDwgMemoryFiler* pMem = dynamic_cast<OdDbDwgMemoryFiler*>(pFiler))
    if (n > pMem->bytesLeft()) return false;
  // Filers other than the memory filer are held only by this cap. Values are appended one by one,
  // so memory grows with what was really read and the loop ends at the first failed read.
  if (n > 100000000u) return false;
  for (OdUInt32 i = 0; i < n; ++i) {
    out.append(read());
    if (pFiler->filerStatus() != eOk) return false;
  }
  return true;
}
}  // namespace

// Reads everything into locals and stores it only after all checks, so a failure leaves the
// spline's own fields as they were.
OdResult OdDbSpline::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  const OdGeVector3d n = pFiler->rdVector3d();
  const bool closed = pFiler->rdBool();
  const OdInt32 degree = pFiler->rdInt32();
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  OdGeDoubleArray knots, weights;
  OdGePoint3dArray ctrl, fit;
  // The lists must be read in the order written by dwgOutFields(), and && stops at the first one
  // that fails.
  const bool ok = readList(pFiler, knots, [&] { return pFiler->rdDouble(); }) &&
                  readList(pFiler, ctrl, [&] { return pFiler->rdPoint3d(); }) &&
                  readList(pFiler, weights, [&] { return pFiler->rdDouble(); }) &&
                  readList(pFiler, fit, [&] { return pFiler->rdPoint3d(); });
  // A filer error is reported as itself. A count refused while the filer is still in order becomes
  // eBadFileFormat below.
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  if (!ok || !odent::isUnitNormal(n)) return eBadFileFormat;
  if (!ctrl.isEmpty() ? !validNurbs(degree, knots, ctrl, weights)
                      : (fit.length() < 2 || !allFinite(fit)))
    return eBadFileFormat;
  m_normal = n.normal();
  m_closed = closed;
  m_degree = degree;
  m_knots = knots;
  m_ctrl = ctrl;
  m_weights = weights;
  m_fit = fit;
  return eOk;
}

OdResult OdDbSpline::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dxfOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbSpline"));
  pFiler->wrVector3d(210, m_normal);
  // A closed, weighted spline gives 1 | 4 | 8 = 13, and an open one without weights gives 8. The
  // reader takes only the closed bit and learns of weights from the group 41 values.
  pFiler->wrInt16(70, static_cast<OdInt16>((m_closed ? 1 : 0) | (m_weights.isEmpty() ? 0 : 4) | 8));
  pFiler->wrInt16(71, static_cast<OdInt16>(m_degree));
  pFiler->wrInt16(72, static_cast<OdInt16>(m_knots.length()));
  pFiler->wrInt16(73, static_cast<OdInt16>(m_ctrl.length()));
  pFiler->wrInt16(74, static_cast<OdInt16>(m_fit.length()));
  for (double k : m_knots) pFiler->wrDouble(40, k);
  for (double w : m_weights) pFiler->wrDouble(41, w);
  for (const OdGePoint3d& p : m_ctrl) pFiler->wrPoint3d(10, p);
  for (const OdGePoint3d& p : m_fit) pFiler->wrPoint3d(11, p);
  return pFiler->filerStatus();
}

OdResult OdDbSpline::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbSpline"))) return eBadDxfSequence;
  // These values stand for groups that the file leaves out.
  OdGeVector3d n = OdGeVector3d::kZAxis;
  int flags = 0, degree = 3;
  OdGeDoubleArray knots, weights;
  OdGePoint3dArray ctrl, fit;
  // The lists grow by one value for each repeated group, so their order in the file is kept. The
  // counts in groups 72 to 74 fall through to the default case, as the lists carry their own
  // lengths.
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    switch (code) {
      case 210:
        n = pFiler->rdVector3d();
        break;
      case 70:
        flags = pFiler->rdInt16();
        break;
      case 71:
        degree = pFiler->rdInt16();
        break;
      case 40:
        knots.append(pFiler->rdDouble());
        break;
      case 41:
        weights.append(pFiler->rdDouble());
        break;
      case 10:
        ctrl.append(pFiler->rdPoint3d());
        break;
      case 11:
        fit.append(pFiler->rdPoint3d());
        break;
      default:
        break;
    }
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  if (!odent::isUnitNormal(n)) return eBadFileFormat;
  m_normal = n.normal();
  const bool closed = (flags & 1) != 0;
  // Control points take precedence over fit points. When both are present the fit points are
  // stored beside them but do not shape the curve.
  if (!ctrl.isEmpty()) {
    if (!validNurbs(degree, knots, ctrl, weights)) return eBadFileFormat;
    m_degree = degree;
    m_closed = closed;
    m_knots = knots;
    m_ctrl = ctrl;
    m_weights = weights;
    m_fit = fit;
    return eOk;
  }
  if (fit.length() < 2 || !allFinite(fit)) return eBadFileFormat;
  m_fit = fit;
  m_closed = closed;
  return eOk;
}
