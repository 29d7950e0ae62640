// User coordinate systems, one per database, and the conversions between user and world
// coordinates. A database the host has not been told about has the world system.
#include <cmath>

#include "DbDatabase.h"
#include "DbHostAppServices.h"
#include "DbSpatialIndex.h"
#include "HostState.h"

using namespace vqhost_detail;

namespace {

OdDbDatabase* currentDb() {
  OdDbHostAppServices* services = oddbHostApplicationServices();
  return services ? services->workingDatabase() : nullptr;
}

// A null database means the working one. Without that, or without a stored entry, the default
// matrix stands for the world system.
OdGeMatrix3d ucsOf(const OdDbDatabase* pDb) {
  if (!pDb) pDb = currentDb();
  if (!pDb) return OdGeMatrix3d();
  auto& ucs = state().ucs;
  auto it = ucs.find(pDb->serialNumber());
  return it == ucs.end() ? OdGeMatrix3d() : it->second;
}

// The inverse of an orthonormal frame: the transposed rotation and the origin moved back.
OdGeMatrix3d inverseFrame(const OdGeMatrix3d& m) {
  OdGeMatrix3d inv;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) inv.entry[r][c] = m.entry[c][r];
  for (int r = 0; r < 3; ++r) {
    double t = 0.0;
    // With origin (10, 0, 0) and user x along world y, the second row of the inverse is (-1, 0, 0)
    // and its offset 10. World (10, 5, 0) then becomes user (5, 0, 0).
    for (int c = 0; c < 3; ++c) t -= inv.entry[r][c] * m.entry[c][3];
    inv.entry[r][3] = t;
  }
  return inv;
}

void apply(const OdGeMatrix3d& m, const double in[3], double out[3], bool vec) {
  // The result is gathered locally because in and out may be the same array. For a vector the
  // origin is left out, as a displacement has no position.
  double r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = m.entry[i][0] * in[0] + m.entry[i][1] * in[1] + m.entry[i][2] * in[2] +
           (vec ? 0.0 : m.entry[i][3]);
  }
  for (int i = 0; i < 3; ++i) out[i] = r[i];
}

bool finite3(const OdGePoint3d& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The coordinate-system code of a yxedTrans argument: 0 world, 1 user; -1 for anything else.
int systemCode(const resbuf* rb) {
  if (!rb || rb->restype != RTSHORT) return -1;
  return (rb->resval.rint == 0 || rb->resval.rint == 1) ? rb->resval.rint : -1;
}

}  // namespace

OdGeMatrix3d vqHostUcs(OdDbDatabase* pDb) {
  return ucsOf(pDb);
}

// Stores an orthonormal right-handed frame, which inverseFrame relies on when it transposes
// instead of inverting. The given y axis only fixes the plane: x (2, 0, 0) with y (1, 1, 0) is
// stored as (1, 0, 0) and (0, 1, 0).
bool vqHostSetUcs(OdDbDatabase* pDb, const OdGePoint3d& origin, const OdGeVector3d& xAxis,
                  const OdGeVector3d& yAxis) {
  if (!pDb) pDb = currentDb();
  if (!pDb || !finite3(origin)) return false;
  const OdGeVector3d x = xAxis.normal();
  const OdGeVector3d zRaw = xAxis.crossProduct(yAxis);
  // The cross product's length is both lengths times the sine of the angle, so the last test
  // rejects nearly parallel axes whatever their scale.
  if (xAxis.length() < 1e-12 || yAxis.length() < 1e-12 ||
      zRaw.length() < 1e-9 * xAxis.length() * yAxis.length())
    return false;
  const OdGeVector3d z = zRaw.normal();
  const OdGeVector3d y = z.crossProduct(x).normal();
  const OdGeMatrix3d ucs = OdGeMatrix3d().setCoordSystem(origin, x, y, z);
  auto& all = state().ucs;
  auto it = all.find(pDb->serialNumber());
  // Compared before the entry is overwritten. A database without an entry counts as world, so
  // setting the world frame on it signals no change.
  const bool changed = it == all.end() ? !ucs.isEqualTo(OdGeMatrix3d(), OdGeTol(0.0, 0.0))
                                       : !ucs.isEqualTo(it->second, OdGeTol(0.0, 0.0));
  all[pDb->serialNumber()] = ucs;
  // Notes draw some of their parts along the user axes.
  if (changed) OdDbSpatialIndex::viewDependenciesChanged();
  return true;
}

// Erasing the entry is what returns the database to world; a second call finds nothing to erase
// and signals nothing.
void vqHostSetWorldUcs(OdDbDatabase* pDb) {
  if (!pDb) pDb = currentDb();
  if (pDb && state().ucs.erase(pDb->serialNumber()) != 0)
    OdDbSpatialIndex::viewDependenciesChanged();
}

int yxdbUcsMatrix(OdGeMatrix3d& matrix, OdDbDatabase* pDb) {
  matrix = ucsOf(pDb);
  return RTNORM;
}

int yxdbUcs2Wcs(const double in[3], double out[3], bool vec) {
  if (!in || !out) return RTREJ;
  apply(ucsOf(nullptr), in, out, vec);
  return RTNORM;
}

int yxdbWcs2Ucs(const double in[3], double out[3], bool vec) {
  if (!in || !out) return RTREJ;
  apply(inverseFrame(ucsOf(nullptr)), in, out, vec);
  return RTNORM;
}

// Goes through world coordinates in a local array, so pt and result may be the same. A non-zero
// disp treats pt as a displacement and ignores the origins.
int yxedTrans(const double pt[3], const resbuf* from, const resbuf* to, int disp,
              double result[3]) {
  if (!pt || !result) return RTREJ;
  const int f = systemCode(from);
  const int t = systemCode(to);
  if (f < 0 || t < 0) return RTREJ;
  const bool vec = disp != 0;
  double world[3];
  if (f == 1)
    apply(ucsOf(nullptr), pt, world, vec);
  else
    for (int i = 0; i < 3; ++i) world[i] = pt[i];
  if (t == 1)
    apply(inverseFrame(ucsOf(nullptr)), world, result, vec);
  else
    for (int i = 0; i < 3; ++i) result[i] = world[i];
  return RTNORM;
}
