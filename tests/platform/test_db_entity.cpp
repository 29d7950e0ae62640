// Entities: layer by name, colour, the default hooks, attributes, listing; extents, grip
// records and the shared pointer.
#include <gtest/gtest.h>

#include <string>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbExtents.h"
#include "DbGripData.h"
#include "DbHostAppServices.h"
#include "DbLayerTableRecord.h"
#include "Gi/GiSubEntityTraits.h"
#include "OdError.h"
#include "OdHeap.h"
#include "SharedPtr.h"
#include "db_classes.h"

namespace {

// Gives each test a fresh database and restores the host's working database afterwards. That
// setting is global, and a test may point it at m_pDb, which is destroyed with the fixture; left
// in place, it would dangle in the next test.
class DbEntity : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRegisterClasses();
    m_pDb = OdDbDatabase::createObject();
    m_oldWorking = oddbHostApplicationServices()->workingDatabase();
  }
  void TearDown() override { oddbHostApplicationServices()->setWorkingDatabase(m_oldWorking); }
  OdDbDatabasePtr m_pDb;
  OdDbDatabase* m_oldWorking = nullptr;
};

// Without a database there is no layer record to point to, so the ID is null while the name still
// reads "0". The ID is filled in when the entity is added.
TEST_F(DbEntity, NewEntityIsOnLayerZeroByLayer) {
  OdDbEntityPtr pEnt = OdDbEntity::createObject();
  EXPECT_EQ(pEnt->colorIndex(), 256);
  EXPECT_EQ(pEnt->layer(), OdString(OD_T("0")));
  EXPECT_TRUE(pEnt->layerId().isNull());
  EXPECT_TRUE(pEnt->blockId().isNull());
  const OdDbObjectId id = m_pDb->addEntity(pEnt);
  ASSERT_FALSE(id.isNull());
  EXPECT_EQ(pEnt->layerId(), m_pDb->getLayerZeroId()) << "joining a database gives layer 0 of it";
}

TEST_F(DbEntity, SetLayerLooksInTheEntitysDatabase) {
  const OdDbObjectId notes = m_pDb->addLayer(OD_T("Notes"));
  OdDbEntityPtr pEnt = OdDbEntity::createObject();
  m_pDb->addEntity(pEnt);
  // The name is matched without regard to case, and layer() then reports the spelling stored in
  // the record, not the one passed in.
  EXPECT_EQ(pEnt->setLayer(OD_T("NOTES")), eOk);
  EXPECT_EQ(pEnt->layerId(), notes);
  EXPECT_EQ(pEnt->layer(), OdString(OD_T("Notes")));
}

TEST_F(DbEntity, SetLayerOfAnEntityInNoDatabaseUsesTheCurrentOne) {
  const OdDbObjectId notes = m_pDb->addLayer(OD_T("Notes"));
  OdDbEntityPtr pEnt = OdDbEntity::createObject();
  // With neither a database of its own nor a working one, the entity has nowhere to look the name
  // up, so the same call fails here and succeeds two lines on.
  oddbHostApplicationServices()->setWorkingDatabase(nullptr);
  EXPECT_EQ(pEnt->setLayer(OD_T("Notes")), eKeyNotFound) << "no current database";
  oddbHostApplicationServices()->setWorkingDatabase(m_pDb);
  EXPECT_EQ(pEnt->setLayer(OD_T("Notes")), eOk);
  EXPECT_EQ(pEnt->layerId(), notes);
  // Added to that database, it keeps the layer.
  m_pDb->addEntity(pEnt);
  EXPECT_EQ(pEnt->layerId(), notes);
}

// A layer ID is only good within its own database, so joining another one looks the layer up again
// by name. "Shared" exists there and is taken; "OnlyHere" does not, and the entity falls back to
// layer 0 instead of getting a new layer.
TEST_F(DbEntity, AnEntityMovingToAnotherDatabaseTakesTheLayerOfTheSameName) {
  OdDbDatabasePtr pOther = OdDbDatabase::createObject();
  const OdDbObjectId here = m_pDb->addLayer(OD_T("Shared"));
  const OdDbObjectId there = pOther->addLayer(OD_T("Shared"));
  m_pDb->addLayer(OD_T("OnlyHere"));
  OdDbEntityPtr a = OdDbEntity::createObject();
  OdDbEntityPtr b = OdDbEntity::createObject();
  oddbHostApplicationServices()->setWorkingDatabase(m_pDb);
  ASSERT_EQ(a->setLayer(OD_T("Shared")), eOk);
  ASSERT_EQ(b->setLayer(OD_T("OnlyHere")), eOk);
  EXPECT_EQ(a->layerId(), here);
  pOther->addEntity(a);
  pOther->addEntity(b);
  EXPECT_EQ(a->layerId(), there);
  EXPECT_EQ(b->layerId(), pOther->getLayerZeroId());
}

TEST_F(DbEntity, SetLayerFailuresChangeNothing) {
  const OdDbObjectId hidden = m_pDb->addLayer(OD_T("Hidden"));
  {
    // The layer is opened for write in a scope of its own, so the pointer is gone before setLayer
    // has to look at the record.
    OdDbObjectPtr pObj = hidden.openObject(OdDb::kForWrite);
    static_cast<OdDbLayerTableRecord*>(pObj.get())->setIsHidden(true);
  }
  const OdDbObjectId notes = m_pDb->addLayer(OD_T("Notes"));
  OdDbEntityPtr pEnt = OdDbEntity::createObject();
  m_pDb->addEntity(pEnt);
  // A layer other than 0 is the starting point, so a failed call that fell back to the default
  // would be noticed.
  ASSERT_EQ(pEnt->setLayer(notes), eOk);
  OdDbDatabasePtr pOther = OdDbDatabase::createObject();
  struct Case {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so the IDs a case may need come
    // in as arguments: first one that is not a layer, then a layer of another database.
    OdResult (*call)(OdDbEntity*, const OdDbObjectId&, const OdDbObjectId&);
    OdResult expected;
  };
  const Case cases[] = {
      {"unknown name",
       [](OdDbEntity* e, const OdDbObjectId&, const OdDbObjectId&) {
         return e->setLayer(OD_T("Nope"));
       },
       eKeyNotFound},
      {"hidden layer",
       [](OdDbEntity* e, const OdDbObjectId&, const OdDbObjectId&) {
         return e->setLayer(OD_T("Hidden"));
       },
       eInvalidInput},
      {"null id",
       [](OdDbEntity* e, const OdDbObjectId&, const OdDbObjectId&) {
         return e->setLayer(OdDbObjectId::kNull);
       },
       eNullObjectId},
      {"not a layer",
       [](OdDbEntity* e, const OdDbObjectId& block, const OdDbObjectId&) {
         return e->setLayer(block);
       },
       eKeyNotFound},
      {"layer of another database",
       [](OdDbEntity* e, const OdDbObjectId&, const OdDbObjectId& foreign) {
         return e->setLayer(foreign);
       },
       eKeyNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The model space ID is valid but names a block, and the foreign ID does name a layer; both
    // still count as not found in this database.
    EXPECT_EQ(c.call(pEnt.get(), m_pDb->getModelSpaceId(), pOther->getLayerZeroId()), c.expected);
    EXPECT_EQ(pEnt->layerId(), notes);
  }
  // The same layer by the same name as in the failing case, so only the two flags make the
  // difference.
  EXPECT_EQ(pEnt->setLayer(OD_T("Hidden"), true, true), eOk) << "hidden allowed when asked";
}

TEST_F(DbEntity, SetLayerNeedsWriteAccess) {
  m_pDb->addLayer(OD_T("Notes"));
  // The only pointer to the new entity is a temporary, gone after this line, so the entity can be
  // opened afresh for read below.
  const OdDbObjectId id = m_pDb->addEntity(OdDbEntity::createObject());
  OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject(OdDb::kForRead).get());
  EXPECT_THROW(pEnt->setLayer(OD_T("Notes")), OdError);
  EXPECT_EQ(pEnt->layer(), OdString(OD_T("0")));
}

// The stored index and the shown one part only at 256, where the layer's colour 1 is shown. Index
// 0, by block, is shown as 0.
TEST_F(DbEntity, ColourIndexRangeAndByLayer) {
  const OdDbObjectId red = m_pDb->addLayer(OD_T("Red"), 1);
  OdDbEntityPtr pEnt = OdDbEntity::createObject();
  m_pDb->addEntity(pEnt);
  pEnt->setLayer(red);
  EXPECT_EQ(pEnt->effectiveColorIndex(), 1) << "by layer shows the layer's colour";
  struct Case {
    OdUInt16 index;
    OdResult expected;
    OdUInt16 after;
    OdUInt16 shown;
  };
  // The rows run in order on one entity. The two refused values expect 256 to remain from the row
  // before them, so moving or inserting rows changes what they should find.
  const Case cases[] = {{0, eOk, 0, 0},
                        {7, eOk, 7, 7},
                        {255, eOk, 255, 255},
                        {256, eOk, 256, 1},
                        {257, eInvalidInput, 256, 1},
                        {0xFFFF, eInvalidInput, 256, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(pEnt->setColorIndex(c.index), c.expected);
    EXPECT_EQ(pEnt->colorIndex(), c.after);
    EXPECT_EQ(pEnt->effectiveColorIndex(), c.shown);
  }
}

TEST_F(DbEntity, DefaultHooksAnswerAsThePlatformEntity) {
  OdDbEntityPtr pEnt = OdDbEntity::createObject();
  OdDbExtents ext;
  EXPECT_EQ(pEnt->getGeomExtents(ext), eInvalidExtents);
  EXPECT_FALSE(ext.isValidExtents());
  EXPECT_EQ(pEnt->transformBy(OdGeMatrix3d::kIdentity), eNotApplicable);
  OdDbGripDataPtrArray grips;
  EXPECT_EQ(pEnt->getGripPoints(grips, 1.0, 3, OdGeVector3d::kZAxis, 0), eNotImplementedYet);
  EXPECT_TRUE(grips.isEmpty());
  OdGePoint3dArray points;
  OdIntArray osnapModes, geomIds;
  EXPECT_EQ(pEnt->getGripPoints(points, osnapModes, geomIds), eOk);
  EXPECT_TRUE(points.isEmpty());
  EXPECT_TRUE(osnapModes.isEmpty());
  EXPECT_TRUE(geomIds.isEmpty());
  EXPECT_EQ(pEnt->moveGripPointsAt(OdDbVoidPtrArray(), OdGeVector3d(1, 0, 0), 0),
            eNotImplementedYet);
  EXPECT_EQ(pEnt->moveGripPointsAt(OdIntArray(), OdGeVector3d(1, 0, 0)), eNotImplementedYet);
  EXPECT_TRUE(pEnt->worldDraw(nullptr));
}

// The public calls must end up in DbTestNote's subGetGeomExtents and subTransformBy. The corners
// are the smallest and largest of each coordinate on its own, so (1,2,3) and (-1,5,0) give
// (-1,2,0) and (1,5,3), neither minimum nor maximum being one of the points.
TEST_F(DbEntity, OverriddenHooksAreReachedThroughTheWrappers) {
  DbTestNotePtr pNote = DbTestNote::createObject();
  pNote->m_start.set(1, 2, 3);
  pNote->m_end.set(-1, 5, 0);
  OdDbExtents ext;
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  EXPECT_EQ(ext.minPoint(), OdGePoint3d(-1, 2, 0));
  EXPECT_EQ(ext.maxPoint(), OdGePoint3d(1, 5, 3));
  ASSERT_EQ(pNote->transformBy(OdGeMatrix3d::translation(OdGeVector3d(10, 0, 0))), eOk);
  EXPECT_EQ(pNote->m_start, OdGePoint3d(11, 2, 3));
}

// Traits that remember what the entity set.
class TestTraits : public OdGiDrawableTraits {
 public:
  void setColor(OdUInt16 c) override { m_color = c; }
  OdUInt16 color() const override { return m_color; }
  void setLayer(OdDbStub* l) override { m_layer = l; }
  OdDbStub* layer() const override { return m_layer; }
  // From here on the setters drop their value and the getters answer with a constant; only colour
  // and layer are remembered.
  void setLineType(OdDbStub*) override {}
  OdDbStub* lineType() const override { return nullptr; }
  void setFillType(OdGiFillType) override {}
  OdGiFillType fillType() const override { return kOdGiFillNever; }
  void setLineWeight(OdDb::LineWeight) override {}
  OdDb::LineWeight lineWeight() const override { return OdDb::kLnWtByLayer; }
  void setLineTypeScale(double) override {}
  double lineTypeScale() const override { return 1.0; }
  void setThickness(double) override {}
  double thickness() const override { return 0.0; }
  void setSelectionMarker(OdGsMarker) override {}
  OdGsMarker selectionMarker() const override { return -1; }
  void setDrawFlags(OdUInt32) override {}
  OdUInt32 drawFlags() const override { return 0; }

  // Both start at values the test does not expect, so its checks pass only if setAttributes really
  // wrote them.
  OdUInt16 m_color = 0;
  OdDbStub* m_layer = nullptr;
};

TEST_F(DbEntity, SetAttributesGivesColourAndLayerWithoutRegenFlag) {
  const OdDbObjectId layer = m_pDb->addLayer(OD_T("L"));
  OdDbEntityPtr pEnt = OdDbEntity::createObject();
  m_pDb->addEntity(pEnt);
  pEnt->setLayer(layer);
  pEnt->setColorIndex(3);
  TestTraits traits;
  // The result is a set of bits, hence the single flags are tested rather than the whole value.
  const OdUInt32 flags = pEnt->setAttributes(&traits);
  EXPECT_EQ(traits.m_color, 3);
  EXPECT_EQ(traits.m_layer, layer.stub());
  EXPECT_TRUE(flags & OdGiDrawable::kDrawableIsAnEntity);
  EXPECT_FALSE(flags & OdGiDrawable::kDrawableRegenDraw);
}

// The print hook is a plain function pointer and cannot carry state, so the text is gathered in a
// global. Each use has to clear it first.
std::wstring g_printed;
void capturePrint(const OdString& text) {
  g_printed += text.c_str();
}

TEST_F(DbEntity, ListPrintsTheCommonDataThroughTheHostsPrinter) {
  OdDbEntityPtr pEnt = OdDbEntity::createObject();
  m_pDb->addLayer(OD_T("Notes"));
  const OdDbObjectId id = m_pDb->addEntity(pEnt, m_pDb->getPaperSpaceId());
  pEnt->setLayer(OD_T("Notes"));
  pEnt->setColorIndex(5);
  g_printed.clear();
  odSetPrintHook(&capturePrint);
  pEnt->list();
  // The hook is taken out before the checks, so later output does not end up in the captured text.
  odSetPrintHook(nullptr);
  wchar_t handle[32];
  // The handle is expected in upper-case hexadecimal without leading zeros: 42 would read 2A.
  swprintf(handle, 32, L"Handle = %llX", static_cast<unsigned long long>(id.handle()));
  for (const std::wstring& part :
       {std::wstring(L"OdDbEntity"), std::wstring(L"Layer: \"Notes\""),
        std::wstring(L"Paper space"), std::wstring(handle), std::wstring(L"Color: 5")}) {
    // The parts are looked for one by one, so their order and the text between them are free to
    // change.
    EXPECT_NE(g_printed.find(part), std::wstring::npos)
        << "missing: " << std::string(part.begin(), part.end());
  }
  g_printed.clear();
  odSetPrintHook(&capturePrint);
  // An entity in no database has no handle to print, and its colour 256 is spelled out as a word.
  OdDbEntity::createObject()->list();
  odSetPrintHook(nullptr);
  EXPECT_NE(g_printed.find(L"Color: BYLAYER"), std::wstring::npos);
  EXPECT_NE(g_printed.find(L"Handle = none"), std::wstring::npos);
}

// ---- extents ---------------------------------------------------------------------------------

TEST(DbExtents, NewBoxIsEmptyWithHugeCorners) {
  // The minimum lies above the maximum, which is what marks the box as empty.
  OdDbExtents ext;
  EXPECT_FALSE(ext.isValidExtents());
  EXPECT_EQ(ext.minPoint(), OdGePoint3d(1e20, 1e20, 1e20));
  EXPECT_EQ(ext.maxPoint(), OdGePoint3d(-1e20, -1e20, -1e20));
}

TEST(DbExtents, FirstPointBecomesBothCornersThenTheBoxGrows) {
  OdDbExtents ext;
  ext.addPoint(OdGePoint3d(1, 2, 3));
  EXPECT_TRUE(ext.isValidExtents());
  EXPECT_EQ(ext.minPoint(), OdGePoint3d(1, 2, 3));
  EXPECT_EQ(ext.maxPoint(), OdGePoint3d(1, 2, 3));
  ext.addPoint(OdGePoint3d(-1, 5, 3));
  EXPECT_EQ(ext.minPoint(), OdGePoint3d(-1, 2, 3));
  EXPECT_EQ(ext.maxPoint(), OdGePoint3d(1, 5, 3));
}

// An empty box has corners at 1e20 and -1e20; merged like ordinary points they would blow the
// result up, so it has to be skipped. In the last step (0,0,0)-(1,1,1) and (-2,0,0)-(0,3,0) join
// to (-2,0,0)-(1,3,1).
TEST(DbExtents, AddExtIgnoresEmptyBoxes) {
  OdDbExtents a(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 1));
  a.addExt(OdDbExtents());
  EXPECT_EQ(a.maxPoint(), OdGePoint3d(1, 1, 1));
  OdDbExtents b;
  b.addExt(a);
  EXPECT_EQ(b.minPoint(), OdGePoint3d(0, 0, 0));
  b.addExt(OdDbExtents(OdGePoint3d(-2, 0, 0), OdGePoint3d(0, 3, 0)));
  EXPECT_EQ(b.minPoint(), OdGePoint3d(-2, 0, 0));
  EXPECT_EQ(b.maxPoint(), OdGePoint3d(1, 3, 1));
}

TEST(DbExtents, SetRefusesInvertedCorners) {
  OdDbExtents ext;
  // One inverted axis is enough to be refused: x runs from 1 to 0 while y and z are in order. The
  // box stays empty.
  EXPECT_EQ(ext.set(OdGePoint3d(1, 0, 0), OdGePoint3d(0, 1, 1)), eInvalidExtents);
  EXPECT_FALSE(ext.isValidExtents());
  EXPECT_EQ(ext.set(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 1)), eOk);
  EXPECT_TRUE(ext.contains(OdGePoint3d(0.5, 0.5, 0.5)));
  EXPECT_FALSE(ext.contains(OdGePoint3d(1.5, 0.5, 0.5)));
}

// A quarter turn takes (x,y) to (-y,x), so the corners (2,0), (0,1) and (2,1) go to (0,2), (-1,0)
// and (-1,2). The new box is built around the turned corners, since the old minimum and maximum no
// longer play those parts.
TEST(DbExtents, TransformTakesAllCorners) {
  OdDbExtents ext(OdGePoint3d(0, 0, 0), OdGePoint3d(2, 1, 0));
  ext.transformBy(OdGeMatrix3d::rotation(M_PI / 2, OdGeVector3d::kZAxis, OdGePoint3d::kOrigin));
  EXPECT_TRUE(ext.minPoint().isEqualTo(OdGePoint3d(-1, 0, 0)));
  EXPECT_TRUE(ext.maxPoint().isEqualTo(OdGePoint3d(0, 2, 0)));
}

// ---- grip records and the shared pointer -----------------------------------------------------

int g_gripDeletes = 0;
// Counts destructions, which lets the tests see when a record is freed even though they hold it
// through pointers to the base class.
class CountedGrip : public OdDbGripData {
 public:
  ~CountedGrip() override { ++g_gripDeletes; }
};

// Exists only for its address; the test compares it and does not call it.
void drawNothing(OdDbGripData*, OdGiViewportDraw*, const OdDbObjectId&,
                 OdDbGripOperations::DrawType, OdGePoint3d*, int) {}

TEST(DbGripData, DefaultsAndSetters) {
  OdDbGripData grip;
  EXPECT_EQ(grip.appData(), nullptr);
  EXPECT_EQ(grip.viewportDraw(), nullptr);
  EXPECT_EQ(grip.worldDraw(), nullptr);
  EXPECT_EQ(grip.hotGripFunc(), nullptr);
  // The pointer is just a number in disguise and must not be dereferenced; the test only checks
  // that it comes back unchanged.
  grip.setAppData(reinterpret_cast<void*>(std::intptr_t(3)));
  grip.setGripPoint(OdGePoint3d(1, 2, 3));
  grip.setViewportDraw(&drawNothing);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(grip.appData()), 3);
  EXPECT_EQ(grip.gripPoint(), OdGePoint3d(1, 2, 3));
  EXPECT_EQ(grip.viewportDraw(), &drawNothing);
}

TEST(DbGripData, SharedRecordsAreFreedWithTheLastOwner) {
  // Read before the array exists, so the final comparison also covers the array's own storage, not
  // just the record and its counter.
  const long before = odrxLiveBlockCount();
  g_gripDeletes = 0;
  {
    OdDbGripDataPtrArray grips;
    {
      OdSharedPtr<OdDbGripData> p(new CountedGrip);
      EXPECT_EQ(p.numRefs(), 1);
      grips.append(p);
      EXPECT_EQ(p.numRefs(), 2);
      OdSharedPtr<OdDbGripData> copy = p;
      EXPECT_EQ(copy.get(), p.get());
      EXPECT_EQ(p.numRefs(), 3);
    }
    // p and copy are gone with the inner scope, which brings the count from 3 down to the array's
    // single share.
    EXPECT_EQ(grips[0].numRefs(), 1);
    EXPECT_EQ(g_gripDeletes, 0);
    EXPECT_GT(odrxLiveBlockCount(), before) << "record and counter on the platform heap";
  }
  EXPECT_EQ(g_gripDeletes, 1);
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

TEST(DbGripData, SharedPointerAssignmentAndNull) {
  g_gripDeletes = 0;
  OdSharedPtr<OdDbGripData> empty;
  EXPECT_TRUE(empty.isNull());
  EXPECT_EQ(empty.numRefs(), 0);
  OdSharedPtr<OdDbGripData> a(new CountedGrip);
  OdSharedPtr<OdDbGripData> b(new CountedGrip);
  a = b;
  EXPECT_EQ(g_gripDeletes, 1) << "a's first record had no other owner";
  EXPECT_EQ(a.numRefs(), 2);
  // Self-assignment must not let go of the record before taking it again; the count stays at 2.
  a = a;
  EXPECT_EQ(a.numRefs(), 2);
  // Assigning a raw null gives up b's share only, so the record lives on through a until the next
  // assignment.
  b = static_cast<OdDbGripData*>(nullptr);
  EXPECT_EQ(a.numRefs(), 1);
  a = OdSharedPtr<OdDbGripData>();
  EXPECT_EQ(g_gripDeletes, 2);
}

}  // namespace
