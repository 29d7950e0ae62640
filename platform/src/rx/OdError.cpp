// Platform exceptions.
#include "OdError.h"

#include "RxObject.h"

// Builds the platform's exceptions, which carry a result code, a description and a UTF-8 copy of
// that description made at construction. The shorter constructors supply a default code or text
// and end in the one taking both. The class-mismatch exception also holds a reference to each of
// its two classes, so they outlive a registry deletion while the exception is copied and caught.
OdError::OdError(OdResult code) : OdError(code, OdString(odResultText(code))) {}

OdError::OdError(OdResult code, const OdString& description)
    : m_code(code), m_description(description), m_what(description.toUtf8()) {}

OdError::OdError(const OdString& description) : OdError(eInvalidInput, description) {}

OdError::~OdError() = default;

namespace {
OdString className(const OdRxClass* pClass) {
  return pClass ? pClass->name() : OdString(L"(unregistered class)");
}

OdString notThatKindText(const OdRxClass* pObjClass, const OdRxClass* pExpectedClass) {
  return OdString(L"Object of class ") + className(pObjClass) + L" is not of class " +
         className(pExpectedClass);
}

// Takes one reference for the exception to release later. Null passes through, so an object
// without a class can still be reported.
OdRxClass* addRefClass(const OdRxClass* pClass) {
  OdRxClass* p = const_cast<OdRxClass*>(pClass);
  if (p) p->addRef();
  return p;
}
}  // namespace

OdError_NotThatKindOfClass::OdError_NotThatKindOfClass(const OdRxClass* pObjClass,
                                                       const OdRxClass* pExpectedClass)
    : OdError(eNotThatKindOfClass, notThatKindText(pObjClass, pExpectedClass)),
      m_pObjClass(addRefClass(pObjClass)),
      m_pExpectedClass(addRefClass(pExpectedClass)) {}

OdError_NotThatKindOfClass::OdError_NotThatKindOfClass(const OdError_NotThatKindOfClass& other)
    : OdError(other),
      m_pObjClass(addRefClass(other.m_pObjClass)),
      m_pExpectedClass(addRefClass(other.m_pExpectedClass)) {}

OdError_NotThatKindOfClass& OdError_NotThatKindOfClass::operator=(
    const OdError_NotThatKindOfClass& other) {
  if (this != &other) {
    // Take the new references before dropping the old ones: if both exceptions name the same
    // class, its count cannot fall to zero in between.
    OdRxClass* pObj = addRefClass(other.m_pObjClass);
    OdRxClass* pExp = addRefClass(other.m_pExpectedClass);
    if (m_pObjClass) m_pObjClass->release();
    if (m_pExpectedClass) m_pExpectedClass->release();
    OdError::operator=(other);
    m_pObjClass = pObj;
    m_pExpectedClass = pExp;
  }
  return *this;
}

OdError_NotThatKindOfClass::~OdError_NotThatKindOfClass() {
  if (m_pObjClass) m_pObjClass->release();
  if (m_pExpectedClass) m_pExpectedClass->release();
}

OdError_InvalidIndex::OdError_InvalidIndex() : OdError(eInvalidInput, OdString(L"Invalid index")) {}

void odThrowIfError(OdResult code) {
  if (code != eOk) throw OdError(code);
}
