// Reaching the library definition behind a test's own stand-in.
//
// A test program that defines a function of one of its shared libraries itself (same name,
// same signature) takes every call to it, the other libraries' calls included. The stand-in
// finds the library's own definition by the linker name of its own definition: dladdr on the
// stand-in's address gives that name, and dlsym(RTLD_NEXT, name) the next definition after
// this program. The name is never written out by hand, so it cannot drift from the
// declaration: a stand-in whose signature does not match the declaration is a second overload
// (a free function), which makes taking its address ambiguous, or no member at all (a member
// function); both fail to compile.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace interpose {

// The definition after this program of the function whose stand-in lives at pStandIn.
// Aborts when there is none: the test cannot forward what it replaced.
inline void* nextDefinition(void* pStandIn, const char* what) {
  Dl_info info;
  if (!::dladdr(pStandIn, &info) || !info.dli_sname || info.dli_saddr != pStandIn) {
    std::fprintf(stderr, "stand-in for %s is not exported by the test program\n", what);
    std::abort();
  }
  void* pNext = ::dlsym(RTLD_NEXT, info.dli_sname);
  if (!pNext || pNext == pStandIn) {
    std::fprintf(stderr, "%s (%s) not found behind the test stand-in\n", what, info.dli_sname);
    std::abort();
  }
  return pNext;
}

// A free function: next(&yxedGetVar, "yxedGetVar").
template <class R, class... A>
R (*next(R (*standIn)(A...), const char* what))
(A...) {
  return reinterpret_cast<R (*)(A...)>(nextDefinition(reinterpret_cast<void*>(standIn), what));
}

// A non-virtual member function, called as a free function with the object first:
// nextMember(&OdDbHatch::setPattern, "OdDbHatch::setPattern")(this, type, name).
// A pointer to a non-virtual member function holds the function's address in its first word
// (the Itanium C++ ABI of GCC and Clang); an odd value there marks a virtual function, whose
// calls do not go through the linker and cannot be replaced this way.
template <class R, class C, class... A>
R (*nextMember(R (C::*standIn)(A...), const char* what))
(C*, A...) {
  static_assert(sizeof(standIn) == 2 * sizeof(void*), "Itanium pointer to member function");
  std::size_t word;
  std::memcpy(&word, &standIn, sizeof(word));
  if (word & 1u) {
    std::fprintf(stderr, "%s is virtual and cannot be replaced by a stand-in\n", what);
    std::abort();
  }
  return reinterpret_cast<R (*)(C*, A...)>(nextDefinition(reinterpret_cast<void*>(word), what));
}

}  // namespace interpose
