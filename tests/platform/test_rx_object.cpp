// Reference counting, smart pointers, queryX/x/isKindOf, cast, clone and createObject of
// runtime objects.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "OdHeap.h"
#include "RxInit.h"
#include "RxObject.h"
#include "RxObjectImpl.h"

// Counts destructions, so tests can see exactly when an object goes.
static int g_shapesDestroyed = 0;

// Base of the test classes. Its destructor also runs for RoCircle and RoAbstract objects, so the
// counter includes them, but not RoOther, which does not derive from it.
class RoShape : public OdRxObject {
  ODRX_DECLARE_MEMBERS(RoShape);

 public:
  ~RoShape() override { ++g_shapesDestroyed; }
  // The cast answers null for an object of another kind, and that becomes an exception naming both
  // classes. RoCircle inherits this method, which is what lets a circle be cloned.
  void copyFrom(const OdRxObject* pSource) override {
    OdSmartPtr<RoShape> pShape = RoShape::cast(pSource);
    if (pShape.isNull()) throw OdError_NotThatKindOfClass(pSource->isA(), desc());
    m_value = pShape->m_value;
  }
  int m_value = 0;
};

// Adds nothing to its base, so tests that tell the two apart depend on the registered class alone.
class RoCircle : public RoShape {
  ODRX_DECLARE_MEMBERS(RoCircle);
};

// Registered with no pseudo-constructor.
class RoAbstract : public RoShape {
  ODRX_DECLARE_MEMBERS(RoAbstract);
};

// An unrelated class, for objects that are of neither kind.
class RoOther : public OdRxObject {
  ODRX_DECLARE_MEMBERS(RoOther);
};

// Each definition ties a class to its parent and, except for RoAbstract, to the function that
// makes its objects. That function is what createObject, clone and OdRxClass::create end up using.
ODRX_CONS_DEFINE_MEMBERS(RoShape, OdRxObject, OdRxObjectImpl<RoShape>::createObject(), 0, 0, 0,
                         "ROSHAPE", "RxTests")
ODRX_CONS_DEFINE_MEMBERS(RoCircle, RoShape, OdRxObjectImpl<RoCircle>::createObject(), 0, 0, 0,
                         "ROCIRCLE", "RxTests")
ODRX_NO_CONS_DEFINE_MEMBERS(RoAbstract, RoShape)
ODRX_CONS_DEFINE_MEMBERS(RoOther, OdRxObject, OdRxObjectImpl<RoOther>::createObject(), 0, 0, 0,
                         "ROOTHER", "RxTests")

namespace {

class RxObjectTest : public ::testing::Test {
 protected:
  // Blocks are counted before the classes are registered, so the check at the end covers class
  // records as well as objects. RoShape is not registered by a call of its own here; it comes in
  // as the parent of RoCircle.
  void SetUp() override {
    odrxInitialize();
    m_blocks = odrxLiveBlockCount();
    RoCircle::rxInit();
    RoAbstract::rxInit();
    RoOther::rxInit();
    g_shapesDestroyed = 0;
  }
  // Derived classes go before their base. Some tests have already unregistered RoCircle, so a
  // second rxUninit has to be harmless. The heap is compared last, when nothing of the test may
  // remain.
  void TearDown() override {
    RoOther::rxUninit();
    RoAbstract::rxUninit();
    RoCircle::rxUninit();
    RoShape::rxUninit();
    EXPECT_EQ(odrxLiveBlockCount(), m_blocks) << "platform heap blocks leaked";
  }
  long m_blocks = 0;
};

// ---- reference counting and the two smart-pointer forms

TEST_F(RxObjectTest, CreateObjectHandsOverTheFirstReference) {
  const long blocks = odrxLiveBlockCount();
  {
    // The object starts at count 1 and the returned pointer owns that reference; adding another
    // would make the count below 2.
    OdSmartPtr<RoShape> p = OdRxObjectImpl<RoShape>::createObject();
    EXPECT_EQ(p->numRefs(), 1);
    EXPECT_EQ(odrxLiveBlockCount(), blocks + 1) << "objects come from the platform heap";
    OdSmartPtr<RoShape> q = p;
    EXPECT_EQ(p->numRefs(), 2);
    // Drops only the reference of q and sets it to null; the object lives on through p.
    q.release();
    EXPECT_TRUE(q.isNull());
    EXPECT_EQ(p->numRefs(), 1);
    EXPECT_EQ(g_shapesDestroyed, 0);
  }
  EXPECT_EQ(g_shapesDestroyed, 1);
}

TEST_F(RxObjectTest, AddReferenceFormAndAttachFormDifferByOneReference) {
  RoShape* raw = new OdRxObjectImpl<RoShape>;  // count 1, owned by this test
  {
    // The count goes from 1 to 2 here and stays 2 when the inner pointer attaches. Leaving the
    // inner scope gives 1, and leaving the outer one gives 0, which destroys the object. The raw
    // pointer therefore needs no release of its own.
    OdSmartPtr<RoShape> added(raw);
    EXPECT_EQ(raw->numRefs(), 2);
    {
      OdSmartPtr<RoShape> attached(raw, kOdRxObjAttach);
      EXPECT_EQ(raw->numRefs(), 2) << "attaching takes over the caller's reference";
    }
    EXPECT_EQ(raw->numRefs(), 1);
    EXPECT_EQ(g_shapesDestroyed, 0);
  }
  EXPECT_EQ(g_shapesDestroyed, 1);
}

TEST_F(RxObjectTest, DetachHandsTheReferenceOutAndAttachTakesItBack) {
  OdSmartPtr<RoShape> p = OdRxObjectImpl<RoShape>::createObject();
  // From here until attach, no smart pointer owns the object. An early return in between would
  // leak it.
  RoShape* raw = p.detach();
  EXPECT_TRUE(p.isNull());
  EXPECT_EQ(raw->numRefs(), 1);
  EXPECT_EQ(g_shapesDestroyed, 0);
  OdSmartPtr<RoShape> other = OdRxObjectImpl<RoShape>::createObject();
  other.attach(raw);  // drops the object it held
  EXPECT_EQ(g_shapesDestroyed, 1);
  EXPECT_EQ(other.get(), raw);
  EXPECT_EQ(raw->numRefs(), 1);
}

TEST_F(RxObjectTest, MoveLeavesTheSourceNullWithoutTouchingTheCount) {
  OdSmartPtr<RoShape> p = OdRxObjectImpl<RoShape>::createObject();
  RoShape* raw = p.get();
  // A move passes the reference along without changing the count. Reading p and q after their
  // moves is intended: this smart pointer promises to be null then.
  OdSmartPtr<RoShape> q(std::move(p));
  EXPECT_TRUE(p.isNull());
  EXPECT_EQ(raw->numRefs(), 1);
  OdSmartPtr<RoShape> r;
  r = std::move(q);
  EXPECT_TRUE(q.isNull());
  EXPECT_EQ(r.get(), raw);
  EXPECT_EQ(raw->numRefs(), 1);
}

TEST_F(RxObjectTest, AssigningTheHeldObjectOrItselfKeepsItAlive) {
  OdSmartPtr<RoShape> p = OdRxObjectImpl<RoShape>::createObject();
  RoShape* raw = p.get();
  // The object has a single reference, held by p itself. If the assignment dropped the old
  // reference before adding the new one, the count would touch 0 and the object would be destroyed
  // while being assigned.
  p = raw;
  EXPECT_EQ(g_shapesDestroyed, 0);
  EXPECT_EQ(raw->numRefs(), 1);
  OdSmartPtr<RoShape>& alias = p;
  // The alias names p, so this is a true self-assignment and must leave the count at 1.
  p = alias;
  EXPECT_EQ(g_shapesDestroyed, 0);
  EXPECT_EQ(raw->numRefs(), 1);
  p = nullptr;
  EXPECT_EQ(g_shapesDestroyed, 1);
}

TEST_F(RxObjectTest, ComparisonsAndRawConversion) {
  OdSmartPtr<RoShape> p = OdRxObjectImpl<RoShape>::createObject();
  OdSmartPtr<RoShape> q = p;
  OdSmartPtr<RoShape> n;
  // The conversion adds no reference, so raw is good only as long as p or q holds the object.
  RoShape* raw = p;  // implicit conversion, as the platform API allows
  EXPECT_TRUE(p == q);
  EXPECT_TRUE(p == raw);
  EXPECT_TRUE(raw == p);
  EXPECT_TRUE(p != n);
  EXPECT_TRUE(n == nullptr);
  EXPECT_FALSE(n);
  EXPECT_TRUE(p);
  EXPECT_EQ(&*p, raw);
}

TEST_F(RxObjectTest, StaticObjectsAreNeverDestroyedByRelease) {
  {
    // Lives on the stack, so a release that reached zero and deleted it would free memory that is
    // not from the heap. Two smart pointers leave its count at 1, and its destructor runs once, at
    // the end of the scope.
    OdStaticRxObject<RoShape> stat;
    {
      OdSmartPtr<RoShape> p(&stat);
      OdSmartPtr<RoShape> q = p;
      EXPECT_EQ(stat.numRefs(), 1);
      EXPECT_FALSE(stat.isReferenceCounted());
    }
    EXPECT_EQ(g_shapesDestroyed, 0);
  }
  EXPECT_EQ(g_shapesDestroyed, 1) << "only its own scope ends it";
}

// ---- conversions between smart pointers of different classes

TEST_F(RxObjectTest, UpCastAddsAReference) {
  // Three smart pointers of three classes share one object, hence a count of 3.
  OdSmartPtr<RoCircle> c = OdRxObjectImpl<RoCircle>::createObject();
  OdSmartPtr<RoShape> s = c;
  OdRxObjectPtr o = c;
  EXPECT_EQ(s.get(), c.get());
  EXPECT_EQ(c->numRefs(), 3);
}

TEST_F(RxObjectTest, DownCastOfTheRightKindGoesThroughQueryX) {
  OdRxObjectPtr o = OdRxObjectImpl<RoCircle>::createObject();
  // Converting from a base pointer is checked at run time. The result has its own reference, so
  // the count is 2, and 3 once the raw pointer has been converted too.
  OdSmartPtr<RoCircle> c = o;
  ASSERT_FALSE(c.isNull());
  EXPECT_EQ(static_cast<OdRxObject*>(c.get()), o.get());
  EXPECT_EQ(o->numRefs(), 2);
  OdSmartPtr<RoShape> s(o.get());
  EXPECT_EQ(o->numRefs(), 3);
}

TEST_F(RxObjectTest, DownCastOfAnotherKindThrowsCarryingBothClasses) {
  OdRxObjectPtr o = OdRxObjectImpl<RoShape>::createObject();
  try {
    // Unlike cast, which answers null, the converting constructor throws for an object of another
    // kind.
    OdSmartPtr<RoCircle> c = o;
    FAIL() << "no exception";
  } catch (const OdError_NotThatKindOfClass& e) {
    EXPECT_EQ(e.code(), eNotThatKindOfClass);
    EXPECT_EQ(e.objClass(), RoShape::desc());
    EXPECT_EQ(e.expectedClass(), RoCircle::desc());
    const std::wstring text = e.description().c_str();
    EXPECT_NE(text.find(L"RoShape"), std::wstring::npos) << e.what();
    EXPECT_NE(text.find(L"RoCircle"), std::wstring::npos) << e.what();
  }
  EXPECT_EQ(o->numRefs(), 1) << "a failed conversion leaves no reference behind";
}

TEST_F(RxObjectTest, ConversionOfNullIsNull) {
  OdRxObjectPtr o;
  // Null has no class to check, so it converts to null without an exception.
  OdSmartPtr<RoCircle> c = o;
  EXPECT_TRUE(c.isNull());
  EXPECT_TRUE(RoCircle::cast(nullptr).isNull());
}

TEST_F(RxObjectTest, AttachingConversionConsumesTheCallersReference) {
  OdRxObject* raw = new OdRxObjectImpl<RoCircle>;
  {
    // After the conversion the count is still 1: the caller's reference has been used up, so the
    // end of the scope destroys the circle.
    OdSmartPtr<RoCircle> c(raw, kOdRxObjAttach);
    EXPECT_EQ(raw->numRefs(), 1);
  }
  EXPECT_EQ(g_shapesDestroyed, 1);

  OdRxObject* wrong = new OdRxObjectImpl<RoShape>;
  // The constructor throws before a smart pointer exists, so it has to release the reference
  // itself. The caller must not touch the raw pointer afterwards.
  EXPECT_THROW((OdSmartPtr<RoCircle>(wrong, kOdRxObjAttach)), OdError_NotThatKindOfClass);
  EXPECT_EQ(g_shapesDestroyed, 2) << "the consumed reference is released even on failure";
}

TEST_F(RxObjectTest, CastAnswersNullForAnotherKindAndAddsOneReference) {
  OdSmartPtr<RoCircle> c = OdRxObjectImpl<RoCircle>::createObject();
  OdSmartPtr<RoShape> s = OdRxObjectImpl<RoShape>::createObject();
  // A failed cast is an ordinary answer here, not an error, and leaves the count of the object as
  // it was.
  EXPECT_TRUE(RoCircle::cast(s.get()).isNull());
  EXPECT_TRUE(RoOther::cast(c.get()).isNull());
  EXPECT_EQ(s->numRefs(), 1);
  {
    OdSmartPtr<RoShape> viaCast = RoShape::cast(c.get());
    EXPECT_EQ(viaCast.get(), c.get());
    EXPECT_EQ(c->numRefs(), 2);
  }
  EXPECT_EQ(c->numRefs(), 1);
  // The temporary made by cast gives its reference back at the end of the statement.
  EXPECT_EQ(OdRxObject::cast(c.get()).get(), static_cast<OdRxObject*>(c.get()));
}

// ---- queryX, x and isKindOf

struct KindCase {
  const char* name;
  // These are functions and not class pointers because desc() is null while a class is
  // unregistered, and the case table is built before SetUp registers the classes. Calling them
  // inside the test gets the current class.
  OdRxClass* (*objClass)();
  OdRxClass* (*askedClass)();
  bool isKind;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

// Goes through the class record, so the object has exactly the class under test; the result holds
// the only reference.
OdRxObjectPtr makeObjectOf(OdRxClass* pClass) {
  return pClass->create();
}

class RxKindTest : public RxObjectTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(RxKindTest, QueryXIsKindOfAndXAgree) {
  const KindCase& c = GetParam();
  OdRxObjectPtr pObj = makeObjectOf(c.objClass());
  ASSERT_FALSE(pObj.isNull());
  OdRxClass* pAsked = c.askedClass();
  EXPECT_EQ(pObj->isKindOf(pAsked), c.isKind);

  // queryX returns a raw pointer that carries a reference, so each successful call needs a
  // release. Here pObj and pRes hold one each, which makes 2.
  OdRxObject* pRes = pObj->queryX(pAsked);
  if (c.isKind) {
    EXPECT_EQ(pRes, pObj.get()) << "an object of the class answers with itself";
    EXPECT_EQ(pObj->numRefs(), 2) << "queryX adds the caller's reference";
    pRes->release();
    OdRxObject* pX = pObj->x(pAsked);
    EXPECT_EQ(pX, pObj.get());
    pX->release();
  } else {
    EXPECT_EQ(pRes, nullptr);
    try {
      // The result may be dropped because this call has to throw; if it did return, it would leave
      // a reference behind.
      pObj->x(pAsked);
      ADD_FAILURE() << "x did not throw";
    } catch (const OdError_NotThatKindOfClass& e) {
      EXPECT_EQ(e.objClass(), c.objClass());
      EXPECT_EQ(e.expectedClass(), pAsked);
    }
  }
  // Both branches must come back to the one reference of pObj.
  EXPECT_EQ(pObj->numRefs(), 1);
}

// The cases cover the class itself, its parent, the root two levels up, a derived class, and
// unrelated classes in both directions. The last one checks that an object is not taken for the
// class that describes it.
INSTANTIATE_TEST_SUITE_P(
    Classes, RxKindTest,
    ::testing::Values(KindCase{"ShapeIsShape", &RoShape::desc, &RoShape::desc, true},
                      KindCase{"CircleIsShape", &RoCircle::desc, &RoShape::desc, true},
                      KindCase{"CircleIsRxObject", &RoCircle::desc, &OdRxObject::desc, true},
                      KindCase{"ShapeIsNoCircle", &RoShape::desc, &RoCircle::desc, false},
                      KindCase{"CircleIsNoOther", &RoCircle::desc, &RoOther::desc, false},
                      KindCase{"OtherIsNoShape", &RoOther::desc, &RoShape::desc, false},
                      KindCase{"ShapeIsNoClass", &RoShape::desc, &OdRxClass::desc, false}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(RxObjectTest, QueryXOfNullClassIsNull) {
  OdSmartPtr<RoCircle> c = OdRxObjectImpl<RoCircle>::createObject();
  // A null class matches nothing: no result, no exception, and no reference added.
  EXPECT_EQ(c->queryX(nullptr), nullptr);
  EXPECT_FALSE(c->isKindOf(nullptr));
  EXPECT_EQ(c->numRefs(), 1);
}

TEST_F(RxObjectTest, IsAIsTheRegisteredClass) {
  OdSmartPtr<RoCircle> c = OdRxObjectImpl<RoCircle>::createObject();
  EXPECT_EQ(c->isA(), RoCircle::desc());
  EXPECT_EQ(c->isA()->name(), OdString(L"RoCircle"));
  EXPECT_EQ(c->toString(), OdString(L"<RoCircle>"));
}

TEST_F(RxObjectTest, ObjectsOfAnUnregisteredClassAnswerNoQuery) {
  OdSmartPtr<RoCircle> c = OdRxObjectImpl<RoCircle>::createObject();
  // The object outlives its class. Its isA() is then null, so there is no chain of parents to
  // search, and even the query for RoShape, which is still registered, fails.
  RoCircle::rxUninit();
  EXPECT_EQ(c->isA(), nullptr);
  EXPECT_EQ(c->queryX(RoShape::desc()), nullptr);
  EXPECT_FALSE(c->isKindOf(RoShape::desc()));
}

// ---- createObject, clone and the other defaults

TEST_F(RxObjectTest, CreateObjectGoesThroughThePseudoConstructor) {
  OdSmartPtr<RoCircle> c = RoCircle::createObject();
  ASSERT_FALSE(c.isNull());
  EXPECT_EQ(c->isA(), RoCircle::desc());
  EXPECT_EQ(c->numRefs(), 1);
}

TEST_F(RxObjectTest, CreateObjectOfAnUnregisteredClassThrowsNotRegistered) {
  RoCircle::rxUninit();
  // Stops the test here if the class is still registered, since createObject would then succeed
  // for the wrong reason.
  ASSERT_EQ(RoCircle::desc(), nullptr);
  try {
    RoCircle::createObject();
    FAIL() << "no exception";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotRegistered);
    // Pins the number behind the name, 374 in decimal, so a result code inserted ahead of it in
    // the enumeration shows up here.
    EXPECT_EQ(static_cast<int>(e.code()), 0x176);
  }
}

// Makes the base class on purpose, for use as a wrong pseudo-constructor of RoCircle.
OdRxObjectPtr makeAShape() {
  return OdRxObjectImpl<RoShape>::createObject();
}

TEST_F(RxObjectTest, CreateObjectThatMakesAnotherKindThrowsNotThatKindOfClass) {
  // The change is kept in the class record, which goes away when TearDown unregisters RoCircle, so
  // later tests get the normal constructor again.
  RoCircle::desc()->setConstructor(&makeAShape);
  try {
    RoCircle::createObject();
    FAIL() << "no exception";
  } catch (const OdError_NotThatKindOfClass& e) {
    EXPECT_EQ(e.objClass(), RoShape::desc());
    EXPECT_EQ(e.expectedClass(), RoCircle::desc());
  }
  EXPECT_EQ(g_shapesDestroyed, 1) << "the wrong object is not leaked";
}

TEST_F(RxObjectTest, CreateObjectOfAClassWithoutConstructorThrowsNotApplicable) {
  try {
    // The class is registered, so the code differs from that of an unregistered class: there is
    // simply no function to make an object with.
    RoAbstract::createObject();
    FAIL() << "no exception";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotApplicable);
  }
}

TEST_F(RxObjectTest, CloneMakesAnObjectOfTheSameClassWithCopiedContents) {
  OdSmartPtr<RoCircle> c = RoCircle::createObject();
  // A new object has 0 here, so finding 42 in the copy proves that the contents were copied and
  // not just an object created.
  c->m_value = 42;
  OdRxObjectPtr copy = c->clone();
  ASSERT_FALSE(copy.isNull());
  EXPECT_NE(copy.get(), static_cast<OdRxObject*>(c.get()));
  EXPECT_EQ(copy->isA(), RoCircle::desc());
  // The clone comes back as a base pointer; this conversion would throw if it were not a circle.
  EXPECT_EQ(OdSmartPtr<RoCircle>(copy)->m_value, 42);
}

TEST_F(RxObjectTest, CloneOfAClassThatCannotCopyThrows) {
  OdSmartPtr<RoOther> o = RoOther::createObject();
  try {
    // RoOther has no copyFrom of its own, so the default one refuses to copy.
    o->clone();
    FAIL() << "no exception";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotApplicable);
  }
}

TEST_F(RxObjectTest, DefaultComparisonIsIdentity) {
  OdSmartPtr<RoShape> a = RoShape::createObject();
  OdSmartPtr<RoShape> b = RoShape::createObject();
  EXPECT_TRUE(a->isEqualTo(a.get()));
  // Both shapes hold the value 0, yet they are unequal: without an override, only an object's
  // identity counts.
  EXPECT_FALSE(a->isEqualTo(b.get()));
  EXPECT_EQ(a->comparedTo(a.get()), OdRx::kEqual);
  EXPECT_EQ(a->comparedTo(b.get()), OdRx::kNotOrderable);
}

TEST_F(RxObjectTest, PlacementNewStaysAvailableAndDeleteFreesToThePlatformHeap) {
  const long blocks = odrxLiveBlockCount();
  // The memory must come from the platform heap because the last release frees it there through
  // the class's operator delete. Memory from another allocator would be given back to the wrong
  // heap.
  void* mem = odrxAlloc(sizeof(OdRxObjectImpl<RoShape>));
  // A class with its own operator new hides the global placement form, so it must offer one itself
  // for this line to compile.
  RoShape* p = new (mem) OdRxObjectImpl<RoShape>;
  EXPECT_EQ(odrxLiveBlockCount(), blocks + 1);
  p->release();  // delete through the class's operator delete
  EXPECT_EQ(g_shapesDestroyed, 1);
}

TEST(OdErrorTest, CodeAndDescription) {
  OdError plain(eKeyNotFound);
  EXPECT_EQ(plain.code(), eKeyNotFound);
  EXPECT_EQ(plain.description(), OdString(odResultText(eKeyNotFound)));
  EXPECT_STREQ(plain.what(), "Key not found");

  OdError described(eLoadFailed, OdString(L"Cannot load module \u00e9.so"));
  EXPECT_EQ(described.code(), eLoadFailed);
  EXPECT_EQ(described.description(), OdString(L"Cannot load module \u00e9.so"));
  // The narrow text is the description in UTF-8: U+00E9 becomes the two bytes C3 A9.
  EXPECT_STREQ(described.what(), "Cannot load module \xc3\xa9.so");

  EXPECT_THROW(odThrowIfError(eInvalidInput), OdError);
  EXPECT_NO_THROW(odThrowIfError(eOk));
}

TEST_F(RxObjectTest, NotThatKindOfClassKeepsItsClassesAliveAfterTheyAreDeleted) {
  OdRxClass* pA = newOdRxClass(OdString(L"RoTransientA"), OdRxObject::desc());
  OdRxClass* pB = newOdRxClass(OdString(L"RoTransientB"), OdRxObject::desc());
  {
    // The error takes a reference on each class, so the records survive the two deletions below.
    // The copy takes its own, and the records are freed when both errors leave the scope.
    OdError_NotThatKindOfClass err(pA, pB);
    deleteOdRxClass(pA);
    deleteOdRxClass(pB);
    OdError_NotThatKindOfClass copy(err);
    EXPECT_EQ(copy.objClass()->name(), OdString(L"RoTransientA"));
    EXPECT_EQ(copy.expectedClass()->name(), OdString(L"RoTransientB"));
    // The record is still readable but no longer counts as registered.
    EXPECT_FALSE(copy.objClass()->isRegistered());
  }
  // TearDown checks that both classes are gone with the errors.
}

}  // namespace
