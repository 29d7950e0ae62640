// Selection sets: numbered sets of entities made by window selections, their members, the
// pick-first selection. A set name is two 32-bit integers: a tag and the set's serial.
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "CrossingSelector.h"
#include "DbEntityName.h"
#include "DbHostAppServices.h"
#include "HostState.h"

namespace vqhost_detail {

// A null pointer and the pair (0, 0) both count as no name. One zero half alone does not, so (0,
// 5) goes on to the tag check in findSet.
bool isNullName(const ads_name name) {
  return !name || (name[0] == 0 && name[1] == 0);
}

// The tag is compared first because an entity name carries a database serial in that half and
// could otherwise match a set by its second number. The pointer leads into the state's map: adding
// other sets leaves it valid, while erasing this set or resetting the host ends it.
std::vector<OdDbObjectId>* findSet(const ads_name ss) {
  if (isNullName(ss) || ss[0] != kSetNameTag) return nullptr;
  auto& sets = state().sets;
  auto it = sets.find(ss[1]);
  return it == sets.end() ? nullptr : &it->second;
}

// Takes over the members and overwrites ss, which must not be null. The set then stays in the
// state until yxedSSFree or a host reset removes it.
void newSet(std::vector<OdDbObjectId> members, ads_name ss) {
  HostState& s = state();
  OdInt32 serial = s.nextSetSerial++;
  if (s.nextSetSerial <= 0) s.nextSetSerial = 1;  // wrap around, never to 0
  s.sets[serial] = std::move(members);
  ss[0] = kSetNameTag;
  ss[1] = serial;
}

}  // namespace vqhost_detail

using namespace vqhost_detail;

namespace {

OdDbDatabase* currentDb() {
  OdDbHostAppServices* services = oddbHostApplicationServices();
  return services ? services->workingDatabase() : nullptr;
}

// Compares the whole string without regard to case, so "c" selects crossing mode but "CP" matches
// nothing.
bool modeIs(const OdChar* mode, const OdChar* expected) {
  return OdString(mode).iCompare(expected) == 0;
}

void clearName(ads_name name) {
  name[0] = 0;
  name[1] = 0;
}

}  // namespace

// Resolves the mode, collects the members, and only then makes a set, so a failed call leaves no
// set behind. The caller owns the new set and releases it with yxedSSFree.
int yxedSSGet(const OdChar* mode, const void* pt1, const void* pt2, const resbuf* filter,
              ads_name ss) {
  if (!ss) return RTREJ;
  // Cleared before any other check, so each later failure leaves the caller with a null name and
  // not a stale one.
  clearName(ss);
  if (!mode || filter) return RTREJ;  // this host has no selection filters
  const bool crossing = modeIs(mode, L"C");
  const bool window = modeIs(mode, L"W");
  const bool all = modeIs(mode, L"X");
  const bool pickFirst = modeIs(mode, L"I");
  if (!crossing && !window && !all && !pickFirst) return RTREJ;

  std::vector<OdDbObjectId> members;
  // The pick-first members are copied and need no open database; the other modes work on the
  // current space of the working database.
  if (pickFirst) {
    members = state().pickFirst;
  } else {
    OdDbDatabase* pDb = currentDb();
    if (!pDb) return RTERROR;
    if (all) {
      members = vqhost_detail::entitiesOfSpace(pDb, pDb->currentSpaceId());
    } else {
      if (!pt1 || !pt2) return RTREJ;
      // Each point is read as three consecutive doubles, so a caller passing only x and y would
      // have memory past its array read.
      const double* a = static_cast<const double*>(pt1);
      const double* b = static_cast<const double*>(pt2);
      const WindowQuery query(OdGePoint3d(a[0], a[1], a[2]), OdGePoint3d(b[0], b[1], b[2]),
                              vqHostUcs(pDb),
                              window ? WindowQuery::kInside : WindowQuery::kCrossing);
      if (!query.isValid()) return RTREJ;
      members = selectInWindow(pDb, pDb->currentSpaceId(), query);
    }
  }
  if (members.empty()) return RTERROR;  // nothing selected: no set is made
  newSet(std::move(members), ss);
  return RTNORM;
}

int yxedSSLength(const ads_name ss, OdInt32* len) {
  if (!len) return RTREJ;
  const std::vector<OdDbObjectId>* set = findSet(ss);
  if (!set) return RTERROR;
  *len = static_cast<OdInt32>(set->size());
  return RTNORM;
}

// Indexes run from 0: a set of three accepts 0 to 2, and 3 gives RTERROR. The name is built in a
// local array, so entres keeps its old value on failure.
int yxedSSName(const ads_name ss, OdInt32 i, ads_name entres) {
  if (!entres) return RTREJ;
  const std::vector<OdDbObjectId>* set = findSet(ss);
  if (!set || i < 0 || static_cast<size_t>(i) >= set->size()) return RTERROR;
  ads_name name;
  if (oddbGetAdsName(name, (*set)[static_cast<size_t>(i)]) != eOk) return RTERROR;
  entres[0] = name[0];
  entres[1] = name[1];
  return RTNORM;
}

// Removes the set but not its entities. The pick-first selection holds its own copy of the IDs and
// is unaffected; using the freed name again gives RTERROR.
int yxedSSFree(const ads_name ss) {
  if (!findSet(ss)) return RTERROR;
  state().sets.erase(ss[1]);
  return RTNORM;
}

int yxedSSAdd(const ads_name ent, const ads_name ss, ads_name result) {
  if (!result) return RTREJ;
  OdDbObjectId id;
  if (!ent || oddbGetObjectId(id, ent) != eOk || id.isNull()) return RTERROR;
  // A null set name asks for a new set holding just this entity. Otherwise the existing set grows
  // in place and result repeats its name.
  if (isNullName(ss)) {
    newSet({id}, result);
    return RTNORM;
  }
  std::vector<OdDbObjectId>* set = findSet(ss);
  if (!set) return RTERROR;
  bool present = false;
  // The linear search keeps an entity from being added twice; adding one already present still
  // succeeds.
  for (const OdDbObjectId& m : *set) present = present || m == id;
  if (!present) set->push_back(id);
  result[0] = ss[0];
  result[1] = ss[1];
  return RTNORM;
}

// Removes the first match and keeps the order of the rest, so later indexes drop by one. A set
// that loses its last member still exists, with length 0, until it is freed.
int yxedSSDel(const ads_name ent, const ads_name ss) {
  std::vector<OdDbObjectId>* set = findSet(ss);
  OdDbObjectId id;
  if (!set || !ent || oddbGetObjectId(id, ent) != eOk) return RTERROR;
  for (auto it = set->begin(); it != set->end(); ++it) {
    if (*it == id) {
      set->erase(it);
      return RTNORM;
    }
  }
  return RTERROR;
}

// Hands out the pick-first selection as a new set with a copy of the members, so changing that set
// does not change the selection. With nothing selected the call succeeds and leaves *pset null.
// The caller has two things to release: the buffer with odutRelRb and the set with yxedSSFree.
int yxedSSGetFirst(resbuf** gset, resbuf** pset) {
  if (gset) *gset = nullptr;
  if (!pset) return RTNORM;
  *pset = nullptr;
  const std::vector<OdDbObjectId>& members = state().pickFirst;
  if (members.empty()) return RTNORM;
  // Allocated before the set is made, so running out of memory here does not leave a set that
  // nobody can name.
  resbuf* rb = yxutNewRb(RTPICKS);
  if (!rb) return RTERROR;
  ads_name ss;
  newSet(members, ss);
  rb->resval.rlname[0] = ss[0];
  rb->resval.rlname[1] = ss[1];
  *pset = rb;
  return RTNORM;
}

namespace {

// A null name clears the selection; an unknown one changes neither the selection nor the
// generation.
int setFirst(const ads_name pset) {
  HostState& s = state();
  if (isNullName(pset)) {
    s.pickFirst.clear();
  } else {
    const std::vector<OdDbObjectId>* set = findSet(pset);
    if (!set) return RTERROR;
    s.pickFirst = *set;
  }
  ++s.pickFirstGeneration;
  return RTNORM;
}

}  // namespace

// The second name does not change the selection; it is recorded with the call so that tests
// can see which entity a caller named.
int yxedSSSetFirst(const ads_name pset, const ads_name entity) {
  VqHostSetFirstCall call = {};
  if (!isNullName(pset)) {
    call.set[0] = pset[0];
    call.set[1] = pset[1];
  }
  call.hasEntity = entity != nullptr;
  if (entity) {
    call.entity[0] = entity[0];
    call.entity[1] = entity[1];
  }
  // The result is stored with the call, so rejected calls are recorded too.
  call.result = setFirst(pset);
  state().setFirstCalls.push_back(call);
  return call.result;
}

std::vector<VqHostSetFirstCall> vqHostSetFirstCalls() {
  return state().setFirstCalls;
}

void vqHostClearSetFirstCalls() {
  state().setFirstCalls.clear();
}

// Zeroed memory makes rbnext null, so a new buffer is already a complete list of one.
resbuf* yxutNewRb(int type) {
  auto* rb = static_cast<resbuf*>(std::calloc(1, sizeof(resbuf)));
  if (rb) rb->restype = static_cast<OdInt16>(type);
  return rb;
}

// Walks the list and reads the link before freeing its node. Strings go to std::free, so they must
// come from the malloc family. A set named in an RTPICKS node is not released.
int odutRelRb(resbuf* rb) {
  while (rb) {
    resbuf* next = rb->rbnext;
    if (rb->restype == RTSTR) std::free(rb->resval.rstring);
    std::free(rb);
    rb = next;
  }
  return RTNORM;
}

OdArray<OdDbObjectId> vqHostPickFirst() {
  OdArray<OdDbObjectId> ids;
  ids.reserve(static_cast<unsigned>(state().pickFirst.size()));
  for (const OdDbObjectId& id : state().pickFirst) ids.push_back(id);
  return ids;
}

void vqHostSetPickFirst(const OdArray<OdDbObjectId>& ids) {
  HostState& s = state();
  // Each ID released and each one taken writes its stub's reference count: over a big
  // selection the stubs are asked for some way ahead, so that their misses overlap.
  constexpr size_t kAhead = 8;
  std::vector<OdDbObjectId>& members = s.pickFirst;
  // With 20 members, steps 0 to 11 prefetch members 8 to 19, and the last eight steps have nothing
  // left to ask for.
  for (size_t i = 0; i < members.size(); ++i) {
    if (i + kAhead < members.size()) members[i + kAhead].prefetchRecord(true);
    members[i].setNull();
  }
  members.clear();
  members.reserve(ids.size());
  for (unsigned i = 0; i < ids.size(); ++i) {
    if (i + kAhead < ids.size()) ids[i + kAhead].prefetchRecord(true);
    members.push_back(ids[i]);
  }
  ++s.pickFirstGeneration;
}

// The number also moves on when the same IDs are set again or the host is reset, so a difference
// means the selection was replaced, not that its content differs.
unsigned vqHostPickFirstGeneration() {
  return state().pickFirstGeneration;
}

int vqHostLiveSelectionSets() {
  return static_cast<int>(state().sets.size());
}

// An unknown name returns false before ids is cleared, so the caller's array is then unchanged.
bool vqHostSelectionMembers(const ads_name ss, OdArray<OdDbObjectId>& ids) {
  const std::vector<OdDbObjectId>* set = findSet(ss);
  if (!set) return false;
  ids.clear();
  for (const OdDbObjectId& id : *set) ids.push_back(id);
  return true;
}
