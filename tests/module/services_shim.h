// Counting stand-ins for a few host calls, so that tests can tell whether the module asked the
// host at all and can make the host fail a read. The test program defines these host functions
// itself; the dynamic linker binds the module's calls to them, and each forwards to the host
// library's own function unless a test installed an override.
#pragma once

#include <functional>

#include "yxHost.h"

namespace hostshim {

struct Counts {
  int getVar = 0;
  int setVar = 0;
  int trans = 0;
  int ssGet = 0;
  int ssLength = 0;
  int pixelToWorld = 0;
};

// Calls since the last reset().
const Counts& counts();
// Clears the counts and removes every override.
void reset();

// An override of yxedGetVar: return true to answer the call yourself (set rc and *result).
typedef std::function<bool(const OdChar* name, resbuf* result, int& rc)> GetVarOverride;
void setGetVarOverride(GetVarOverride fn);
// Makes yxedTrans fail (answer RTERROR, leave the output alone) while on.
void setTransFails(bool fail);

// A yxedGetVar override under which reading the named variable (case-insensitively) fails.
GetVarOverride failReading(const OdChar* name);

// Resets the counts and overrides when a test starts and again when it ends.
class Scope {
 public:
  Scope() { reset(); }
  ~Scope() { reset(); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace hostshim
