// The recording and failing filers of the tests.
#include "probe_filers.h"

#include "RxObjectImpl.h"

// ---- DWG ------------------------------------------------------------------------------

const char* dwgValueName(DwgValue kind) {
  switch (kind) {
    case DwgValue::kBool:
      return "Bool";
    case DwgValue::kInt8:
      return "Int8";
    case DwgValue::kUInt8:
      return "UInt8";
    case DwgValue::kInt16:
      return "Int16";
    case DwgValue::kUInt16:
      return "UInt16";
    case DwgValue::kInt32:
      return "Int32";
    case DwgValue::kLong:
      return "Long";
    case DwgValue::kUInt32:
      return "UInt32";
    case DwgValue::kInt64:
      return "Int64";
    case DwgValue::kDouble:
      return "Double";
    case DwgValue::kPoint2d:
      return "Point2d";
    case DwgValue::kPoint3d:
      return "Point3d";
    case DwgValue::kVector3d:
      return "Vector3d";
    case DwgValue::kString:
      return "String";
    case DwgValue::kWideString:
      return "WideString";
    case DwgValue::kBytes:
      return "Bytes";
    case DwgValue::kSoftPointerId:
      return "SoftPointerId";
    case DwgValue::kHardPointerId:
      return "HardPointerId";
    case DwgValue::kSoftOwnershipId:
      return "SoftOwnershipId";
    case DwgValue::kHardOwnershipId:
      return "HardOwnershipId";
    case DwgValue::kStatus:
      return "status";
  }
  // Reached only by a value outside the enumerators, such as a cast integer. The switch has no
  // default, so a compiler can still warn when a new kind is added without a name.
  return "?";
}

void PrintTo(const DwgCall& call, std::ostream* os) {
  // Status queries are stored with reading false, so without this branch one at byte 12 would
  // print as "wrstatus@12", as if it had been written.
  if (call.isStatus()) {
    *os << "status@" << call.position;
    return;
  }
  *os << (call.reading ? "rd" : "wr") << dwgValueName(call.kind) << "@" << call.position;
}

RecordingDwgFiler::RecordingDwgFiler(OdDbDatabase* pDb)
    : m_pMemory(OdDbDwgMemoryFiler::createObject(pDb)) {}

RecordingDwgFilerPtr RecordingDwgFiler::createObject(OdDbDatabase* pDb) {
  // A new object already holds one reference, and kOdRxObjAttach hands that one to the smart
  // pointer. Adding another would leave the filer alive after its last user.
  return RecordingDwgFilerPtr(new OdRxObjectImpl<RecordingDwgFiler>(pDb), kOdRxObjAttach);
}

std::vector<DwgCall> RecordingDwgFiler::values() const {
  std::vector<DwgCall> out;
  for (const DwgCall& c : m_calls)
    if (c.isValue()) out.push_back(c);
  return out;
}

// Must run before the call is forwarded, because the position is read here and forwarding moves
// it. Status queries skip onValue, so they never advance the count that a failing filer keeps.
void RecordingDwgFiler::record(bool reading, DwgValue kind) {
  m_calls.push_back(DwgCall{reading, kind, m_pMemory->position()});
  if (kind != DwgValue::kStatus) onValue();
}

// The base declares this const, yet the record has to grow, hence the cast. A query is stored as
// not reading even during a read, so it looks the same in both directions.
OdResult RecordingDwgFiler::filerStatus() const {
  // A status query is part of what the caller does, so it is recorded too.
  const_cast<RecordingDwgFiler*>(this)->record(false, DwgValue::kStatus);
  return m_pMemory->filerStatus();
}

void RecordingDwgFiler::resetFilerStatus() {
  m_pMemory->resetFilerStatus();
}

// Records first and reads second, so the stored position is where the value starts. Int32 and Long
// both return OdInt32 but are stored under different kinds, so a caller that swaps them shows up
// in the record.
#define RECORDING_READ(Type, Name, Kind) \
  Type RecordingDwgFiler::doRd##Name() { \
    record(true, DwgValue::Kind);        \
    return m_pMemory->rd##Name();        \
  }
RECORDING_READ(bool, Bool, kBool)
RECORDING_READ(OdInt8, Int8, kInt8)
RECORDING_READ(OdUInt8, UInt8, kUInt8)
RECORDING_READ(OdInt16, Int16, kInt16)
RECORDING_READ(OdUInt16, UInt16, kUInt16)
RECORDING_READ(OdInt32, Int32, kInt32)
RECORDING_READ(OdInt32, Long, kLong)
RECORDING_READ(OdUInt32, UInt32, kUInt32)
RECORDING_READ(OdInt64, Int64, kInt64)
RECORDING_READ(double, Double, kDouble)
RECORDING_READ(OdGePoint2d, Point2d, kPoint2d)
RECORDING_READ(OdGePoint3d, Point3d, kPoint3d)
RECORDING_READ(OdGeVector3d, Vector3d, kVector3d)
RECORDING_READ(OdString, String, kString)
RECORDING_READ(OdChar*, WideString, kWideString)
RECORDING_READ(OdDbObjectId, SoftPointerId, kSoftPointerId)
RECORDING_READ(OdDbObjectId, HardPointerId, kHardPointerId)
RECORDING_READ(OdDbObjectId, SoftOwnershipId, kSoftOwnershipId)
RECORDING_READ(OdDbObjectId, HardOwnershipId, kHardOwnershipId)
#undef RECORDING_READ

void RecordingDwgFiler::doRdBytes(void* buffer, OdUInt32 nBytes) {
  // A block counts as one value whatever its length. The length itself is not stored; it shows
  // only in the position of the next call.
  record(true, DwgValue::kBytes);
  m_pMemory->rdBytes(buffer, nBytes);
}

// Type has to repeat the parameter type of the override in the header exactly, by value or by
// const reference, or the definition matches no declaration. The value is not recorded, only its
// kind and position.
#define RECORDING_WRITE(Type, Name, Kind)          \
  void RecordingDwgFiler::doWr##Name(Type value) { \
    record(false, DwgValue::Kind);                 \
    m_pMemory->wr##Name(value);                    \
  }
RECORDING_WRITE(bool, Bool, kBool)
RECORDING_WRITE(OdInt8, Int8, kInt8)
RECORDING_WRITE(OdUInt8, UInt8, kUInt8)
RECORDING_WRITE(OdInt16, Int16, kInt16)
RECORDING_WRITE(OdUInt16, UInt16, kUInt16)
RECORDING_WRITE(OdInt32, Int32, kInt32)
RECORDING_WRITE(OdUInt32, UInt32, kUInt32)
RECORDING_WRITE(OdInt64, Int64, kInt64)
RECORDING_WRITE(double, Double, kDouble)
RECORDING_WRITE(const OdGePoint2d&, Point2d, kPoint2d)
RECORDING_WRITE(const OdGePoint3d&, Point3d, kPoint3d)
RECORDING_WRITE(const OdGeVector3d&, Vector3d, kVector3d)
RECORDING_WRITE(const OdString&, String, kString)
RECORDING_WRITE(const OdChar*, WideString, kWideString)
RECORDING_WRITE(const OdDbObjectId&, SoftPointerId, kSoftPointerId)
RECORDING_WRITE(const OdDbObjectId&, HardPointerId, kHardPointerId)
RECORDING_WRITE(const OdDbObjectId&, SoftOwnershipId, kSoftOwnershipId)
RECORDING_WRITE(const OdDbObjectId&, HardOwnershipId, kHardOwnershipId)
#undef RECORDING_WRITE

void RecordingDwgFiler::doWrBytes(const void* buffer, OdUInt32 nBytes) {
  record(false, DwgValue::kBytes);
  m_pMemory->wrBytes(buffer, nBytes);
}

// Values are counted from 1, so a failAtValue of 0 gives a filer that does not fail at its first
// value or at later ones.
FailingDwgFiler::FailingDwgFiler(OdDbDatabase* pDb, size_t failAtValue, OdResult code)
    : RecordingDwgFiler(pDb), m_failAt(failAtValue), m_code(code) {}

FailingDwgFilerPtr FailingDwgFiler::createObject(OdDbDatabase* pDb, size_t failAtValue,
                                                 OdResult code) {
  return FailingDwgFilerPtr(new OdRxObjectImpl<FailingDwgFiler>(pDb, failAtValue, code),
                            kOdRxObjAttach);
}

void FailingDwgFiler::onValue() {
  // Runs before the value is forwarded, so the status is already bad while that value goes
  // through. With m_failAt 3, the first two calls leave m_failed false and the third sets it;
  // later calls no longer match but leave it set.
  if (++m_seen == m_failAt) m_failed = true;
}

OdResult FailingDwgFiler::filerStatus() const {
  // The base is asked even when its answer will be replaced, because that call is what puts the
  // query in the record.
  const OdResult res = RecordingDwgFiler::filerStatus();
  return m_failed ? m_code : res;
}

void FailingDwgFiler::resetFilerStatus() {
  // The count of values goes on, so after a reset the chosen value is already past and the failure
  // does not come back.
  m_failed = false;
  RecordingDwgFiler::resetFilerStatus();
}

// ---- DXF ------------------------------------------------------------------------------

void PrintTo(const DxfCall& call, std::ostream* os) {
  *os << call.what;
  // A zero group code is left out, so nextItem answering 0 prints as plain "nextItem". A wrString
  // of "abc" with code 1 prints as wrString(1) "abc".
  if (call.groupCode) *os << "(" << call.groupCode << ")";
  if (!call.text.empty()) *os << " \"" << call.text << "\"";
}

// The smart pointer shares ownership of the inner filer, which therefore lives at least as long as
// this one. It must not be null, since the calls are forwarded to it.
RecordingDxfFiler::RecordingDxfFiler(OdDbDxfFiler* pInner) : m_pInner(pInner) {}

RecordingDxfFilerPtr RecordingDxfFiler::createObject(OdDbDxfFiler* pInner) {
  return RecordingDxfFilerPtr(new OdRxObjectImpl<RecordingDxfFiler>(pInner), kOdRxObjAttach);
}

void RecordingDxfFiler::record(const char* what, int groupCode, const std::string& text,
                               bool value) {
  m_calls.push_back(DxfCall{what, groupCode, text, value});
  if (value) onValue();
}

OdResult RecordingDxfFiler::filerStatus() const {
  // The text "status" is what DxfCall::isStatus compares with; changing it here alone would hide
  // the queries from callsUpToTheStatusAfterValue.
  const_cast<RecordingDxfFiler*>(this)->record("status", 0, std::string(), false);
  return m_pInner->filerStatus();
}

void RecordingDxfFiler::resetFilerStatus() {
  m_pInner->resetFilerStatus();
}

void RecordingDxfFiler::wrString(int groupCode, const OdString& value) {
  // Written out instead of using the macro below because strings are recorded with their text, so
  // two runs that write different strings compare as different.
  record("wrString", groupCode, value.toUtf8(), true);
  m_pInner->wrString(groupCode, value);
}

// The recorded name is the method's own, made by #name. Only the group code goes with it: writing
// 1 or 2 under the same code gives equal records.
#define RECORDING_DXF_WRITE(Type, name)                     \
  void RecordingDxfFiler::name(int groupCode, Type value) { \
    record(#name, groupCode, std::string(), true);          \
    m_pInner->name(groupCode, value);                       \
  }
RECORDING_DXF_WRITE(bool, wrBool)
RECORDING_DXF_WRITE(OdInt8, wrInt8)
RECORDING_DXF_WRITE(OdInt16, wrInt16)
RECORDING_DXF_WRITE(OdUInt16, wrUInt16)
RECORDING_DXF_WRITE(OdInt32, wrInt32)
RECORDING_DXF_WRITE(OdUInt32, wrUInt32)
RECORDING_DXF_WRITE(OdInt64, wrInt64)
RECORDING_DXF_WRITE(OdDbHandle, wrHandle)
RECORDING_DXF_WRITE(const OdDbObjectId&, wrObjectId)
#undef RECORDING_DXF_WRITE

#define RECORDING_DXF_WRITE_PRECISION(Type, name)                          \
  void RecordingDxfFiler::name(int groupCode, Type value, int precision) { \
    record(#name, groupCode, std::string(), true);                         \
    m_pInner->name(groupCode, value, precision);                           \
  }
RECORDING_DXF_WRITE_PRECISION(double, wrDouble)
RECORDING_DXF_WRITE_PRECISION(const OdGePoint2d&, wrPoint2d)
RECORDING_DXF_WRITE_PRECISION(const OdGePoint3d&, wrPoint3d)
RECORDING_DXF_WRITE_PRECISION(const OdGeVector3d&, wrVector3d)
#undef RECORDING_DXF_WRITE_PRECISION

int RecordingDxfFiler::nextItem() {
  // The inner filer goes first here, unlike in the other calls, because the code to record is its
  // answer. A failure chosen at this value therefore turns the status after the item was fetched.
  const int code = m_pInner->nextItem();
  record("nextItem", code, std::string(), true);
  return code;
}

void RecordingDxfFiler::pushBackItem() {
  // Not a value, and it takes nothing back from the count: nextItem, pushBackItem, nextItem adds
  // two values.
  record("pushBackItem", 0, std::string(), false);
  m_pInner->pushBackItem();
}

bool RecordingDxfFiler::atEOF() {
  record("atEOF", 0, std::string(), false);
  return m_pInner->atEOF();
}

bool RecordingDxfFiler::atEndOfObject() {
  record("atEndOfObject", 0, std::string(), false);
  return m_pInner->atEndOfObject();
}

bool RecordingDxfFiler::atSubclassData(const OdString& className) {
  // Counts as a value whether or not the class matches; the answer is not recorded, only the name
  // asked for.
  record("atSubclassData", 0, className.toUtf8(), true);
  return m_pInner->atSubclassData(className);
}

// The reads carry no group code of their own, so 0 is stored; the code belongs to the nextItem
// recorded before.
#define RECORDING_DXF_READ(Type, name)     \
  Type RecordingDxfFiler::name() {         \
    record(#name, 0, std::string(), true); \
    return m_pInner->name();               \
  }
RECORDING_DXF_READ(OdString, rdString)
RECORDING_DXF_READ(bool, rdBool)
RECORDING_DXF_READ(OdInt8, rdInt8)
RECORDING_DXF_READ(OdInt16, rdInt16)
RECORDING_DXF_READ(OdUInt16, rdUInt16)
RECORDING_DXF_READ(OdInt32, rdInt32)
RECORDING_DXF_READ(OdUInt32, rdUInt32)
RECORDING_DXF_READ(OdInt64, rdInt64)
RECORDING_DXF_READ(double, rdDouble)
RECORDING_DXF_READ(OdGePoint3d, rdPoint3d)
RECORDING_DXF_READ(OdGePoint2d, rdPoint2d)
RECORDING_DXF_READ(OdGeVector3d, rdVector3d)
RECORDING_DXF_READ(OdDbHandle, rdHandle)
RECORDING_DXF_READ(OdDbObjectId, rdObjectId)
#undef RECORDING_DXF_READ

FailingDxfFiler::FailingDxfFiler(OdDbDxfFiler* pInner, size_t failAtValue, OdResult code)
    : RecordingDxfFiler(pInner), m_failAt(failAtValue), m_code(code) {}

FailingDxfFilerPtr FailingDxfFiler::createObject(OdDbDxfFiler* pInner, size_t failAtValue,
                                                 OdResult code) {
  return FailingDxfFilerPtr(new OdRxObjectImpl<FailingDxfFiler>(pInner, failAtValue, code),
                            kOdRxObjAttach);
}

void FailingDxfFiler::onValue() {
  // Equality makes the turn happen once, and m_failed then holds it. For nextItem this runs after
  // the inner call, for the other values before it.
  if (++m_seen == m_failAt) m_failed = true;
}

OdResult FailingDxfFiler::filerStatus() const {
  // Queries the inner filer first so that a failing run records its status calls just as a clean
  // run does, which keeps the two comparable.
  const OdResult res = RecordingDxfFiler::filerStatus();
  return m_failed ? m_code : res;
}

void FailingDxfFiler::resetFilerStatus() {
  // Clears only the failure; m_seen and the recorded calls stay as they are.
  m_failed = false;
  RecordingDxfFiler::resetFilerStatus();
}
