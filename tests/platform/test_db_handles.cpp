// The database's handle table: handles found again whatever their spread, new handles that
// never collide, objects counted, and a drawing released whole, its objects under handles far
// apart included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbCircle.h"
#include "DbDatabase.h"
#include "DbFiles.h"
#include "OdHeap.h"
#include "db_classes.h"

namespace {

class DbHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRegisterClasses();
    m_pDb = OdDbDatabase::createObject();
  }
  OdDbObjectId addNote() { return m_pDb->addEntity(DbTestNote::createObject()); }
  OdDbDatabasePtr m_pDb;
};

// Bare handles (a reference read before its object, say) at the spreads a file can give:
// next to the objects, a little beyond them, far beyond, at the top of the range.
TEST_F(DbHandles, EveryHandleIsFoundAgainAndOnlyItself) {
  struct Case {
    const char* name;
    OdDbHandle handle;
  };
  const Case cases[] = {
      {"next to the objects", 40},        {"a little beyond", 900},
      {"beyond the array's reach", 5000}, {"far beyond", OdDbHandle(1) << 40},
      {"at the top", ~OdDbHandle(0) - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OdDbObjectId made = m_pDb->getOdDbObjectId(c.handle, true);
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.handle(), c.handle);
    EXPECT_EQ(made.database(), m_pDb.get());
    const OdDbDatabase* pConst = m_pDb.get();
    EXPECT_EQ(pConst->getOdDbObjectId(c.handle), made);
    EXPECT_EQ(m_pDb->getOdDbObjectId(c.handle, true), made) << "made once";
    EXPECT_TRUE(pConst->getOdDbObjectId(c.handle - 1).isNull());
    EXPECT_TRUE(pConst->getOdDbObjectId(c.handle + 1).isNull());
  }
  EXPECT_TRUE(m_pDb->getOdDbObjectId(0, true).isNull()) << "handle 0 names nothing";
}

// A handle first kept apart stays found once the drawing has grown past it, and the handles
// given out meanwhile pass over it.
TEST_F(DbHandles, AHandleFarAheadIsFoundWhenTheDrawingGrowsPastIt) {
  const OdDbHandle ahead = m_pDb->handseed() + 3000;
  const OdDbObjectId early = m_pDb->getOdDbObjectId(ahead, true);
  ASSERT_FALSE(early.isNull());
  // The seed moved past the bare handle, so new objects never take it.
  EXPECT_GT(m_pDb->handseed(), ahead);
  // Bare handles below it up to the seed, so that the table fills up to and past it.
  for (OdDbHandle h = 1; h < ahead; ++h) m_pDb->getOdDbObjectId(h, true);
  std::vector<OdDbObjectId> ids;
  for (int i = 0; i < 5000; ++i) ids.push_back(addNote());
  EXPECT_EQ(static_cast<const OdDbDatabase*>(m_pDb.get())->getOdDbObjectId(ahead), early);
  for (const OdDbObjectId& id : ids) {
    ASSERT_NE(id.handle(), ahead);
    ASSERT_EQ(static_cast<const OdDbDatabase*>(m_pDb.get())->getOdDbObjectId(id.handle()), id);
  }
  EXPECT_EQ(ids.back().handle() + 1, m_pDb->handseed());
}

TEST_F(DbHandles, NumObjectsCountsObjectsNotBareHandles) {
  const size_t start = m_pDb->numObjects();  // layer 0 and the two spaces
  EXPECT_EQ(start, 3u);
  for (int i = 0; i < 20; ++i) addNote();
  m_pDb->getOdDbObjectId(OdDbHandle(1) << 36, true);
  m_pDb->getOdDbObjectId(m_pDb->handseed() + 10, true);
  EXPECT_EQ(m_pDb->numObjects(), start + 20);
}

// A drawing read with handles near and far apart gives every heap block back when it goes,
// and an ID kept from it still points at a stub that knows its object is gone.
TEST_F(DbHandles, ADrawingWithHandlesFarApartIsReleasedWhole) {
  const char* const handles[] = {"2A", "2B", "1000", "FFFFFF", "7FFFFFFFFFFFFFF"};
  std::string dxf = "  0\nSECTION\n  2\nENTITIES\n";
  for (const char* h : handles)
    dxf += std::string("  0\nCIRCLE\n  5\n") + h +
           "\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n0\n 20\n0\n 30\n0\n 40\n2\n";
  dxf += "  0\nENDSEC\n  0\nEOF\n";
  const long before = odrxLiveBlockCount();
  OdDbObjectId kept;
  {
    int skipped = -1;
    OdDbDatabasePtr pDb = odReadDxf(dxf, &skipped);
    ASSERT_FALSE(pDb.isNull());
    EXPECT_EQ(skipped, 0);
    const OdDbDatabase* pConst = pDb.get();
    for (const char* h : handles) {
      SCOPED_TRACE(h);
      const OdDbObjectId id = pConst->getOdDbObjectId(std::stoull(h, nullptr, 16));
      ASSERT_TRUE(id.isValid());
      EXPECT_NE(OdDbCircle::cast(id.openObject().get()).get(), nullptr);
    }
    EXPECT_EQ(pDb->entityIds(pDb->getModelSpaceId()).length(), 5u);
    kept = pConst->getOdDbObjectId(0x7FFFFFFFFFFFFFFull);
    ASSERT_FALSE(kept.isNull());
  }
  EXPECT_EQ(kept.database(), nullptr);
  EXPECT_FALSE(kept.isValid());
  EXPECT_EQ(kept.handle(), 0x7FFFFFFFFFFFFFFull);
  kept.setNull();
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

}  // namespace
