// Construction lines and rays: the part of them in the view is drawn (clipped to it, a ray only
// from its base point), they have no extents, follow transformations, and file both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DbDatabase.h"
#include "DbDwgMemoryFiler.h"
#include "DbFiles.h"
#include "DbRay.h"
#include "DbXline.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiRecorder.h"
#include "RxInit.h"

namespace {

template <class T>
OdSmartPtr<T> makeLine(const OdGePoint3d& base, const OdGeVector3d& dir) {
  odrxInitialize();
  OdSmartPtr<T> p = T::createObject();
  p->setBasePoint(base);
  EXPECT_EQ(p->setUnitDir(dir), eOk);
  return p;
}

// The segments an entity draws in an 800 x 600 view of one unit per pixel around the origin.
std::vector<OdGiRecord> drawn(const OdDbEntity* pEnt) {
  OdGiRecorder rec;
  rec.draw(pEnt);
  std::vector<OdGiRecord> out;
  for (const OdGiRecord* r : rec.ofKind(OdGiRecord::kPolyline)) out.push_back(*r);
  return out;
}

}  // namespace

// Segments end on the view's edges (a margin of 4 pixels outside), a ray starts at its base
// point, and what lies wholly outside the view draws nothing.
TEST(XlineRay, DrawsThePartInTheView) {
  struct Case {
    const char* name;
    bool ray;
    OdGePoint3d base;
    OdGeVector3d dir;
    int segments;
    OdGePoint3d from, to;
  };
  const Case cases[] = {
      {"HorizontalXline", false, {0, 10, 0}, {1, 0, 0}, 1, {-404, 10, 0}, {404, 10, 0}},
      {"DiagonalXline", false, {0, 0, 0}, {1, 1, 0}, 1, {-304, -304, 0}, {304, 304, 0}},
      {"XlineOutside", false, {0, 1000, 0}, {1, 0, 0}, 0, {}, {}},
      {"RayFromInside", true, {100, 20, 0}, {0, -1, 0}, 1, {100, 20, 0}, {100, -304, 0}},
      {"RayFromOutsideInto", true, {-1000, 0, 0}, {1, 0, 0}, 1, {-404, 0, 0}, {404, 0, 0}},
      {"RayPointingAway", true, {500, 0, 0}, {1, 0, 0}, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbEntityPtr p = c.ray ? OdDbEntityPtr(makeLine<OdDbRay>(c.base, c.dir))
                            : OdDbEntityPtr(makeLine<OdDbXline>(c.base, c.dir));
    const std::vector<OdGiRecord> segs = drawn(p.get());
    ASSERT_EQ(segs.size(), size_t(c.segments));
    if (!c.segments) continue;
    ASSERT_EQ(segs[0].points.size(), 2u);
    EXPECT_LT(segs[0].points[0].distanceTo(c.from), 1e-9);
    EXPECT_LT(segs[0].points[1].distanceTo(c.to), 1e-9);
  }
}

TEST(XlineRay, NoExtentsAndTransforms) {
  OdDbXlinePtr x = makeLine<OdDbXline>({1, 2, 0}, {0, 2, 0});
  EXPECT_EQ(x->unitDir(), OdGeVector3d(0, 1, 0));
  OdDbExtents e;
  EXPECT_NE(x->getGeomExtents(e), eOk);
  EXPECT_EQ(x->setUnitDir(OdGeVector3d()), eInvalidInput);
  ASSERT_EQ(x->transformBy(OdGeMatrix3d::translation({10, 0, 0}) * OdGeMatrix3d::scaling(3.0)),
            eOk);
  EXPECT_LT(x->basePoint().distanceTo({13, 6, 0}), 1e-12);
  EXPECT_LT((x->unitDir() - OdGeVector3d(0, 1, 0)).length(), 1e-12);
}

// A drawing file record reads back to the same bytes; DXF keeps base point and direction.
TEST(XlineRay, FileBothWays) {
  OdDbRayPtr r = makeLine<OdDbRay>({1, 2, 3}, {3, 4, 0});
  OdDbDwgMemoryFilerPtr out = OdDbDwgMemoryFiler::createObject(nullptr);
  ASSERT_EQ(r->dwgOutFields(out.get()), eOk);
  OdDbDwgMemoryFilerPtr in = OdDbDwgMemoryFiler::createObject(nullptr);
  in->setBytes(out->bytes());
  OdDbRayPtr back = OdDbRay::createObject();
  ASSERT_EQ(back->dwgInFields(in.get()), eOk);
  EXPECT_EQ(back->basePoint(), r->basePoint());
  EXPECT_EQ(back->unitDir(), r->unitDir());

  OdDbDatabasePtr db = OdDbDatabase::createObject();
  db->addEntity(r.get(), db->getModelSpaceId());
  OdDbXlinePtr x = makeLine<OdDbXline>({-5, 0, 0}, {1, 0, 0});
  db->addEntity(x.get(), db->getModelSpaceId());
  std::string text;
  ASSERT_EQ(odWriteDxf(db.get(), text), eOk);
  EXPECT_NE(text.find("RAY\r\n"), std::string::npos);
  EXPECT_NE(text.find("AcDbXline\r\n"), std::string::npos);
  OdDbDatabasePtr again = odReadDxf(text);
  const OdDbObjectIdArray ids = again->entityIds(again->getModelSpaceId());
  ASSERT_EQ(ids.size(), 2u);
  OdDbRayPtr r2 = OdDbRay::cast(ids[0].openObject().get());
  OdDbXlinePtr x2 = OdDbXline::cast(ids[1].openObject().get());
  ASSERT_FALSE(r2.isNull());
  ASSERT_FALSE(x2.isNull());
  EXPECT_LT(r2->basePoint().distanceTo({1, 2, 3}), 1e-12);
  EXPECT_LT((r2->unitDir() - OdGeVector3d(0.6, 0.8, 0)).length(), 1e-12);
  EXPECT_LT(x2->basePoint().distanceTo({-5, 0, 0}), 1e-12);
}
