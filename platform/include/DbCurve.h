// Curves: entities with a parameterisation, an arc length and points along them.
//
// Parameters run from getStartParam() to getEndParam(); distances are arc lengths measured
// from the start point. Queries outside the curve answer eInvalidInput and leave their output
// untouched; a curve without geometry (never set) answers eNotApplicable.
#pragma once

#include "DbEntity.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"

class OdDbCurve : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(OdDbCurve);

  virtual bool isClosed() const;
  virtual bool isPeriodic() const;

  virtual OdResult getStartParam(double& startParam) const;
  virtual OdResult getEndParam(double& endParam) const;
  virtual OdResult getStartPoint(OdGePoint3d& startPoint) const;
  virtual OdResult getEndPoint(OdGePoint3d& endPoint) const;

  virtual OdResult getPointAtParam(double param, OdGePoint3d& pointOnCurve) const;
  // The parameter of a point on the curve (within a small tolerance of it).
  virtual OdResult getParamAtPoint(const OdGePoint3d& pointOnCurve, double& param) const;
  // Arc length from the start to param.
  virtual OdResult getDistAtParam(double param, double& dist) const;
  // The parameter at an arc length from the start (0 .. length).
  virtual OdResult getParamAtDist(double dist, double& param) const;
  virtual OdResult getDistAtPoint(const OdGePoint3d& pointOnCurve, double& dist) const;
  virtual OdResult getPointAtDist(double dist, OdGePoint3d& pointOnCurve) const;
  virtual OdResult getFirstDeriv(double param, OdGeVector3d& firstDeriv) const;
  // Area enclosed (the curve closed by its chord when it is open).
  virtual OdResult getArea(double& area) const;

 protected:
  OdDbCurve();
};

typedef OdSmartPtr<OdDbCurve> OdDbCurvePtr;
