// The modification count of database objects: what moves it and what leaves it standing, so
// that a reader who keeps something derived from an object can tell when it is out of date.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "DbCircle.h"
#include "DbDatabase.h"
#include "DbExtents.h"
#include "DbFiler.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"

namespace {

// One action on a circle that lives in a database and is closed when the action starts.
struct CountCase {
  // Becomes the test's name through the generator at the end of the table, so it must be unique
  // there and hold only characters that GoogleTest accepts in a name: letters, digits and
  // underscores.
  const char* name;
  // Gets the id, not an open circle, so each row picks its own open mode. Whatever it opens must
  // be closed again by the time it returns, because the test body checks the open mode right
  // afterwards.
  std::function<void(const OdDbObjectId&)> action;
  bool counts;  // whether the action moves the count
};

void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.name;
}

// Throws when the id gives no circle, so callers can chain a call onto the result without testing
// for null. The second argument of openObject lets erased objects through as well. The returned
// pointer keeps the circle open; used as a temporary, it closes the circle at the end of the full
// statement.
OdDbCirclePtr openCircle(const OdDbObjectId& id, OdDb::OpenMode mode) {
  OdDbCirclePtr pCircle = OdDbCircle::cast(id.openObject(mode, true).get());
  if (pCircle.isNull()) throw OdError(eKeyNotFound);
  return pCircle;
}

// The count has already moved while the circle is built and added, so the tests compare with a
// count read beforehand and not with a fixed number.
class ModificationCount : public ::testing::TestWithParam<CountCase> {
 protected:
  void SetUp() override {
    m_pDb = OdDbDatabase::createObject();
    OdDbCirclePtr pCircle = OdDbCircle::createObject();
    pCircle->setCenter(OdGePoint3d(1, 2, 0));
    pCircle->setRadius(3);
    // The local pointer goes when SetUp returns, which closes the circle, so the tests start from
    // an object that nobody has open.
    m_id = m_pDb->addEntity(pCircle, m_pDb->getModelSpaceId());
  }
  // The count of the closed circle, read without changing its open state for good.
  OdUInt64 count() const {
    // This pointer is local, so the read opening ends on return and the next caller finds the
    // circle closed.
    OdDbObjectPtr pObj = m_id.openObject(OdDb::kForRead, true);
    return pObj->modificationCount();
  }
  OdDbDatabasePtr m_pDb;
  OdDbObjectId m_id;
};

TEST_P(ModificationCount, MovesExactlyWhenTheObjectMayHaveChanged) {
  const OdUInt64 before = count();
  // Each call of count() opens and closes the circle for read. If that alone moved the count, the
  // comparison after the action would prove nothing, so the test stops here.
  ASSERT_EQ(count(), before) << "reading the count moved it";
  GetParam().action(m_id);
  OdDbObjectPtr pObj = m_id.openObject(OdDb::kForRead, true);
  ASSERT_FALSE(pObj.isNull());
  // This read opening would not lower the mode of a circle still open for write, so a write
  // opening kept alive by the action shows up here as kForWrite.
  EXPECT_EQ(pObj->openMode(), OdDb::kForRead) << "the action left the circle open";
  // Only the direction is checked, not the size of the step: one action may count several times,
  // for example for the setter and again for the closing.
  if (GetParam().counts)
    EXPECT_GT(pObj->modificationCount(), before);
  else
    EXPECT_EQ(pObj->modificationCount(), before);
}

// The rows divide by access, not by effect: those marked false only get read access, those marked
// true all gain write access at some point. OpenForWriteAlone calls no setter and still counts,
// since a holder with write access could change the object without the count being told.
INSTANTIATE_TEST_SUITE_P(
    Actions, ModificationCount,
    ::testing::Values(
        CountCase{"OpenForRead", [](const OdDbObjectId& id) { openCircle(id, OdDb::kForRead); },
                  false},
        CountCase{"ReadEveryProperty",
                  [](const OdDbObjectId& id) {
                    OdDbCirclePtr c = openCircle(id, OdDb::kForRead);
                    EXPECT_EQ(c->center(), OdGePoint3d(1, 2, 0));
                    EXPECT_EQ(c->radius(), 3.0);
                    EXPECT_EQ(c->colorIndex(), 256);
                    EXPECT_FALSE(c->layer().isEmpty());
                  },
                  false},
        CountCase{"AskForExtents",
                  [](const OdDbObjectId& id) {
                    OdDbExtents ext;
                    EXPECT_EQ(openCircle(id, OdDb::kForRead)->getGeomExtents(ext), eOk);
                  },
                  false},
        CountCase{"Draw",
                  [](const OdDbObjectId& id) {
                    OdGiRecorder recorder;
                    recorder.draw(openCircle(id, OdDb::kForRead).get());
                    EXPECT_FALSE(recorder.empty());
                  },
                  false},
        CountCase{"FileOut",
                  [](const OdDbObjectId& id) {
                    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
                    EXPECT_EQ(openCircle(id, OdDb::kForRead)->dwgOutFields(pFiler), eOk);
                  },
                  false},
        CountCase{"Clone", [](const OdDbObjectId& id) { openCircle(id, OdDb::kForRead)->clone(); },
                  false},
        CountCase{"RefusedSetterOnAReadOpening",
                  [](const OdDbObjectId& id) {
                    OdDbCirclePtr c = openCircle(id, OdDb::kForRead);
                    // The setter is called but refused, so the refusal has to come before anything
                    // is counted.
                    EXPECT_THROW(c->setRadius(9), OdError);
                  },
                  false},
        CountCase{"OpenForWriteAlone",
                  [](const OdDbObjectId& id) { openCircle(id, OdDb::kForWrite); }, true},
        CountCase{"Setter",
                  [](const OdDbObjectId& id) { openCircle(id, OdDb::kForWrite)->setRadius(4); },
                  true},
        CountCase{"TransformBy",
                  [](const OdDbObjectId& id) {
                    openCircle(id, OdDb::kForWrite)
                        ->transformBy(OdGeMatrix3d::translation(OdGeVector3d(5, 0, 0)));
                  },
                  true},
        CountCase{"UpgradeOpen",
                  [](const OdDbObjectId& id) {
                    OdDbCirclePtr c = openCircle(id, OdDb::kForRead);
                    // Write access gained after a read opening counts like a write opening, even
                    // though no setter follows.
                    EXPECT_EQ(c->upgradeOpen(), eOk);
                  },
                  true},
        CountCase{"EraseAndBringBack",
                  [](const OdDbObjectId& id) {
                    OdDbCirclePtr c = openCircle(id, OdDb::kForWrite);
                    EXPECT_EQ(c->erase(true), eOk);
                    // The circle ends as it began, not erased and with the same geometry, yet the
                    // count has to move: it records that a change was possible and does not
                    // compare states.
                    EXPECT_EQ(c->erase(false), eOk);
                  },
                  true},
        CountCase{"FileIn",
                  [](const OdDbObjectId& id) {
                    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
                    OdDbCirclePtr c = openCircle(id, OdDb::kForWrite);
                    ASSERT_EQ(c->dwgOutFields(pFiler), eOk);
                    // Puts the filer back at its start, so that dwgInFields reads the data just
                    // written and not from the end of it. The circle gets its own values back, and
                    // that still counts.
                    pFiler->rewind();
                    EXPECT_EQ(c->dwgInFields(pFiler), eOk);
                  },
                  true}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// A reader that looks at the count while the object is open for write still sees it move once
// the writer is done, whether or not each change went through assertWriteEnabled.
TEST_F(ModificationCount, ClosingAfterWriteAccessCountsAgain) {
  // Declared outside the block so that it outlives the write opening. These TEST_F tests share the
  // parameterised fixture but have no parameter, so GetParam must not be called in them.
  OdUInt64 seenWhileOpen = 0;
  {
    OdDbCirclePtr c = openCircle(m_id, OdDb::kForWrite);
    c->setRadius(5);
    // Taken after the setter, so opening and setting are already included and the larger value
    // below can only come from closing.
    seenWhileOpen = c->modificationCount();
  }
  EXPECT_GT(count(), seenWhileOpen);
}

TEST_F(ModificationCount, DowngradingEndsWriteAccessAndCounts) {
  OdDbCirclePtr c = openCircle(m_id, OdDb::kForWrite);
  c->setRadius(5);
  const OdUInt64 seenWhileOpen = c->modificationCount();
  // The same pointer stays valid and now holds a read opening, so the next count is read without
  // closing the circle in between.
  ASSERT_EQ(c->downgradeOpen(), eOk);
  EXPECT_GT(c->modificationCount(), seenWhileOpen);
  // Read after the downgrade so that only the release of a read opening lies between this value
  // and the last check. Closing after write access counts; closing after read access must not.
  const OdUInt64 afterDowngrade = c->modificationCount();
  c.release();
  EXPECT_EQ(count(), afterDowngrade) << "closing a read opening counted";
}

// Stands outside the fixture because the circle there is already in a database, while this test
// needs the count from creation onwards.
TEST(ModificationCountOfNewObjects, ChangesBeforeAndWhileAddingCount) {
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  OdDbCirclePtr pCircle = OdDbCircle::createObject();
  EXPECT_EQ(pCircle->modificationCount(), 0u) << "a new object starts at 0";
  pCircle->setRadius(2);  // an object in no database counts its changes too
  const OdUInt64 beforeAdding = pCircle->modificationCount();
  EXPECT_GT(beforeAdding, 0u);
  const OdDbObjectId id = pDb->addEntity(pCircle, pDb->getModelSpaceId());
  // The creator's pointer keeps the new entity open for write, which counts.
  EXPECT_GT(pCircle->modificationCount(), beforeAdding);
  const OdUInt64 whileHeld = pCircle->modificationCount();
  pCircle->setRadius(3);
  EXPECT_GT(pCircle->modificationCount(), whileHeld);
  // The last value seen while the creator's pointer still holds the entity open for write.
  // Releasing that pointer ends the write access, so the count read afterwards must be higher.
  const OdUInt64 lastSeen = pCircle->modificationCount();
  pCircle.release();
  OdDbObjectPtr pObj = id.openObject();
  EXPECT_GT(pObj->modificationCount(), lastSeen);
}

}  // namespace
