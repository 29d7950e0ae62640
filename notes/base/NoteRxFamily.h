// The runtime-class family that every note class carries, written once.
//
// In the class body (leaves the access at public):
//   VQNOTE_DECLARE_MEMBERS(VQNoteLine);
// in the class's source file:
//   VQNOTE_DEFINE_MEMBERS(VQNoteLine, VQNoteBase, 2)
// (class, parent class, version byte of the class's DWG block). A class that files a block of
// its own adds VQNOTE_DECLARE_BLOCK() and VQNOTE_DEFINE_BLOCK (NoteFiling.h).
//
// The family:
//   static OdRxClass* g_pDesc           the runtime class; null until registered
//   static OdRxClass* desc(), isA()     g_pDesc
//   queryX(protocol class)              the object itself for its own class, else an extension
//                                       attached to its class, else the parent note class's
//                                       answer, and at the top the platform entity's
//   static cast(object)                 smart pointer; null when the object is not of the class
//   static cast(object, std::nothrow)   raw pointer without the reference queryX added; null
//                                       when not of the class or when the query throws
//   static createObject()               throws OdError(eNotRegistered) when unregistered and
//                                       OdError_NotThatKindOfClass when the runtime class makes
//                                       an object of another kind
//   static pseudoConstructor()          a new object from the platform heap, one reference
//   static rxInit()                     registers the ancestors that are not yet registered,
//                                       then the class; does nothing when registered
//   static rxUninit()                   deletes the runtime class
//   static RxInit(int)                  non-zero: rxInit() and rebuild the hierarchy; zero:
//                                       delete the runtime class
//   static GetCurVersion()              the class's version byte s_nVersion
//   GetObjectVersion()                  the same, as the virtual that VQNoteBase introduces
//
// VQNoteBase itself uses the _FAMILY forms: it introduces GetObjectVersion with its own
// declaration, so that the virtual keeps its place after SetTextColorIndex and
// GetVersionStatus.
#pragma once

#include <new>

#include "OdError.h"
#include "OdHeap.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "RxObject.h"
#include "SmartPtr.h"
#include "VQNoteExport.h"

class OdDbDwgFiler;

// Registration values shared by all note classes. The application name carries its double
// quotes as part of the text.
#define VQNOTE_APP_NAME L"\"VQNoteDbObject\""
enum {
  kVQNoteDwgVersion = 33,
  kVQNoteMaintVersion = 4,
  kVQNoteProxyFlags = 1  // proxies of notes may be erased
};

// [[maybe_unused]]: a class defined in a test's anonymous namespace need not use them all.
#define VQNOTE_DECLARE_FAMILY(ClassName)                                                  \
 private:                                                                                 \
  static const unsigned char s_nVersion;                                                  \
                                                                                          \
 public:                                                                                  \
  static OdRxClass* g_pDesc;                                                              \
  [[maybe_unused]] static OdRxClass* desc();                                              \
  OdRxClass* isA() const override;                                                        \
  OdRxObject* queryX(const OdRxClass* pProtocolClass) const override;                     \
  [[maybe_unused]] static OdSmartPtr<ClassName> cast(const OdRxObject* pObj);             \
  [[maybe_unused]] static ClassName* cast(const OdRxObject* pObj, const std::nothrow_t&); \
  [[maybe_unused]] static OdSmartPtr<ClassName> createObject();                           \
  [[maybe_unused]] static OdRxObjectPtr pseudoConstructor();                              \
  [[maybe_unused]] static void rxInit();                                                  \
  [[maybe_unused]] static void rxUninit();                                                \
  [[maybe_unused]] static void RxInit(int bInit);                                         \
  [[maybe_unused]] static unsigned char GetCurVersion()

#define VQNOTE_DEFINE_FAMILY(Class, ParentClass, version)                                         \
  const unsigned char Class::s_nVersion = (version);                                              \
  OdRxClass* Class::g_pDesc = 0;                                                                  \
  OdRxClass* Class::desc() {                                                                      \
    return g_pDesc;                                                                               \
  }                                                                                               \
  OdRxClass* Class::isA() const {                                                                 \
    return g_pDesc;                                                                               \
  }                                                                                               \
  unsigned char Class::GetCurVersion() {                                                          \
    return s_nVersion;                                                                            \
  }                                                                                               \
                                                                                                  \
  OdRxObject* Class::queryX(const OdRxClass* pProtocolClass) const {                              \
    if (!g_pDesc) return 0;                                                                       \
    OdRxObject* pRes = ::odrxQueryXOwnLevel(this, g_pDesc, pProtocolClass);                       \
    return pRes ? pRes : ParentClass::queryX(pProtocolClass);                                     \
  }                                                                                               \
                                                                                                  \
  OdSmartPtr<Class> Class::cast(const OdRxObject* pObj) {                                         \
    if (!pObj) return OdSmartPtr<Class>();                                                        \
    return OdSmartPtr<Class>(static_cast<Class*>(pObj->queryX(desc())), kOdRxObjAttach);          \
  }                                                                                               \
                                                                                                  \
  Class* Class::cast(const OdRxObject* pObj, const std::nothrow_t&) {                             \
    if (!pObj) return 0;                                                                          \
    try {                                                                                         \
      OdRxObject* pRes = pObj->queryX(desc());                                                    \
      if (!pRes) return 0;                                                                        \
      /* The object stays owned by its holders; drop the reference queryX added. */               \
      pRes->release();                                                                            \
      return static_cast<Class*>(pRes);                                                           \
    } catch (const OdError&) {                                                                    \
      return 0;                                                                                   \
    }                                                                                             \
  }                                                                                               \
                                                                                                  \
  OdSmartPtr<Class> Class::createObject() {                                                       \
    if (!desc()) throw OdError(eNotRegistered);                                                   \
    OdRxObjectPtr pObj = desc()->create();                                                        \
    OdSmartPtr<Class> pRes = cast(pObj.get());                                                    \
    if (pRes.isNull()) throw OdError_NotThatKindOfClass(pObj.isNull() ? 0 : pObj->isA(), desc()); \
    return pRes;                                                                                  \
  }                                                                                               \
                                                                                                  \
  OdRxObjectPtr Class::pseudoConstructor() {                                                      \
    void* pMem = ::odrxAlloc(sizeof(Class));                                                      \
    if (!pMem) throw OdError(eOutOfMemory);                                                       \
    Class* pNew;                                                                                  \
    try {                                                                                         \
      pNew = ::new (pMem) Class;                                                                  \
    } catch (...) {                                                                               \
      ::odrxFree(pMem);                                                                           \
      throw;                                                                                      \
    }                                                                                             \
    /* A new object holds one reference, which the smart pointer takes over. */                   \
    return OdRxObjectPtr(static_cast<OdRxObject*>(pNew), kOdRxObjAttach);                         \
  }                                                                                               \
                                                                                                  \
  void Class::rxInit() {                                                                          \
    if (g_pDesc) return;                                                                          \
    if (!ParentClass::desc()) ParentClass::rxInit();                                              \
    g_pDesc =                                                                                     \
        ::newOdRxClass(OdString(OD_T(#Class)), ParentClass::desc(), &Class::pseudoConstructor,    \
                       kVQNoteDwgVersion, kVQNoteMaintVersion, kVQNoteProxyFlags,                 \
                       OdString(OD_T(#Class)), OdString(VQNOTE_APP_NAME));                        \
    if (g_pDesc) g_pDesc->setClassPointerAddress(&g_pDesc);                                       \
  }                                                                                               \
                                                                                                  \
  void Class::rxUninit() {                                                                        \
    if (g_pDesc) {                                                                                \
      ::deleteOdRxClassDefault(g_pDesc);                                                          \
      g_pDesc = 0;                                                                                \
    }                                                                                             \
  }                                                                                               \
                                                                                                  \
  void Class::RxInit(int bInit) {                                                                 \
    if (bInit) {                                                                                  \
      rxInit();                                                                                   \
      ::odrxBuildClassHierarchy();                                                                \
    } else {                                                                                      \
      ::deleteOdRxClass(g_pDesc);                                                                 \
      g_pDesc = 0;                                                                                \
    }                                                                                             \
  }

#define VQNOTE_DECLARE_MEMBERS(ClassName) \
  VQNOTE_DECLARE_FAMILY(ClassName);       \
  int GetObjectVersion() const override

#define VQNOTE_DEFINE_MEMBERS(Class, ParentClass, version) \
  VQNOTE_DEFINE_FAMILY(Class, ParentClass, version)        \
  int Class::GetObjectVersion() const {                    \
    return s_nVersion;                                     \
  }

// In the class body of a class that files a block of its own (leaves the access at public);
// NoteFiling.h has VQNOTE_DEFINE_BLOCK and the example.
#define VQNOTE_DECLARE_BLOCK()                                                \
 public:                                                                      \
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;                        \
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;                 \
                                                                              \
 private:                                                                     \
  friend struct NoteFiling;                                                   \
  /* The block's fields after its version byte, in file order. */             \
  template <class Block, class Note>                                          \
  VQNOTE_HIDDEN static void FileBlock(Block& block, Note& note, int version); \
                                                                              \
 public:                                                                      \
  static_assert(true, "")
