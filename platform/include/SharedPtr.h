// OdSharedPtr: a counted owner of an object that is not itself reference counted (grip
// records, for example). The counter lives on the platform heap; the object is deleted with
// delete when the last owner goes.
#pragma once

#include <new>

#include "OdHeap.h"
#include "OdaCommon.h"

template <class T>
class OdSharedPtr {
 public:
  OdSharedPtr() = default;
  // Takes ownership of p; the count starts at 1 (a null p gives an empty pointer).
  OdSharedPtr(T* p) { take(p); }
  OdSharedPtr(const OdSharedPtr& other)
      : m_pObject(other.m_pObject), m_pRefCounter(other.m_pRefCounter) {
    if (m_pRefCounter) ++*m_pRefCounter;
  }
  OdSharedPtr(OdSharedPtr&& other) noexcept
      : m_pObject(other.m_pObject), m_pRefCounter(other.m_pRefCounter) {
    other.m_pObject = nullptr;
    other.m_pRefCounter = nullptr;
  }
  ~OdSharedPtr() { internalRelease(); }

  OdSharedPtr& operator=(const OdSharedPtr& other) {
    if (m_pRefCounter != other.m_pRefCounter || m_pObject != other.m_pObject) {
      if (other.m_pRefCounter) ++*other.m_pRefCounter;
      internalRelease();
      m_pObject = other.m_pObject;
      m_pRefCounter = other.m_pRefCounter;
    }
    return *this;
  }
  OdSharedPtr& operator=(OdSharedPtr&& other) noexcept {
    if (this != &other) {
      internalRelease();
      m_pObject = other.m_pObject;
      m_pRefCounter = other.m_pRefCounter;
      other.m_pObject = nullptr;
      other.m_pRefCounter = nullptr;
    }
    return *this;
  }
  // Drops the current object and takes ownership of p.
  OdSharedPtr& operator=(T* p) {
    if (p != m_pObject) {
      internalRelease();
      take(p);
    }
    return *this;
  }

  T* get() { return m_pObject; }
  const T* get() const { return m_pObject; }
  T* operator->() { return m_pObject; }
  const T* operator->() const { return m_pObject; }
  T& operator*() { return *m_pObject; }
  const T& operator*() const { return *m_pObject; }
  operator T*() { return m_pObject; }
  operator const T*() const { return m_pObject; }
  bool isNull() const { return m_pObject == nullptr; }
  int numRefs() const { return m_pRefCounter ? *m_pRefCounter : 0; }

 private:
  void take(T* p) {
    m_pObject = p;
    m_pRefCounter = nullptr;
    if (p) {
      void* mem = odrxAlloc(sizeof(int));
      if (!mem) {
        delete p;
        m_pObject = nullptr;
        throw std::bad_alloc();
      }
      m_pRefCounter = ::new (mem) int(1);
    }
  }
  void internalRelease() {
    if (m_pRefCounter && --*m_pRefCounter == 0) {
      delete m_pObject;
      odrxFree(m_pRefCounter);
    }
    m_pObject = nullptr;
    m_pRefCounter = nullptr;
  }

  T* m_pObject = nullptr;
  int* m_pRefCounter = nullptr;
};
