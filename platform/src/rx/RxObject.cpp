// OdRxObject defaults and the class-walking parts of queryX.
#include "RxObject.h"

#include "RxInit.h"

// Supplies the default behaviour of the root object type and the steps by which an object is asked
// for a class. A query compares the requested class with the one at its own level, then looks for
// an extension registered there; a non-null result carries a reference the caller must release. x
// and odrxQueryXOrThrow turn a failed query into an exception, while cast gives null. Cloning
// creates an object through its class and fills it with copyFrom.
OdRxObject::~OdRxObject() = default;

OdRxClass* OdRxObject::g_pDesc = 0;

OdRxClass* OdRxObject::desc() {
  odrxEnsurePlatformInit();
  return g_pDesc;
}

OdRxObject* OdRxObject::queryX(const OdRxClass* pProtocolClass) const {
  OdRxClass* pMyClass = OdRxObject::desc();
  if (!pMyClass || !pProtocolClass) return 0;
  return odrxQueryXOwnLevel(this, pMyClass, pProtocolClass);
}

OdRxObject* OdRxObject::x(const OdRxClass* pProtocolClass) const {
  OdRxObject* pRes = queryX(pProtocolClass);
  if (!pRes) throw OdError_NotThatKindOfClass(isA(), pProtocolClass);
  return pRes;
}

OdRxClass* OdRxObject::isA() const {
  return OdRxObject::desc();
}

long OdRxObject::numRefs() const {
  return 1;
}

bool OdRxObject::isReferenceCounted() const {
  return true;
}

OdString OdRxObject::toString() const {
  OdRxClass* pClass = isA();
  return OdString(L"<") + (pClass ? pClass->name() : OdString(L"OdRxObject")) + L">";
}

OdRxObjectPtr OdRxObject::clone() const {
  OdRxClass* pClass = isA();
  if (!pClass)
    throw OdError(eNotApplicable, OdString(L"An object without a class cannot be cloned"));
  OdRxObjectPtr pCopy = pClass->create();
  if (pCopy.isNull()) throw OdError(eOutOfMemory);
  pCopy->copyFrom(this);
  return pCopy;
}

// The default refuses, so clone works only for types that override this.
void OdRxObject::copyFrom(const OdRxObject* /*pSource*/) {
  throw OdError(eNotApplicable, toString() + L" cannot copy another object");
}

OdRx::Ordering OdRxObject::comparedTo(const OdRxObject* pOther) const {
  return pOther == this ? OdRx::kEqual : OdRx::kNotOrderable;
}

bool OdRxObject::isEqualTo(const OdRxObject* pOther) const {
  return pOther == this;
}

bool OdRxObject::isKindOf(const OdRxClass* pClass) const {
  const OdRxClass* pMyClass = isA();
  return pClass && pMyClass && pMyClass->isDerivedFrom(pClass);
}

OdRxObjectPtr OdRxObject::cast(const OdRxObject* pObj) {
  if (!pObj) return OdRxObjectPtr();
  // Attaching takes over the reference queryX added; a plain construction would count it twice.
  return OdRxObjectPtr(pObj->queryX(desc()), kOdRxObjAttach);
}

void OdRxObject::rxInit() {
  odrxEnsurePlatformInit();
  // Tested after the call above, because start-up may itself have run this function and registered
  // the class.
  if (g_pDesc) return;
  g_pDesc = newOdRxClass(OdString(L"OdRxObject"), 0);
  // Lets the registry null g_pDesc when the class is deleted by another route.
  g_pDesc->setClassPointerAddress(&g_pDesc);
}

void OdRxObject::rxUninit() {
  if (g_pDesc) {
    deleteOdRxClassDefault(g_pDesc);
    g_pDesc = 0;
  }
}

ODRX_REGISTER_PLATFORM_CLASS(OdRxObject);

OdRxObject* odrxQueryXOwnLevel(const OdRxObject* pSelf, const OdRxClass* pMyClass,
                               const OdRxClass* pProtocolClass) {
  if (!pSelf || !pMyClass || !pProtocolClass) return 0;
  if (pProtocolClass == pMyClass) {
    OdRxObject* p = const_cast<OdRxObject*>(pSelf);
    p->addRef();
    return p;
  }
  // detach passes the smart pointer's reference to the caller, matching the addRef above.
  return pMyClass->getX(pProtocolClass).detach();
}

OdRxObject* odrxQueryXOrThrow(const OdRxObject* pObj, const OdRxClass* pClass) {
  OdRxObject* pRes = pObj->queryX(pClass);
  if (!pRes) throw OdError_NotThatKindOfClass(pObj->isA(), pClass);
  return pRes;
}

// OdRxClass: the parts that do not depend on how classes are stored.

ODRX_NO_CONS_DEFINE_MEMBERS(OdRxClass, OdRxObject)
ODRX_REGISTER_PLATFORM_CLASS(OdRxClass);

// A class counts as derived from itself; null matches nothing.
bool OdRxClass::isDerivedFrom(const OdRxClass* pClass) const {
  if (!pClass) return false;
  for (const OdRxClass* p = this; p; p = p->myParent())
    if (p == pClass) return true;
  return false;
}
