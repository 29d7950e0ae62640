// OdSmartPtr: the reference-holding pointer to platform objects.
//
// A smart pointer holds one reference to its object and drops it when it lets go. It is made
// either by adding a reference (OdSmartPtr(p)) or by taking over one the caller already owns
// (OdSmartPtr(p, kOdRxObjAttach)), which is how freshly created objects (reference count 1) and
// the results of queryX are adopted.
//
// Conversion from a pointer of another class goes through queryX: the result is the object seen
// as T (or a protocol extension of class T). Converting a non-null object that is not of the
// kind throws OdError_NotThatKindOfClass; use T::cast() for a null result instead.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "OdaCommon.h"

class OdRxObject;
class OdRxClass;

enum OdRxObjMod { kOdRxObjAttach };

// queryX(pClass) on a non-null object; throws OdError_NotThatKindOfClass when the object is not
// of that kind. The result carries the reference that queryX added.
OdRxObject* odrxQueryXOrThrow(const OdRxObject* pObj, const OdRxClass* pClass);

template <class T>
class OdSmartPtr {
 public:
  typedef T element_type;

  OdSmartPtr() = default;

  // Adds a reference.
  OdSmartPtr(const T* pObject) : m_pObject(const_cast<T*>(pObject)) { internalAddRef(); }
  // Takes over a reference the caller owns.
  OdSmartPtr(const T* pObject, OdRxObjMod) : m_pObject(const_cast<T*>(pObject)) {}

  // From a pointer of another class: an up-cast adds a reference, anything else goes through
  // queryX (and throws when the object is not of the kind).
  template <class U, class = typename std::enable_if<!std::is_same<U, T>::value>::type>
  OdSmartPtr(const U* pObject) {
    assignFromOther(pObject);
  }
  // Same, but the caller's reference is consumed: adopted for an up-cast, released after
  // queryX otherwise.
  template <class U, class = typename std::enable_if<!std::is_same<U, T>::value>::type>
  OdSmartPtr(const U* pObject, OdRxObjMod) {
    attachFromOther(pObject);
  }

  OdSmartPtr(const OdSmartPtr& other) : m_pObject(other.m_pObject) { internalAddRef(); }
  OdSmartPtr(OdSmartPtr&& other) noexcept : m_pObject(other.m_pObject) {
    other.m_pObject = nullptr;
  }
  template <class U>
  OdSmartPtr(const OdSmartPtr<U>& other) {
    assignFromOther(other.get());
  }
  template <class U, class = typename std::enable_if<std::is_convertible<U*, T*>::value>::type>
  OdSmartPtr(OdSmartPtr<U>&& other) noexcept : m_pObject(other.detach()) {}

  ~OdSmartPtr() { internalRelease(); }

  OdSmartPtr& operator=(const OdSmartPtr& other) {
    if (this != &other) reset(other.m_pObject);
    return *this;
  }
  OdSmartPtr& operator=(OdSmartPtr&& other) noexcept {
    if (this != &other) {
      internalRelease();
      m_pObject = other.m_pObject;
      other.m_pObject = nullptr;
    }
    return *this;
  }
  OdSmartPtr& operator=(const T* pObject) {
    reset(const_cast<T*>(pObject));
    return *this;
  }
  template <class U>
  OdSmartPtr& operator=(const OdSmartPtr<U>& other) {
    OdSmartPtr tmp(other);
    swap(tmp);
    return *this;
  }
  template <class U, class = typename std::enable_if<!std::is_same<U, T>::value>::type>
  OdSmartPtr& operator=(const U* pObject) {
    OdSmartPtr tmp(pObject);
    swap(tmp);
    return *this;
  }

  // Drops the reference (if any); the pointer becomes null.
  void release() {
    internalRelease();
    m_pObject = nullptr;
  }
  // Drops the current reference and takes over the caller's reference to pObject.
  void attach(const T* pObject) {
    internalRelease();
    m_pObject = const_cast<T*>(pObject);
  }
  // Hands the reference to the caller: returns the object without releasing it and becomes
  // null.
  T* detach() {
    T* p = m_pObject;
    m_pObject = nullptr;
    return p;
  }
  void swap(OdSmartPtr& other) noexcept { std::swap(m_pObject, other.m_pObject); }

  T* get() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  T& operator*() const { return *m_pObject; }
  operator T*() const { return m_pObject; }
  bool isNull() const { return m_pObject == nullptr; }

  bool operator==(const T* p) const { return m_pObject == p; }
  bool operator!=(const T* p) const { return m_pObject != p; }
  // Exact matches for non-const pointers, which the built-in pointer comparison (through the
  // conversion to T*) would otherwise rival.
  template <class P, class = typename std::enable_if<std::is_same<P, T>::value>::type>
  bool operator==(P* p) const {
    return m_pObject == p;
  }
  template <class P, class = typename std::enable_if<std::is_same<P, T>::value>::type>
  bool operator!=(P* p) const {
    return m_pObject != p;
  }
  bool operator==(const OdSmartPtr& other) const { return m_pObject == other.m_pObject; }
  bool operator!=(const OdSmartPtr& other) const { return m_pObject != other.m_pObject; }

 private:
  void internalAddRef() {
    if (m_pObject) m_pObject->addRef();
  }
  void internalRelease() {
    if (m_pObject) m_pObject->release();
  }
  void reset(T* p) {
    // Reference first: p may be kept alive only by the object being released.
    if (p) p->addRef();
    internalRelease();
    m_pObject = p;
  }
  template <class U>
  void assignFromOther(const U* pObject) {
    if (!pObject) return;
    if constexpr (std::is_convertible<U*, T*>::value) {
      m_pObject = static_cast<T*>(const_cast<U*>(pObject));
      m_pObject->addRef();
    } else {
      m_pObject = static_cast<T*>(odrxQueryXOrThrow(pObject, T::desc()));
    }
  }
  template <class U>
  void attachFromOther(const U* pObject) {
    if (!pObject) return;
    if constexpr (std::is_convertible<U*, T*>::value) {
      m_pObject = static_cast<T*>(const_cast<U*>(pObject));
    } else {
      U* pSource = const_cast<U*>(pObject);
      struct ReleaseSource {
        U* p;
        ~ReleaseSource() { p->release(); }
      } guard{pSource};
      m_pObject = static_cast<T*>(odrxQueryXOrThrow(pObject, T::desc()));
    }
  }

  T* m_pObject = nullptr;
};

template <class T>
inline bool operator==(const T* p, const OdSmartPtr<T>& sp) {
  return sp == p;
}
template <class T>
inline bool operator!=(const T* p, const OdSmartPtr<T>& sp) {
  return sp != p;
}
template <class T>
inline bool operator==(T* p, const OdSmartPtr<T>& sp) {
  return sp == p;
}
template <class T>
inline bool operator!=(T* p, const OdSmartPtr<T>& sp) {
  return sp != p;
}
