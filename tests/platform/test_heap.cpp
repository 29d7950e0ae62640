// The counted platform heap and the result-code texts.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "OdHeap.h"
#include "OdString.h"
#include "OdaCommon.h"

// Checks the live block count of the platform heap by reading it first and comparing later
// readings with that start, so blocks already alive do not matter. Plain blocks, resized blocks
// and object blocks are allocated and freed on one thread or several, and each test returns the
// count to where it began. Threads are joined before the count is read, which makes the expected
// number exact. The closing tests check that result codes map to texts of their own.
TEST(Heap, AllocAndFreeMoveTheLiveCount) {
  const long start = odrxLiveBlockCount();
  void* a = odrxAlloc(16);
  void* b = odrxAlloc(1000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(odrxLiveBlockCount(), start + 2);
  odrxFree(a);
  EXPECT_EQ(odrxLiveBlockCount(), start + 1);
  odrxFree(b);
  EXPECT_EQ(odrxLiveBlockCount(), start);
}

// Each thread counts its own blocks; the live count is the sum over every thread, whichever
// thread frees a block and whether or not the thread that made it is still running.
TEST(Heap, BlocksOfOtherThreadsAreCountedWhereverTheyAreFreed) {
  const long start = odrxLiveBlockCount();
  std::vector<void*> made(4, nullptr);
  std::thread maker([&] {
    for (void*& p : made) p = odrxAlloc(64);
  });
  // Joining first makes the pointers written by the thread visible here and ensures that it has
  // ended, so its count must have outlived it.
  maker.join();
  EXPECT_EQ(odrxLiveBlockCount(), start + 4) << "made by a thread that has ended";
  odrxFree(made[0]);
  odrxFree(made[1]);
  EXPECT_EQ(odrxLiveBlockCount(), start + 2) << "two freed here";
  std::thread freer([&] {
    odrxFree(made[2]);
    odrxFree(made[3]);
  });
  freer.join();
  EXPECT_EQ(odrxLiveBlockCount(), start) << "the rest freed by another thread";
}

TEST(Heap, ThreadsAllocatingAtOnceKeepAnExactCount) {
  const long start = odrxLiveBlockCount();
  constexpr int kThreads = 4, kBlocks = 1000;
  // Sized before the threads start, so the outer vector never moves, and each thread touches only
  // its own entry. That is why no lock is needed.
  std::vector<std::vector<void*>> blocks(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&blocks, t] {
      // The sizes run from 8 to 71 bytes, so the threads mix small blocks of many sizes.
      for (int i = 0; i < kBlocks; ++i) blocks[t].push_back(odrxAlloc(8 + i % 64));
      // Half of them go again in the same thread.
      for (int i = 0; i < kBlocks / 2; ++i) odrxFree(blocks[t][static_cast<size_t>(i)]);
    });
  for (std::thread& th : threads) th.join();
  // Each of the 4 threads keeps 500 of its 1000 blocks, so 2000 are left.
  EXPECT_EQ(odrxLiveBlockCount(), start + kThreads * kBlocks / 2);
  for (std::vector<void*>& v : blocks)
    for (size_t i = kBlocks / 2; i < v.size(); ++i) odrxFree(v[i]);
  EXPECT_EQ(odrxLiveBlockCount(), start);
}

// Object blocks that a thread keeps for reuse do not count as live, blocks of any size come
// and go exactly, and a thread that ends with blocks kept leaves the count as it was.
TEST(Heap, ObjectBlocksKeepAnExactCountWhetherKeptOrNot) {
  const long start = odrxLiveBlockCount();
  // The size is kept beside the pointer because odrxFreeObject() needs the same size that was
  // asked for.
  std::vector<std::pair<void*, size_t>> blocks;
  // Seven blocks of 48 bytes give reuse a chance, while 1, 200 and 4096 bring in sizes far from
  // it.
  for (size_t size : {48u, 48u, 200u, 4096u, 1u, 48u, 48u, 48u, 48u, 48u})
    blocks.emplace_back(odrxAllocObject(size), size);
  EXPECT_EQ(odrxLiveBlockCount(), start + 10);
  for (const auto& b : blocks) {
    ASSERT_NE(b.first, nullptr);
    std::memset(b.first, 0xAB, b.second);  // the whole block is usable
  }
  for (const auto& b : blocks) odrxFreeObject(b.first, b.second);
  EXPECT_EQ(odrxLiveBlockCount(), start);
  // Whether this block is a kept one or new, handing it out must raise the count by one.
  void* again = odrxAllocObject(48);
  EXPECT_EQ(odrxLiveBlockCount(), start + 1);
  odrxFreeObject(again, 48);
  // Freeing null must not lower the count, whatever size is passed with it.
  odrxFreeObject(nullptr, 48);
  EXPECT_EQ(odrxLiveBlockCount(), start);
  std::thread worker([] {
    std::vector<void*> mine;
    for (int i = 0; i < 20; ++i) mine.push_back(odrxAllocObject(64 + 8 * (i % 3)));
    // Works out the size again from the index, matching the 64, 72, 80 cycle of the allocation
    // loop.
    for (size_t i = 0; i < mine.size(); ++i) odrxFreeObject(mine[i], 64 + 8 * (i % 3));
  });
  worker.join();
  EXPECT_EQ(odrxLiveBlockCount(), start) << "a thread that ended with blocks kept";
}

TEST(Heap, FreeOfNullIsANoOp) {
  const long start = odrxLiveBlockCount();
  odrxFree(nullptr);
  EXPECT_EQ(odrxLiveBlockCount(), start);
}

TEST(Heap, ZeroByteAllocationIsARealBlock) {
  const long start = odrxLiveBlockCount();
  void* a = odrxAlloc(0);
  void* b = odrxAlloc(0);
  ASSERT_NE(a, nullptr);
  // Two empty allocations must have different addresses, so that each can be freed on its own.
  EXPECT_NE(a, b);
  EXPECT_EQ(odrxLiveBlockCount(), start + 2);
  odrxFree(a);
  odrxFree(b);
  EXPECT_EQ(odrxLiveBlockCount(), start);
}

TEST(Heap, ReallocKeepsContentsAndCount) {
  const long start = odrxLiveBlockCount();
  char* p = static_cast<char*>(odrxAlloc(8));
  // Eight bytes are the seven letters and the terminating zero, which fill the block exactly.
  std::memcpy(p, "abcdefg", 8);
  // Grows the block from 8 bytes to 1 MiB; the last argument is the old size. The result replaces
  // p because the old pointer may no longer be used. One block stands for the other, so the count
  // does not change.
  p = static_cast<char*>(odrxRealloc(p, 1 << 20, 8));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abcdefg");
  EXPECT_EQ(odrxLiveBlockCount(), start + 1);
  odrxFree(p);
  EXPECT_EQ(odrxLiveBlockCount(), start);
}

TEST(Heap, ReallocOfNullAllocates) {
  const long start = odrxLiveBlockCount();
  void* p = odrxRealloc(nullptr, 32, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(odrxLiveBlockCount(), start + 1);
  odrxFree(p);
  EXPECT_EQ(odrxLiveBlockCount(), start);
}

struct ResultTextCase {
  const char* name;
  OdResult code;
  const OdChar* text;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const ResultTextCase& c, std::ostream* os) {
  *os << c.name;
}

class ResultText : public ::testing::TestWithParam<ResultTextCase> {};

TEST_P(ResultText, NamesTheCode) {
  // Compares the characters, not the pointers.
  EXPECT_STREQ(odResultText(GetParam().code), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ResultText,
    ::testing::Values(ResultTextCase{"ok", eOk, L"No error"},
                      ResultTextCase{"invalidExtents", eInvalidExtents, L"Invalid extents"},
                      ResultTextCase{"badDxfSequence", eBadDxfSequence, L"Bad DXF sequence"},
                      ResultTextCase{"makeMeProxy", eMakeMeProxy, L"Make me proxy"},
                      ResultTextCase{"notRegistered", eNotRegistered, L"Not registered"},
                      ResultTextCase{"notThatKindOfClass", eNotThatKindOfClass,
                                     L"Not that kind of class"},
                      ResultTextCase{"unknown", static_cast<OdResult>(500), L"Unknown error"}),
    [](const ::testing::TestParamInfo<ResultTextCase>& info) {
      return std::string(info.param.name);
    });

TEST(ResultText, EveryCodeHasItsOwnText) {
  // The list is kept by hand: a new result code is checked only once it is added here.
  const OdResult all[] = {eOk,
                          eNotImplementedYet,
                          eInvalidInput,
                          eNotApplicable,
                          eOutOfMemory,
                          eKeyNotFound,
                          eDuplicateKey,
                          eNullObjectId,
                          eWasErased,
                          eInvalidExtents,
                          eNotThatKindOfClass,
                          eNotOpenForRead,
                          eNotOpenForWrite,
                          eWasOpenForWrite,
                          eBadDxfSequence,
                          eEndOfFile,
                          eFileError,
                          eBadFileFormat,
                          eInvalidVersion,
                          eNotAnEntity,
                          eCannotBeErasedByCaller,
                          eLoadFailed,
                          eMakeMeProxy,
                          eNotRegistered};
  // Holds strings and not pointers, so two codes with the same wording fall together and the final
  // size drops below the 24 codes listed.
  std::set<std::wstring> texts;
  for (OdResult r : all) {
    const OdChar* t = odResultText(r);
    ASSERT_NE(t, nullptr);
    EXPECT_GT(std::wcslen(t), 0u) << r;
    // This is the fallback text for a value without an entry, such as the 500 in the cases above.
    // A listed code must not end up there.
    EXPECT_STRNE(t, L"Unknown error") << r;
    texts.insert(t);
  }
  EXPECT_EQ(texts.size(), sizeof(all) / sizeof(all[0]));
}
