// Runtime objects and runtime classes.
//
// OdRxObject is the reference-counted root of every platform object; OdRxClass describes a
// class at run time (name, DXF name, application, versions, proxy flags, parent, the
// pseudo-constructor and the protocol extensions attached to it). Classes live in one
// process-wide registry keyed by name; see newOdRxClass below and RxInit.h for start-up.
#pragma once

#include <new>

#include "OdError.h"
#include "OdHeap.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "SmartPtr.h"

class OdRxClass;
class OdRxObject;

typedef OdSmartPtr<OdRxObject> OdRxObjectPtr;
typedef OdSmartPtr<OdRxClass> OdRxClassPtr;

namespace OdRx {
enum Ordering { kLessThan = -1, kEqual = 0, kGreaterThan = 1, kNotOrderable = 2 };
}

// Objects of every platform class come from the platform heap, so the heap's live-block count
// covers them; single objects go through its object blocks (see OdHeap.h), which get the size
// back when they are deleted. The placement forms stay available because class-level operator
// new hides them.
#define ODRX_HEAP_OPERATORS()                             \
  static void* operator new(size_t nBytes) {              \
    void* p = ::odrxAllocObject(nBytes);                  \
    if (!p) throw std::bad_alloc();                       \
    return p;                                             \
  }                                                       \
  static void operator delete(void* p, size_t nBytes) {   \
    ::odrxFreeObject(p, nBytes);                          \
  }                                                       \
  static void* operator new[](size_t nBytes) {            \
    void* p = ::odrxAlloc(nBytes);                        \
    if (!p) throw std::bad_alloc();                       \
    return p;                                             \
  }                                                       \
  static void operator delete[](void* p) {                \
    ::odrxFree(p);                                        \
  }                                                       \
  static void* operator new(size_t, void* p) noexcept {   \
    return p;                                             \
  }                                                       \
  static void operator delete(void*, void*) noexcept {}   \
  static void* operator new[](size_t, void* p) noexcept { \
    return p;                                             \
  }                                                       \
  static void operator delete[](void*, void*) noexcept {}

class OdRxObject {
 public:
  ODRX_HEAP_OPERATORS()

  OdRxObject() = default;
  virtual ~OdRxObject();

  // The object seen as protocolClass, with a reference added for the caller: the object
  // itself when it is of that class, else a protocol extension registered for its class or an
  // ancestor; null otherwise.
  virtual OdRxObject* queryX(const OdRxClass* pProtocolClass) const;
  // Like queryX, but throws OdError_NotThatKindOfClass instead of answering null.
  virtual OdRxObject* x(const OdRxClass* pProtocolClass) const;
  // The object's runtime class.
  virtual OdRxClass* isA() const;

  virtual void addRef() = 0;
  virtual void release() = 0;
  // Current number of references; 1 for objects whose count is not tracked.
  virtual long numRefs() const;

  // Whether release() can destroy the object; false for static objects and modules that keep
  // their own lock count.
  virtual bool isReferenceCounted() const;
  // A short text naming the object's class, for messages.
  virtual OdString toString() const;

  // A new object of the same class (through its pseudo-constructor) with copyFrom(this).
  virtual OdRxObjectPtr clone() const;
  // Copies the contents of pSource; throws OdError(eNotApplicable) unless a class overrides it.
  virtual void copyFrom(const OdRxObject* pSource);
  // kEqual for the object itself, kNotOrderable for anything else, unless a class knows better.
  virtual OdRx::Ordering comparedTo(const OdRxObject* pOther) const;
  // Identity unless a class knows better.
  virtual bool isEqualTo(const OdRxObject* pOther) const;

  // Whether the object's class is pClass or derives from it.
  bool isKindOf(const OdRxClass* pClass) const;

  static OdRxClass* g_pDesc;
  static OdRxClass* desc();
  static OdRxObjectPtr cast(const OdRxObject* pObj);
  static void rxInit();
  static void rxUninit();

 protected:
  OdRxObject(const OdRxObject&) = default;
  OdRxObject& operator=(const OdRxObject&) = default;
};

// The part of queryX that one class level answers: the object itself when pProtocolClass is
// pMyClass, else an extension attached to pMyClass; null when this level has no answer.
OdRxObject* odrxQueryXOwnLevel(const OdRxObject* pSelf, const OdRxClass* pMyClass,
                               const OdRxClass* pProtocolClass);

typedef OdRxObjectPtr (*OdPseudoConstructorType)();

// Runtime-class members; see the description at the end of this file.
#define ODRX_DECLARE_MEMBERS(ClassName)                               \
 public:                                                              \
  static OdRxClass* g_pDesc;                                          \
  static OdRxClass* desc();                                           \
  OdRxClass* isA() const override;                                    \
  OdRxObject* queryX(const OdRxClass* pProtocolClass) const override; \
  static OdSmartPtr<ClassName> cast(const OdRxObject* pObj);          \
  static OdSmartPtr<ClassName> createObject();                        \
  static OdRxObjectPtr pseudoConstructor();                           \
  static void rxInit();                                               \
  static void rxUninit()

// Starts the platform (registers its classes) unless it has started; see RxInit.h.
void odrxEnsurePlatformInit();

class OdRxClass : public OdRxObject {
 public:
  // Name under which the class is registered.
  virtual OdString name() const = 0;
  virtual OdString dxfName() const = 0;
  virtual OdString appName() const = 0;
  // The DWG version; the maintenance version is stored in *pMaintVersion when it is given.
  virtual int getClassVersion(int* pMaintVersion = 0) const = 0;
  virtual int proxyFlags() const = 0;
  virtual int customFlags() const = 0;
  // The application-name change function given at registration (opaque to the platform).
  virtual void* appNameChangeFunc() const = 0;

  // The parent class; null for the root.
  virtual OdRxClass* myParent() const = 0;
  // Whether this class is pClass or one of its descendants.
  virtual bool isDerivedFrom(const OdRxClass* pClass) const;

  // A new instance through the pseudo-constructor; throws OdError(eNotApplicable) for a class
  // without one.
  virtual OdRxObjectPtr create() const = 0;
  virtual OdPseudoConstructorType constructor() const = 0;
  virtual void setConstructor(OdPseudoConstructorType pseudoConstr) = 0;

  // Protocol extensions attached to this class (not its ancestors; queryX walks the chain).
  // addX returns the extension it replaces (null if none); delX removes and returns it.
  virtual OdRxObjectPtr addX(const OdRxClass* pProtocolClass, OdRxObject* pProtocolObject) = 0;
  virtual OdRxObjectPtr getX(const OdRxClass* pProtocolClass) const = 0;
  virtual OdRxObjectPtr delX(const OdRxClass* pProtocolClass) = 0;

  // The address of the variable that holds this class's pointer (a class's static g_pDesc).
  // When the class is deleted, the platform sets that variable to null.
  virtual void setClassPointerAddress(OdRxClass** ppClass) = 0;
  virtual OdRxClass** classPointerAddress() const = 0;

  // Whether the class is still in the registry (false once deleted).
  virtual bool isRegistered() const = 0;

  ODRX_DECLARE_MEMBERS(OdRxClass);
};

// Registers a class under className and returns it; the registry holds it until
// deleteOdRxClass. pBaseClass is the parent (null makes a root). A name that is already
// registered throws OdError(eDuplicateKey); an empty name throws OdError(eInvalidInput).
OdRxClass* newOdRxClass(const OdString& className, OdRxClass* pBaseClass,
                        OdPseudoConstructorType pseudoConstr = 0, int dwgVer = 0, int nMaintVer = 0,
                        int nProxyFlags = 0, const OdString& dxfName = OdString::kEmpty,
                        const OdString& appName = OdString::kEmpty, void* fNameChangeFunc = 0,
                        int nCustomFlags = 0);
// Removes a class from the registry, sets its class pointer (see setClassPointerAddress) to
// null and drops the registry's reference. Null and already deleted classes are ignored.
void deleteOdRxClass(OdRxClass* pClass);
// The same, in the form used as a default deleter.
void deleteOdRxClassDefault(OdRxClass* pClass);
// Relinks classes whose parent was deleted to the class now registered under the parent's
// name. Idempotent.
void odrxBuildClassHierarchy();
// The registered class of that name (case-sensitive), or null.
OdRxClass* odrxFindClass(const OdString& className);
// Number of registered classes and the i-th of them in registration order (null out of range).
int odrxNumClasses();
OdRxClass* odrxClassAt(int index);
// The registered classes whose parent is pParent, in registration order.
int odrxNumChildClasses(const OdRxClass* pParent);
OdRxClass* odrxChildClassAt(const OdRxClass* pParent, int index);

// Runtime-class members of platform classes
// ------------------------------------------
//
// In the class body:
//   ODRX_DECLARE_MEMBERS(OdDbPolyline);
// declares
//   static OdRxClass* g_pDesc;        the runtime class; null until registered
//   static OdRxClass* desc();         g_pDesc (first use starts the platform, see RxInit.h)
//   OdRxClass* isA() const;           desc()
//   OdRxObject* queryX(const OdRxClass*) const;
//                                     self for its own class, else an extension attached to its
//                                     class, else the parent class's answer; null when the
//                                     class is not registered
//   static OdSmartPtr<Class> cast(const OdRxObject*);   null when not of the class
//   static OdSmartPtr<Class> createObject();  through the runtime class; throws
//                                     OdError(eNotRegistered) when unregistered and
//                                     OdError_NotThatKindOfClass when the pseudo-constructor
//                                     makes something else
//   static OdRxObjectPtr pseudoConstructor();
//   static void rxInit();             registers the parent first when needed, then the class,
//                                     and hands it &g_pDesc; does nothing when registered
//   static void rxUninit();           deletes the class (deleteOdRxClassDefault)
//
// In one source file, for a class that can be instantiated:
//   ODRX_CONS_DEFINE_MEMBERS(OdDbPolyline, OdDbCurve, OdRxObjectImpl<OdDbPolyline>::createObject(),
//                            0, 0, 0, "LWPOLYLINE", "")
// (class, parent, pseudo-constructor expression yielding a smart pointer, DWG version,
// maintenance version, proxy flags, DXF name, application name) and for an abstract class:
//   ODRX_NO_CONS_DEFINE_MEMBERS(OdDbCurve, OdDbEntity)
// (createObject then throws OdError(eNotApplicable); pseudoConstructor stays undefined).
// ODRX_DEFINE_MEMBERS_EX takes a pseudo-constructor function (or 0) instead of an expression.
// The registered name is the C++ class name. Add ODRX_REGISTER_PLATFORM_CLASS (RxInit.h) so
// the class is registered when the platform starts.

#define ODRX_DEFINE_RTTI_MEMBERS(Class, ParentClass)                                            \
  OdRxClass* Class::g_pDesc = 0;                                                                \
  OdRxClass* Class::desc() {                                                                    \
    ::odrxEnsurePlatformInit();                                                                 \
    return g_pDesc;                                                                             \
  }                                                                                             \
  OdRxClass* Class::isA() const {                                                               \
    return Class::desc();                                                                       \
  }                                                                                             \
  OdRxObject* Class::queryX(const OdRxClass* pProtocolClass) const {                            \
    OdRxClass* pMyClass = Class::desc();                                                        \
    if (!pMyClass || !pProtocolClass) return 0;                                                 \
    OdRxObject* pRes = ::odrxQueryXOwnLevel(this, pMyClass, pProtocolClass);                    \
    return pRes ? pRes : ParentClass::queryX(pProtocolClass);                                   \
  }                                                                                             \
  OdSmartPtr<Class> Class::cast(const OdRxObject* pObj) {                                       \
    if (!pObj) return OdSmartPtr<Class>();                                                      \
    return OdSmartPtr<Class>(static_cast<Class*>(pObj->queryX(Class::desc())), kOdRxObjAttach); \
  }

#define ODRX_DEFINE_INIT_MEMBERS(Class, ParentClass, pseudoConsFn, dwgVer, maintVer, proxyFlags, \
                                 dxfName, appName)                                               \
  OdSmartPtr<Class> Class::createObject() {                                                      \
    OdRxClass* pClass = Class::desc();                                                           \
    if (!pClass) throw OdError(eNotRegistered);                                                  \
    OdRxObjectPtr pObj = pClass->create();                                                       \
    if (pObj.isNull()) throw OdError(eOutOfMemory);                                              \
    /* The class's own object needs no protocol lookup: the reference is handed over. */         \
    if (pObj->isA() == pClass)                                                                   \
      return OdSmartPtr<Class>(static_cast<Class*>(pObj.detach()), kOdRxObjAttach);              \
    OdSmartPtr<Class> pRes = Class::cast(pObj.get());                                            \
    if (pRes.isNull()) throw OdError_NotThatKindOfClass(pObj->isA(), pClass);                    \
    return pRes;                                                                                 \
  }                                                                                              \
  void Class::rxInit() {                                                                         \
    ::odrxEnsurePlatformInit();                                                                  \
    if (g_pDesc) return;                                                                         \
    if (!ParentClass::g_pDesc) ParentClass::rxInit();                                            \
    g_pDesc = ::newOdRxClass(OdString(#Class), ParentClass::g_pDesc, pseudoConsFn, dwgVer,       \
                             maintVer, proxyFlags, OdString(dxfName), OdString(appName));        \
    g_pDesc->setClassPointerAddress(&g_pDesc);                                                   \
  }                                                                                              \
  void Class::rxUninit() {                                                                       \
    if (g_pDesc) {                                                                               \
      ::deleteOdRxClassDefault(g_pDesc);                                                         \
      g_pDesc = 0;                                                                               \
    }                                                                                            \
  }

#define ODRX_DEFINE_MEMBERS_EX(Class, ParentClass, pseudoConsFn, dwgVer, maintVer, proxyFlags, \
                               dxfName, appName)                                               \
  ODRX_DEFINE_RTTI_MEMBERS(Class, ParentClass)                                                 \
  ODRX_DEFINE_INIT_MEMBERS(Class, ParentClass, pseudoConsFn, dwgVer, maintVer, proxyFlags,     \
                           dxfName, appName)

#define ODRX_CONS_DEFINE_MEMBERS(Class, ParentClass, pseudoConsExpr, dwgVer, maintVer, proxyFlags, \
                                 dxfName, appName)                                                 \
  OdRxObjectPtr Class::pseudoConstructor() {                                                       \
    return OdRxObjectPtr(pseudoConsExpr);                                                          \
  }                                                                                                \
  ODRX_DEFINE_MEMBERS_EX(Class, ParentClass, &Class::pseudoConstructor, dwgVer, maintVer,          \
                         proxyFlags, dxfName, appName)

#define ODRX_NO_CONS_DEFINE_MEMBERS(Class, ParentClass) \
  ODRX_DEFINE_MEMBERS_EX(Class, ParentClass, 0, 0, 0, 0, "", "")
