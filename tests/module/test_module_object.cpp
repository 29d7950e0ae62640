// The module object: creation through odrxCreateModuleObject, its lock count, the entry
// dispatch, deletion and its name; the API version export.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "Arx2DrxModule.h"
#include "OdHeap.h"
#include "RxModule.h"

namespace {

// Every test makes its own module object and deletes it again, so that none is left for the
// loading tests (which need the dynamic linker to create the object with the real handle).
class ModuleObjectTest : public ::testing::Test {
 protected:
  // Creates the module object with the given handle; fails the test if one already existed.
  Arx2DrxModule* create(void* hModule) {
    void* handle = hModule;
    OdRxModule* pModule = odrxCreateModuleObject(&handle);
    EXPECT_NE(pModule, nullptr);
    EXPECT_EQ(handle, nullptr) << "the first call takes the handle and clears the variable";
    if (pModule) {
      EXPECT_EQ(pModule->sysData(), hModule) << "a module object was left behind";
    }
    m_pModule = static_cast<Arx2DrxModule*>(pModule);
    return m_pModule;
  }
  void TearDown() override {
    if (m_pModule) m_pModule->deleteModule();
    for (void* h : m_libs) dlclose(h);
  }
  void* openLib(const char* path) {
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr) << dlerror();
    if (h) m_libs.push_back(h);
    return h;
  }

  Arx2DrxModule* m_pModule = nullptr;
  std::vector<void*> m_libs;
};

template <class Fn>
Fn symbol(void* hLib, const char* name) {
  return reinterpret_cast<Fn>(dlsym(hLib, name));
}

TEST_F(ModuleObjectTest, SecondCreateReturnsTheSameObjectAndLeavesItsArgument) {
  int token = 0;
  Arx2DrxModule* pFirst = create(&token);
  ASSERT_NE(pFirst, nullptr);

  int otherToken = 0;
  void* handle = &otherToken;
  EXPECT_EQ(odrxCreateModuleObject(&handle), pFirst);
  EXPECT_EQ(handle, &otherToken);
  EXPECT_EQ(pFirst->sysData(), &token) << "the handle of the first call stays";
}

TEST_F(ModuleObjectTest, DeleteModuleFreesTheObjectAndClearsThePointer) {
  const long liveBefore = odrxLiveBlockCount();
  int token = 0;
  void* handle = &token;
  OdRxModule* pModule = odrxCreateModuleObject(&handle);
  ASSERT_NE(pModule, nullptr);
  EXPECT_EQ(odrxLiveBlockCount(), liveBefore + 1) << "one block from the platform heap";
  pModule->deleteModule();
  EXPECT_EQ(odrxLiveBlockCount(), liveBefore) << "the storage went back to the platform heap";

  // With the pointer cleared, the next call makes a new object with the new handle.
  int otherToken = 0;
  Arx2DrxModule* pAgain = create(&otherToken);
  ASSERT_NE(pAgain, nullptr);
  EXPECT_EQ(pAgain->sysData(), &otherToken);
}

TEST_F(ModuleObjectTest, LockCountIsAPlainCounterThatNeverDestroys) {
  Arx2DrxModule* pModule = create(nullptr);
  ASSERT_NE(pModule, nullptr);
  const long liveBefore = odrxLiveBlockCount();
  EXPECT_EQ(pModule->numRefs(), 0);
  pModule->release();
  EXPECT_EQ(pModule->numRefs(), -1);
  EXPECT_EQ(odrxLiveBlockCount(), liveBefore) << "release destroyed the module object";
  pModule->addRef();
  pModule->addRef();
  EXPECT_EQ(pModule->numRefs(), 1);
  pModule->release();
  EXPECT_EQ(pModule->numRefs(), 0);
  EXPECT_FALSE(pModule->isReferenceCounted());
  EXPECT_TRUE(pModule->isExtensionModule());
}

TEST_F(ModuleObjectTest, DispatchWithoutHandleAnswersThreeAndRetries) {
  Arx2DrxModule* pModule = create(nullptr);
  ASSERT_NE(pModule, nullptr);
  EXPECT_EQ(pModule->EntryDispatch(1, pModule), Arx2DrxModule::kNoEntryPoint);
  EXPECT_EQ(pModule->EntryDispatch(7, nullptr), 3);
}

TEST_F(ModuleObjectTest, DispatchWithoutEitherEntryPointAnswersThree) {
  // The platform library exports neither entry point.
  void* hLib = openLib(VQNOTE_PLATFORM_LIB_PATH);
  ASSERT_NE(hLib, nullptr);
  ASSERT_EQ(dlsym(hLib, "yxrxEntryPoint"), nullptr);
  ASSERT_EQ(dlsym(hLib, "acrxEntryPoint"), nullptr);
  Arx2DrxModule* pModule = create(hLib);
  ASSERT_NE(pModule, nullptr);
  EXPECT_EQ(pModule->EntryDispatch(1, pModule), 3);
  EXPECT_EQ(pModule->EntryDispatch(2, pModule), 3);
}

TEST_F(ModuleObjectTest, DispatchFallsBackToAcrxEntryPoint) {
  void* hLib = openLib(VQNOTE_ACRX_LIB_PATH);
  ASSERT_NE(hLib, nullptr);
  auto lastMessage = symbol<int (*)()>(hLib, "acrxOnlyLastMessage");
  auto lastPacket = symbol<void* (*)()>(hLib, "acrxOnlyLastPacket");
  auto calls = symbol<int (*)()>(hLib, "acrxOnlyCalls");
  ASSERT_TRUE(lastMessage && lastPacket && calls);

  Arx2DrxModule* pModule = create(hLib);
  ASSERT_NE(pModule, nullptr);
  int packet = 0;
  EXPECT_EQ(pModule->EntryDispatch(7, &packet), 107);
  EXPECT_EQ(lastMessage(), 7);
  EXPECT_EQ(lastPacket(), &packet);

  // init-app and uninit-app deliver 1 and 2 with the module object as the packet.
  const int callsBefore = calls();
  pModule->initApp();
  EXPECT_EQ(lastMessage(), 1);
  EXPECT_EQ(lastPacket(), static_cast<void*>(static_cast<OdRxModule*>(pModule)));
  pModule->uninitApp();
  EXPECT_EQ(lastMessage(), 2);
  EXPECT_EQ(lastPacket(), static_cast<void*>(static_cast<OdRxModule*>(pModule)));
  EXPECT_EQ(calls(), callsBefore + 2);
}

TEST_F(ModuleObjectTest, DispatchFindsTheModulesOwnEntryPoint) {
  void* hLib = openLib(VQNOTE_MODULE_PATH);
  ASSERT_NE(hLib, nullptr);
  Arx2DrxModule* pModule = create(hLib);
  ASSERT_NE(pModule, nullptr);
  // The module's entry point ignores unknown messages and answers 0, not 3.
  EXPECT_EQ(pModule->EntryDispatch(42, pModule), 0);
  EXPECT_EQ(yxrxEntryPoint(42, nullptr), 0);
}

TEST_F(ModuleObjectTest, ModuleNameIsTheLibrarysFullPath) {
  Arx2DrxModule* pModule = create(nullptr);
  ASSERT_NE(pModule, nullptr);
  char expected[PATH_MAX];
  ASSERT_NE(realpath(VQNOTE_MODULE_PATH, expected), nullptr);
  EXPECT_EQ(pModule->moduleName(), OdString(static_cast<const char*>(expected)));
}

TEST(ModuleExports, ApiVersionIsThreePointZeroFive) {
  int major = -1, minor = -1, majorBuild = -1, minorBuild = -1;
  odrxGetAPIVersion(major, minor, majorBuild, minorBuild);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 5);
  EXPECT_EQ(majorBuild, 0);
  EXPECT_EQ(minorBuild, 0);
}

TEST(ModuleExports, LinkerNamesAreUnmangledAndOtherNamesHidden) {
  void* hLib = dlopen(VQNOTE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(hLib, nullptr) << dlerror();
  EXPECT_NE(dlsym(hLib, "odrxCreateModuleObject"), nullptr);
  EXPECT_NE(dlsym(hLib, "odrxGetAPIVersion"), nullptr);
  EXPECT_NE(dlsym(hLib, "yxrxEntryPoint"), nullptr);
  // What the host uses keeps its C++ name.
  EXPECT_NE(dlsym(hLib, "_ZN10VQNoteBase12createObjectEv"), nullptr);
  EXPECT_NE(dlsym(hLib, "_ZN10VQNoteBase7g_pDescE"), nullptr);
  EXPECT_NE(dlsym(hLib, "_Z10PixelToWcsd"), nullptr);
  EXPECT_NE(dlsym(hLib, "g_stuMsgCallbackData"), nullptr);
  // The load-order table and the module object's class are internal to the module.
  EXPECT_EQ(dlsym(hLib, "_Z19registerNoteClassesv"), nullptr);
  EXPECT_EQ(dlsym(hLib, "_Z17deleteNoteClassesv"), nullptr);
  EXPECT_EQ(dlsym(hLib, "_ZN13Arx2DrxModule13EntryDispatchEiPv"), nullptr);
  dlclose(hLib);
}

}  // namespace
