// The module library's start-up, seen from a program that does not link it: opening the
// library starts the host's UI library exactly once, however the dynamic linker then uses the
// module, and a library that was really closed starts it once more when it is opened again.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <thread>

#include "DbEntity.h"
#include "DbExtents.h"
#include "Gi/GiExtents.h"
#include "RxDynamicLinker.h"
#include "RxObject.h"
#include "host_fixture.h"

namespace {

// Whether the module's library is in the process (without opening it).
bool moduleLibraryIsOpen() {
  void* h = dlopen(VQNOTE_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

class ModuleStartUpTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    ASSERT_FALSE(moduleLibraryIsOpen()) << "this program must not hold the module's library";
  }
  void TearDown() override {
    odrxDynamicLinker()->unloadModule(VQNOTE_MODULE_PATH);
    HostFixture::TearDown();
  }
  static OdRxModulePtr load() { return odrxDynamicLinker()->loadModule(VQNOTE_MODULE_PATH); }
};

TEST_F(ModuleStartUpTest, LoadingStartsTheUiLibraryOnce) {
  const int before = vqHostUiInitCount();
  ASSERT_FALSE(load().isNull());
  EXPECT_EQ(vqHostUiInitCount(), before + 1);
  // The linker already has the module: no second start-up.
  ASSERT_FALSE(load().isNull());
  EXPECT_EQ(vqHostUiInitCount(), before + 1);
  EXPECT_TRUE(odrxDynamicLinker()->unloadModule(VQNOTE_MODULE_PATH));
  EXPECT_EQ(vqHostUiInitCount(), before + 1) << "unloading starts nothing";
}

TEST_F(ModuleStartUpTest, EachOpeningOfTheLibraryStartsItOnceMore) {
  const int before = vqHostUiInitCount();
  ASSERT_FALSE(load().isNull());
  ASSERT_TRUE(odrxDynamicLinker()->unloadModule(VQNOTE_MODULE_PATH));
  ASSERT_FALSE(moduleLibraryIsOpen()) << "unloading closes the library";
  ASSERT_FALSE(load().isNull());
  EXPECT_EQ(vqHostUiInitCount(), before + 2);
}

}  // namespace

namespace {

// A note drawn on a thread of its own (as the server draws, on the thread of a connection)
// and the module unloaded after the thread ended: the library really goes, and with it
// everything it made for its drawings. What only the module's data pointed to would be lost
// (the sanitizer build's leak check reports it when the program ends).
TEST_F(ModuleStartUpTest, UnloadingAfterDrawingOnAnotherThreadLeavesNothing) {
  ASSERT_FALSE(load().isNull());
  {
    OdRxClass* pClass = odrxFindClass(OD_T("VQNoteArrow"));
    ASSERT_NE(pClass, nullptr);
    OdDbEntityPtr pNote = OdDbEntity::cast(pClass->create().get());
    ASSERT_FALSE(pNote.isNull());
    // Drawn as the extents of a note that does not work them out itself are measured.
    bool drawn = false;
    std::thread([&] {
      OdGiExtentsCollector collector;
      collector.draw(pNote.get());
      drawn = collector.extents().isValidExtents();
    }).join();
    EXPECT_TRUE(drawn) << "the note drew nothing";
  }
  ASSERT_TRUE(odrxDynamicLinker()->unloadModule(VQNOTE_MODULE_PATH));
  EXPECT_FALSE(moduleLibraryIsOpen()) << "unloading after a draw on another thread keeps it";
}

}  // namespace
