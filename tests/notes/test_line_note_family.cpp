// The runtime-class family of the line and arrow notes: registering a derived class first,
// queryX walking up the note classes to the platform entity, and both casts across the family.
#include <gtest/gtest.h>

#include <new>
#include <ostream>

#include "DbFiler.h"
#include "RxObject.h"
#include "VQNoteArrow.h"
#include "VQNoteBase.h"
#include "VQNoteLine.h"
#include "note_fixture.h"

namespace {

class LineFamilyTest : public NoteFixture {
 protected:
  void TearDown() override {
    // Leave the module's classes registered as loading left them.
    VQNoteArrow::rxInit();
    // The hierarchy is rebuilt after the registration and before the base teardown, so the fixture
    // cleans up with the note classes in place again.
    odrxBuildClassHierarchy();
    NoteFixture::TearDown();
  }
};

TEST_F(LineFamilyTest, RegisteringTheArrowFirstRegistersItsAncestors) {
  // Descendants go first, so none of these classes is deleted while a note class derived from it
  // is still registered.
  deleteOdRxClass(VQNoteArrow::desc());
  deleteOdRxClass(VQNoteLine::desc());
  deleteOdRxClass(VQNoteBase::desc());
  ASSERT_EQ(odrxFindClass(L"VQNoteBase"), nullptr);
  ASSERT_EQ(VQNoteBase::desc(), nullptr);
  ASSERT_EQ(VQNoteLine::desc(), nullptr);

  // Only the most derived class is initialised here, so the descriptors of its two note ancestors
  // must come from this same call.
  VQNoteArrow::rxInit();
  ASSERT_NE(VQNoteBase::desc(), nullptr);
  ASSERT_NE(VQNoteLine::desc(), nullptr);
  ASSERT_NE(VQNoteArrow::desc(), nullptr);
  EXPECT_EQ(odrxFindClass(L"VQNoteBase"), VQNoteBase::desc());
  EXPECT_EQ(odrxFindClass(L"VQNoteLine"), VQNoteLine::desc());
  EXPECT_EQ(odrxFindClass(L"VQNoteArrow"), VQNoteArrow::desc());
  EXPECT_EQ(VQNoteArrow::desc()->myParent(), VQNoteLine::desc());
  EXPECT_EQ(VQNoteLine::desc()->myParent(), VQNoteBase::desc());
  EXPECT_EQ(VQNoteBase::desc()->myParent(), OdDbEntity::desc());

  // Once registered, rxInit changes nothing.
  OdRxClass* const pArrow = VQNoteArrow::desc();
  OdRxClass* const pLine = VQNoteLine::desc();
  // The count is taken after the first registration, so a repeated rxInit that added a duplicate
  // class would raise it.
  const int classes = odrxNumClasses();
  VQNoteArrow::rxInit();
  VQNoteLine::rxInit();
  EXPECT_EQ(VQNoteArrow::desc(), pArrow);
  EXPECT_EQ(VQNoteLine::desc(), pLine);
  EXPECT_EQ(odrxNumClasses(), classes);
}

TEST_F(LineFamilyTest, QueryXOfAnAncestorNoteClassReturnsTheArrowWithOneMoreReference) {
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
  for (OdRxClass* pClass :
       {VQNoteArrow::desc(), VQNoteLine::desc(), VQNoteBase::desc(), OdDbEntity::desc()}) {
    SCOPED_TRACE(narrow(pClass->name()));
    // Read anew in each pass. queryX hands its caller a reference, which the release at the end of
    // the pass gives back.
    const long refs = pArrow->numRefs();
    OdRxObject* pRes = pArrow->queryX(pClass);
    EXPECT_EQ(pRes, static_cast<OdRxObject*>(pArrow.get()));
    EXPECT_EQ(pArrow->numRefs(), refs + 1);
    if (pRes) pRes->release();
  }
}

TEST_F(LineFamilyTest, QueryXFindsAnExtensionAtEveryLevelUpToThePlatformEntity) {
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
  // An unrelated class without extensions ends in the platform entity's answer.
  EXPECT_EQ(pArrow->queryX(OdDbDwgFiler::desc()), nullptr);

  // One class at a time holds the extension, and it is removed before the next pass, so a hit can
  // come only from that level. With the platform entity as holder, the search has to pass the
  // arrow, line and base note levels first.
  for (OdRxClass* pHolder :
       {VQNoteArrow::desc(), VQNoteLine::desc(), VQNoteBase::desc(), OdDbEntity::desc()}) {
    SCOPED_TRACE(narrow(pHolder->name()));
    OdDbDwgMemoryFilerPtr pExt = OdDbDwgMemoryFiler::createObject(nullptr);
    pHolder->addX(OdDbDwgFiler::desc(), pExt.get());
    OdRxObject* pRes = pArrow->queryX(OdDbDwgFiler::desc());
    EXPECT_EQ(pRes, static_cast<OdRxObject*>(pExt.get()));
    if (pRes) pRes->release();
    pHolder->delX(OdDbDwgFiler::desc());
    EXPECT_EQ(pArrow->queryX(OdDbDwgFiler::desc()), nullptr);
  }
}

TEST_F(LineFamilyTest, AnUnregisteredLevelEndsTheSearchWithNull) {
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
  // Clearing the static descriptor makes the line level look unregistered while the arrow and base
  // descriptors stay valid. The pointer is saved first so that it can be put back.
  OdRxClass* const pLine = VQNoteLine::g_pDesc;
  VQNoteLine::g_pDesc = nullptr;
  OdRxObject* pBase = pArrow->queryX(VQNoteBase::desc());
  OdRxObject* pOwn = pArrow->queryX(VQNoteArrow::desc());
  // Restored before the results are checked or released, so a failing expectation cannot leave
  // later tests with the line level missing.
  VQNoteLine::g_pDesc = pLine;
  EXPECT_EQ(pBase, nullptr) << "the search stops at the line level";
  EXPECT_EQ(pOwn, static_cast<OdRxObject*>(pArrow.get())) << "the arrow's own level answers";
  if (pBase) pBase->release();
  if (pOwn) pOwn->release();
}

TEST_F(LineFamilyTest, CastsAcrossTheFamily) {
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
  VQNoteLinePtr pLine = VQNoteLine::createObject();

  EXPECT_EQ(VQNoteLine::cast(pArrow.get()).get(), static_cast<VQNoteLine*>(pArrow.get()));
  EXPECT_EQ(VQNoteBase::cast(pArrow.get()).get(), static_cast<VQNoteBase*>(pArrow.get()));
  // The cast follows the object's real class, so a plain line is not an arrow and gives a null
  // pointer.
  EXPECT_TRUE(VQNoteArrow::cast(pLine.get()).isNull());

  // The smart pointers from the casts above were temporaries and have already dropped their
  // references, so this count is a steady base for the raw cast.
  const long refs = pArrow->numRefs();
  EXPECT_EQ(VQNoteLine::cast(pArrow.get(), std::nothrow), static_cast<VQNoteLine*>(pArrow.get()));
  EXPECT_EQ(pArrow->numRefs(), refs) << "the raw cast keeps no reference";
  EXPECT_EQ(VQNoteArrow::cast(pLine.get(), std::nothrow), nullptr);
  // The temporary smart pointer keeps the new base note alive until the end of the full
  // expression, so the raw argument is valid during the cast.
  EXPECT_EQ(VQNoteLine::cast(VQNoteBase::createObject().get(), std::nothrow), nullptr);
}

TEST_F(LineFamilyTest, VersionBytesOfLineAndArrowAreTwo) {
  EXPECT_EQ(VQNoteLine::GetCurVersion(), 2);
  EXPECT_EQ(VQNoteArrow::GetCurVersion(), 2);
  EXPECT_EQ(VQNoteLine::createObject()->GetObjectVersion(), 2);
  // Held through a base pointer, so the 2 has to come from the arrow object and not from the
  // pointer's type.
  VQNoteBasePtr pArrow = VQNoteArrow::createObject();
  EXPECT_EQ(pArrow->GetObjectVersion(), 2);
}

}  // namespace
