// The runtime-class registry: registration with every argument, parents and isDerivedFrom,
// pseudo-constructors, protocol extensions, deletion and the platform's own classes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Ed/EdCommandStack.h"
#include "OdHeap.h"
#include "RxDynamicLinker.h"
#include "RxInit.h"
#include "RxModule.h"
#include "RxObject.h"
#include "RxObjectImpl.h"

// A small family registered by hand in each test: RcBase <- RcMid <- RcLeaf, and RcSibling
// beside RcMid.
class RcBase : public OdRxObject {
 public:
  // Null until a test registers the class. Deleting the class sets it back to null if its address
  // was handed over with setClassPointerAddress.
  static OdRxClass* g_pDesc;
  OdRxClass* isA() const override { return g_pDesc; }
  OdRxObject* queryX(const OdRxClass* pClass) const override {
    // Before registration and after deletion there is no class to search, so the answer is null
    // and the parent is not asked either.
    if (!g_pDesc) return 0;
    // This level is searched first and the parent only if nothing was found; that order lets an
    // extension on a derived class hide one on its base. A result comes with a reference that the
    // caller has to release.
    OdRxObject* pRes = odrxQueryXOwnLevel(this, g_pDesc, pClass);
    return pRes ? pRes : OdRxObject::queryX(pClass);
  }
};
class RcMid : public RcBase {
 public:
  // A separate variable at each level. Without it RcMid would share the pointer of RcBase, and
  // isA() would name the wrong class.
  static OdRxClass* g_pDesc;
  OdRxClass* isA() const override { return g_pDesc; }
  OdRxObject* queryX(const OdRxClass* pClass) const override {
    if (!g_pDesc) return 0;
    OdRxObject* pRes = odrxQueryXOwnLevel(this, g_pDesc, pClass);
    // The chain must go to the direct parent: skipping RcBase here would lose the extensions
    // attached to it.
    return pRes ? pRes : RcBase::queryX(pClass);
  }
};
class RcLeaf : public RcMid {
 public:
  static OdRxClass* g_pDesc;
  OdRxClass* isA() const override { return g_pDesc; }
  OdRxObject* queryX(const OdRxClass* pClass) const override {
    if (!g_pDesc) return 0;
    OdRxObject* pRes = odrxQueryXOwnLevel(this, g_pDesc, pClass);
    return pRes ? pRes : RcMid::queryX(pClass);
  }
};
OdRxClass* RcBase::g_pDesc = 0;
OdRxClass* RcMid::g_pDesc = 0;
OdRxClass* RcLeaf::g_pDesc = 0;

// Counts destructor runs of extensions since SetUp, which sets it back to 0.
static int g_extensionsDestroyed = 0;

// A protocol class and its extension objects.
class RcProtocol : public OdRxObject {
 public:
  explicit RcProtocol(int tag = 0) : m_tag(tag) {}
  ~RcProtocol() override { ++g_extensionsDestroyed; }
  static OdRxClass* g_pDesc;
  OdRxClass* isA() const override { return g_pDesc; }
  // Tells the extensions apart, so that a test can see from which class one was found.
  int m_tag;
};
OdRxClass* RcProtocol::g_pDesc = 0;

// The pseudo-constructor given to RcLeaf at registration; create() on the class runs it.
static OdRxObjectPtr makeLeaf() {
  return OdRxObjectImpl<RcLeaf>::createObject();
}
static OdRxObjectPtr makeMid() {
  return OdRxObjectImpl<RcMid>::createObject();
}

// A new object starts with one reference, and the attach flag lets the smart pointer take that one
// over and not add a second, which would never be released.
static OdSmartPtr<RcProtocol> makeExtension(int tag) {
  return OdSmartPtr<RcProtocol>(new OdRxObjectImpl<RcProtocol>(tag), kOdRxObjAttach);
}

namespace {

// Each test starts and ends with the platform's own classes only. The numbers of classes and heap
// blocks are taken before the test and compared after it, so a forgotten class or reference fails
// the test that caused it.
class RxClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the counts: the platform's own classes would otherwise look like leftovers
    // of the first test.
    odrxInitialize();
    m_blocks = odrxLiveBlockCount();
    m_classes = odrxNumClasses();
    g_extensionsDestroyed = 0;
  }
  void TearDown() override {
    for (OdRxClass** pp :
         {&RcProtocol::g_pDesc, &RcLeaf::g_pDesc, &RcMid::g_pDesc, &RcBase::g_pDesc, &m_pSibling}) {
      // Derived classes go before their bases. A pointer may be null here, since some tests
      // register only part of the family or have deleted a class themselves. It is also set to
      // null by hand, because not every class was told the address of its variable.
      deleteOdRxClass(*pp);
      *pp = 0;
    }
    EXPECT_EQ(odrxNumClasses(), m_classes) << "a test left classes registered";
    // The smart pointers local to the test body are gone by now, so what is left over is a lost
    // reference or a reference cycle.
    EXPECT_EQ(odrxLiveBlockCount(), m_blocks) << "platform heap blocks leaked";
  }

  // Registers the family; each class is handed the address of its pointer.
  void registerFamily() {
    // Parents come first, because each registration takes the parent's class pointer. RcBase and
    // RcSibling get no pseudo-constructor, which the test of create() without one relies on.
    RcBase::g_pDesc = newOdRxClass(OdString(L"RcBase"), OdRxObject::desc());
    RcBase::g_pDesc->setClassPointerAddress(&RcBase::g_pDesc);
    RcMid::g_pDesc = newOdRxClass(OdString(L"RcMid"), RcBase::g_pDesc, &makeMid);
    RcMid::g_pDesc->setClassPointerAddress(&RcMid::g_pDesc);
    RcLeaf::g_pDesc = newOdRxClass(OdString(L"RcLeaf"), RcMid::g_pDesc, &makeLeaf);
    RcLeaf::g_pDesc->setClassPointerAddress(&RcLeaf::g_pDesc);
    // Its variable's address is not handed over, so TearDown has to clear m_pSibling itself.
    m_pSibling = newOdRxClass(OdString(L"RcSibling"), RcBase::g_pDesc);
    RcProtocol::g_pDesc = newOdRxClass(OdString(L"RcProtocol"), OdRxObject::desc());
    RcProtocol::g_pDesc->setClassPointerAddress(&RcProtocol::g_pDesc);
  }

  long m_blocks = 0;
  int m_classes = 0;
  OdRxClass* m_pSibling = 0;
};

// Only its address is used, as a recognisable value for the name-change argument; nothing calls
// it.
int nameChangeMarker;

TEST_F(RxClassTest, EveryRegistrationArgumentIsReadBack) {
  RcBase::g_pDesc =
      newOdRxClass(OdString(L"RcBase"), OdRxObject::desc(), &makeLeaf, 33, 4, 1,
                   OdString(L"RCBASEDXF"), OdString(L"\"VQNoteDbObject\""), &nameChangeMarker, 9);
  OdRxClass* c = RcBase::g_pDesc;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name(), OdString(L"RcBase"));
  EXPECT_EQ(c->myParent(), OdRxObject::desc());
  EXPECT_EQ(c->constructor(), &makeLeaf);
  // Starts from a value the getter should never give, so a getter that leaves the variable alone
  // is noticed.
  int maint = -1;
  EXPECT_EQ(c->getClassVersion(&maint), 33);
  EXPECT_EQ(maint, 4);
  EXPECT_EQ(c->getClassVersion(), 33);
  EXPECT_EQ(c->proxyFlags(), 1);
  EXPECT_EQ(c->dxfName(), OdString(L"RCBASEDXF"));
  EXPECT_EQ(c->appName(), OdString(L"\"VQNoteDbObject\""));
  // The quotation marks are part of the name: 14 letters and 2 marks make 16.
  EXPECT_EQ(c->appName().getLength(), 16);
  EXPECT_EQ(c->appNameChangeFunc(), &nameChangeMarker);
  EXPECT_EQ(c->customFlags(), 9);
  EXPECT_TRUE(c->isRegistered());
  EXPECT_EQ(c->isA(), OdRxClass::desc()) << "a class is itself an object of class OdRxClass";
  EXPECT_EQ(odrxFindClass(OdString(L"RcBase")), c);
}

TEST_F(RxClassTest, DefaultArgumentsAreZeroAndEmpty) {
  // A null parent is allowed and gives a class outside the tree of OdRxObject. Its variable's
  // address is not handed over, so TearDown clears it.
  RcBase::g_pDesc = newOdRxClass(OdString(L"RcBase"), 0);
  OdRxClass* c = RcBase::g_pDesc;
  int maint = -1;
  EXPECT_EQ(c->getClassVersion(&maint), 0);
  EXPECT_EQ(maint, 0);
  EXPECT_EQ(c->proxyFlags(), 0);
  EXPECT_EQ(c->customFlags(), 0);
  EXPECT_TRUE(c->dxfName().isEmpty());
  EXPECT_TRUE(c->appName().isEmpty());
  EXPECT_EQ(c->myParent(), nullptr) << "no parent makes a root";
  EXPECT_EQ(c->constructor(), nullptr);
}

TEST_F(RxClassTest, DuplicateNameThrowsAndKeepsTheFirstClass) {
  registerFamily();
  // An explicit try block and not EXPECT_THROW, because the code and the description are examined
  // too.
  try {
    newOdRxClass(OdString(L"RcMid"), OdRxObject::desc());
    FAIL() << "no exception";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eDuplicateKey);
    EXPECT_NE(std::wstring(e.description().c_str()).find(L"RcMid"), std::wstring::npos);
  }
  EXPECT_EQ(odrxFindClass(OdString(L"RcMid")), RcMid::g_pDesc);
  // The refused call named OdRxObject as parent; had it changed the existing class, the parent
  // would no longer be RcBase.
  EXPECT_EQ(RcMid::g_pDesc->myParent(), RcBase::g_pDesc);
}

TEST_F(RxClassTest, EmptyNameIsRefused) {
  EXPECT_THROW(newOdRxClass(OdString(), OdRxObject::desc()), OdError);
}

TEST_F(RxClassTest, LookupIsByExactName) {
  registerFamily();
  EXPECT_EQ(odrxFindClass(OdString(L"RcLeaf")), RcLeaf::g_pDesc);
  // Upper and lower case count. An unknown name or an empty one gives null and no exception.
  EXPECT_EQ(odrxFindClass(OdString(L"rcleaf")), nullptr);
  EXPECT_EQ(odrxFindClass(OdString(L"RcNothing")), nullptr);
  EXPECT_EQ(odrxFindClass(OdString()), nullptr);
}

// Holds names and not class pointers: the cases are built before any test runs, when the family is
// not registered yet. The test looks the names up afterwards.
struct DerivationCase {
  const char* name;
  const char* cls;
  const char* ancestor;
  bool derived;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const DerivationCase& c, std::ostream* os) {
  *os << c.name;
}

class RxDerivationTest : public RxClassTest,
                         public ::testing::WithParamInterface<DerivationCase> {};

TEST_P(RxDerivationTest, IsDerivedFromFollowsTheParents) {
  registerFamily();
  const DerivationCase& c = GetParam();
  OdRxClass* pClass = odrxFindClass(OdString(c.cls));
  OdRxClass* pAncestor = odrxFindClass(OdString(c.ancestor));
  // A misspelt name in a case would give null; this stops the test before that is dereferenced.
  ASSERT_NE(pClass, nullptr);
  ASSERT_NE(pAncestor, nullptr);
  EXPECT_EQ(pClass->isDerivedFrom(pAncestor), c.derived);
}

// Covers each step up from RcLeaf, a class against itself, the opposite direction, and two classes
// that share an ancestor without either deriving from the other.
INSTANTIATE_TEST_SUITE_P(
    Family, RxDerivationTest,
    ::testing::Values(DerivationCase{"SelfCounts", "RcMid", "RcMid", true},
                      DerivationCase{"Parent", "RcLeaf", "RcMid", true},
                      DerivationCase{"Grandparent", "RcLeaf", "RcBase", true},
                      DerivationCase{"Root", "RcLeaf", "OdRxObject", true},
                      DerivationCase{"ChildIsNotAnAncestor", "RcMid", "RcLeaf", false},
                      DerivationCase{"Sibling", "RcSibling", "RcMid", false},
                      DerivationCase{"Unrelated", "RcLeaf", "RcProtocol", false}),
    [](const ::testing::TestParamInfo<DerivationCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(RxClassTest, IsDerivedFromNullIsFalse) {
  registerFamily();
  EXPECT_FALSE(RcLeaf::g_pDesc->isDerivedFrom(nullptr));
}

TEST_F(RxClassTest, CreateRunsThePseudoConstructor) {
  registerFamily();
  OdRxObjectPtr p = RcLeaf::g_pDesc->create();
  ASSERT_FALSE(p.isNull());
  EXPECT_EQ(p->isA(), RcLeaf::g_pDesc);
  // The smart pointer must be the only holder. A second reference would keep the object alive for
  // good and show as leaked blocks in TearDown.
  EXPECT_EQ(p->numRefs(), 1);
  EXPECT_TRUE(p->isKindOf(RcBase::g_pDesc));
}

TEST_F(RxClassTest, CreateWithoutPseudoConstructorThrowsNotApplicable) {
  registerFamily();
  try {
    RcBase::g_pDesc->create();
    FAIL() << "no exception";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotApplicable);
  }
  // create() runs whatever function is set and does not compare the result with the class it was
  // called on: RcBase yields an RcMid here.
  RcBase::g_pDesc->setConstructor(&makeMid);
  EXPECT_EQ(RcBase::g_pDesc->create()->isA(), RcMid::g_pDesc);
}

// ---- protocol extensions

TEST_F(RxClassTest, AddXReturnsThePreviousExtensionAndGetXSeesOnlyItsOwnClass) {
  registerFamily();
  OdSmartPtr<RcProtocol> first = makeExtension(1);
  OdSmartPtr<RcProtocol> second = makeExtension(2);
  // Nothing was attached before, so there is no previous extension to return.
  EXPECT_TRUE(RcMid::g_pDesc->addX(RcProtocol::g_pDesc, first).isNull());
  EXPECT_EQ(first->numRefs(), 2) << "the class holds the extension";
  OdRxObjectPtr prev = RcMid::g_pDesc->addX(RcProtocol::g_pDesc, second);
  // The displaced extension is handed back and not destroyed; first still holds it as well.
  EXPECT_EQ(prev.get(), static_cast<OdRxObject*>(first.get()));
  EXPECT_EQ(RcMid::g_pDesc->getX(RcProtocol::g_pDesc).get(),
            static_cast<OdRxObject*>(second.get()));
  EXPECT_TRUE(RcLeaf::g_pDesc->getX(RcProtocol::g_pDesc).isNull()) << "getX does not walk up";
  EXPECT_TRUE(RcBase::g_pDesc->getX(RcProtocol::g_pDesc).isNull());
}

// One row gives the classes that carry an extension and the tag that must win. The tag grows with
// the depth of the class, so it tells where the extension was found.
struct ExtensionCase {
  const char* name;
  bool onBase, onMid, onLeaf;  // where extensions with tags 1, 2, 3 are attached
  int expectedTag;             // the tag a leaf object finds; 0 for none
};

// Test listings and failure messages show the case by its name.
void PrintTo(const ExtensionCase& c, std::ostream* os) {
  *os << c.name;
}

class RxExtensionTest : public RxClassTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(RxExtensionTest, QueryXFindsTheNearestClassExtension) {
  registerFamily();
  const ExtensionCase& c = GetParam();
  if (c.onBase) RcBase::g_pDesc->addX(RcProtocol::g_pDesc, makeExtension(1));
  if (c.onMid) RcMid::g_pDesc->addX(RcProtocol::g_pDesc, makeExtension(2));
  if (c.onLeaf) RcLeaf::g_pDesc->addX(RcProtocol::g_pDesc, makeExtension(3));

  // The search starts at the object's own class and goes up. With extensions on RcBase and RcMid,
  // RcLeaf has none, RcMid answers with tag 2 and RcBase is not asked.
  OdRxObjectPtr leaf = RcLeaf::g_pDesc->create();
  OdRxObject* pExt = leaf->queryX(RcProtocol::g_pDesc);
  if (c.expectedTag == 0) {
    EXPECT_EQ(pExt, nullptr);
  } else {
    ASSERT_NE(pExt, nullptr);
    EXPECT_EQ(static_cast<RcProtocol*>(pExt)->m_tag, c.expectedTag);
    // queryX returned a raw pointer with a reference of its own. Without this call the extension
    // would outlive its class and TearDown would report the blocks.
    pExt->release();
  }
  EXPECT_FALSE(leaf->isKindOf(RcProtocol::g_pDesc)) << "an extension does not make a kind";
}

INSTANTIATE_TEST_SUITE_P(Chain, RxExtensionTest,
                         ::testing::Values(ExtensionCase{"None", false, false, false, 0},
                                           ExtensionCase{"OwnClass", false, false, true, 3},
                                           ExtensionCase{"FromParent", false, true, false, 2},
                                           ExtensionCase{"FromGrandparent", true, false, false, 1},
                                           ExtensionCase{"OwnBeatsInherited", true, true, true, 3},
                                           ExtensionCase{"ParentBeatsGrandparent", true, true,
                                                         false, 2}),
                         [](const ::testing::TestParamInfo<ExtensionCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(RxClassTest, SmartPointerConversionYieldsTheExtension) {
  registerFamily();
  RcMid::g_pDesc->addX(RcProtocol::g_pDesc, makeExtension(7));
  OdRxObjectPtr leaf = RcLeaf::g_pDesc->create();
  // RcProtocol has no desc(); go through queryX as the conversion does.
  OdSmartPtr<RcProtocol> ext(static_cast<RcProtocol*>(leaf->x(RcProtocol::g_pDesc)),
                             kOdRxObjAttach);
  EXPECT_EQ(ext->m_tag, 7);
  // One reference is held by the class and one by ext; the temporary from makeExtension is gone.
  EXPECT_EQ(ext->numRefs(), 2);
}

TEST_F(RxClassTest, DelXRemovesAndReturnsTheExtension) {
  registerFamily();
  RcMid::g_pDesc->addX(RcProtocol::g_pDesc, makeExtension(5));
  OdRxObjectPtr removed = RcMid::g_pDesc->delX(RcProtocol::g_pDesc);
  ASSERT_FALSE(removed.isNull());
  EXPECT_EQ(removed->numRefs(), 1) << "the class let go of it";
  EXPECT_TRUE(RcMid::g_pDesc->getX(RcProtocol::g_pDesc).isNull());
  // Removing an extension that is not there is harmless and gives null.
  EXPECT_TRUE(RcMid::g_pDesc->delX(RcProtocol::g_pDesc).isNull());
  OdRxObjectPtr leaf = RcLeaf::g_pDesc->create();
  EXPECT_EQ(leaf->queryX(RcProtocol::g_pDesc), nullptr);
}

TEST_F(RxClassTest, ExtensionsAreReleasedWithTheirClass) {
  registerFamily();
  RcMid::g_pDesc->addX(RcProtocol::g_pDesc, makeExtension(5));
  EXPECT_EQ(g_extensionsDestroyed, 0);
  // RcLeaf still refers to RcMid as its parent, so the class object itself lives on. The extension
  // must therefore be let go when the class is deleted, not when its memory is freed.
  deleteOdRxClass(RcMid::g_pDesc);
  EXPECT_EQ(g_extensionsDestroyed, 1);
}

TEST_F(RxClassTest, AClassMayExtendItself) {
  registerFamily();
  // A reference cycle through the extension; deleting the class must break it.
  RcProtocol::g_pDesc->addX(RcProtocol::g_pDesc, RcProtocol::g_pDesc);
  // Whether the cycle is really broken shows in TearDown, which deletes the class and compares the
  // heap blocks.
  EXPECT_EQ(RcProtocol::g_pDesc->getX(RcProtocol::g_pDesc).get(),
            static_cast<OdRxObject*>(RcProtocol::g_pDesc));
}

// ---- deletion

TEST_F(RxClassTest, DeleteClearsTheRegisteredClassPointerOnly) {
  registerFamily();
  // A copy, because deleting the class sets RcMid::g_pDesc to null.
  OdRxClass* pMid = RcMid::g_pDesc;
  EXPECT_EQ(pMid->classPointerAddress(), &RcMid::g_pDesc);
  deleteOdRxClass(pMid);
  EXPECT_EQ(RcMid::g_pDesc, nullptr);
  EXPECT_NE(RcBase::g_pDesc, nullptr);
  // Deleting a class does not touch its parent or its children; RcLeaf stays registered below a
  // parent that no longer is.
  EXPECT_NE(RcLeaf::g_pDesc, nullptr);
  EXPECT_EQ(odrxFindClass(OdString(L"RcMid")), nullptr);
  deleteOdRxClass(pMid);  // a second deletion of a gone class is ignored
  EXPECT_EQ(odrxFindClass(OdString(L"RcLeaf")), RcLeaf::g_pDesc);
}

TEST_F(RxClassTest, DeleteDefaultDoesTheSame) {
  registerFamily();
  deleteOdRxClassDefault(RcLeaf::g_pDesc);
  EXPECT_EQ(RcLeaf::g_pDesc, nullptr);
  EXPECT_EQ(odrxFindClass(OdString(L"RcLeaf")), nullptr);
}

TEST_F(RxClassTest, DeleteLeavesAPointerAloneThatNoLongerNamesTheClass) {
  registerFamily();
  OdRxClass* pLeaf = RcLeaf::g_pDesc;
  RcLeaf::g_pDesc = RcMid::g_pDesc;  // the variable was reused meanwhile
  deleteOdRxClass(pLeaf);
  // The variable is cleared only while it still holds the class being deleted. Clearing it blindly
  // would wipe out what was stored there since.
  EXPECT_EQ(RcLeaf::g_pDesc, RcMid::g_pDesc);
  // Set to null so that TearDown does not reach RcMid through this variable.
  RcLeaf::g_pDesc = 0;
}

TEST_F(RxClassTest, ADeletedClassLivesOnWhileReferenced) {
  registerFamily();
  // Holds a reference of its own, so the class object outlasts its removal from the registry.
  OdRxClassPtr keep(RcLeaf::g_pDesc);
  deleteOdRxClass(keep.get());
  EXPECT_FALSE(keep->isRegistered());
  EXPECT_EQ(keep->name(), OdString(L"RcLeaf"));
  EXPECT_EQ(keep->myParent(), RcMid::g_pDesc);
  // The link to the variable is cut, so the class can no longer write to it.
  EXPECT_EQ(keep->classPointerAddress(), nullptr);
}

TEST_F(RxClassTest, ObjectsOutliveTheirParentClassesDeletion) {
  registerFamily();
  OdRxObjectPtr leaf = RcLeaf::g_pDesc->create();
  OdRxClass* pMid = RcMid::g_pDesc;
  deleteOdRxClass(pMid);
  // The leaf class still knows its (unregistered) parent, so the object is still a RcBase.
  EXPECT_TRUE(leaf->isKindOf(RcBase::g_pDesc));
  // The parent is the deleted class object, kept alive by the reference of its child.
  EXPECT_EQ(RcLeaf::g_pDesc->myParent()->name(), OdString(L"RcMid"));
}

TEST_F(RxClassTest, BuildHierarchyRelinksToAReRegisteredParent) {
  registerFamily();
  deleteOdRxClass(RcMid::g_pDesc);
  RcMid::g_pDesc = newOdRxClass(OdString(L"RcMid"), RcBase::g_pDesc, &makeMid);
  // The new RcMid has the same name but is another object. RcLeaf keeps pointing to the old one
  // until the hierarchy is rebuilt.
  EXPECT_NE(RcLeaf::g_pDesc->myParent(), RcMid::g_pDesc);
  // Finds the registered class with the parent's name and links the child to it.
  odrxBuildClassHierarchy();
  EXPECT_EQ(RcLeaf::g_pDesc->myParent(), RcMid::g_pDesc);
  odrxBuildClassHierarchy();
  EXPECT_EQ(RcLeaf::g_pDesc->myParent(), RcMid::g_pDesc) << "idempotent";
  EXPECT_TRUE(RcLeaf::g_pDesc->isDerivedFrom(RcBase::g_pDesc));
}

TEST_F(RxClassTest, BuildHierarchyNeverMakesACycle) {
  // A class re-registered under its parent's old name must not become its own parent.
  RcBase::g_pDesc = newOdRxClass(OdString(L"RcBase"), OdRxObject::desc());
  RcMid::g_pDesc = newOdRxClass(OdString(L"RcMid"), RcBase::g_pDesc);
  OdRxClass* pOldBase = RcBase::g_pDesc;
  deleteOdRxClass(pOldBase);
  // This test did not hand over the variable's address, so deleting the class leaves it dangling
  // until it is cleared here.
  RcBase::g_pDesc = 0;
  deleteOdRxClass(RcMid::g_pDesc);
  RcMid::g_pDesc = 0;
  // A new "RcBase" below a class whose parent was the old "RcBase".
  OdRxClass* pOuter = newOdRxClass(OdString(L"RcSibling"), OdRxObject::desc());
  m_pSibling = pOuter;
  RcBase::g_pDesc = newOdRxClass(OdString(L"RcBase"), pOuter);
  odrxBuildClassHierarchy();
  EXPECT_EQ(RcBase::g_pDesc->myParent(), pOuter);
  // The link may go one way only. If each class were the other's parent, a walk up the parents
  // would never end.
  EXPECT_FALSE(pOuter->isDerivedFrom(RcBase::g_pDesc));
}

TEST_F(RxClassTest, ChildClassListing) {
  registerFamily();
  // Only direct children count: RcMid and RcSibling, but not RcLeaf. They come in the order of
  // registration, and an index past the last one gives null.
  ASSERT_EQ(odrxNumChildClasses(RcBase::g_pDesc), 2);
  EXPECT_EQ(odrxChildClassAt(RcBase::g_pDesc, 0), RcMid::g_pDesc);
  EXPECT_EQ(odrxChildClassAt(RcBase::g_pDesc, 1), m_pSibling);
  EXPECT_EQ(odrxChildClassAt(RcBase::g_pDesc, 2), nullptr);
  EXPECT_EQ(odrxNumChildClasses(RcLeaf::g_pDesc), 0);
}

// ---- the platform's own classes

TEST_F(RxClassTest, PlatformClassesAreRegisteredAtStart) {
  struct Expected {
    const OdChar* name;
    OdRxClass* desc;
  };
  const Expected expected[] = {
      {L"OdRxObject", OdRxObject::desc()},   {L"OdRxClass", OdRxClass::desc()},
      {L"OdRxModule", OdRxModule::desc()},   {L"OdRxDynamicLinker", OdRxDynamicLinker::desc()},
      {L"OdEdCommand", OdEdCommand::desc()}, {L"OdEdCommandStack", OdEdCommandStack::desc()},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(OdString(e.name).toUtf8());
    ASSERT_NE(e.desc, nullptr);
    EXPECT_EQ(odrxFindClass(OdString(e.name)), e.desc);
    EXPECT_EQ(e.desc->name(), OdString(e.name));
    EXPECT_TRUE(e.desc->isDerivedFrom(OdRxObject::desc()));
  }
  EXPECT_EQ(OdRxObject::desc()->myParent(), nullptr);
  EXPECT_EQ(OdRxModule::desc()->myParent(), OdRxObject::desc());
  // Here the class has to match exactly, while the command stack below may also be of a class
  // derived from OdEdCommandStack.
  EXPECT_EQ(odrxDynamicLinker()->isA(), OdRxDynamicLinker::desc());
  EXPECT_TRUE(odedRegCmds()->isKindOf(OdEdCommandStack::desc()));
}

// The family is not registered here, so the list holds the platform's classes alone. With parents
// first, one pass over the list can rely on the parent having been met already.
TEST_F(RxClassTest, EveryRegisteredClassComesAfterItsParent) {
  const int n = odrxNumClasses();
  ASSERT_GT(n, 0);
  std::vector<OdRxClass*> seen;
  for (int i = 0; i < n; ++i) {
    OdRxClass* c = odrxClassAt(i);
    ASSERT_NE(c, nullptr);
    SCOPED_TRACE(c->name().toUtf8());
    if (c->myParent()) {
      EXPECT_TRUE(c->myParent()->isRegistered());
      bool parentBefore = false;
      // Looks only among the classes already passed; the class itself is added at the end of the
      // round.
      for (OdRxClass* s : seen) parentBefore = parentBefore || s == c->myParent();
      EXPECT_TRUE(parentBefore) << "parent " << c->myParent()->name().toUtf8() << " comes later";
    } else {
      EXPECT_EQ(c, OdRxObject::desc()) << "only OdRxObject is a root";
    }
    // A lookup by name must lead back to the same object as the index does.
    EXPECT_EQ(odrxFindClass(c->name()), c);
    seen.push_back(c);
  }
  EXPECT_EQ(odrxClassAt(n), nullptr);
  EXPECT_EQ(odrxClassAt(-1), nullptr);
}

TEST_F(RxClassTest, InitializeIsIdempotent) {
  // SetUp has initialised the platform already, so the call below is a repeated one.
  const int n = odrxNumClasses();
  odrxInitialize();
  odrxBuildClassHierarchy();
  EXPECT_TRUE(odrxIsInitialized());
  EXPECT_EQ(odrxNumClasses(), n);
}

}  // namespace

// ---- rxInit through the definition macros: parents first, once

class RcMacroRoot : public OdRxObject {
  ODRX_DECLARE_MEMBERS(RcMacroRoot);
};
class RcMacroMid : public RcMacroRoot {
  ODRX_DECLARE_MEMBERS(RcMacroMid);
};
class RcMacroLeaf : public RcMacroMid {
  ODRX_DECLARE_MEMBERS(RcMacroLeaf);
};
// This macro gives the class no pseudo-constructor, so its constructor() is null. The other two
// take the parent, the function that creates an object, the version and its maintenance number,
// the proxy flags and the two names. The application name may be a wide or a narrow string.
ODRX_NO_CONS_DEFINE_MEMBERS(RcMacroRoot, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(RcMacroMid, RcMacroRoot, OdRxObjectImpl<RcMacroMid>::createObject(), 27, 2,
                         3, "RCMACROMID", L"MacroApp")
ODRX_CONS_DEFINE_MEMBERS(RcMacroLeaf, RcMacroMid, OdRxObjectImpl<RcMacroLeaf>::createObject(), 33,
                         4, 1, "RCMACROLEAF", "MacroApp")

TEST(RxMacroClasses, RegisteringALeafRegistersItsAncestorsOnce) {
  odrxInitialize();
  // Without the fixture there is no automatic cleanup, so this test takes the count itself and has
  // to return to it at the end.
  const int before = odrxNumClasses();
  // Only the leaf is initialised by hand; the other two classes have to follow from it, which
  // makes the increase 3.
  RcMacroLeaf::rxInit();
  ASSERT_NE(RcMacroRoot::desc(), nullptr);
  ASSERT_NE(RcMacroMid::desc(), nullptr);
  ASSERT_NE(RcMacroLeaf::desc(), nullptr);
  EXPECT_EQ(odrxNumClasses(), before + 3);
  EXPECT_EQ(RcMacroLeaf::desc()->myParent(), RcMacroMid::desc());
  EXPECT_EQ(RcMacroMid::desc()->myParent(), RcMacroRoot::desc());
  EXPECT_EQ(RcMacroRoot::desc()->myParent(), OdRxObject::desc());
  EXPECT_EQ(RcMacroLeaf::desc()->classPointerAddress(), &RcMacroLeaf::g_pDesc);

  int maint = 0;
  EXPECT_EQ(RcMacroMid::desc()->getClassVersion(&maint), 27);
  EXPECT_EQ(maint, 2);
  EXPECT_EQ(RcMacroMid::desc()->proxyFlags(), 3);
  EXPECT_EQ(RcMacroMid::desc()->dxfName(), OdString(L"RCMACROMID"));
  EXPECT_EQ(RcMacroMid::desc()->appName(), OdString(L"MacroApp"));
  EXPECT_EQ(RcMacroRoot::desc()->constructor(), nullptr);

  // Kept for comparison: initialising again, in whatever order, must neither replace the class nor
  // add one.
  OdRxClass* pLeaf = RcMacroLeaf::desc();
  RcMacroLeaf::rxInit();
  RcMacroMid::rxInit();
  EXPECT_EQ(RcMacroLeaf::desc(), pLeaf);
  EXPECT_EQ(odrxNumClasses(), before + 3);

  OdSmartPtr<RcMacroLeaf> leaf = RcMacroLeaf::createObject();
  EXPECT_EQ(leaf->isA(), RcMacroLeaf::desc());
  // cast() goes through the class pointers and returns a smart pointer of the base type; the
  // object behind it must be the same one.
  EXPECT_TRUE(RcMacroRoot::cast(leaf.get()).get() == leaf.get());
  // Lets go of the object before its class is removed.
  leaf.release();

  // Derived classes first, the reverse of registration, so no class loses its parent while still
  // registered. Each call removes one class only.
  RcMacroLeaf::rxUninit();
  RcMacroMid::rxUninit();
  RcMacroRoot::rxUninit();
  EXPECT_EQ(RcMacroLeaf::desc(), nullptr);
  EXPECT_EQ(RcMacroRoot::desc(), nullptr);
  EXPECT_EQ(odrxNumClasses(), before);
}
