// OdDbRay.
#include "DbRay.h"

#include "RayCommon.h"

ODENT_DEFINE_MEMBERS(OdDbRay, OdDbCurve, "RAY")

namespace {
// The ray starts at its base point.
constexpr double kFrom = 0.0;
const OdChar kMarker[] = OD_T("AcDbRay");
}  // namespace

#define RAY_CLASS OdDbRay
#include "RayMembers.inc"
