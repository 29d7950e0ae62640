// OdDbCurve: the curve interface with the conversions every curve shares.
#include "DbCurve.h"

#include "EntCommon.h"

// Defines the queries shared by curves and builds the end point and distance queries out of the
// parameter ones. The basic queries report eNotImplementedYet here; a derived curve overrides
// those it supports, and the combined ones then work for it without further code.
ODRX_NO_CONS_DEFINE_MEMBERS(OdDbCurve, OdDbEntity)
ODRX_REGISTER_PLATFORM_CLASS(OdDbCurve);

OdDbCurve::OdDbCurve() = default;

bool OdDbCurve::isClosed() const {
  return false;
}
bool OdDbCurve::isPeriodic() const {
  return false;
}

OdResult OdDbCurve::getStartParam(double&) const {
  return eNotImplementedYet;
}
OdResult OdDbCurve::getEndParam(double&) const {
  return eNotImplementedYet;
}

// The parameter is used only if the first query succeeded; otherwise its error is passed on and
// the point is left untouched.
OdResult OdDbCurve::getStartPoint(OdGePoint3d& startPoint) const {
  double p;
  const OdResult r = getStartParam(p);
  return r == eOk ? getPointAtParam(p, startPoint) : r;
}

OdResult OdDbCurve::getEndPoint(OdGePoint3d& endPoint) const {
  double p;
  const OdResult r = getEndParam(p);
  return r == eOk ? getPointAtParam(p, endPoint) : r;
}

OdResult OdDbCurve::getPointAtParam(double, OdGePoint3d&) const {
  return eNotImplementedYet;
}
OdResult OdDbCurve::getParamAtPoint(const OdGePoint3d&, double&) const {
  return eNotImplementedYet;
}
OdResult OdDbCurve::getDistAtParam(double, double&) const {
  return eNotImplementedYet;
}
OdResult OdDbCurve::getParamAtDist(double, double&) const {
  return eNotImplementedYet;
}

// Goes from point to parameter to distance, so it needs both overrides. On a circle of radius 2,
// the quarter point gives half of pi and then a distance of pi.
OdResult OdDbCurve::getDistAtPoint(const OdGePoint3d& pointOnCurve, double& dist) const {
  double p;
  const OdResult r = getParamAtPoint(pointOnCurve, p);
  return r == eOk ? getDistAtParam(p, dist) : r;
}

OdResult OdDbCurve::getPointAtDist(double dist, OdGePoint3d& pointOnCurve) const {
  double p;
  const OdResult r = getParamAtDist(dist, p);
  return r == eOk ? getPointAtParam(p, pointOnCurve) : r;
}

OdResult OdDbCurve::getFirstDeriv(double, OdGeVector3d&) const {
  return eNotImplementedYet;
}
OdResult OdDbCurve::getArea(double&) const {
  return eNotImplementedYet;
}
