// The extents that window selection keeps between selections: unchanged entities are not asked
// again, every kind of change is seen by the next selection, entities that follow the view are
// always asked, and a new drawing is never confused with an old one.
#include <functional>
#include <ostream>
#include <set>

#include "DbFiler.h"
#include "EntityExtents.h"
#include "GripEngine.h"
#include "entities.h"
#include "host_fixture.h"

// Failure messages name entities by handle.
void PrintTo(const OdDbObjectId& id, std::ostream* os) {
  *os << "#" << id.handle();
}

namespace {

class ExtentsCacheTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    registerHostTestClasses();
  }

  // The members of a crossing selection between two corners (user coordinates = world here).
  std::set<OdDbObjectId> select(OdGePoint3d c1, OdGePoint3d c2) {
    const double p1[3] = {c1.x, c1.y, c1.z};
    const double p2[3] = {c2.x, c2.y, c2.z};
    ads_name ss = {0, 0};
    std::set<OdDbObjectId> members;
    if (yxedSSGet(L"C", p1, p2, nullptr, ss) != RTNORM) return members;
    OdArray<OdDbObjectId> ids;
    EXPECT_TRUE(vqHostSelectionMembers(ss, ids));
    members.insert(ids.begin(), ids.end());
    EXPECT_EQ(yxedSSFree(ss), RTNORM);
    return members;
  }
};

TEST_F(ExtentsCacheTest, RepeatedSelectionsAskUnchangedEntitiesNothing) {
  const OdDbObjectId a = addSegment(db.get(), {0, 0, 0}, {10, 0, 0});
  const OdDbObjectId b = addSegment(db.get(), {0, 5, 0}, {10, 5, 0});
  const OdDbObjectId c = addSegment(db.get(), {50, 50, 0}, {60, 50, 0});
  EXPECT_EQ(select({-1, -1, 0}, {11, 6, 0}), (std::set<OdDbObjectId>{a, b}));
  const int asked = extentsRequests();
  EXPECT_EQ(select({-1, -1, 0}, {11, 6, 0}), (std::set<OdDbObjectId>{a, b}));
  EXPECT_EQ(select({49, 49, 0}, {51, 51, 0}), (std::set<OdDbObjectId>{c}));
  EXPECT_EQ(select({-100, -100, 0}, {100, 100, 0}), (std::set<OdDbObjectId>{a, b, c}));
  EXPECT_EQ(extentsRequests(), asked) << "unchanged entities were asked again";
}

// A segment from (0, 0) to (10, 0) is changed so that it lies from (100, 100) to (110, 100),
// or erased; the next selections must see where it is now.
struct ChangeCase {
  const char* name;
  std::function<void(const OdDbObjectId&)> change;
  bool stillThere;  // false when the change erases it
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

const OdGeVector3d kShift(100, 100, 0);

HostTestSegmentPtr openSegment(const OdDbObjectId& id) {
  HostTestSegmentPtr seg = HostTestSegment::cast(id.openObject(OdDb::kForWrite).get());
  if (seg.isNull()) ADD_FAILURE() << "the segment does not open for write";
  return seg;
}

class SeenChanges : public ExtentsCacheTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SeenChanges, TheNextSelectionSeesTheChange) {
  const OdDbObjectId id = addSegment(db.get(), {0, 0, 0}, {10, 0, 0});
  const std::set<OdDbObjectId> just{id}, none;
  ASSERT_EQ(select({-1, -1, 0}, {11, 1, 0}), just);
  ASSERT_EQ(select({99, 99, 0}, {111, 101, 0}), none);
  GetParam().change(id);
  EXPECT_EQ(select({-1, -1, 0}, {11, 1, 0}), none) << "the old place was kept";
  EXPECT_EQ(select({99, 99, 0}, {111, 101, 0}), GetParam().stillThere ? just : none);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SeenChanges,
    ::testing::Values(
        // Written straight into the fields, with no assertWriteEnabled: the opening counts.
        ChangeCase{"FieldsWrittenWhileOpenForWrite",
                   [](const OdDbObjectId& id) {
                     HostTestSegmentPtr seg = openSegment(id);
                     seg->start += kShift;
                     seg->end += kShift;
                   },
                   true},
        ChangeCase{"TransformBy",
                   [](const OdDbObjectId& id) {
                     EXPECT_EQ(openSegment(id)->transformBy(OdGeMatrix3d::translation(kShift)),
                               eOk);
                   },
                   true},
        ChangeCase{"GripMoveOfTheMiddle",
                   [](const OdDbObjectId& id) {
                     OdDbVoidPtrArray grips;
                     grips.push_back(reinterpret_cast<void*>(static_cast<OdIntPtr>(2)));
                     EXPECT_EQ(openSegment(id)->moveGripPointsAt(grips, kShift, 0), eOk);
                   },
                   true},
        ChangeCase{"GripDragThroughTheEngine",
                   [](const OdDbObjectId& id) {
                     GripEngine engine;
                     OdArray<OdDbObjectId> ids;
                     ids.push_back(id);
                     engine.select(ids);
                     // The middle grip (5, 0) sits at pixel (405, 300); one pixel is one unit.
                     EXPECT_EQ(engine.dragGrip(2, {CPoint(450, 250), CPoint(505, 200)}),
                               GripEngine::Outcome::kApplied);
                   },
                   true},
        ChangeCase{"FiledIn",
                   [](const OdDbObjectId& id) {
                     OdDbDwgMemoryFilerPtr filer = OdDbDwgMemoryFiler::createObject(nullptr);
                     filer->wrPoint3d(OdGePoint3d(100, 100, 0));
                     filer->wrPoint3d(OdGePoint3d(110, 100, 0));
                     filer->rewind();
                     EXPECT_EQ(openSegment(id)->dwgInFields(filer), eOk);
                   },
                   true},
        ChangeCase{"Erased",
                   [](const OdDbObjectId& id) { EXPECT_EQ(openSegment(id)->erase(), eOk); },
                   false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// An entity held open for write may be changed at any time; selections ask it every time.
TEST_F(ExtentsCacheTest, AnEntityHeldOpenForWriteIsAskedEveryTime) {
  HostTestSegmentPtr seg = HostTestSegment::createObject();
  seg->start.set(0, 0, 0);
  seg->end.set(10, 0, 0);
  const OdDbObjectId id = db->addEntity(seg.get(), db->getModelSpaceId());
  const std::set<OdDbObjectId> just{id}, none;
  EXPECT_EQ(select({-1, -1, 0}, {11, 1, 0}), just);
  seg->start += kShift;  // through the creator's pointer, still open for write
  seg->end += kShift;
  EXPECT_EQ(select({-1, -1, 0}, {11, 1, 0}), none);
  EXPECT_EQ(select({99, 99, 0}, {111, 101, 0}), just);
  seg->start -= kShift;
  seg->end -= kShift;
  EXPECT_EQ(select({99, 99, 0}, {111, 101, 0}), none);
  seg.release();  // closed: from now on its extents may be kept
  EXPECT_EQ(select({-1, -1, 0}, {11, 1, 0}), just);
  const int asked = extentsRequests();
  EXPECT_EQ(select({-1, -1, 0}, {11, 1, 0}), just);
  EXPECT_EQ(extentsRequests(), asked);
}

TEST_F(ExtentsCacheTest, AnEntityThatGainsExtentsBecomesSelectable) {
  const OdDbObjectId id = addPoints(db.get(), OdGePoint3dArray());
  EXPECT_TRUE(select({-1, -1, 0}, {1, 1, 0}).empty());
  EXPECT_TRUE(select({-1, -1, 0}, {1, 1, 0}).empty());
  {
    HostTestPointsPtr ent = HostTestPoints::cast(id.openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(ent.isNull());
    ent->points.push_back(OdGePoint3d(0, 0, 0));
  }
  EXPECT_EQ(select({-1, -1, 0}, {1, 1, 0}), (std::set<OdDbObjectId>{id}));
}

// The marker's extents are 5 pixels either side of (50, 0): 45..55 at one unit per pixel,
// 35..65 at three. A window up to x = 44 reaches it only at the larger zoom (and is near
// enough at both for the spatial index to offer it to the selection).
TEST_F(ExtentsCacheTest, EntitiesThatRegenerateAtEveryDrawAreAskedEveryTime) {
  const OdDbObjectId id = addViewMarker(db.get(), {50, 0, 0});
  EXPECT_TRUE(select({0, -1, 0}, {44, 1, 0}).empty());
  const int asked = extentsRequests();
  ASSERT_TRUE(vqHostSetZoom(3.0));
  EXPECT_EQ(select({0, -1, 0}, {44, 1, 0}), (std::set<OdDbObjectId>{id}));
  ASSERT_TRUE(vqHostSetZoom(1.0));
  EXPECT_TRUE(select({0, -1, 0}, {44, 1, 0}).empty());
  EXPECT_EQ(extentsRequests(), asked + 2);
}

// Handles start again in every new database; what was kept for the old drawing's entity under
// the same handle must not stand for the new one.
TEST_F(ExtentsCacheTest, ANewDrawingIsNotTakenForTheOldOne) {
  const OdDbObjectId old = addSegment(db.get(), {0, 0, 0}, {10, 0, 0});
  EXPECT_EQ(select({-1, -1, 0}, {11, 1, 0}), (std::set<OdDbObjectId>{old}));
  db = vqHostNewDatabase();
  const OdDbObjectId fresh = addSegment(db.get(), {100, 100, 0}, {110, 100, 0});
  ASSERT_EQ(fresh.handle(), old.handle());
  EXPECT_TRUE(select({-1, -1, 0}, {11, 1, 0}).empty());
  EXPECT_EQ(select({99, 99, 0}, {111, 101, 0}), (std::set<OdDbObjectId>{fresh}));
}

// Extents of entities that selections no longer meet are dropped once they outnumber the ones
// in use, and a reset of the host drops everything. The user system stands upright (its Z axis
// is not the world's): such windows are answered from this cache, plan windows from the
// spatial index.
TEST_F(ExtentsCacheTest, ExtentsNoLongerUsedAreDropped) {
  vqhost_detail::ExtentsCache& cache = vqhost_detail::extentsCache();
  const auto upright = [](OdDbDatabase* pDb) {
    ASSERT_TRUE(
        vqHostSetUcs(pDb, OdGePoint3d::kOrigin, OdGeVector3d::kXAxis, OdGeVector3d::kZAxis));
  };
  upright(db.get());
  for (int i = 0; i < 3000; ++i) addSegment(db.get(), {i * 2.0, 0, 0}, {i * 2.0 + 1, 0, 0});
  EXPECT_EQ(select({-1, -1, 0}, {6000, 1, 0}).size(), 3000u);
  EXPECT_EQ(cache.size(), 3000u);
  db = vqHostNewDatabase();
  upright(db.get());
  for (int i = 0; i < 10; ++i) addSegment(db.get(), {i * 2.0, 0, 0}, {i * 2.0 + 1, 0, 0});
  EXPECT_EQ(select({-1, -1, 0}, {6000, 1, 0}).size(), 10u);
  EXPECT_EQ(cache.size(), 10u);
  vqHostReset();
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace

// Searches of a space far longer than the walk looks ahead, between which members go, move and
// come (new ones possibly where erased ones were, and in other positions of the walk): every
// search finds exactly the entities its window crosses.
TEST_F(ExtentsCacheTest, LongWalksFindExactlyWhatTheWindowCrossesAfterEveryChange) {
  std::vector<OdDbObjectId> ids;
  for (int i = 0; i < 60; ++i)
    ids.push_back(addSegment(db.get(), {i * 10.0, 0, 0}, {i * 10.0 + 5, 0, 0}));
  const OdGePoint3d lo(-1, -1, 0), hi(1000, 1, 0);
  std::set<OdDbObjectId> expected(ids.begin(), ids.end());
  EXPECT_EQ(select(lo, hi), expected);
  EXPECT_EQ(select(lo, hi), expected);

  for (int k : {0, 2, 30, 52, 59}) {
    OdDbObjectPtr obj = ids[static_cast<size_t>(k)].openObject(OdDb::kForWrite);
    ASSERT_EQ(obj->erase(), eOk);
    expected.erase(ids[static_cast<size_t>(k)]);
  }
  for (int k : {5, 40, 58}) {  // out of the window
    OdDbEntityPtr e =
        OdDbEntity::cast(ids[static_cast<size_t>(k)].openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(e.isNull());
    e->transformBy(OdGeMatrix3d::translation(OdGeVector3d(0, 50, 0)));
    expected.erase(ids[static_cast<size_t>(k)]);
  }
  for (int i = 0; i < 4; ++i)
    expected.insert(addSegment(db.get(), {i * 3.0, 0, 0}, {i * 3.0 + 1, 0, 0}));
  for (int i = 0; i < 4; ++i) addSegment(db.get(), {i * 3.0, 500, 0}, {i * 3.0 + 1, 500, 0});
  EXPECT_EQ(select(lo, hi), expected);
  EXPECT_EQ(select(lo, hi), expected);
  // A window over part of the walk only.
  std::set<OdDbObjectId> part;
  for (const OdDbObjectId& id : expected) {
    OdDbEntityPtr e = OdDbEntity::cast(id.openObject().get());
    OdDbExtents ext;
    ASSERT_EQ(e->getGeomExtents(ext), eOk);
    if (ext.minPoint().x <= 205 && ext.maxPoint().x >= 95) part.insert(id);
  }
  EXPECT_EQ(select({95, -1, 0}, {205, 1, 0}), part);
}
