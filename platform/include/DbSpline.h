// Spline: a non-uniform rational B-spline given by its degree, knots, control points and
// weights, or a curve through fit points (drawn as a centripetal Catmull-Rom curve through
// them) when it has no control points. It draws as a polyline flattened within the draw
// context's deviation (half a pixel in the platform's contexts).
//
// setNurbsData refuses (eInvalidInput) degrees outside 1..kMaxDegree, fewer control points
// than degree + 1, knot vectors of another length than controlPoints + degree + 1 or that
// decrease, weights that are not positive when given, and values that are not finite.
#pragma once

#include "DbCurve.h"
#include "OdArray.h"

typedef OdArray<double> OdGeDoubleArray;

class OdDbSpline : public OdDbCurve {
 public:
  ODRX_DECLARE_MEMBERS(OdDbSpline);

  enum { kMaxDegree = 25 };

  // weights empty: not rational.
  OdResult setNurbsData(int degree, bool closed, const OdGeDoubleArray& knots,
                        const OdGePoint3dArray& controlPoints, const OdGeDoubleArray& weights);
  OdResult setFitData(const OdGePoint3dArray& fitPoints, bool closed);
  int degree() const;
  bool isClosed() const override;
  OdGeDoubleArray knots() const;
  OdGePoint3dArray controlPoints() const;
  OdGeDoubleArray weights() const;
  OdGePoint3dArray fitPoints() const;
  bool hasFitData() const;
  OdGeVector3d normal() const;
  // A zero vector is refused (eInvalidInput); others are normalised.
  OdResult setNormal(const OdGeVector3d& normal);

  // The curve as points whose chords stay within deviation of it (at most kMaxFlatPoints).
  enum { kMaxFlatPoints = 100000 };
  OdGePoint3dArray flattened(double deviation) const;

  OdResult getStartParam(double& startParam) const override;
  OdResult getEndParam(double& endParam) const override;
  OdResult getPointAtParam(double param, OdGePoint3d& pointOnCurve) const override;

  // DWG: version byte 1, normal, closed flag, degree, then the counts and values of knots,
  // control points, weights and fit points. DXF: marker "AcDbSpline", 210 normal, 70 flags
  // (1 closed, 4 rational), 71 degree, 72..74 counts, 40 knots, 41 weights, 10 control
  // points, 11 fit points.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbSpline();
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;

 private:
  OdGePoint3d evaluate(double t) const;
  OdGePoint3d fitPointAt(double t) const;
  double tolerance() const;

  int m_degree = 3;
  bool m_closed = false;
  OdGeDoubleArray m_knots;
  OdGePoint3dArray m_ctrl;
  OdGeDoubleArray m_weights;
  OdGePoint3dArray m_fit;
  OdGeVector3d m_normal = OdGeVector3d(0, 0, 1);
};
typedef OdSmartPtr<OdDbSpline> OdDbSplinePtr;
