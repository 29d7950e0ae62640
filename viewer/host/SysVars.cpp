// System variables: a typed table with case-insensitive names, behind yxedGetVar/yxedSetVar.
// "viewdir" is the current view's direction and reads and writes the view itself.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "HostState.h"

namespace vqhost_detail {

// Clears the table first, so a reset brings back the defaults without duplicate entries. Pointers
// obtained from findVar do not survive this.
void installDefaultSysVars(HostState& s) {
  s.sysVars.clear();
  SysVar pickbox;
  pickbox.name = L"PICKBOX";
  pickbox.type = RTSHORT;
  pickbox.shortValue = 3;
  pickbox.minShort = 0;
  pickbox.maxShort = 255;
  s.sysVars.push_back(pickbox);

  SysVar gripsize;
  gripsize.name = L"GRIPSIZE";
  gripsize.type = RTSHORT;
  gripsize.shortValue = 5;
  gripsize.minShort = 1;
  gripsize.maxShort = 255;
  s.sysVars.push_back(gripsize);

  // Its point field stays unused: reads and writes of this variable go to the view's direction.
  SysVar viewdir;
  viewdir.name = L"VIEWDIR";
  viewdir.type = RT3DPOINT;
  s.sysVars.push_back(viewdir);

  SysVar cmdnames;
  cmdnames.name = L"CMDNAMES";
  cmdnames.type = RTSTR;
  s.sysVars.push_back(cmdnames);
}

}  // namespace vqhost_detail

using namespace vqhost_detail;

namespace {

// The pointer leads into the table itself, so a change made through it is a change of the
// variable.
SysVar* findVar(const OdChar* name) {
  if (!name) return nullptr;
  for (SysVar& v : state().sysVars) {
    if (v.name.iCompare(name) == 0) return &v;
  }
  return nullptr;
}

// An exact comparison is enough here, because it tests the table's own spelling and not the one
// the caller typed.
bool isViewDir(const SysVar& v) {
  return v.name == L"VIEWDIR";
}

// The count includes the terminator: "abc" copies 3 + 1 = 4 characters. It uses malloc because
// odutRelRb releases strings with std::free.
OdChar* mallocCopy(const OdString& text) {
  const size_t n = static_cast<size_t>(text.getLength()) + 1;
  auto* copy = static_cast<OdChar*>(std::malloc(n * sizeof(OdChar)));
  if (copy) std::memcpy(copy, text.c_str(), n * sizeof(OdChar));
  return copy;
}

}  // namespace

// The caller owns a returned string. The type and the link are written only on success, and the
// link is set to null, so result should not be a node in the middle of a list.
int yxedGetVar(const OdChar* name, resbuf* result) {
  if (!name || !result) return RTREJ;
  SysVar* v = findVar(name);
  if (!v) return RTERROR;
  switch (v->type) {
    case RTSHORT:
      result->resval.rint = v->shortValue;
      break;
    case RT3DPOINT: {
      double p[3] = {v->point[0], v->point[1], v->point[2]};
      if (isViewDir(*v)) {
        const OdGeVector3d& d = state().view.direction;
        p[0] = d.x;
        p[1] = d.y;
        p[2] = d.z;
      }
      for (int i = 0; i < 3; ++i) result->resval.rpoint[i] = p[i];
      break;
    }
    case RTSTR: {
      OdChar* copy = mallocCopy(v->text);
      if (!copy) return RTERROR;
      result->resval.rstring = copy;
      break;
    }
    default:
      return RTERROR;
  }
  result->restype = v->type;
  result->rbnext = nullptr;
  return RTNORM;
}

int yxedSetVar(const OdChar* name, const resbuf* value) {
  if (!name || !value) return RTREJ;
  SysVar* v = findVar(name);
  if (!v) return RTERROR;
  // Types must match exactly; nothing is converted.
  if (value->restype != v->type) return RTREJ;
  switch (v->type) {
    case RTSHORT: {
      const OdInt16 n = value->resval.rint;
      // Both limits are allowed: GRIPSIZE accepts 1 and 255 and refuses 0 and 256, keeping its old
      // value.
      if (n < v->minShort || n > v->maxShort) return RTREJ;
      v->shortValue = n;
      return RTNORM;
    }
    case RT3DPOINT: {
      const double* p = value->resval.rpoint;
      // This must come before the length test below, which a NaN would pass, as every comparison
      // with NaN is false.
      if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return RTREJ;
      if (isViewDir(*v)) {
        const OdGeVector3d dir(p[0], p[1], p[2]);
        if (dir.length() <= 1e-12) return RTREJ;  // a view needs a direction
        // The vector is stored with the length it was given, not normalised.
        state().view.direction = dir;
        return RTNORM;
      }
      for (int i = 0; i < 3; ++i) v->point[i] = p[i];
      return RTNORM;
    }
    case RTSTR:
      if (!value->resval.rstring) return RTREJ;
      v->text = value->resval.rstring;
      return RTNORM;
    default:
      return RTERROR;
  }
}

// Writes the text directly, without the type check of yxedSetVar, and does nothing if the variable
// is not in the table.
void vqHostSetCommandNames(const OdString& names) {
  if (SysVar* v = findVar(L"CMDNAMES")) v->text = names;
}
