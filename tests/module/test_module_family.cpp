// The runtime-class family of the note classes, shown on VQNoteBase: registration, queryX,
// both casts, createObject and the pseudo-constructor.
#include <gtest/gtest.h>

#include <new>

#include "DbEntity.h"
#include "DbFiler.h"
#include "OdError.h"
#include "OdHeap.h"
#include "RxObject.h"
#include "VQNoteBase.h"

namespace {

// The class registry and VQNoteBase's static class pointer outlive a single test, so what one test
// unregisters or swaps the next would inherit. SetUp therefore starts from a registered class and
// TearDown repairs both the registration and the constructor.
class NoteFamilyTest : public ::testing::Test {
 protected:
  void SetUp() override { VQNoteBase::rxInit(); }
  void TearDown() override {
    // Leave the class registered with its own constructor for the next test.
    VQNoteBase::rxInit();
    // Needed besides rxInit, which leaves a registered class as it is and so would keep a
    // constructor that a test put in. It comes second because desc() is null after a test that
    // ended unregistered.
    VQNoteBase::desc()->setConstructor(&VQNoteBase::pseudoConstructor);
  }
};

// Makes an object of the parent class, which is not a VQNoteBase. It serves as a wrong constructor
// and as a cast argument that must be refused. Attaching takes over the reference the new object
// starts with, so the smart pointer's release frees it.
OdRxObjectPtr makePlainEntity() {
  return OdRxObjectPtr(new OdDbEntity, kOdRxObjAttach);
}

// An object whose queryX fails with a platform error.
class ThrowingObject : public OdRxObject {
 public:
  OdRxObject* queryX(const OdRxClass*) const override { throw OdError(eInvalidInput); }
  // Counting is left out because the test puts this object on the stack, where a release must not
  // destroy it.
  void addRef() override {}
  void release() override {}
};

TEST_F(NoteFamilyTest, RxInitOnARegisteredClassChangesNothing) {
  OdRxClass* pClass = VQNoteBase::desc();
  ASSERT_NE(pClass, nullptr);
  const int numClasses = odrxNumClasses();
  VQNoteBase::rxInit();
  EXPECT_EQ(VQNoteBase::desc(), pClass);
  EXPECT_EQ(odrxNumClasses(), numClasses);
  EXPECT_EQ(VQNoteBase::g_pDesc, pClass);
}

TEST_F(NoteFamilyTest, DeletingTheClassClearsItsPointerAndCreateObjectThrows374) {
  deleteOdRxClass(VQNoteBase::desc());
  EXPECT_EQ(VQNoteBase::desc(), nullptr) << "the class pointer's address was handed over";
  try {
    VQNoteBase::createObject();
    FAIL() << "createObject on an unregistered class must throw";
  } catch (const OdError& e) {
    // 0x176 is the 374 of the test's name: 256 + 7 * 16 + 6.
    EXPECT_EQ(e.code(), 0x176);
  }
  VQNoteBase::rxInit();
  ASSERT_NE(VQNoteBase::desc(), nullptr);
  EXPECT_EQ(odrxFindClass(L"VQNoteBase"), VQNoteBase::desc());
  EXPECT_FALSE(VQNoteBase::createObject().isNull());
}

TEST_F(NoteFamilyTest, RxUninitAndRxInitWithAnArgument) {
  // Starts from an unregistered class, so that the pointer checked after RxInit(1) can only come
  // from that call. The argument selects the direction: 1 registers, 0 unregisters.
  VQNoteBase::rxUninit();
  EXPECT_EQ(VQNoteBase::desc(), nullptr);
  EXPECT_EQ(odrxFindClass(L"VQNoteBase"), nullptr);
  VQNoteBase::RxInit(1);
  ASSERT_NE(VQNoteBase::desc(), nullptr);
  EXPECT_EQ(VQNoteBase::desc()->myParent(), OdDbEntity::desc());
  VQNoteBase::RxInit(0);
  EXPECT_EQ(VQNoteBase::desc(), nullptr);
  EXPECT_EQ(odrxFindClass(L"VQNoteBase"), nullptr);
}

TEST_F(NoteFamilyTest, CreateObjectOfTheWrongKindThrowsNotThatKindOfClass) {
  // The constructor now returns a valid object of the parent class, so createObject has to check
  // the kind of what it gets and not just for null. The error carries both classes, the one found
  // and the one wanted.
  VQNoteBase::desc()->setConstructor(&makePlainEntity);
  try {
    VQNoteBase::createObject();
    FAIL() << "an object of another kind must be refused";
  } catch (const OdError_NotThatKindOfClass& e) {
    EXPECT_EQ(e.objClass(), OdDbEntity::desc());
    EXPECT_EQ(e.expectedClass(), VQNoteBase::desc());
  }
}

TEST_F(NoteFamilyTest, PseudoConstructorAllocatesFromThePlatformHeapWithOneReference) {
  const long liveBefore = odrxLiveBlockCount();
  {
    OdRxObjectPtr pObj = VQNoteBase::pseudoConstructor();
    ASSERT_FALSE(pObj.isNull());
    EXPECT_EQ(pObj->numRefs(), 1);
    EXPECT_EQ(pObj->isA(), VQNoteBase::desc());
    // Only growth is asked for, so the test does not fix how many blocks a note takes. The exact
    // comparison follows once the inner scope has dropped the sole reference.
    EXPECT_GT(odrxLiveBlockCount(), liveBefore);
  }
  EXPECT_EQ(odrxLiveBlockCount(), liveBefore) << "destruction returns the storage";
}

TEST_F(NoteFamilyTest, QueryXOfItsOwnClassAddsAReference) {
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  const long refs = pNote->numRefs();
  OdRxObject* pRes = pNote->queryX(VQNoteBase::desc());
  EXPECT_EQ(pRes, static_cast<OdRxObject*>(pNote.get()));
  EXPECT_EQ(pNote->numRefs(), refs + 1);
  // queryX hands its added reference to the caller as a raw pointer, so each successful query here
  // needs its own release or the final count would not match.
  pRes->release();
  // Ancestor classes answer through the platform entity.
  OdRxObject* pEnt = pNote->queryX(OdDbEntity::desc());
  EXPECT_EQ(pEnt, static_cast<OdRxObject*>(pNote.get()));
  if (pEnt) pEnt->release();
  EXPECT_EQ(pNote->numRefs(), refs);
}

TEST_F(NoteFamilyTest, QueryXFindsExtensionsOfTheNoteClassAndOfThePlatformEntity) {
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  // An unrelated class without extensions: the platform entity's answer is null.
  EXPECT_EQ(pNote->queryX(OdDbDwgFiler::desc()), nullptr);

  struct Case {
    const char* name;
    OdRxClass* pHolder;
  };
  // The two holders cover both steps of the lookup: the note's own class, and the platform entity
  // that is asked when the note class has no answer.
  const Case cases[] = {{"extension on VQNoteBase", VQNoteBase::desc()},
                        {"extension on OdDbEntity", OdDbEntity::desc()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbDwgMemoryFilerPtr pExt = OdDbDwgMemoryFiler::createObject(nullptr);
    c.pHolder->addX(OdDbDwgFiler::desc(), pExt.get());
    OdRxObject* pRes = pNote->queryX(OdDbDwgFiler::desc());
    EXPECT_EQ(pRes, static_cast<OdRxObject*>(pExt.get()));
    if (pRes) pRes->release();
    // Removing the extension in each round keeps the first holder from answering for the second,
    // and leaves no extension on these shared classes for later tests.
    c.pHolder->delX(OdDbDwgFiler::desc());
    EXPECT_EQ(pNote->queryX(OdDbDwgFiler::desc()), nullptr);
  }
}

TEST_F(NoteFamilyTest, QueryXAnswersNullWhileTheClassIsUnregistered) {
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  // The note has to exist before this call, since createObject throws once the class is
  // unregistered. Even OdDbEntity, which a registered note answers with itself, must now give
  // null.
  VQNoteBase::rxUninit();
  EXPECT_EQ(pNote->queryX(OdDbEntity::desc()), nullptr);
  // desc() is null here too, so merely comparing the argument with it would match and return the
  // note. The answer must still be null.
  EXPECT_EQ(pNote->queryX(nullptr), nullptr);
}

TEST_F(NoteFamilyTest, SmartCast) {
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  const long refs = pNote->numRefs();
  {
    VQNoteBasePtr pCast = VQNoteBase::cast(pNote.get());
    EXPECT_EQ(pCast.get(), pNote.get());
    // The smart cast holds one reference of its own for the length of this scope, and the count
    // falls back to refs when it ends.
    EXPECT_EQ(pNote->numRefs(), refs + 1);
  }
  EXPECT_EQ(pNote->numRefs(), refs);
  OdRxObjectPtr pEntity = makePlainEntity();
  EXPECT_TRUE(VQNoteBase::cast(pEntity.get()).isNull());
  EXPECT_TRUE(VQNoteBase::cast(static_cast<const OdRxObject*>(nullptr)).isNull());
}

TEST_F(NoteFamilyTest, RawCastKeepsNoReferenceAndSwallowsPlatformErrors) {
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  const long refs = pNote->numRefs();
  EXPECT_EQ(VQNoteBase::cast(pNote.get(), std::nothrow), pNote.get());
  // queryX adds a reference and this cast gives it back, so the result is borrowed: it is valid
  // only while another pointer, here pNote, holds the note.
  EXPECT_EQ(pNote->numRefs(), refs);
  OdRxObjectPtr pEntity = makePlainEntity();
  EXPECT_EQ(VQNoteBase::cast(pEntity.get(), std::nothrow), nullptr);
  EXPECT_EQ(VQNoteBase::cast(nullptr, std::nothrow), nullptr);
  ThrowingObject throwing;
  // The OdError from queryX must not leave the cast; the caller sees null, the same answer as for
  // an object of another class.
  EXPECT_EQ(VQNoteBase::cast(&throwing, std::nothrow), nullptr);
}

TEST_F(NoteFamilyTest, VersionByteOfTheBaseIsFour) {
  EXPECT_EQ(VQNoteBase::GetCurVersion(), 4);
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  EXPECT_EQ(pNote->GetObjectVersion(), 4);
}

}  // namespace
