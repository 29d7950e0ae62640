// Releasing a database: what outlives it (objects and IDs held elsewhere) stays valid and in
// no database, objects that hold each other go exactly once, and nothing is left behind.
#include <gtest/gtest.h>

#include <vector>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "OdError.h"
#include "OdHeap.h"
#include "db_classes.h"

namespace {

// An entity that holds another object of its database, and notes what it sees of it as it is
// destroyed.
class Holder : public OdDbEntity {
 public:
  static OdSmartPtr<Holder> make() { return OdSmartPtr<Holder>(new Holder, kOdRxObjAttach); }
  OdDbObjectPtr m_pHeld;
  OdDbObjectId m_heldId;
  struct Seen {
    bool heldHadDatabase = true;
    bool heldOpened = true;
  };
  static std::vector<Seen> s_seen;
  ~Holder() override {
    Seen seen;
    seen.heldHadDatabase = !m_pHeld.isNull() && m_pHeld->database() != nullptr;
    seen.heldOpened = !m_heldId.openObject().isNull();
    s_seen.push_back(seen);
  }
};
std::vector<Holder::Seen> Holder::s_seen;

class DbRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRegisterClasses();
    Holder::s_seen.clear();
  }
};

TEST_F(DbRelease, AnObjectHeldElsewhereOutlivesItsDatabaseInNone) {
  const long blocks = odrxLiveBlockCount();
  {
    OdDbObjectId id;
    OdDbObjectPtr pKept;
    {
      OdDbDatabasePtr pDb = OdDbDatabase::createObject();
      DbTestNotePtr p = DbTestNote::createObject();
      p->m_text = OD_T("kept");
      id = pDb->addEntity(p, pDb->getModelSpaceId());
      p.release();
      for (int i = 0; i < 100; ++i)
        pDb->addEntity(DbTestNote::createObject(), pDb->getModelSpaceId());
      pKept = id.openObject(OdDb::kForRead);
      ASSERT_FALSE(pKept.isNull());
    }
    // The database is gone: the object stays, in no database, and is writable as such.
    EXPECT_EQ(pKept->database(), nullptr);
    EXPECT_FALSE(pKept->isDBRO());
    EXPECT_TRUE(pKept->isWriteEnabled());
    EXPECT_EQ(static_cast<DbTestNote*>(pKept.get())->m_text, OdString(OD_T("kept")));
    // The ID keeps its handle and opens nothing.
    EXPECT_FALSE(id.isNull());
    EXPECT_NE(id.handle(), 0u);
    EXPECT_EQ(id.database(), nullptr);
    OdDbObjectPtr pAgain;
    EXPECT_EQ(id.openObject(pAgain), eKeyNotFound);
    EXPECT_TRUE(pAgain.isNull());
  }
  EXPECT_EQ(odrxLiveBlockCount(), blocks);
}

// IDs kept from several parts of a big database: each keeps its handle after the database is
// gone, and the memory behind them goes only with the last of them.
TEST_F(DbRelease, IdsKeptFromABigDatabaseStayValidUntilTheLastGoes) {
  const long blocks = odrxLiveBlockCount();
  std::vector<OdDbObjectId> kept;
  std::vector<OdDbHandle> handles;
  {
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    std::vector<OdDbObjectId> all;
    for (int i = 0; i < 2500; ++i)
      all.push_back(pDb->addEntity(DbTestNote::createObject(), pDb->getModelSpaceId()));
    for (size_t i : {0u, 996u, 997u, 1996u, 1997u, 2499u}) {
      kept.push_back(all[i]);
      handles.push_back(all[i].handle());
    }
  }
  const long held = odrxLiveBlockCount();
  EXPECT_GT(held, blocks);
  while (!kept.empty()) {
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].handle(), handles[i]);
      EXPECT_EQ(kept[i].database(), nullptr);
      EXPECT_TRUE(kept[i].openObject().isNull());
    }
    EXPECT_GT(odrxLiveBlockCount(), blocks) << kept.size() << " IDs still kept";
    kept.erase(kept.begin());
    handles.erase(handles.begin());
  }
  EXPECT_EQ(odrxLiveBlockCount(), blocks);
}

// A walk that asks for memory ahead (OdDbObjectId::prefetchAhead) opens what a plain walk
// opens, over null IDs, the last steps of the array and IDs whose database has gone; it reads
// nothing outside the array it is given (the sanitizer build checks).
TEST_F(DbRelease, WalksAskingAheadOpenWhatPlainWalksOpen) {
  std::vector<OdDbObjectId> ids;
  std::vector<OdDbHandle> expected;
  {
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    for (int i = 0; i < 60; ++i) {
      ids.push_back(i % 7 == 3
                        ? OdDbObjectId()
                        : pDb->addEntity(DbTestNote::createObject(), pDb->getModelSpaceId()));
      expected.push_back(ids.back().isNull() ? 0 : ids.back().handle());
    }
    for (size_t count : {ids.size(), size_t(20), size_t(9), size_t(1)}) {
      for (size_t i = 0; i < count; ++i) {
        OdDbObjectId::prefetchAhead(ids.data(), count, i);
        const OdDbObjectPtr pObj = ids[i].openObject();
        EXPECT_EQ(pObj.isNull() ? 0 : pObj->objectId().handle(), expected[i]) << i;
      }
    }
    OdDbObjectId::prefetchAhead(nullptr, 0, 0);
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    OdDbObjectId::prefetchAhead(ids.data(), ids.size(), i);
    EXPECT_TRUE(ids[i].openObject().isNull()) << i;
  }
}

// Objects that hold others of their database, before and after them in handle order: each
// goes once, and none of their destructors reaches the database through what it holds.
TEST_F(DbRelease, ObjectsHoldingEachOtherGoOnceAndSeeNoDatabase) {
  const long blocks = odrxLiveBlockCount();
  {
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    std::vector<OdDbObjectId> notes;
    for (int i = 0; i < 3; ++i)
      notes.push_back(pDb->addEntity(DbTestNote::createObject(), pDb->getModelSpaceId()));
    // Holders of an earlier note and of a later one, and one holding a holder.
    std::vector<OdSmartPtr<Holder>> holders;
    for (int i = 0; i < 3; ++i) {
      holders.push_back(Holder::make());
      pDb->addEntity(holders.back(), pDb->getModelSpaceId());
    }
    notes.push_back(pDb->addEntity(DbTestNote::createObject(), pDb->getModelSpaceId()));
    const OdDbObjectId held[3] = {notes[0], notes[3], holders[0]->objectId()};
    for (int i = 0; i < 3; ++i) {
      holders[i]->m_heldId = held[i];
      holders[i]->m_pHeld = held[i].openObject(OdDb::kForRead);
      ASSERT_FALSE(holders[i]->m_pHeld.isNull());
    }
    holders.clear();
  }
  ASSERT_EQ(Holder::s_seen.size(), 3u);
  for (const Holder::Seen& seen : Holder::s_seen) {
    EXPECT_FALSE(seen.heldHadDatabase);
    EXPECT_FALSE(seen.heldOpened);
  }
  EXPECT_EQ(odrxLiveBlockCount(), blocks);
}

}  // namespace
