// Loading the built module through the platform's dynamic linker, as the viewer does, and the
// expected load order of the note classes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NoteClasses.h"
#include "OdString.h"
#include "RxDynamicLinker.h"
#include "RxObject.h"

namespace vqtest {

// Every note class in load order with its parent, as the registry gives them. The module
// registers those that exist today; each must appear here, in this relative order.
struct ExpectedClass {
  const wchar_t* name;
  const wchar_t* parent;
};
inline const std::vector<ExpectedClass>& noteLoadOrder() {
#define VQTEST_EXPECTED_CLASS(Class, Parent) {L"" #Class, L"" #Parent},
  static const std::vector<ExpectedClass> order = {{L"VQNoteBase", L"OdDbEntity"},
                                                   VQNOTE_FOR_EACH_CLASS(VQTEST_EXPECTED_CLASS)};
#undef VQTEST_EXPECTED_CLASS
  return order;
}

inline int expectedIndex(const OdString& name) {
  const auto& order = noteLoadOrder();
  for (size_t i = 0; i < order.size(); ++i)
    if (name == order[i].name) return static_cast<int>(i);
  return -1;
}

// Deletes whatever note classes earlier tests registered, children first, so that loading
// starts from an empty registry.
inline void forgetNoteClasses() {
  const auto& order = noteLoadOrder();
  for (size_t i = order.size(); i-- > 0;) deleteOdRxClass(odrxFindClass(order[i].name));
  odrxBuildClassHierarchy();
}

// Every registered class derived from VQNoteBase (itself included), in registry order.
inline std::vector<OdRxClass*> registeredNoteClasses() {
  std::vector<OdRxClass*> result;
  OdRxClass* pBase = odrxFindClass(L"VQNoteBase");
  if (!pBase) return result;
  for (int i = 0; i < odrxNumClasses(); ++i) {
    OdRxClass* pClass = odrxClassAt(i);
    if (pClass && pClass->isDerivedFrom(pBase)) result.push_back(pClass);
  }
  return result;
}

// The class names from VQNoteBase down to pClass.
inline std::vector<OdString> noteClassChain(const OdRxClass* pClass) {
  std::vector<OdString> chain;
  for (const OdRxClass* p = pClass; p && p->name() != L"OdDbEntity"; p = p->myParent())
    chain.insert(chain.begin(), p->name());
  return chain;
}

inline std::string narrow(const OdString& s) {
  return s.toUtf8();
}

// Loads the module with the dynamic linker from an empty class registry; unloads on request
// or at the end.
class LoadedModule {
 public:
  LoadedModule() {
    forgetNoteClasses();
    OdRxModulePtr pModule = odrxDynamicLinker()->loadModule(VQNOTE_MODULE_PATH);
    m_pModule = pModule.get();
  }
  ~LoadedModule() { unload(); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  OdRxModule* module() const { return m_pModule; }
  bool loaded() const { return m_pModule != nullptr; }
  bool unload() {
    if (!m_pModule) return false;
    m_pModule = nullptr;
    return odrxDynamicLinker()->unloadModule(VQNOTE_MODULE_PATH);
  }

 private:
  OdRxModule* m_pModule = nullptr;
};

}  // namespace vqtest
