// Reference counting for platform objects.
//
// OdRxObjectImpl<T> completes a class T with an atomic reference count that starts at 1 and
// destroys the object when it falls to 0; createObject() hands that first reference to a smart
// pointer. OdStaticRxObject<T> is for objects with static or automatic storage: references
// are not counted and release() never destroys.
#pragma once

#include <atomic>
#include <utility>

#include "RxObject.h"

template <class T, class TInterface = T>
class OdRxObjectImpl : public T {
 public:
  template <class... Args>
  explicit OdRxObjectImpl(Args&&... args) : T(std::forward<Args>(args)...) {}

  void addRef() override { m_nRefCounter.fetch_add(1, std::memory_order_relaxed); }
  void release() override {
    if (m_nRefCounter.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  long numRefs() const override { return m_nRefCounter.load(std::memory_order_acquire); }

  // A new object, owned by the returned pointer.
  static OdSmartPtr<TInterface> createObject() {
    return OdSmartPtr<TInterface>(static_cast<TInterface*>(new OdRxObjectImpl<T, TInterface>),
                                  kOdRxObjAttach);
  }

 private:
  std::atomic<long> m_nRefCounter{1};
};

template <class T>
class OdStaticRxObject : public T {
 public:
  template <class... Args>
  explicit OdStaticRxObject(Args&&... args) : T(std::forward<Args>(args)...) {}

  void addRef() override {}
  void release() override {}
  long numRefs() const override { return 1; }
  bool isReferenceCounted() const override { return false; }
};
