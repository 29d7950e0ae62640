// The database: object IDs, open modes and closing, erasing, copies, handles, the current
// database, entity names and the graphics flush.
#include <gtest/gtest.h>

#include "DbBlockTableRecord.h"
#include "DbDatabase.h"
#include "DbEntityName.h"
#include "DbHostAppServices.h"
#include "DbLayerTableRecord.h"
#include "DbProxyEntity.h"
#include "DbTransactionManager.h"
#include "OdError.h"
#include "OdHeap.h"
#include "RxInit.h"
#include "db_classes.h"

namespace {

// Gives each test a fresh database in m_pDb, which is why tests can expect fixed starting counts
// such as one layer, two blocks and an empty model space. Several tests release m_pDb themselves
// to see what outlives the database.
class DbObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs once per test, so this call is repeated within one process and has to bear that.
    dbTestRegisterClasses();
    m_pDb = OdDbDatabase::createObject();
  }
  // Adds a test note to model space and lets the creator's reference go: the note is closed.
  OdDbObjectId addClosedNote() {
    DbTestNotePtr pNote = DbTestNote::createObject();
    pNote->m_text = OD_T("resident");
    // Model space is named explicitly so that the note does not depend on the current space, which
    // the one-argument addEntity uses.
    return m_pDb->addEntity(pNote, m_pDb->getModelSpaceId());
  }
  OdDbDatabasePtr m_pDb;
};

TEST_F(DbObjects, NewDatabaseHasLayerZeroAndBothSpaces) {
  EXPECT_FALSE(m_pDb->getModelSpaceId().isNull());
  EXPECT_FALSE(m_pDb->getPaperSpaceId().isNull());
  EXPECT_NE(m_pDb->getModelSpaceId(), m_pDb->getPaperSpaceId());
  EXPECT_EQ(m_pDb->currentSpaceId(), m_pDb->getModelSpaceId());
  EXPECT_TRUE(m_pDb->hasLayer(OD_T("0")));
  EXPECT_EQ(m_pDb->getLayerId(OD_T("0")), m_pDb->getLayerZeroId());
  EXPECT_EQ(m_pDb->getBlockId(OD_T("*model_space")), m_pDb->getModelSpaceId());
  // Layer 0 is the only layer and the two spaces are the only blocks, so a test that adds one
  // layer expects two.
  EXPECT_EQ(m_pDb->layerIds().length(), 1u);
  EXPECT_EQ(m_pDb->blockIds().length(), 2u);
}

TEST_F(DbObjects, ReadingAClosedResidentObjectThrows) {
  const OdDbObjectId id = addClosedNote();
  ASSERT_FALSE(id.isNull());
  // A raw pointer holds no reference and so does not keep the object open. It stays usable after
  // the inner scope because the database still owns the note.
  OdDbObject* pRaw = nullptr;
  {
    OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
    ASSERT_FALSE(pObj.isNull());
    pRaw = pObj.get();
    EXPECT_TRUE(pRaw->isReadEnabled());
    EXPECT_NO_THROW(pRaw->assertReadEnabled());
  }
  // The database still holds the object, but nobody has it open.
  EXPECT_EQ(pRaw->openMode(), OdDb::kNotOpen);
  EXPECT_FALSE(pRaw->isReadEnabled());
  // The error is caught by hand rather than with EXPECT_THROW because its code matters too. FAIL()
  // leaves the test at once if nothing was thrown.
  try {
    pRaw->assertReadEnabled();
    FAIL() << "no error";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotOpenForRead);
  }
  try {
    // The object is closed to both kinds of access, but each check reports its own code, so a
    // caller can tell which access was missing.
    pRaw->assertWriteEnabled();
    FAIL() << "no error";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotOpenForWrite);
  }
}

TEST_F(DbObjects, WritingAnObjectOpenForReadThrows) {
  const OdDbObjectId id = addClosedNote();
  OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
  ASSERT_FALSE(pObj.isNull());
  EXPECT_FALSE(pObj->isWriteEnabled());
  try {
    pObj->assertWriteEnabled();
    FAIL() << "no error";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotOpenForWrite);
  }
  // Upgrading and downgrading change the mode of the object already open, through the same
  // pointer. Downgrading takes away write access only and leaves the object readable.
  EXPECT_EQ(pObj->upgradeOpen(), eOk);
  EXPECT_NO_THROW(pObj->assertWriteEnabled());
  EXPECT_EQ(pObj->downgradeOpen(), eOk);
  EXPECT_FALSE(pObj->isWriteEnabled());
  EXPECT_TRUE(pObj->isReadEnabled());
}

// Open modes govern only objects that live in a database. A newly created note has no ID to be
// opened through, so both checks pass without any opening.
TEST_F(DbObjects, AnObjectInNoDatabaseIsAlwaysWritable) {
  DbTestNotePtr pNote = DbTestNote::createObject();
  EXPECT_FALSE(pNote->isDBRO());
  EXPECT_TRUE(pNote->isReadEnabled());
  EXPECT_TRUE(pNote->isWriteEnabled());
  EXPECT_NO_THROW(pNote->assertWriteEnabled());
  EXPECT_NO_THROW(pNote->assertReadEnabled());
  EXPECT_TRUE(pNote->objectId().isNull());
  EXPECT_EQ(pNote->database(), nullptr);
}

// The open mode belongs to the object and not to each pointer: both openings give the same
// address. The mode goes from kForWrite with two references, to kForWrite with only the one opened
// for reading, to kNotOpen with none.
TEST_F(DbObjects, ClosedAgainWhenTheLastOpenedReferenceGoes) {
  const OdDbObjectId id = addClosedNote();
  OdDbObjectPtr pFirst = id.openObject(OdDb::kForWrite);
  OdDbObjectPtr pSecond = id.openObject(OdDb::kForRead);
  OdDbObject* pRaw = pFirst.get();
  ASSERT_EQ(pRaw, pSecond.get());
  // A read open does not take write access away from an object open for write.
  EXPECT_EQ(pRaw->openMode(), OdDb::kForWrite);
  pFirst.release();
  EXPECT_EQ(pRaw->openMode(), OdDb::kForWrite) << "one opened reference is still alive";
  pSecond.release();
  EXPECT_EQ(pRaw->openMode(), OdDb::kNotOpen);
  // The count is 1 because pRaw is not counted. That remaining reference is also what makes it
  // valid to use pRaw here.
  EXPECT_EQ(pRaw->numRefs(), 1) << "only the database's reference";
}

TEST_F(DbObjects, TheCreatorsPointerKeepsAnAddedEntityOpenForWrite) {
  DbTestNotePtr pNote = DbTestNote::createObject();
  // With no block given, the note goes into the current space, which is model space in a new
  // database. Its owner and its block are then both that space.
  const OdDbObjectId id = m_pDb->addEntity(pNote);
  ASSERT_FALSE(id.isNull());
  EXPECT_TRUE(pNote->isDBRO());
  EXPECT_EQ(pNote->objectId(), id);
  EXPECT_EQ(pNote->ownerId(), m_pDb->currentSpaceId());
  EXPECT_EQ(pNote->blockId(), m_pDb->currentSpaceId());
  EXPECT_NO_THROW(pNote->m_text = OD_T("set after adding"));
  EXPECT_TRUE(pNote->isWriteEnabled());
  DbTestNote* pRaw = pNote.get();
  pNote.release();
  EXPECT_FALSE(pRaw->isReadEnabled());
}

// Each bad ID is tried through both forms of openObject: one answers with a null pointer, the
// other returns a result code and leaves the output pointer null.
TEST_F(DbObjects, OpenObjectAnswersNullInsteadOfThrowing) {
  const OdDbObjectId id = addClosedNote();
  struct Case {
    const char* name;
    OdDbObjectId id;
    OdResult expected;
  };
  const Case cases[] = {
      {"null id", OdDbObjectId::kNull, eNullObjectId},
      {"handle without object", m_pDb->getOdDbObjectId(0x7777, true), eKeyNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.id.openObject(OdDb::kForWrite).isNull());
    OdDbObjectPtr pObj;
    EXPECT_EQ(c.id.openObject(pObj, OdDb::kForRead), c.expected);
    EXPECT_TRUE(pObj.isNull());
  }
  // A good ID opens with the default arguments, so the nulls above come from the IDs and not from
  // the database.
  EXPECT_FALSE(id.openObject().isNull());
}

TEST_F(DbObjects, EntitiesOnLockedLayersOpenForWriteOnlyWhenAsked) {
  const OdDbObjectId locked = m_pDb->addLayer(OD_T("Locked"));
  DbTestNotePtr pNote = DbTestNote::createObject();
  const OdDbObjectId id = m_pDb->addEntity(pNote);
  // The note is put on the layer and closed while the layer is still unlocked. The order matters,
  // since the lock is what later refuses to open it for write.
  pNote->setLayer(locked);
  pNote.release();
  {
    OdDbObjectPtr pLayer = locked.openObject(OdDb::kForWrite);
    static_cast<OdDbLayerTableRecord*>(pLayer.get())->setIsLocked(true);
  }
  OdDbObjectPtr pObj;
  EXPECT_EQ(id.openObject(pObj, OdDb::kForWrite), eNotApplicable);
  EXPECT_TRUE(pObj.isNull());
  EXPECT_FALSE(id.openObject(OdDb::kForRead).isNull()) << "reading is always allowed";
  // The second argument asks for erased objects and the third for entities on locked layers. Only
  // the third is set, so the lock alone is overridden.
  pObj = id.openObject(OdDb::kForWrite, false, true);
  ASSERT_FALSE(pObj.isNull());
  EXPECT_TRUE(pObj->isWriteEnabled());
}

TEST_F(DbObjects, ErasedObjectsOpenOnlyWhenAskedAndLeaveTheBlockList) {
  const OdDbObjectId keep = addClosedNote();
  const OdDbObjectId gone = addClosedNote();
  {
    OdDbObjectPtr pObj = gone.openObject(OdDb::kForWrite);
    // Erasing marks the note but does not remove it: its ID still leads to it, and the block still
    // lists it when erased entities are asked for. That is what lets erase(false) bring it back.
    ASSERT_EQ(pObj->erase(), eOk);
    EXPECT_TRUE(pObj->isErased());
  }
  EXPECT_TRUE(gone.isErased());
  EXPECT_TRUE(gone.openObject(OdDb::kForRead).isNull());
  OdDbObjectPtr pObj;
  EXPECT_EQ(gone.openObject(pObj, OdDb::kForRead), eWasErased);
  ASSERT_FALSE(gone.openObject(OdDb::kForWrite, true).isNull());

  const OdDbObjectIdArray ids = m_pDb->entityIds(m_pDb->getModelSpaceId());
  ASSERT_EQ(ids.length(), 1u);
  EXPECT_EQ(ids[0], keep);
  EXPECT_EQ(m_pDb->entityIds(m_pDb->getModelSpaceId(), true).length(), 2u);

  // Erasing can be undone.
  {
    // The note is still erased at this point, so without the true argument openObject would return
    // null and the call on pBack would fail.
    OdDbObjectPtr pBack = gone.openObject(OdDb::kForWrite, true);
    EXPECT_EQ(pBack->erase(false), eOk);
  }
  EXPECT_FALSE(gone.isErased());
  EXPECT_EQ(m_pDb->entityIds(m_pDb->getModelSpaceId()).length(), 2u);
}

// An object erased before it joins a database is erased through its ID too, and an erased one
// that leaves with its database is one no ID finds erased any more.
TEST_F(DbObjects, AnObjectErasedOutsideADatabaseStaysErasedInIt) {
  DbTestNotePtr pNote = DbTestNote::createObject();
  ASSERT_EQ(pNote->erase(), eOk);
  const OdDbObjectId id = m_pDb->addEntity(pNote, m_pDb->getModelSpaceId());
  ASSERT_FALSE(id.isNull());
  EXPECT_TRUE(id.isErased());
  EXPECT_TRUE(m_pDb->entityIds(m_pDb->getModelSpaceId()).isEmpty());
  EXPECT_EQ(m_pDb->entityIds(m_pDb->getModelSpaceId(), true).length(), 1u);
  pNote.release();
  // The note's own pointer is already gone, so releasing the database leaves the ID with no object
  // behind it, and it has nothing to report as erased.
  m_pDb.release();
  EXPECT_FALSE(id.isErased());
}

TEST_F(DbObjects, EraseNeedsWriteAccess) {
  const OdDbObjectId id = addClosedNote();
  OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
  // Missing write access is reported by an exception, whereas an object that may not be erased at
  // all answers with a result code, as the spaces and layer 0 do.
  EXPECT_THROW(pObj->erase(), OdError);
  EXPECT_FALSE(pObj->isErased());
}

TEST_F(DbObjects, TheSpacesAndLayerZeroCannotBeErased) {
  const OdDbObjectId ids[] = {m_pDb->getModelSpaceId(), m_pDb->getPaperSpaceId(),
                              m_pDb->getLayerZeroId()};
  for (const OdDbObjectId& id : ids) {
    // The objects are opened for write so that the refusal comes from what they are and not from
    // the open mode.
    OdDbObjectPtr pObj = id.openObject(OdDb::kForWrite);
    ASSERT_FALSE(pObj.isNull());
    EXPECT_EQ(pObj->erase(), eCannotBeErasedByCaller);
    EXPECT_FALSE(pObj->isErased());
  }
}

TEST_F(DbObjects, HandlesAreUniqueAndFindTheirObjects) {
  const OdDbObjectId a = addClosedNote();
  const OdDbObjectId b = addClosedNote();
  EXPECT_NE(a.handle(), b.handle());
  EXPECT_NE(a.handle(), 0u);
  EXPECT_EQ(m_pDb->getOdDbObjectId(a.handle()), a);
  EXPECT_EQ(a.database(), m_pDb.get());
  EXPECT_TRUE(a < b || b < a);
  // The seed is the next handle to be given out, so it lies above the handle of the object added
  // last.
  EXPECT_GT(m_pDb->handseed(), b.handle());
}

TEST_F(DbObjects, AnIdOutlivesItsDatabaseHarmlessly) {
  const OdDbObjectId id = addClosedNote();
  m_pDb.release();
  // A null check is not enough to tell whether an object can still be reached: the ID stays
  // non-null after its database has gone. Use isValid() or test the result of openObject().
  EXPECT_FALSE(id.isNull());
  EXPECT_FALSE(id.isValid());
  EXPECT_EQ(id.database(), nullptr);
  EXPECT_TRUE(id.openObject().isNull());
}

TEST_F(DbObjects, AnObjectHeldWhenItsDatabaseGoesBecomesNonResident) {
  const OdDbObjectId id = addClosedNote();
  OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
  m_pDb.release();
  EXPECT_FALSE(pObj->isDBRO());
  // The pointer was opened for read only, but once the database goes the object is like one that
  // never joined: no open mode limits it, and it is writable.
  EXPECT_TRUE(pObj->isWriteEnabled());
  EXPECT_EQ(pObj->database(), nullptr);
}

TEST_F(DbObjects, AddEntityRefusesWhatItCannotTake) {
  OdDbDatabasePtr pOther = OdDbDatabase::createObject();
  DbTestNotePtr pNote = DbTestNote::createObject();
  EXPECT_TRUE(m_pDb->addEntity(nullptr).isNull());
  // Each refusal leaves the note in no database, which is why the same note can be offered again
  // below and is accepted at the last try.
  EXPECT_TRUE(m_pDb->addEntity(pNote, pOther->getModelSpaceId()).isNull())
      << "a block of another database";
  EXPECT_TRUE(m_pDb->addEntity(pNote, m_pDb->getLayerZeroId()).isNull()) << "not a block";
  EXPECT_FALSE(pNote->isDBRO());
  ASSERT_FALSE(m_pDb->addEntity(pNote).isNull());
  EXPECT_TRUE(pOther->addEntity(pNote).isNull()) << "already in a database";
}

TEST_F(DbObjects, BlockRecordsAppendInOrder) {
  OdDbObjectPtr pObj = m_pDb->getPaperSpaceId().openObject(OdDb::kForWrite);
  OdDbBlockTableRecord* pPaper = dynamic_cast<OdDbBlockTableRecord*>(pObj.get());
  ASSERT_NE(pPaper, nullptr);
  EXPECT_TRUE(pPaper->isPaperSpace());
  OdDbObjectId ids[3];
  // The temporary pointer to each new note dies at the end of the statement, leaving the note
  // closed and held by the database alone.
  for (OdDbObjectId& id : ids) id = pPaper->appendOdDbEntity(DbTestNote::createObject());
  const OdDbObjectIdArray listed = pPaper->entityIds();
  ASSERT_EQ(listed.length(), 3u);
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(listed[i], ids[i]);
  // Model space is the current space here, yet it stays empty: appendOdDbEntity adds to the record
  // it is called on.
  EXPECT_TRUE(m_pDb->entityIds(m_pDb->getModelSpaceId()).isEmpty());
}

TEST_F(DbObjects, UserBlocksAndTheCurrentSpace) {
  // The starting value is something other than eOk, so the check below shows that addBlock really
  // wrote the result.
  OdResult res = eNotApplicable;
  const OdDbObjectId block = m_pDb->addBlock(OD_T("Detail"), &res);
  EXPECT_EQ(res, eOk);
  ASSERT_FALSE(block.isNull());
  // Names that differ only in case clash. A duplicate block is refused with a null ID, unlike a
  // duplicate layer, for which addLayer returns the existing one.
  EXPECT_TRUE(m_pDb->addBlock(OD_T("DETAIL"), &res).isNull());
  EXPECT_EQ(res, eDuplicateKey);
  EXPECT_EQ(m_pDb->setCurrentSpace(block), eOk);
  EXPECT_EQ(m_pDb->currentSpaceId(), block);
  // A layer is not a block, so it cannot become the current space, and a refused change leaves the
  // previous space in force.
  EXPECT_EQ(m_pDb->setCurrentSpace(m_pDb->getLayerZeroId()), eInvalidInput);
  EXPECT_EQ(m_pDb->currentSpaceId(), block);
  const OdDbObjectId id = m_pDb->addEntity(DbTestNote::createObject());
  EXPECT_EQ(m_pDb->entityIds(block).length(), 1u);
  EXPECT_EQ(id.openObject()->ownerId(), block);
}

TEST_F(DbObjects, LayersAreFoundWhateverTheCase) {
  const OdDbObjectId id = m_pDb->addLayer(OD_T("Notes"), 3);
  ASSERT_FALSE(id.isNull());
  EXPECT_EQ(m_pDb->getLayerId(OD_T("NOTES")), id);
  EXPECT_EQ(m_pDb->addLayer(OD_T("notes")), id) << "an existing name gives its layer";
  EXPECT_EQ(m_pDb->layerIds().length(), 2u);
  struct Case {
    const char* name;
    const OdChar* layer;
  };
  const Case bad[] = {
      {"empty", OD_T("")}, {"slash", OD_T("a/b")}, {"star", OD_T("x*")}, {"newline", OD_T("a\nb")}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(m_pDb->addLayer(c.layer).isNull());
  }
  OdDbObjectPtr pObj = id.openObject();
  const OdDbLayerTableRecord* pLayer = dynamic_cast<const OdDbLayerTableRecord*>(pObj.get());
  ASSERT_NE(pLayer, nullptr);
  // The colour and the spelling from the first addLayer call stand; the later call with "notes"
  // changed neither.
  EXPECT_EQ(pLayer->colorIndex(), 3);
  EXPECT_EQ(pLayer->getName(), OdString(OD_T("Notes")));
}

TEST_F(DbObjects, CloneIsACopyInNoDatabase) {
  DbTestNotePtr pNote = DbTestNote::createObject();
  pNote->m_start.set(1, 2, 3);
  pNote->m_end.set(4, 5, 6);
  pNote->m_text = OD_T("original");
  pNote->m_user = -7;
  const OdDbObjectId layer = m_pDb->addLayer(OD_T("L1"));
  pNote->setColorIndex(5);
  const OdDbObjectId id = m_pDb->addEntity(pNote);
  ASSERT_EQ(pNote->setLayer(layer), eOk);
  pNote.release();

  OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
  // The pointer returned by clone() is a temporary, so pCopy's own reference is what keeps the
  // copy alive after this statement.
  DbTestNotePtr pCopy = DbTestNote::cast(pObj->clone().get());
  ASSERT_FALSE(pCopy.isNull());
  EXPECT_FALSE(pCopy->isDBRO());
  EXPECT_TRUE(pCopy->objectId().isNull());
  EXPECT_TRUE(pCopy->ownerId().isNull());
  EXPECT_EQ(pCopy->m_text, OdString(OD_T("original")));
  EXPECT_EQ(pCopy->m_start, OdGePoint3d(1, 2, 3));
  EXPECT_EQ(pCopy->m_end, OdGePoint3d(4, 5, 6));
  EXPECT_EQ(pCopy->m_user, -7);
  EXPECT_EQ(pCopy->colorIndex(), 5);
  // The copy drops its ID and owner but keeps the layer ID, which still leads to the layer in the
  // original's database. That is how layer() can give a name for an entity in no database.
  EXPECT_EQ(pCopy->layerId(), layer);
  EXPECT_EQ(pCopy->layer(), OdString(OD_T("L1")));
  // The copy is independent of the original.
  pCopy->m_text = OD_T("changed");
  EXPECT_EQ(static_cast<DbTestNote*>(pObj.get())->m_text, OdString(OD_T("original")));
}

TEST_F(DbObjects, CopyFromRefusesAnotherClass) {
  DbTestNotePtr pNote = DbTestNote::createObject();
  OdDbEntityPtr pPlain = OdDbEntity::createObject();
  // The source must fit the note's class: a plain entity is refused by an exception, and so is a
  // null source.
  EXPECT_THROW(pNote->copyFrom(pPlain.get()), OdError);
  EXPECT_THROW(pNote->copyFrom(nullptr), OdError);
}

TEST_F(DbObjects, ObjectsComeFromThePlatformHeapAndAreFreed) {
  // The count is taken after SetUp, so the fixture's own database is part of the baseline. The
  // inner scope destroys the second database with its ten notes before the counts are compared.
  const long before = odrxLiveBlockCount();
  {
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    for (int i = 0; i < 10; ++i) pDb->addEntity(DbTestNote::createObject());
    EXPECT_GT(odrxLiveBlockCount(), before + 10);
  }
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

TEST_F(DbObjects, HostServicesReportTheCurrentDatabaseUntilItGoes) {
  OdDbHostAppServices* pServices = oddbHostApplicationServices();
  ASSERT_NE(pServices, nullptr);
  // The host services are shared by the whole process, so the previous working database is
  // remembered here and put back at the end.
  OdDbDatabase* pOld = pServices->workingDatabase();
  {
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    // Making a database current does not keep it alive: pDb is still what holds it, and it is
    // destroyed when the scope ends.
    pServices->setWorkingDatabase(pDb);
    EXPECT_EQ(oddbHostApplicationServices()->workingDatabase(), pDb.get());
  }
  EXPECT_EQ(pServices->workingDatabase(), nullptr) << "a destroyed database is no longer current";
  pServices->setWorkingDatabase(pOld);
}

TEST_F(DbObjects, EntityNamesRoundTripToObjectIds) {
  const OdDbObjectId id = addClosedNote();
  ads_name name = {0, 0};
  ASSERT_EQ(oddbGetAdsName(name, id), eOk);
  // An entity name is a pair of numbers, the database's serial number first and the object's
  // handle second. Both are needed, since a handle is looked up within one database.
  EXPECT_EQ(name[0], m_pDb->serialNumber());
  EXPECT_EQ(OdDbHandle(name[1]), id.handle());
  OdDbObjectId back;
  ASSERT_EQ(oddbGetObjectId(back, name), eOk);
  EXPECT_EQ(back, id);

  struct Case {
    const char* what;
    OdInt32 serial;
    OdInt32 handle;
    OdResult expected;
  };
  const Case cases[] = {
      {"no such database", m_pDb->serialNumber() + 100000, name[1], eInvalidInput},
      {"no such handle", m_pDb->serialNumber(), 0x5555, eKeyNotFound},
      {"zero handle", m_pDb->serialNumber(), 0, eKeyNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ads_name bad = {c.serial, c.handle};
    // The output starts as a good ID, so finding it null afterwards proves that a failed lookup
    // clears it and leaves no stale value.
    OdDbObjectId out = id;
    EXPECT_EQ(oddbGetObjectId(out, bad), c.expected);
    EXPECT_TRUE(out.isNull());
  }
  EXPECT_EQ(oddbGetAdsName(name, OdDbObjectId::kNull), eNullObjectId);
}

TEST_F(DbObjects, TwoDatabasesHaveDifferentSerialNumbers) {
  OdDbDatabasePtr pOther = OdDbDatabase::createObject();
  EXPECT_NE(pOther->serialNumber(), m_pDb->serialNumber());
  EXPECT_EQ(OdDbDatabase::findBySerialNumber(pOther->serialNumber()), pOther.get());
  // The number is copied first because pOther is null after the release and could not be asked for
  // it.
  const OdInt32 serial = pOther->serialNumber();
  pOther.release();
  EXPECT_EQ(OdDbDatabase::findBySerialNumber(serial), nullptr);
}

// The hook is installed as the address of a plain function, so its count has to live outside the
// test, which sets it to zero before use.
int g_redraws = 0;
void countRedraw() {
  ++g_redraws;
}

TEST(DbTransactionManager, FlushGraphicsCallsTheHostsHook) {
  OdDbTransactionManagerPtr pTm = odTransactionManagerPtr();
  ASSERT_FALSE(pTm.isNull());
  EXPECT_EQ(pTm.get(), odTransactionManagerPtr().get());
  g_redraws = 0;
  // The flush count includes flushes made with no hook: one without and two with it give before +
  // 3 but only two redraws.
  const long before = pTm->flushCount();
  pTm->flushGraphics();
  EXPECT_EQ(g_redraws, 0) << "no hook installed";
  odSetGraphicsUpdateHook(&countRedraw);
  odTransactionManagerPtr()->flushGraphics();
  odTransactionManagerPtr()->flushGraphics();
  // The hook is shared by the process, so it is taken out again; otherwise flushes in later tests
  // would still call countRedraw.
  odSetGraphicsUpdateHook(nullptr);
  EXPECT_EQ(g_redraws, 2);
  EXPECT_EQ(pTm->flushCount(), before + 3);
}

}  // namespace

namespace {

TEST(DbClasses, PlatformClassesAreRegisteredAtStartUpUnderTheirParents) {
  odrxInitialize();
  struct Case {
    const OdChar* name;
    const OdChar* parent;
    const OdChar* dxfName;
    bool creatable;
  };
  // Classes marked false have no constructor function registered and so cannot be made by name.
  // The transaction manager is one of them and is obtained through odTransactionManagerPtr()
  // instead.
  const Case cases[] = {
      {OD_T("OdDbObject"), OD_T("OdGiDrawable"), OD_T(""), false},
      {OD_T("OdDbEntity"), OD_T("OdDbObject"), OD_T("ENTITY"), true},
      {OD_T("OdDbBlockTableRecord"), OD_T("OdDbObject"), OD_T("BLOCK_RECORD"), true},
      {OD_T("OdDbLayerTableRecord"), OD_T("OdDbObject"), OD_T("LAYER"), true},
      {OD_T("OdDbProxyEntity"), OD_T("OdDbEntity"), OD_T("ACAD_PROXY_ENTITY"), true},
      {OD_T("OdDbProxyObject"), OD_T("OdDbObject"), OD_T("ACAD_PROXY_OBJECT"), true},
      {OD_T("OdDbDatabase"), OD_T("OdRxObject"), OD_T(""), true},
      {OD_T("OdDbDwgFiler"), OD_T("OdRxObject"), OD_T(""), false},
      {OD_T("OdDbDwgMemoryFiler"), OD_T("OdDbDwgFiler"), OD_T(""), true},
      {OD_T("OdDbDxfFiler"), OD_T("OdRxObject"), OD_T(""), false},
      {OD_T("OdDbDxfTextWriter"), OD_T("OdDbDxfFiler"), OD_T(""), true},
      {OD_T("OdDbDxfTextReader"), OD_T("OdDbDxfFiler"), OD_T(""), true},
      {OD_T("OdDbTransactionManager"), OD_T("OdRxObject"), OD_T(""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OdString(c.name).toUtf8());
    OdRxClass* pClass = odrxFindClass(c.name);
    ASSERT_NE(pClass, nullptr);
    ASSERT_NE(pClass->myParent(), nullptr);
    EXPECT_EQ(pClass->myParent()->name(), OdString(c.parent));
    EXPECT_EQ(pClass->dxfName(), OdString(c.dxfName));
    EXPECT_EQ(pClass->constructor() != nullptr, c.creatable);
    if (c.creatable) {
      OdRxObjectPtr pObj = pClass->create();
      ASSERT_FALSE(pObj.isNull());
      // Checks that the constructor makes exactly this class, since an object of a parent class
      // would report another description.
      EXPECT_EQ(pObj->isA(), pClass);
    }
  }
  EXPECT_TRUE(OdDbProxyEntity::desc()->isDerivedFrom(OdDbEntity::desc()));
}

}  // namespace
