// Ellipse (or elliptical arc) as a curve.
//
// The point at parameter t is  center + majorAxis cos t + minorAxis sin t,  where
// minorAxis = radiusRatio * (normal x majorAxis). The radius ratio may exceed 1: the vector
// called the major axis is then the shorter half-axis, and everything else stays as above (the
// parameter 0 still lies at center + majorAxis, the curve still turns counter-clockwise about
// the normal). A ratio of 0 makes the ellipse a segment traced back and forth.
//
// Start and end angles are angles of points seen from the centre, measured from the major axis
// counter-clockwise about the normal; the parameters follow from them (t = atan2(sin a,
// ratio cos a)). End - start is kept in (0, 2 pi]; a full ellipse has start 0 and end 2 pi.
//
// A new ellipse has no geometry: its curve queries answer eNotApplicable until set() succeeds.
// Values that make no ellipse (a ratio that is negative, infinite or NaN, a zero or non-finite
// axis or normal, an axis not perpendicular to the normal) answer eInvalidInput and keep the
// previous state.
//
// Arc lengths use adaptive Gauss-Legendre quadrature (relative error far below 1e-9); a
// distance is turned into a parameter by safeguarded Newton steps that start from a kept table
// of lengths at evenly spaced parameters and integrate only short arcs; the table is kept
// between queries while the ellipse is unchanged.
#pragma once

#include <vector>

#include "DbCurve.h"

class OdDbEllipse : public OdDbCurve {
 public:
  ODRX_DECLARE_MEMBERS(OdDbEllipse);

  OdResult set(const OdGePoint3d& center, const OdGeVector3d& unitNormal,
               const OdGeVector3d& majorAxis, double radiusRatio, double startAngle = 0.0,
               double endAngle = 6.283185307179586);

  OdGePoint3d center() const;
  OdResult setCenter(const OdGePoint3d& center);
  OdGeVector3d normal() const;
  OdGeVector3d majorAxis() const;
  OdGeVector3d minorAxis() const;
  double radiusRatio() const;
  OdResult setRadiusRatio(double ratio);
  double startAngle() const;
  OdResult setStartAngle(double angle);
  double endAngle() const;
  OdResult setEndAngle(double angle);
  OdResult setStartParam(double param);
  OdResult setEndParam(double param);
  // Parameter of the point at angle a from the major axis, and back.
  double paramAtAngle(double angle) const;
  double angleAtParam(double param) const;
  // Whether set() has given the ellipse a geometry.
  bool hasGeometry() const { return m_valid; }
  // Total arc length (0 without geometry).
  double length() const;

  bool isClosed() const override;
  bool isPeriodic() const override;
  OdResult getStartParam(double& startParam) const override;
  OdResult getEndParam(double& endParam) const override;
  OdResult getPointAtParam(double param, OdGePoint3d& pointOnCurve) const override;
  OdResult getParamAtPoint(const OdGePoint3d& pointOnCurve, double& param) const override;
  OdResult getDistAtParam(double param, double& dist) const override;
  OdResult getParamAtDist(double dist, double& param) const override;
  OdResult getFirstDeriv(double param, OdGeVector3d& firstDeriv) const override;
  OdResult getArea(double& area) const override;

  // Filing: DWG (version byte 1, then the fields) and DXF (the standard entity's groups).
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbEllipse();

  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;

 private:
  OdGePoint3d pointAt(double t) const;
  double speedAt(double t) const;
  double lengthBetween(double t0, double t1) const;
  bool paramInRange(double param) const;
  // Length from the start to the end parameter, kept for as long as the values it depends on
  // (the axis, the ratio and the parameter range) stay as they were, together with the lengths
  // from the start to evenly spaced parameters.
  double totalLength() const;
  // Length from the start to a parameter in the range: a kept length plus one short arc.
  double lengthFromStart(double t) const;

  bool m_valid = false;
  OdGePoint3d m_center;
  OdGeVector3d m_normal = OdGeVector3d(0, 0, 1);
  OdGeVector3d m_major;
  double m_ratio = 1.0;
  double m_startParam = 0.0;
  double m_endParam = 6.283185307179586;

  mutable bool m_lengthKnown = false;
  mutable OdGeVector3d m_lengthMajor;
  mutable double m_lengthRatio = 0.0, m_lengthStart = 0.0, m_lengthEnd = 0.0;
  mutable std::vector<double> m_lengthAtNode;  // from the start to start + k (end - start) / K
};

typedef OdSmartPtr<OdDbEllipse> OdDbEllipsePtr;
