// What the stand-in host records for tests: how often the UI library was started, and every
// call that makes a set the pick-first selection, with the entity name handed over.
#include "DbEntityName.h"
#include "entities.h"
#include "host_fixture.h"

namespace {

class HostRecordsTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    registerHostTestClasses();
  }
  // A new set holding the entities, made through a pick-first selection.
  void makeSet(const OdArray<OdDbObjectId>& ids, ads_name ss) {
    // Mode "I" reads the pick-first selection, so it must be filled first, and it still holds ids
    // after makeSet returns.
    vqHostSetPickFirst(ids);
    ASSERT_EQ(yxedSSGet(L"I", nullptr, nullptr, nullptr, ss), RTNORM);
  }
};

TEST_F(HostRecordsTest, EveryUiStartIsCountedAndAResetKeepsTheCount) {
  // The count survives resets, so it may already hold starts from earlier tests in the process;
  // only differences from this value are checked.
  const int before = vqHostUiInitCount();
  EXPECT_EQ(InitYxUiDLL(), RTNORM);
  EXPECT_EQ(vqHostUiInitCount(), before + 1);
  vqHostReset();
  EXPECT_EQ(vqHostUiInitCount(), before + 1);
  EXPECT_EQ(InitYxUiDLL(), RTNORM);
  EXPECT_EQ(vqHostUiInitCount(), before + 2);
}

TEST_F(HostRecordsTest, SetFirstCallsAreRecordedInOrderWithTheEntityName) {
  const OdDbObjectId a = addSegment(db.get(), {0, 0, 0}, {1, 0, 0});
  const OdDbObjectId b = addSegment(db.get(), {5, 0, 0}, {6, 0, 0});
  ads_name ss;
  makeSet(OdArray<OdDbObjectId>{a, b}, ss);
  ads_name entity;
  // Index 1 is the second member, so the recorded name must resolve to b below.
  ASSERT_EQ(yxedSSName(ss, 1, entity), RTNORM);
  ASSERT_TRUE(vqHostSetFirstCalls().empty());

  EXPECT_EQ(yxedSSSetFirst(ss, entity), RTNORM);
  EXPECT_EQ(yxedSSSetFirst(ss, nullptr), RTNORM);
  const ads_name zero = {0, 0};
  EXPECT_EQ(yxedSSSetFirst(zero, zero), RTNORM);
  // Shifting the second half by 1000 gives a name that fits no set; the call fails but is still
  // logged.
  const ads_name unknown = {ss[0], ss[1] + 1000};
  EXPECT_EQ(yxedSSSetFirst(unknown, nullptr), RTERROR);

  const std::vector<VqHostSetFirstCall> calls = vqHostSetFirstCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].set[0], ss[0]);
  EXPECT_EQ(calls[0].set[1], ss[1]);
  EXPECT_TRUE(calls[0].hasEntity);
  OdDbObjectId named;
  ASSERT_EQ(oddbGetObjectId(named, calls[0].entity), eOk);
  EXPECT_EQ(named, b);
  EXPECT_EQ(calls[0].result, RTNORM);

  EXPECT_EQ(calls[1].set[1], ss[1]);
  EXPECT_FALSE(calls[1].hasEntity);
  // A null entity is logged as zeros, just like the all-zero name in calls[2]; only hasEntity
  // tells them apart.
  EXPECT_EQ(calls[1].entity[0], 0);
  EXPECT_EQ(calls[1].entity[1], 0);

  EXPECT_EQ(calls[2].set[0], 0);
  EXPECT_EQ(calls[2].set[1], 0);
  EXPECT_TRUE(calls[2].hasEntity) << "an all-zero name is still a name handed over";

  EXPECT_EQ(calls[3].set[1], ss[1] + 1000);
  EXPECT_EQ(calls[3].result, RTERROR);
  EXPECT_EQ(yxedSSFree(ss), RTNORM);
}

TEST_F(HostRecordsTest, TheEntityNameDoesNotChangeTheSelection) {
  const OdDbObjectId a = addSegment(db.get(), {0, 0, 0}, {1, 0, 0});
  const OdDbObjectId b = addSegment(db.get(), {5, 0, 0}, {6, 0, 0});
  ads_name ss;
  makeSet(OdArray<OdDbObjectId>{a, b}, ss);
  ads_name entity;
  ASSERT_EQ(yxedSSName(ss, 0, entity), RTNORM);
  // Emptied because makeSet had filled it; the two members found below can then come only from ss.
  vqHostSetPickFirst(OdArray<OdDbObjectId>());
  ASSERT_EQ(yxedSSSetFirst(ss, entity), RTNORM);
  const OdArray<OdDbObjectId> first = vqHostPickFirst();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], a);
  EXPECT_EQ(first[1], b);
  EXPECT_EQ(yxedSSFree(ss), RTNORM);
}

TEST_F(HostRecordsTest, ClearAndResetForgetTheCalls) {
  ASSERT_EQ(yxedSSSetFirst(nullptr, nullptr), RTNORM);
  ASSERT_EQ(vqHostSetFirstCalls().size(), 1u);
  vqHostClearSetFirstCalls();
  EXPECT_TRUE(vqHostSetFirstCalls().empty());
  ASSERT_EQ(yxedSSSetFirst(nullptr, nullptr), RTNORM);
  vqHostReset();
  EXPECT_TRUE(vqHostSetFirstCalls().empty());
}

}  // namespace
