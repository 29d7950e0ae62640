// After the message filter has applied a pending rotation, it makes the set the pick-first
// selection again twice: first naming the entity it turned, then with no entity. The host
// records both calls; this holds for a note of every class in the sample table.
#include <gtest/gtest.h>

#include "DbEntityName.h"
#include "Ge/GeMatrix3d.h"
#include "NoteMsgFilter.h"
#include "VQNoteBase.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

const double kPi = 3.14159265358979323846;

class NoteReselectFixture : public NoteFixture {
 protected:
  static void recordPending(const wchar_t* id) {
    g_stuMsgCallbackData.gripPending = true;
    g_stuMsgCallbackData.gripNoteID = id;
    g_stuMsgCallbackData.gripMatrix =
        OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis, OdGePoint3d(3, 4, 0));
  }
  static void releaseButton() {
    MSG msg = vqHostMouseMessage(WM_LBUTTONUP, 10, 10);
    vqHostPumpMessage(msg);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
  }
};

class NoteReselectTest : public NoteReselectFixture,
                         public ::testing::WithParamInterface<NoteSample> {
 protected:
  // A note of the row's class in the current space with the given id.
  OdDbObjectId addSample(const wchar_t* id) {
    OdDbEntityPtr pNote = GetParam().make();
    EXPECT_FALSE(pNote.isNull());
    if (pNote.isNull()) return OdDbObjectId();
    VQNoteBase::cast(pNote.get())->SetID(id);
    return add(pNote.get());
  }
};

INSTANTIATE_TEST_SUITE_P(Classes, NoteReselectTest, ::testing::ValuesIn(noteSamples()),
                         [](const ::testing::TestParamInfo<NoteSample>& info) {
                           return std::string(info.param.className);
                         });

TEST_P(NoteReselectTest, TheTurnedNoteIsNamedAndThenTheSetIsSelectedAgain) {
  const OdDbObjectId decoy = addSample(L"decoy");
  const OdDbObjectId target = addSample(L"target");
  const OdDbObjectId after = addSample(L"target");  // same id, later in the set: not turned
  vqHostSetPickFirst(OdArray<OdDbObjectId>{decoy, target, after});
  vqHostClearSetFirstCalls();
  const int setsBefore = vqHostLiveSelectionSets();
  recordPending(L"target");
  releaseButton();

  const std::vector<VqHostSetFirstCall> calls = vqHostSetFirstCalls();
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_TRUE(calls[0].hasEntity);
  OdDbObjectId named;
  ASSERT_EQ(oddbGetObjectId(named, calls[0].entity), eOk);
  EXPECT_EQ(named, target) << "the first call names the entity that was turned";
  EXPECT_EQ(calls[0].result, RTNORM);
  EXPECT_FALSE(calls[1].hasEntity);
  EXPECT_EQ(calls[1].result, RTNORM);
  // Both calls name the set fetched from the pick-first selection, which is freed afterwards.
  EXPECT_NE(calls[0].set[1], 0);
  EXPECT_EQ(calls[1].set[0], calls[0].set[0]);
  EXPECT_EQ(calls[1].set[1], calls[0].set[1]);
  EXPECT_EQ(vqHostLiveSelectionSets(), setsBefore);
  const OdArray<OdDbObjectId> first = vqHostPickFirst();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], decoy);
  EXPECT_EQ(first[1], target);
  EXPECT_EQ(first[2], after);
}

TEST_P(NoteReselectTest, WithoutAMatchingNoteOnlyTheSetIsSelectedAgain) {
  const OdDbObjectId decoy = addSample(L"decoy");
  vqHostSetPickFirst(OdArray<OdDbObjectId>{decoy});
  vqHostClearSetFirstCalls();
  recordPending(L"nobody");
  releaseButton();
  const std::vector<VqHostSetFirstCall> calls = vqHostSetFirstCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].hasEntity);
  EXPECT_NE(calls[0].set[1], 0);
}

using NoteReselectEmptyTest = NoteReselectFixture;

TEST_F(NoteReselectEmptyTest, WithAnEmptyPickFirstSetTheNullSetIsSelected) {
  vqHostClearSetFirstCalls();
  recordPending(L"target");
  releaseButton();
  const std::vector<VqHostSetFirstCall> calls = vqHostSetFirstCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].hasEntity);
  EXPECT_EQ(calls[0].set[0], 0);
  EXPECT_EQ(calls[0].set[1], 0);
}

}  // namespace
