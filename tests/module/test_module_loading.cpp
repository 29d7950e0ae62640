// Loading and unloading the built module through the platform's dynamic linker, as the viewer
// does: classes, message filter and command group at load (message 1) and unload (message 2).
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "DbEntity.h"
#include "Ed/EdCommandStack.h"
#include "NoteMsgFilter.h"
#include "RxDynamicLinker.h"
#include "RxObject.h"
#include "VQNoteBase.h"
#include "host_fixture.h"
#include "module_loader.h"

namespace {

using namespace vqtest;

// The position in the registry stands for the order of registration, so two indices can be
// compared to tell which class came first. A class that is not registered gives -1.
int registryIndex(const OdRxClass* pClass) {
  for (int i = 0; i < odrxNumClasses(); ++i)
    if (odrxClassAt(i) == pClass) return i;
  return -1;
}

// Pumps a left button down through the host's filters and tells whether the note filter saw
// it (the filter records the button in the interaction record).
bool noteFilterSeesMessages() {
  // Cleared before pumping, so that a true afterwards can only come from this message, and cleared
  // again below, so that no pressed button is left for later code.
  g_stuMsgCallbackData.leftButtonDown = false;
  MSG msg = vqHostMouseMessage(WM_LBUTTONDOWN, 10, 10);
  vqHostPumpMessage(msg);
  const bool seen = g_stuMsgCallbackData.leftButtonDown;
  g_stuMsgCallbackData.leftButtonDown = false;
  return seen;
}

// Each test starts with the module freshly loaded through the linker. The loader is destroyed
// before the host is torn down, the reverse of the set-up order, and this also happens after a
// test that has already unloaded the module.
class ModuleLoadingTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // Taken before the load, so the tests compare against the host's own number of filters instead
    // of assuming it is zero.
    filtersBefore = vqHostFilterCount();
    loader.reset(new LoadedModule);
    ASSERT_TRUE(loader->loaded());
    module = loader->module();
  }
  void TearDown() override {
    loader.reset();
    HostFixture::TearDown();
  }
  void unload() { EXPECT_TRUE(loader->unload()); }

  int filtersBefore = 0;
  std::unique_ptr<LoadedModule> loader;
  // Borrowed from the loader and not reset by unload(), so use it only while the module is loaded.
  OdRxModule* module = nullptr;
};

TEST_F(ModuleLoadingTest, RegistersTheClassesInLoadOrderWithTheirParents) {
  std::vector<OdRxClass*> classes = registeredNoteClasses();
  ASSERT_FALSE(classes.empty());
  EXPECT_EQ(classes.front(), VQNoteBase::desc()) << "the base is registered first";
  // Starts below the first table index so that index 0 passes. Indices must rise strictly but may
  // skip entries: 0, 1, 3 passes, while 0, 2, 1 fails at the 1 and a repeated class fails as well.
  int lastExpected = -1;
  for (OdRxClass* pClass : classes) {
    const OdString name = pClass->name();
    SCOPED_TRACE(narrow(name));
    const int idx = expectedIndex(name);
    // Stops the test here because idx is used below to read the table, and -1 would read in front
    // of it.
    ASSERT_GE(idx, 0) << "a note class missing from the load-order table of this test";
    EXPECT_GT(idx, lastExpected) << "registered out of load order";
    lastExpected = idx;
    ASSERT_NE(pClass->myParent(), nullptr);
    EXPECT_EQ(pClass->myParent()->name(), OdString(noteLoadOrder()[idx].parent));
    EXPECT_TRUE(pClass->isDerivedFrom(OdDbEntity::desc()));
    // Parents precede their children in the registry.
    EXPECT_LT(registryIndex(pClass->myParent()), registryIndex(pClass));
  }
}

TEST_F(ModuleLoadingTest, EveryClassCarriesTheRegistrationValues) {
  const std::vector<OdRxClass*> classes = registeredNoteClasses();
  ASSERT_FALSE(classes.empty());
  for (OdRxClass* pClass : classes) {
    SCOPED_TRACE(narrow(pClass->name()));
    EXPECT_EQ(pClass->dxfName(), pClass->name());
    EXPECT_EQ(pClass->appName(), OdString(L"\"VQNoteDbObject\""));
    // The quotation marks are part of the name: 14 letters and 2 quotes make 16.
    EXPECT_EQ(pClass->appName().getLength(), 16);
    // Starts at a value that differs from the expected 4, so the check fails if getClassVersion
    // does not write it.
    int maintVersion = -1;
    EXPECT_EQ(pClass->getClassVersion(&maintVersion), 33);
    EXPECT_EQ(maintVersion, 4);
    EXPECT_EQ(pClass->proxyFlags(), 1);
    // The registered pseudo-constructor makes an object of exactly this class.
    OdRxObjectPtr pObj = pClass->create();
    ASSERT_FALSE(pObj.isNull());
    EXPECT_EQ(pObj->isA(), pClass);
  }
  ASSERT_NE(VQNoteBase::desc(), nullptr);
  EXPECT_EQ(VQNoteBase::desc(), odrxFindClass(L"VQNoteBase"));
  EXPECT_EQ(VQNoteBase::desc()->myParent(), OdDbEntity::desc());
}

TEST_F(ModuleLoadingTest, UnloadDeletesEveryClass) {
  ASSERT_FALSE(registeredNoteClasses().empty());
  unload();
  // Looks the classes up by name, because OdRxClass pointers kept from before the unload would
  // point to deleted objects.
  for (const ExpectedClass& c : noteLoadOrder()) EXPECT_EQ(odrxFindClass(c.name), nullptr);
  EXPECT_EQ(VQNoteBase::desc(), nullptr);
  EXPECT_THROW(VQNoteBase::createObject(), OdError);
}

TEST_F(ModuleLoadingTest, InstallsTheMessageFilterAndRemovesItAtUnload) {
  EXPECT_EQ(vqHostFilterCount(), filtersBefore + 1);
  // The count shows that one filter was added; the pumped message shows that it is the note filter
  // and that it is being called.
  EXPECT_TRUE(noteFilterSeesMessages());
  unload();
  EXPECT_EQ(vqHostFilterCount(), filtersBefore);
  EXPECT_FALSE(noteFilterSeesMessages());
}

TEST_F(ModuleLoadingTest, UnloadRemovesTheCommandGroupAndNoOther) {
  OdEdCommandStackPtr pCommands = odedRegCmds();
  pCommands->addCommand(L"VQNoteDbObject", L"VQNOTEPROBE");
  // The same command name goes into a second group, so the test can tell removal of the whole
  // group from removal by command name.
  pCommands->addCommand(L"VQNoteOtherGroup", L"VQNOTEPROBE");
  ASSERT_TRUE(pCommands->hasGroup(L"VQNoteDbObject"));
  unload();
  EXPECT_FALSE(pCommands->hasGroup(L"VQNoteDbObject"));
  EXPECT_TRUE(pCommands->hasGroup(L"VQNoteOtherGroup"));
  // This group is the test's own and unloading leaves it, so the test removes it from the command
  // stack itself.
  pCommands->removeGroup(L"VQNoteOtherGroup");
}

TEST_F(ModuleLoadingTest, UnloadWithoutTheCommandGroupSucceeds) {
  // Loading alone does not create the group, so here the unload meets a missing one. The class
  // lookup at the end shows that this did not keep the classes from being deleted.
  ASSERT_FALSE(odedRegCmds()->hasGroup(L"VQNoteDbObject"));
  unload();
  EXPECT_FALSE(odedRegCmds()->hasGroup(L"VQNoteDbObject"));
  EXPECT_EQ(odrxFindClass(L"VQNoteBase"), nullptr);
}

TEST_F(ModuleLoadingTest, ModuleIsUnlockedMdiAwareAndNamedByItsPath) {
  ASSERT_NE(module, nullptr);
  EXPECT_FALSE(odrxDynamicLinker()->isApplicationLocked(module));
  EXPECT_TRUE(odrxDynamicLinker()->isAppMDIAware(module));
  char expected[PATH_MAX];
  // realpath resolves links and relative parts, so the module's name has to be the full resolved
  // path and not the string passed to the linker. It returns null on failure, which would leave
  // nothing valid to compare.
  ASSERT_NE(realpath(VQNOTE_MODULE_PATH, expected), nullptr);
  EXPECT_EQ(module->moduleName(), OdString(static_cast<const char*>(expected)));
  EXPECT_NE(module->sysData(), nullptr) << "the module object keeps the library's handle";
}

TEST_F(ModuleLoadingTest, LoadingAgainAfterUnloadRegistersAgain) {
  unload();
  // Confirms that the first load is gone, so the class pointer seen below comes from the second
  // one.
  ASSERT_EQ(VQNoteBase::desc(), nullptr);
  LoadedModule again;
  ASSERT_TRUE(again.loaded());
  EXPECT_NE(VQNoteBase::desc(), nullptr);
  // One more than before, not two: the filter of the first load went with its unload.
  EXPECT_EQ(vqHostFilterCount(), filtersBefore + 1);
  EXPECT_TRUE(again.unload());
  EXPECT_EQ(VQNoteBase::desc(), nullptr);
}

}  // namespace
