// Loading the module while the platform heap fails one allocation, walked over every
// allocation of a load: the module object that cannot be made, a class that cannot be
// registered. Each failure comes out as the platform reports it, the linker does not keep a
// half-loaded module, a second load completes it, and unloading then leaves no block.
#include <gtest/gtest.h>

#include <string>

#include "Arx2DrxModule.h"
#include "RxDynamicLinker.h"
#include "VQNoteBase.h"
#include "alloc_failure.h"
#include "host_fixture.h"
#include "module_loader.h"

namespace {

using namespace vqtest;

class ModuleAllocFailureTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    ASSERT_TRUE(odrxDynamicLinker()->getModule(VQNOTE_MODULE_PATH).isNull());
    forgetNoteClasses();
    filtersBefore = vqHostFilterCount();
    // What a complete load registers.
    LoadedModule clean;
    ASSERT_TRUE(clean.loaded());
    classCount = registeredNoteClasses().size();
    ASSERT_GT(classCount, 0u);
  }
  void TearDown() override {
    odrxFailNthAllocation(0);
    odrxDynamicLinker()->unloadModule(VQNOTE_MODULE_PATH);
    HostFixture::TearDown();
  }

  static OdRxModulePtr load() { return odrxDynamicLinker()->loadModule(VQNOTE_MODULE_PATH); }

  // Every class registered and the filter in place.
  ::testing::AssertionResult complete() const {
    if (odrxDynamicLinker()->getModule(VQNOTE_MODULE_PATH).isNull())
      return ::testing::AssertionFailure() << "the linker does not have the module";
    if (registeredNoteClasses().size() != classCount)
      return ::testing::AssertionFailure()
             << registeredNoteClasses().size() << " of " << classCount << " classes registered";
    if (vqHostFilterCount() != filtersBefore + 1)
      return ::testing::AssertionFailure() << vqHostFilterCount() - filtersBefore << " filters";
    return ::testing::AssertionSuccess();
  }

  int filtersBefore = 0;
  size_t classCount = 0;
};

TEST_F(ModuleAllocFailureTest, EveryFailedAllocationOfALoadIsReportedAndLeavesNothing) {
  const long walked = walkAllocations([&](long n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const long before = odrxLiveBlockCount();
    const AllocFailureRun run = runWithFailingAllocation(n, [&] { load(); });
    if (run.threw) {
      // The linker reports a module without a module object as a failed load.
      EXPECT_TRUE(run.outOfMemory || run.code == eLoadFailed) << run.what;
      EXPECT_TRUE(odrxDynamicLinker()->getModule(VQNOTE_MODULE_PATH).isNull())
          << "the linker kept a module whose load failed";
      EXPECT_FALSE(load().isNull()) << "loading again with room on the heap";
    } else {
      EXPECT_FALSE(run.fired) << "a failed allocation was not reported";
    }
    EXPECT_TRUE(complete());
    EXPECT_TRUE(odrxDynamicLinker()->unloadModule(VQNOTE_MODULE_PATH));
    EXPECT_TRUE(registeredNoteClasses().empty());
    EXPECT_EQ(vqHostFilterCount(), filtersBefore);
    EXPECT_EQ(odrxLiveBlockCount(), before);
    return run.fired;
  });
  EXPECT_GT(walked, 0) << "the module object and the classes come from the platform heap";
}

// The module object's own allocation, without the linker around it.
TEST(ModuleObjectAllocFailure, NoRoomForTheModuleObjectAnswersNullAndClearsTheHandle) {
  int token = 0;
  void* handle = &token;
  const long before = odrxLiveBlockCount();
  OdRxModule* pModule = nullptr;
  const AllocFailureRun run =
      runWithFailingAllocation(1, [&] { pModule = odrxCreateModuleObject(&handle); });
  EXPECT_TRUE(run.fired);
  EXPECT_FALSE(run.threw) << run.what;
  EXPECT_EQ(pModule, nullptr);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(odrxLiveBlockCount(), before);

  // No object was kept: the next call makes one with its own handle.
  int otherToken = 0;
  handle = &otherToken;
  pModule = odrxCreateModuleObject(&handle);
  ASSERT_NE(pModule, nullptr);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(pModule->sysData(), &otherToken);
  pModule->deleteModule();
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

}  // namespace
