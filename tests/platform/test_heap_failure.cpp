// The heap's test switch that fails one chosen allocation, and how the platform reports such a
// failure: null from the heap calls, std::bad_alloc from objects and arrays, eOutOfMemory from
// the filers, with the live-block count unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "DbFiler.h"
#include "DbPolyline.h"
#include "OdArray.h"
#include "OdHeap.h"

namespace {

// Leaves the switch off whatever a test did.
class HeapFailureTest : public ::testing::Test {
 protected:
  void TearDown() override { odrxFailNthAllocation(0); }
};

TEST_F(HeapFailureTest, OffByDefaultAndAfterBeingTurnedOff) {
  EXPECT_FALSE(odrxAllocationFailed());
  odrxFailNthAllocation(1);
  odrxFailNthAllocation(0);
  void* p = odrxAlloc(8);
  EXPECT_NE(p, nullptr);
  EXPECT_FALSE(odrxAllocationFailed());
  odrxFree(p);
}

TEST_F(HeapFailureTest, OnlyTheNthAllocationFails) {
  const long start = odrxLiveBlockCount();
  odrxFailNthAllocation(3);
  void* a = odrxAlloc(16);
  void* b = odrxAlloc(16);
  EXPECT_FALSE(odrxAllocationFailed());
  void* c = odrxAlloc(16);
  EXPECT_TRUE(odrxAllocationFailed());
  void* d = odrxAlloc(16);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr) << "the switch is off again after its one failure";
  EXPECT_EQ(odrxLiveBlockCount(), start + 3) << "the failed allocation is not counted";
  odrxFree(a);
  odrxFree(b);
  odrxFree(d);
  EXPECT_EQ(odrxLiveBlockCount(), start);
}

TEST_F(HeapFailureTest, FailedReallocKeepsTheOldBlock) {
  const long start = odrxLiveBlockCount();
  char* p = static_cast<char*>(odrxAlloc(8));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcdefg", 8);
  odrxFailNthAllocation(1);
  EXPECT_EQ(odrxRealloc(p, 4096, 8), nullptr);
  EXPECT_TRUE(odrxAllocationFailed());
  EXPECT_STREQ(p, "abcdefg");
  EXPECT_EQ(odrxLiveBlockCount(), start + 1);
  odrxFree(p);
  EXPECT_EQ(odrxLiveBlockCount(), start);
}

TEST_F(HeapFailureTest, ReallocOfNullCountsAsOneAllocation) {
  odrxFailNthAllocation(1);
  EXPECT_EQ(odrxRealloc(nullptr, 32, 0), nullptr);
  EXPECT_TRUE(odrxAllocationFailed());
}

TEST_F(HeapFailureTest, ArmingAgainClearsTheFailedFlag) {
  odrxFailNthAllocation(1);
  EXPECT_EQ(odrxAlloc(4), nullptr);
  ASSERT_TRUE(odrxAllocationFailed());
  odrxFailNthAllocation(2);
  EXPECT_FALSE(odrxAllocationFailed());
}

TEST_F(HeapFailureTest, ObjectsAndArraysReportBadAllocAndLeakNothing) {
  const long start = odrxLiveBlockCount();
  odrxFailNthAllocation(1);
  EXPECT_THROW(OdDbPolyline::createObject(), std::bad_alloc);
  EXPECT_TRUE(odrxAllocationFailed());
  EXPECT_EQ(odrxLiveBlockCount(), start);

  OdArray<int> values;
  odrxFailNthAllocation(1);
  EXPECT_THROW(values.push_back(1), std::bad_alloc);
  EXPECT_TRUE(values.isEmpty());
  EXPECT_EQ(odrxLiveBlockCount(), start);
}

// Object blocks a thread kept for reuse are handed out without malloc; the switch still counts
// and fails them, so that a walk over every allocation also meets objects made from kept blocks.
TEST_F(HeapFailureTest, ObjectBlocksKeptForReuseCountAndFailLikeFreshOnes) {
  const long start = odrxLiveBlockCount();
  constexpr size_t kSize = 88;
  void* kept[3] = {odrxAllocObject(kSize), odrxAllocObject(kSize), odrxAllocObject(kSize)};
  for (void* p : kept) ASSERT_NE(p, nullptr);
  for (void* p : kept) odrxFreeObject(p, kSize);  // kept for this thread's next objects
  EXPECT_EQ(odrxLiveBlockCount(), start);

  odrxFailNthAllocation(2);
  void* first = odrxAllocObject(kSize);
  EXPECT_NE(first, nullptr);
  EXPECT_FALSE(odrxAllocationFailed()) << "the first object block is the first allocation";
  EXPECT_EQ(odrxAllocObject(kSize), nullptr) << "the second one is the one that fails";
  EXPECT_TRUE(odrxAllocationFailed());
  EXPECT_EQ(odrxLiveBlockCount(), start + 1) << "the failed one is not counted";
  void* after = odrxAllocObject(kSize);
  EXPECT_NE(after, nullptr) << "the switch is off again after its one failure";
  odrxFreeObject(first, kSize);
  odrxFreeObject(after, kSize);
  EXPECT_EQ(odrxLiveBlockCount(), start);

  // The same for a platform object whose block was kept: creating it again fails. (The first
  // polyline also sets up what the class keeps for good, hence the count taken after it.)
  OdDbPolyline::createObject().release();
  const long afterFirst = odrxLiveBlockCount();
  odrxFailNthAllocation(1);
  EXPECT_THROW(OdDbPolyline::createObject(), std::bad_alloc);
  EXPECT_TRUE(odrxAllocationFailed());
  EXPECT_EQ(odrxLiveBlockCount(), afterFirst);
}

TEST_F(HeapFailureTest, StringReaderOfTheMemoryFilerReportsOutOfMemory) {
  OdDbDwgMemoryFilerPtr pWriter = OdDbDwgMemoryFiler::createObject(nullptr);
  pWriter->wrWideString(L"text");
  OdDbDwgMemoryFilerPtr pReader = OdDbDwgMemoryFiler::createObject(nullptr);
  pReader->setBytes(pWriter->bytes());
  const long start = odrxLiveBlockCount();
  odrxFailNthAllocation(1);
  EXPECT_EQ(pReader->rdWideString(), nullptr);
  EXPECT_TRUE(odrxAllocationFailed());
  EXPECT_EQ(pReader->filerStatus(), eOutOfMemory);
  EXPECT_EQ(odrxLiveBlockCount(), start);
}

}  // namespace
