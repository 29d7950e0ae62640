// View, coordinate and selection services: thin conversions over the host's calls.
#include "ViewServices.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "DbDatabase.h"
#include "DbHostAppServices.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "Ge/GeTol.h"
#include "yxHost.h"

namespace {

const double kTwoPi = 6.28318530717958647692;

// Pixel count truncated toward zero, kept within the host's 32-bit pixel range.
int TruncatePixels(double pixels) {
  if (!(pixels == pixels)) return 0;  // NaN
  const double limit = static_cast<double>(std::numeric_limits<OdInt32>::max());
  if (pixels >= limit) return std::numeric_limits<OdInt32>::max();
  if (pixels <= -limit) return -std::numeric_limits<OdInt32>::max();
  return static_cast<int>(pixels);
}

// Drawing length of k pixels: the distance between the world points of pixels (0, 0) and
// (k, 0) of the current view, negative for a negative count. In a plan view looking down the Z
// axis this is the difference of their world x coordinates; the distance also holds in a view
// from below (where that difference is negative) and from the side (where it is 0).
double PixelCountToWorld(int k) {
  double origin[3] = {0.0, 0.0, 0.0};
  double far[3] = {0.0, 0.0, 0.0};
  yxedCoordFromPixelToWorld(CPoint(0, 0), origin);
  yxedCoordFromPixelToWorld(CPoint(k, 0), far);
  const double dx = far[0] - origin[0], dy = far[1] - origin[1], dz = far[2] - origin[2];
  double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // In a view of a drawing that spans 1e200 units and more the squares overflow, and every
  // pixel size would be infinite: hypot then (slower, and the root of the squares elsewhere).
  if (!std::isfinite(length)) length = std::hypot(dx, dy, dz);
  return k < 0 ? -length : length;
}

// The current database's UCS-to-world matrix; identity when the host cannot give one.
OdGeMatrix3d CurrentUcsMatrix() {
  OdGeMatrix3d matrix;
  OdDbDatabase* pDb = nullptr;
  if (OdDbHostAppServices* pServices = oddbHostApplicationServices())
    pDb = pServices->workingDatabase();
  if (yxdbUcsMatrix(matrix, pDb) != RTNORM) matrix.setToIdentity();
  return matrix;
}

// Brings an angle into [0, 2pi). Both loops are rerun together, so that an angle a hair below 0
// that rounds to 2pi when 2pi is added still ends inside the range.
double NormalizeAngle(double angle) {
  if (!std::isfinite(angle)) return angle;
  while (angle >= kTwoPi || angle < 0.0) {
    while (angle >= kTwoPi) angle -= kTwoPi;
    while (angle < 0.0) angle += kTwoPi;
  }
  return angle;
}

// Angle on the XY plane of a long vector of the given angle transformed by a matrix.
double TransformedAngle(double angle, const OdGeMatrix3d& matrix) {
  OdGeVector3d v(10000.0 * std::cos(angle), 10000.0 * std::sin(angle), 0.0);
  v.transformBy(matrix);
  return NormalizeAngle(v.angleOnPlane(OdGePlane::kXYPlane));
}

// Reads a system variable into a cleared buffer.
bool ReadVar(const OdString& name, resbuf& rb) {
  rb = resbuf();
  rb.restype = RTNONE;
  return yxedGetVar(name.c_str(), &rb) == RTNORM;
}

// Frees a string value that the caller does not take.
void ReleaseValue(resbuf& rb) {
  if (rb.restype == RTSTR && rb.resval.rstring) {
    std::free(rb.resval.rstring);
    rb.resval.rstring = nullptr;
  }
}

resbuf CoordinateSystemCode(OdInt16 code) {
  resbuf rb;
  rb.rbnext = nullptr;
  rb.restype = RTSHORT;
  rb.resval.rint = code;
  return rb;
}

}  // namespace

OdGePoint3d UcsToWcs(const OdGePoint3d& point) {
  const double in[3] = {point.x, point.y, point.z};
  double out[3] = {point.x, point.y, point.z};
  if (yxdbUcs2Wcs(in, out, false) != RTNORM) return point;
  return OdGePoint3d(out[0], out[1], out[2]);
}

OdGeVector3d UcsToWcs(const OdGeVector3d& vector) {
  OdGeVector3d result(vector);
  result.transformBy(CurrentUcsMatrix());
  return result;
}

double UcsToWcs(double angle) {
  return TransformedAngle(angle, CurrentUcsMatrix());
}

OdGePoint3d WcsToUcs(const OdGePoint3d& point) {
  const double in[3] = {point.x, point.y, point.z};
  double out[3] = {point.x, point.y, point.z};
  if (yxdbWcs2Ucs(in, out, false) != RTNORM) return point;
  return OdGePoint3d(out[0], out[1], out[2]);
}

void WcsToUcs(const double in[3], double out[3]) {
  if (!in || !out) return;
  const double source[3] = {in[0], in[1], in[2]};  // in and out may be the same array
  const resbuf world = CoordinateSystemCode(0);
  const resbuf user = CoordinateSystemCode(1);
  double converted[3] = {source[0], source[1], source[2]};
  if (yxedTrans(source, &world, &user, 0, converted) != RTNORM) {
    converted[0] = source[0];
    converted[1] = source[1];
    converted[2] = source[2];
  }
  out[0] = converted[0];
  out[1] = converted[1];
  out[2] = converted[2];
}

OdGeVector3d WcsToUcs(const OdGeVector3d& vector) {
  OdGeVector3d result(vector);
  result.transformBy(CurrentUcsMatrix().inverse());
  return result;
}

double WcsToUcs(double angle) {
  return TransformedAngle(angle, CurrentUcsMatrix().inverse());
}

namespace {

// Pixel lengths of the current view: notes ask for the same few pixel counts (their line
// weight, arrow size, grip offsets) at every draw, so the lengths are kept for as long as the
// host reports the same view serial. A host without the serial is asked every time.
struct PixelLengthCache {
  static constexpr int kSlots = 8;
  unsigned long long serial = 0;  // 0: nothing kept (the host's serials start above 0)
  int used = 0;
  int next = 0;  // once all slots are used, the one the next new length replaces
  int counts[kSlots] = {};
  double lengths[kSlots] = {};
};
// The host's view belongs to its user-interface thread, which is the one that draws.
PixelLengthCache g_pixelLengths;

}  // namespace

double PixelToWcs(double pixels) {
  const int count = TruncatePixels(pixels);
  if (!yxedGetViewSerial) return PixelCountToWorld(count);
  PixelLengthCache& c = g_pixelLengths;
  const unsigned long long serial = yxedGetViewSerial();
  if (serial != c.serial) {
    c.serial = serial;
    c.used = 0;
    c.next = 0;
  }
  for (int i = 0; i < c.used; ++i)
    if (c.counts[i] == count) return c.lengths[i];
  const double length = PixelCountToWorld(count);
  int slot = c.used;
  if (c.used < PixelLengthCache::kSlots) {
    ++c.used;
  } else {
    slot = c.next;
    c.next = (c.next + 1) % PixelLengthCache::kSlots;
  }
  c.counts[slot] = count;
  c.lengths[slot] = length;
  return length;
}

double IM_GetPickBoxSize() {
  resbuf rb;
  if (!ReadVar(OD_T("PICKBOX"), rb)) return 1.0;
  if (rb.restype != RTSHORT) {
    ReleaseValue(rb);
    return 1.0;
  }
  const double length = PixelCountToWorld(rb.resval.rint);
  if (!(length > 0.0)) return 1.0;
  return length;
}

int IM_GetSelectSetAtPoint(const double point[3], OdInt32 selectionSet[2]) {
  if (!point || !selectionSet) return 0;
  const double s = IM_GetPickBoxSize();
  double corner1[3] = {point[0] - s, point[1] - s, point[2]};
  double corner2[3] = {point[0] + s, point[1] + s, point[2]};
  // The host selects in user coordinates; a corner it cannot convert is used as it is.
  const resbuf world = CoordinateSystemCode(0);
  const resbuf user = CoordinateSystemCode(1);
  for (double* corner : {corner1, corner2}) {
    double converted[3] = {corner[0], corner[1], corner[2]};
    if (yxedTrans(corner, &world, &user, 0, converted) == RTNORM) {
      corner[0] = converted[0];
      corner[1] = converted[1];
      corner[2] = converted[2];
    }
  }
  return yxedSSGet(OD_T("C"), corner1, corner2, nullptr, selectionSet) == RTNORM ? 1 : 0;
}

int IM_ssLength(const OdInt32 selectionSet[2]) {
  if (!selectionSet || (selectionSet[0] == 0 && selectionSet[1] == 0)) return 0;
  OdInt32 length = 0;
  if (yxedSSLength(selectionSet, &length) != RTNORM) return 0;
  return static_cast<int>(length);
}

// Only 16-bit integer variables are written: putting an integer into the value of a variable of
// another type (a string above all) would hand the host a corrupt value.
int SetSysValue(const OdString& name, int value) {
  resbuf rb;
  if (!ReadVar(name, rb)) return 0;
  if (rb.restype != RTSHORT) {
    ReleaseValue(rb);
    return 0;
  }
  rb.resval.rint = static_cast<OdInt16>(static_cast<OdUInt16>(value & 0xFFFF));
  return yxedSetVar(name.c_str(), &rb) == RTNORM ? 1 : 0;
}

int GetSysValue(const OdString& name, int& value) {
  resbuf rb;
  if (!ReadVar(name, rb)) return 0;
  if (rb.restype != RTSHORT) {
    ReleaseValue(rb);
    return 0;
  }
  value = rb.resval.rint;
  return 1;
}

int GetSysValue(const OdString& name, OdGePoint3d& value) {
  resbuf rb;
  if (!ReadVar(name, rb)) return 0;
  if (rb.restype != RT3DPOINT && rb.restype != RTPOINT) {
    ReleaseValue(rb);
    return 0;
  }
  // A 2D point has no third coordinate of its own.
  value.set(rb.resval.rpoint[0], rb.resval.rpoint[1],
            rb.restype == RT3DPOINT ? rb.resval.rpoint[2] : 0.0);
  return 1;
}

int Is2DView() {
  OdGePoint3d direction(0.0, 0.0, 0.0);
  if (!GetSysValue(OD_T("viewdir"), direction)) return 0;
  const OdGeVector3d v(direction.x, direction.y, direction.z);
  return v.isParallelTo(OdGeVector3d::kZAxis, OdGeTol(0.001, 0.001)) ? 1 : 0;
}

CString GetCurCommandNames() {
  resbuf rb;
  if (!ReadVar(OD_T("CMDNAMES"), rb)) return CString();
  if (rb.restype != RTSTR) return CString();
  CString names(rb.resval.rstring);  // a null string gives empty text
  std::free(rb.resval.rstring);
  names.MakeUpper();
  return names;
}
