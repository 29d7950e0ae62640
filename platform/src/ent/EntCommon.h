// Shared pieces of the temporary entities' implementations (internal).
#pragma once

#include "../gi/GiMath.h"
#include "DbFiler.h"
#include "OdaCommon.h"
#include "RxInit.h"

// Defines the runtime-class members of an instantiable entity class whose constructor is
// protected: its pseudo-constructor makes a new object on the platform heap and adopts the
// first reference.
#define ODENT_DEFINE_MEMBERS(Class, Parent, dxfName)                                     \
  OdRxObjectPtr Class::pseudoConstructor() {                                             \
    return OdRxObjectPtr(static_cast<OdRxObject*>(new Class), kOdRxObjAttach);           \
  }                                                                                      \
  ODRX_DEFINE_MEMBERS_EX(Class, Parent, &Class::pseudoConstructor, 0, 0, 0, dxfName, "") \
  ODRX_REGISTER_PLATFORM_CLASS(Class);

namespace odent {

// Version byte of the temporary entities' own DWG blocks.
constexpr OdUInt8 kDwgVersion = 1;

// Reads the block's version byte: eOk, eMakeMeProxy for a newer block, or the filer's error.
inline OdResult readVersion(OdDbDwgFiler* pFiler) {
  const OdUInt8 v = pFiler->rdUInt8();
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  return v > kDwgVersion ? eMakeMeProxy : eOk;
}

// The unit vector along v, when there is one: v finite and not zero, and its normalised form of
// unit length. Used for the normals that a transformation makes.
inline bool unitNormalOf(const OdGeVector3d& v, OdGeVector3d& unit) {
  if (!odgi::isFinite(v)) return false;
  const OdGeVector3d u = v.normal(OdGeTol(1e-300, 1e-300));
  if (!odgi::isFinite(u) || !u.isUnitLength()) return false;
  unit = u;
  return true;
}

// Whether n can serve as a normal: finite, and of unit length once normalised (the length of
// a vector with huge components overflows, and dividing by it would give the zero vector).
inline bool isUnitNormal(const OdGeVector3d& n) {
  if (!odgi::isFinite(n) || n.isZeroLength()) return false;
  const OdGeVector3d unit = n.normal();
  return odgi::isFinite(unit) && unit.isUnitLength();
}

}  // namespace odent
