// OdDbXline.
#include "DbXline.h"

#include "RayCommon.h"

ODENT_DEFINE_MEMBERS(OdDbXline, OdDbCurve, "XLINE")

namespace {
// The line runs both ways from its base point.
constexpr double kFrom = -std::numeric_limits<double>::infinity();
const OdChar kMarker[] = OD_T("AcDbXline");
}  // namespace

#define RAY_CLASS OdDbXline
#include "RayMembers.inc"
