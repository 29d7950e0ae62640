// Loading and unloading module libraries through the dynamic linker, with the test modules of
// testmodule/ that write every call they receive to a log file.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "OdHeap.h"
#include "RxDynamicLinker.h"
#include "RxInit.h"
#include "RxModule.h"
#include "RxObjectImpl.h"

namespace {

// Loads small test libraries with the dynamic linker and checks which entry points were called, in
// what order, and what remains after unloading. The fixture gives each test its own log file,
// named to the modules through an environment variable, and notes how many modules, classes and
// heap blocks exist; at the end the counts must match again. A test therefore has to unload what
// it loads, and must drop its own smart pointers first, because the linker refuses to unload a
// module that is still referenced. Failed loads are followed by a normal one to show that the
// linker still works.
typedef std::vector<std::string> Log;

// A file that cannot be opened gives an empty list, so a log that was never written looks the same
// as one without calls.
Log readLines(const std::string& path) {
  Log lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// With RTLD_NOLOAD, dlopen returns a handle only if the library is already in the process. A
// handle found this way still counts as one more open, so it has to be closed again; otherwise the
// check itself would keep the library loaded.
bool isLibraryOpen(const char* path) {
  void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (!h) return false;
  dlclose(h);
  return true;
}

bool contains(const OdError& e, const wchar_t* part) {
  return std::wstring(e.description().c_str()).find(part) != std::wstring::npos;
}

// Returns the directory without its final slash, so callers add one. A path that has no slash
// comes back whole.
OdString dirOf(const char* path) {
  std::string s(path);
  return OdString(s.substr(0, s.rfind('/')).c_str());
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    odrxInitialize();
    // Process id and test name keep tests that run at the same time from writing into each other's
    // log.
    m_log = ::testing::TempDir() + "rxmodule_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    std::remove(m_log.c_str());
    // Must be set before a module is loaded, since the modules write their calls from the first
    // entry point on.
    setenv("VQ_RXTEST_LOG", m_log.c_str(), 1);
    m_linker = odrxDynamicLinker();
    // The counts are taken after odrxInitialize, so what the initialisation registers belongs to
    // the starting state and is not mistaken for something a module left behind.
    m_modules = m_linker->numModules();
    m_classes = odrxNumClasses();
    m_blocks = odrxLiveBlockCount();
  }
  void TearDown() override {
    EXPECT_EQ(m_linker->numModules(), m_modules) << "a module stayed loaded";
    EXPECT_EQ(odrxNumClasses(), m_classes) << "a module's class stayed registered";
    // The block count is skipped when a test announced that memory stays behind. The module and
    // class counts are compared even then.
    if (!m_leakExpected) {
      EXPECT_EQ(odrxLiveBlockCount(), m_blocks) << "platform heap blocks leaked";
    }
    unsetenv("VQ_RXTEST_LOG");
    std::remove(m_log.c_str());
  }
  Log log() const { return readLines(m_log); }

  // Expects loading to fail with that code and the given part in the description.
  void expectLoadFails(const OdString& path, OdResult code, const wchar_t* part) {
    // Loading reports failure by an exception, so reaching the line after the call is itself a
    // failure. An exception of another type is not caught here and fails the test through
    // GoogleTest.
    try {
      m_linker->loadModule(path);
      ADD_FAILURE() << "loading " << path.toUtf8() << " succeeded";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), code) << e.what();
      EXPECT_TRUE(contains(e, part)) << e.what();
    }
    EXPECT_EQ(m_linker->numModules(), m_modules);
  }

  // The linker still loads and unloads a good module.
  void expectLinkerUsable() {
    OdRxModulePtr pModule = m_linker->loadModule(OdString(RXTEST_MODULE));
    EXPECT_FALSE(pModule.isNull());
    // The pointer has to go before the unload call, which returns false while a caller still holds
    // a reference.
    pModule.release();
    EXPECT_TRUE(m_linker->unloadModule(OdString(RXTEST_MODULE)));
  }

  std::string m_log;
  OdRxDynamicLinker* m_linker = nullptr;
  int m_modules = 0;
  int m_classes = 0;
  long m_blocks = 0;
  // Set by a test whose module object cannot be freed; it turns off the heap check in TearDown and
  // nothing else.
  bool m_leakExpected = false;
};

// The order matters: the version is asked before an object is made, and the object exists before
// it is initialised. Unloading runs uninitApp while the object is still there and deletes it
// afterwards.
const Log kLoadCalls{"odrxGetAPIVersion", "odrxCreateModuleObject", "initApp"};
const Log kLoadAndUnloadCalls{"odrxGetAPIVersion", "odrxCreateModuleObject", "initApp", "uninitApp",
                              "deleteModule"};

TEST_F(ModuleTest, LoadAndUnloadDeliverTheCallsInOrder) {
  // Outlives the module as a bare address. After the unload it serves just as a key to ask the
  // linker for a path, which must then be empty.
  OdRxModule* raw = nullptr;
  {
    OdRxModulePtr pModule = m_linker->loadModule(OdString(RXTEST_MODULE));
    ASSERT_FALSE(pModule.isNull());
    raw = pModule.get();
    EXPECT_EQ(log(), kLoadCalls);
    EXPECT_TRUE(isLibraryOpen(RXTEST_MODULE));
    EXPECT_EQ(m_linker->numModules(), m_modules + 1);
    // Modules are listed in load order, so the index equal to the former count is the new one:
    // with none loaded before, that is index 0.
    EXPECT_EQ(m_linker->moduleAt(m_modules).get(), raw);
    EXPECT_TRUE(pModule->isKindOf(OdRxModule::desc()));
    EXPECT_EQ(m_linker->modulePath(raw), OdString(RXTEST_MODULE));
  }
  EXPECT_TRUE(m_linker->unloadModule(OdString(RXTEST_MODULE)));
  EXPECT_EQ(log(), kLoadAndUnloadCalls);
  EXPECT_FALSE(isLibraryOpen(RXTEST_MODULE)) << "the library is closed after deleteModule";
  EXPECT_TRUE(m_linker->getModule(OdString(RXTEST_MODULE)).isNull());
  EXPECT_TRUE(m_linker->modulePath(raw).isEmpty());
  EXPECT_FALSE(m_linker->unloadModule(OdString(RXTEST_MODULE))) << "already unloaded";
}

TEST_F(ModuleTest, LoadUnloadLoadAgainStartsAFreshModule) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Each round starts with an empty log. Otherwise the second round would find ten lines instead
    // of five.
    std::remove(m_log.c_str());
    // The returned smart pointer is a temporary that ends with this statement, so it does not
    // block the unload that follows.
    m_linker->loadModule(OdString(RXTEST_MODULE));
    EXPECT_TRUE(m_linker->unloadModule(OdString(RXTEST_MODULE)));
    EXPECT_EQ(log(), kLoadAndUnloadCalls);
  }
}

TEST_F(ModuleTest, TheModuleKeepsTheHandleAndNamesItsFile) {
  OdRxModulePtr pModule = m_linker->loadModule(OdString(RXTEST_MODULE));
  void* h = dlopen(RXTEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  // The linker's own open keeps the library in memory, so this only gives back the extra one. The
  // handle value stays comparable because dlopen returns the same handle for the same library.
  dlclose(h);
  EXPECT_EQ(pModule->sysData(), h) << "odrxCreateModuleObject was given the dlopen handle";
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(RXTEST_MODULE, resolved), nullptr);
  EXPECT_EQ(pModule->moduleName(), OdString(resolved));
  pModule.release();
  EXPECT_TRUE(m_linker->unloadModule(OdString(RXTEST_MODULE)));
}

TEST_F(ModuleTest, FlagsTheModuleSetsDuringInitApp) {
  OdRxModulePtr pModule = m_linker->loadModule(OdString(RXTEST_MODULE));
  // Both flags are read straight after loading. The test sets neither, so the values come from the
  // module's own start.
  EXPECT_FALSE(m_linker->isApplicationLocked(pModule)) << "the module unlocked itself";
  EXPECT_TRUE(m_linker->isAppMDIAware(pModule));
  pModule.release();
  EXPECT_TRUE(m_linker->unloadModule(OdString(RXTEST_MODULE)));
}

TEST_F(ModuleTest, TheModulesClassLivesWhileItIsLoaded) {
  OdRxModulePtr pModule = m_linker->loadModule(OdString(RXTEST_MODULE));
  OdRxClass* pClass = odrxFindClass(OdString(L"RxTestModuleObject"));
  ASSERT_NE(pClass, nullptr);
  EXPECT_EQ(pClass->appName(), OdString(L"RxTestModule"));
  EXPECT_EQ(pClass->myParent(), OdRxObject::desc());
  {
    // The object lives in an inner block because its code lies in the library; it has to be
    // destroyed before the module is unloaded.
    OdRxObjectPtr obj = pClass->create();
    ASSERT_FALSE(obj.isNull());
    EXPECT_EQ(obj->isA(), pClass);
  }
  pModule.release();
  EXPECT_TRUE(m_linker->unloadModule(OdString(RXTEST_MODULE)));
  EXPECT_EQ(odrxFindClass(OdString(L"RxTestModuleObject")), nullptr);
}

// Loads the same file under a path with an extra dot directory. The linker must recognise it as
// the loaded module: same object, no second round of calls and no second entry in the list.
TEST_F(ModuleTest, LoadingAgainReturnsTheLoadedModule) {
  OdRxModulePtr first = m_linker->loadModule(OdString(RXTEST_MODULE));
  // Another spelling of the same file.
  OdString other =
      dirOf(RXTEST_MODULE) + L"/./" +
      OdString(
          std::string(RXTEST_MODULE).substr(std::string(RXTEST_MODULE).rfind('/') + 1).c_str());
  OdRxModulePtr second = m_linker->loadModule(other);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(log(), kLoadCalls) << "initialised once";
  EXPECT_EQ(m_linker->numModules(), m_modules + 1);
  first.release();
  second.release();
  EXPECT_TRUE(m_linker->unloadModule(OdString(RXTEST_MODULE)));
  // dlopen counts its opens. Had the second load kept one, the library would still be in memory
  // after this single unload.
  EXPECT_FALSE(isLibraryOpen(RXTEST_MODULE)) << "the second open was given back";
}

// Holds a function instead of a string, so the spelling is worked out when the test runs.
struct NameCase {
  const char* name;
  OdString (*spelling)();
};

// Test listings and failure messages show the case by its name.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

OdString fullPath() {
  return OdString(RXTEST_MODULE);
}
OdString fileName() {
  std::string p(RXTEST_MODULE);
  return OdString(p.substr(p.rfind('/') + 1).c_str());
}
// Cuts at the last dot, so a name such as a.b.so gives a.b.
OdString stem() {
  OdString f = fileName();
  return f.left(f.reverseFind(L'.'));
}
// Follows symbolic links to the real file. If the path cannot be resolved, the result is an empty
// string.
OdString resolved() {
  char buf[PATH_MAX];
  return OdString(realpath(RXTEST_MODULE, buf) ? buf : "");
}

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second Test base class next to the one ModuleTest already has.
class ModuleNameTest : public ModuleTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ModuleNameTest, ModulesAreFoundByPathFileNameOrStem) {
  OdRxModulePtr pModule = m_linker->loadModule(OdString(RXTEST_MODULE));
  const OdString name = GetParam().spelling();
  EXPECT_EQ(m_linker->getModule(name).get(), pModule.get()) << name.toUtf8();
  pModule.release();
  EXPECT_TRUE(m_linker->unloadModule(name)) << name.toUtf8();
}

INSTANTIATE_TEST_SUITE_P(Spellings, ModuleNameTest,
                         ::testing::Values(NameCase{"FullPath", &fullPath},
                                           NameCase{"FileName", &fileName}, NameCase{"Stem", &stem},
                                           NameCase{"ResolvedPath", &resolved}),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                           return std::string(info.param.name);
                         });

// Unknown names, an empty name and null modules are answered with false or a null pointer; none of
// these calls is expected to throw.
TEST_F(ModuleTest, UnknownNamesAreNotUnloaded) {
  EXPECT_FALSE(m_linker->unloadModule(OdString(L"NoSuchModule")));
  EXPECT_FALSE(m_linker->unloadModule(OdString()));
  EXPECT_TRUE(m_linker->getModule(OdString(L"NoSuchModule")).isNull());
  EXPECT_FALSE(m_linker->unlockApplication(nullptr));
  EXPECT_FALSE(m_linker->registerAppMDIAware(nullptr));
}

TEST_F(ModuleTest, AModuleReferencedFromOutsideIsNotUnloaded) {
  OdRxModulePtr pModule = m_linker->loadModule(OdString(RXTEST_MODULE));
  EXPECT_FALSE(m_linker->unloadModule(OdString(RXTEST_MODULE)))
      << "unloading now would leave this pointer dangling";
  // A refused unload must not have begun its work: the log still ends with initApp, so the module
  // was not shut down while in use.
  EXPECT_EQ(log(), kLoadCalls);
  EXPECT_TRUE(isLibraryOpen(RXTEST_MODULE));
  pModule.release();
  EXPECT_TRUE(m_linker->unloadModule(OdString(RXTEST_MODULE)));
  EXPECT_EQ(log(), kLoadAndUnloadCalls);
}

TEST_F(ModuleTest, ALockedModuleStaysUntilUnloadAll) {
  OdRxModulePtr pModule = m_linker->loadModule(OdString(RXTEST_MODULE_LOCKED));
  EXPECT_TRUE(m_linker->isApplicationLocked(pModule));
  OdRxModule* raw = pModule.get();
  pModule.release();
  EXPECT_FALSE(m_linker->unloadModule(OdString(RXTEST_MODULE_LOCKED)));
  EXPECT_EQ(log(), kLoadCalls);
  // The lock stops unloadModule but not unloadAll, whose result is the number of modules that
  // remain. It must equal the count from before this test's load.
  EXPECT_EQ(m_linker->unloadAll(), m_modules);
  EXPECT_EQ(log(), kLoadAndUnloadCalls);
  EXPECT_FALSE(isLibraryOpen(RXTEST_MODULE_LOCKED));
  EXPECT_FALSE(m_linker->isApplicationLocked(raw)) << "an unknown module has no lock";
}

TEST_F(ModuleTest, UnlockAndLockAgain) {
  OdRxModulePtr pModule = m_linker->loadModule(OdString(RXTEST_MODULE));
  EXPECT_TRUE(m_linker->lockApplication(pModule));
  // Once the smart pointer is released, the linker's reference keeps the object alive, so this
  // address stays usable until the unload.
  OdRxModule* raw = pModule.get();
  pModule.release();
  EXPECT_FALSE(m_linker->unloadModule(OdString(RXTEST_MODULE)));
  EXPECT_TRUE(m_linker->unlockApplication(raw));
  EXPECT_TRUE(m_linker->unloadModule(OdString(RXTEST_MODULE)));
}

// The version is compared before the module gets to create anything, which is why the log stops
// after the first call. The error text has to name the version found.
TEST_F(ModuleTest, AModuleForAnotherApiVersionIsRefusedAndClosed) {
  expectLoadFails(OdString(RXTEST_MODULE_API34), eInvalidVersion, L"3.4");
  EXPECT_EQ(log(), (Log{"odrxGetAPIVersion"})) << "no module object is made";
  EXPECT_FALSE(isLibraryOpen(RXTEST_MODULE_API34));
  expectLinkerUsable();
}

TEST_F(ModuleTest, AModuleWithoutVersionExportIsAccepted) {
  m_linker->loadModule(OdString(RXTEST_MODULE_NOVERSION));
  // Without the export there is no version to compare; loading goes straight on to creating the
  // module object.
  EXPECT_EQ(log(), (Log{"odrxCreateModuleObject", "initApp"}));
  EXPECT_TRUE(m_linker->unloadModule(OdString(RXTEST_MODULE_NOVERSION)));
}

TEST_F(ModuleTest, AMissingFileGivesTheLoadersMessage) {
  const OdString path = dirOf(RXTEST_MODULE) + L"/no_such_module.so";
  // The same load is tried twice to look for two parts of one message: the file asked for and the
  // reason given by the system's loader.
  expectLoadFails(path, eLoadFailed, L"no_such_module.so");
  expectLoadFails(path, eLoadFailed, L"No such file");
  expectLinkerUsable();
}

TEST_F(ModuleTest, ALibraryThatIsNotAModuleIsRefusedAndClosed) {
  // The error names the entry point that could not be found, and the library is closed again, as
  // no module object exists that could need it.
  expectLoadFails(OdString(RXTEST_MODULE_NOCREATE), eLoadFailed, L"odrxCreateModuleObject");
  EXPECT_EQ(log(), (Log{"odrxGetAPIVersion"}));
  EXPECT_FALSE(isLibraryOpen(RXTEST_MODULE_NOCREATE));
  expectLinkerUsable();
}

TEST_F(ModuleTest, AFileThatIsNoLibraryIsRefused) {
  const std::string junk =
      ::testing::TempDir() + "rxmodule_junk_" + std::to_string(getpid()) + ".so";
  {
    // The inner block closes the stream, so the text is on disk before the linker opens the file.
    std::ofstream out(junk);
    out << "this is not a shared library\n";
  }
  expectLoadFails(OdString(junk.c_str()), eLoadFailed, L"Cannot load module");
  std::remove(junk.c_str());
  expectLoadFails(OdString(), eLoadFailed, L"No module path");
  expectLinkerUsable();
}

TEST_F(ModuleTest, AnInitAppFailureReachesTheCallerAndLeavesTheLinkerUsable) {
  // The module object stays behind with its library, which may still be referenced.
  m_leakExpected = true;
  // The second attempt must run through the same three calls as the first. If the failed module
  // stayed registered, the linker would return it without calling anything, and the log would hold
  // three lines instead of six.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      m_linker->loadModule(OdString(RXTEST_MODULE_INITTHROWS));
      ADD_FAILURE() << "no exception";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eInvalidInput);
      EXPECT_TRUE(contains(e, L"refuses to start")) << e.what();
    }
  }
  EXPECT_EQ(log(), (Log{"odrxGetAPIVersion", "odrxCreateModuleObject", "initApp",
                        "odrxGetAPIVersion", "odrxCreateModuleObject", "initApp"}));
  EXPECT_EQ(m_linker->numModules(), m_modules);
  EXPECT_TRUE(m_linker->getModule(OdString(RXTEST_MODULE_INITTHROWS)).isNull());
  // The library remains open although the linker no longer lists the module, since the object left
  // behind still needs its code.
  EXPECT_TRUE(isLibraryOpen(RXTEST_MODULE_INITTHROWS));
  expectLinkerUsable();
}

TEST_F(ModuleTest, AClassLeftBehindByAnUnloadedModuleIsHarmless) {
  m_linker->loadModule(OdString(RXTEST_MODULE_KEEPSCLASS));
  EXPECT_TRUE(m_linker->unloadModule(OdString(RXTEST_MODULE_KEEPSCLASS)));
  EXPECT_FALSE(isLibraryOpen(RXTEST_MODULE_KEEPSCLASS));
  OdRxClass* pClass = odrxFindClass(OdString(L"RxTestModuleObject"));
  ASSERT_NE(pClass, nullptr) << "the module did not delete its class";
  // Its pseudo-constructor and class pointer were in the closed library.
  EXPECT_EQ(pClass->constructor(), nullptr);
  EXPECT_EQ(pClass->classPointerAddress(), nullptr);
  // Creating an object would have to call into the closed library. With the constructor pointer
  // cleared, the class throws an error that can be caught instead of jumping to an address that is
  // gone.
  try {
    pClass->create();
    ADD_FAILURE() << "no exception";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotApplicable);
  }
  // The test deletes the class in place of the module; otherwise TearDown would find one class too
  // many.
  deleteOdRxClass(pClass);
}

// The base of extension modules keeps a plain count of load references.
class CountingModule : public OdRxExtendModule {
 public:
  // These overrides exist to make the class concrete. They do nothing because the test is about
  // the counter in the base class and no linker is involved.
  void* sysData() override { return nullptr; }
  void deleteModule() override {}
  void initApp() override {}
  void uninitApp() override {}
  OdString moduleName() const override { return OdString(L"CountingModule"); }
};

TEST(ExtendModule, LoadReferencesAreAddedReleasedAndQueried) {
  OdSmartPtr<CountingModule> pModule = OdRxObjectImpl<CountingModule>::createObject();
  EXPECT_TRUE(pModule->isExtensionModule());
  EXPECT_EQ(pModule->numLoadRefs(), 0);
  pModule->addLoadRef();
  pModule->addLoadRef();
  EXPECT_EQ(pModule->numLoadRefs(), 2);
  pModule->releaseLoadRef();
  EXPECT_EQ(pModule->numLoadRefs(), 1);
  // The counter goes from 2 through 1 to 0, and reaching 0 has no effect on the object: it can
  // still be queried afterwards.
  pModule->releaseLoadRef();
  EXPECT_EQ(pModule->numLoadRefs(), 0);
  // Load references are not object references: the module object lives by its smart pointer.
  EXPECT_EQ(pModule->numRefs(), 1);
}

}  // namespace
