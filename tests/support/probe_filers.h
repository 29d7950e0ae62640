// Filers for tests that watch how objects file themselves.
//
// RecordingDwgFiler is a memory filer that records every call it gets: which reader or writer
// each value went through (the two signed 32-bit readers apart), at which byte, and every
// status query. FailingDwgFiler is the same with a status that turns bad at a chosen value.
// RecordingDxfFiler and FailingDxfFiler do the same around a DXF writer or reader.
//
// A failing filer changes only its status: the values still go through (writes are written,
// reads read the data), so what a caller does after the failure is seen against the same data
// as in a clean run, and the two runs' records can be compared call by call.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "DbFiler.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "SmartPtr.h"

// ---- DWG ------------------------------------------------------------------------------

// The value kind of a DWG filer call; kLong is the second signed 32-bit reader. kStatus marks
// a status query, which is not a value.
enum class DwgValue {
  kBool,
  kInt8,
  kUInt8,
  kInt16,
  kUInt16,
  kInt32,
  kLong,
  kUInt32,
  kInt64,
  kDouble,
  kPoint2d,
  kPoint3d,
  kVector3d,
  kString,
  kWideString,
  kBytes,
  kSoftPointerId,
  kHardPointerId,
  kSoftOwnershipId,
  kHardOwnershipId,
  kStatus
};
const char* dwgValueName(DwgValue kind);

struct DwgCall {
  bool reading;
  DwgValue kind;
  OdUInt32 position;  // byte position of the memory filer when the call began

  bool isValue() const { return kind != DwgValue::kStatus; }
  bool isStatus() const { return kind == DwgValue::kStatus; }
  bool operator==(const DwgCall& o) const {
    return reading == o.reading && kind == o.kind && position == o.position;
  }
  bool operator!=(const DwgCall& o) const { return !(*this == o); }
};
void PrintTo(const DwgCall& call, std::ostream* os);

class RecordingDwgFiler;
typedef OdSmartPtr<RecordingDwgFiler> RecordingDwgFilerPtr;

class RecordingDwgFiler : public OdDbDwgFiler {
 public:
  // A new filer over an empty memory filer of the database (may be null).
  static RecordingDwgFilerPtr createObject(OdDbDatabase* pDb);

  // The memory filer that holds the bytes (set them there for reading).
  OdDbDwgMemoryFiler& memory() const { return *m_pMemory; }
  const std::vector<DwgCall>& calls() const { return m_calls; }
  // The calls that are values (status queries left out).
  std::vector<DwgCall> values() const;
  void clearCalls() { m_calls.clear(); }

  OdResult filerStatus() const override;
  void resetFilerStatus() override;
  OdDbDatabase* database() const override { return m_pMemory->database(); }
  FilerType filerType() const override { return m_pMemory->filerType(); }

 protected:
  explicit RecordingDwgFiler(OdDbDatabase* pDb);
  // Every value: the filer opens no windows, so each reaches its virtual here.
  bool doRdBool() override;
  OdInt8 doRdInt8() override;
  OdUInt8 doRdUInt8() override;
  OdInt16 doRdInt16() override;
  OdUInt16 doRdUInt16() override;
  OdInt32 doRdInt32() override;
  OdInt32 doRdLong() override;
  OdUInt32 doRdUInt32() override;
  OdInt64 doRdInt64() override;
  double doRdDouble() override;
  OdGePoint2d doRdPoint2d() override;
  OdGePoint3d doRdPoint3d() override;
  OdGeVector3d doRdVector3d() override;
  OdString doRdString() override;
  OdChar* doRdWideString() override;
  void doRdBytes(void* buffer, OdUInt32 nBytes) override;
  OdDbObjectId doRdSoftPointerId() override;
  OdDbObjectId doRdHardPointerId() override;
  OdDbObjectId doRdSoftOwnershipId() override;
  OdDbObjectId doRdHardOwnershipId() override;

  void doWrBool(bool value) override;
  void doWrInt8(OdInt8 value) override;
  void doWrUInt8(OdUInt8 value) override;
  void doWrInt16(OdInt16 value) override;
  void doWrUInt16(OdUInt16 value) override;
  void doWrInt32(OdInt32 value) override;
  void doWrUInt32(OdUInt32 value) override;
  void doWrInt64(OdInt64 value) override;
  void doWrDouble(double value) override;
  void doWrPoint2d(const OdGePoint2d& value) override;
  void doWrPoint3d(const OdGePoint3d& value) override;
  void doWrVector3d(const OdGeVector3d& value) override;
  void doWrString(const OdString& value) override;
  void doWrWideString(const OdChar* value) override;
  void doWrBytes(const void* buffer, OdUInt32 nBytes) override;
  void doWrSoftPointerId(const OdDbObjectId& id) override;
  void doWrHardPointerId(const OdDbObjectId& id) override;
  void doWrSoftOwnershipId(const OdDbObjectId& id) override;
  void doWrHardOwnershipId(const OdDbObjectId& id) override;

  // Called at the start of every value, after it was recorded.
  virtual void onValue() {}

 private:
  void record(bool reading, DwgValue kind);

  OdDbDwgMemoryFilerPtr m_pMemory;
  std::vector<DwgCall> m_calls;
};

class FailingDwgFiler;
typedef OdSmartPtr<FailingDwgFiler> FailingDwgFilerPtr;

class FailingDwgFiler : public RecordingDwgFiler {
 public:
  // The status turns to code at the nth value from the start (1: the first) and stays so.
  static FailingDwgFilerPtr createObject(OdDbDatabase* pDb, size_t failAtValue,
                                         OdResult code = eFileError);

  // Whether the status has turned.
  bool failed() const { return m_failed; }
  OdResult filerStatus() const override;
  void resetFilerStatus() override;

 protected:
  FailingDwgFiler(OdDbDatabase* pDb, size_t failAtValue, OdResult code);
  void onValue() override;

 private:
  size_t m_failAt;
  size_t m_seen = 0;
  OdResult m_code;
  bool m_failed = false;
};

// ---- DXF ------------------------------------------------------------------------------

// A call of a DXF filer. Values are the writes, nextItem, atSubclassData and the reads;
// pushBackItem, the end tests and status queries are not.
struct DxfCall {
  std::string what;  // the call's name ("wrString", "nextItem", "atSubclassData", "status", ...)
  int groupCode;     // of a write, or the answer of nextItem; 0 otherwise
  std::string text;  // a written string or the class name asked for; empty otherwise
  bool valueCall;    // whether the call counts as a value

  bool isValue() const { return valueCall; }
  bool isStatus() const { return what == "status"; }

  bool operator==(const DxfCall& o) const {
    return what == o.what && groupCode == o.groupCode && text == o.text && valueCall == o.valueCall;
  }
  bool operator!=(const DxfCall& o) const { return !(*this == o); }
};
void PrintTo(const DxfCall& call, std::ostream* os);

class RecordingDxfFiler;
typedef OdSmartPtr<RecordingDxfFiler> RecordingDxfFilerPtr;

class RecordingDxfFiler : public OdDbDxfFiler {
 public:
  // Records the calls to pInner (a writer or a reader) and passes them on.
  static RecordingDxfFilerPtr createObject(OdDbDxfFiler* pInner);

  OdDbDxfFiler& inner() const { return *m_pInner; }
  const std::vector<DxfCall>& calls() const { return m_calls; }

  OdDbDatabase* database() const override { return m_pInner->database(); }
  OdResult filerStatus() const override;
  void resetFilerStatus() override;
  OdString dxfVersion() const override { return m_pInner->dxfVersion(); }

  void wrString(int groupCode, const OdString& value) override;
  void wrBool(int groupCode, bool value) override;
  void wrInt8(int groupCode, OdInt8 value) override;
  void wrInt16(int groupCode, OdInt16 value) override;
  void wrUInt16(int groupCode, OdUInt16 value) override;
  void wrInt32(int groupCode, OdInt32 value) override;
  void wrUInt32(int groupCode, OdUInt32 value) override;
  void wrInt64(int groupCode, OdInt64 value) override;
  void wrDouble(int groupCode, double value, int precision = -1) override;
  void wrPoint2d(int groupCode, const OdGePoint2d& value, int precision = -1) override;
  void wrPoint3d(int groupCode, const OdGePoint3d& value, int precision = -1) override;
  void wrVector3d(int groupCode, const OdGeVector3d& value, int precision = -1) override;
  void wrHandle(int groupCode, OdDbHandle handle) override;
  void wrObjectId(int groupCode, const OdDbObjectId& id) override;

  int nextItem() override;
  void pushBackItem() override;
  bool atEOF() override;
  bool atEndOfObject() override;
  bool atSubclassData(const OdString& className) override;
  OdString rdString() override;
  bool rdBool() override;
  OdInt8 rdInt8() override;
  OdInt16 rdInt16() override;
  OdUInt16 rdUInt16() override;
  OdInt32 rdInt32() override;
  OdUInt32 rdUInt32() override;
  OdInt64 rdInt64() override;
  double rdDouble() override;
  OdGePoint3d rdPoint3d() override;
  OdGePoint2d rdPoint2d() override;
  OdGeVector3d rdVector3d() override;
  OdDbHandle rdHandle() override;
  OdDbObjectId rdObjectId() override;

 protected:
  explicit RecordingDxfFiler(OdDbDxfFiler* pInner);
  virtual void onValue() {}

 private:
  void record(const char* what, int groupCode, const std::string& text, bool value);

  OdDbDxfFilerPtr m_pInner;
  std::vector<DxfCall> m_calls;
};

class FailingDxfFiler;
typedef OdSmartPtr<FailingDxfFiler> FailingDxfFilerPtr;

class FailingDxfFiler : public RecordingDxfFiler {
 public:
  // The status turns to code at the nth value from the start (1: the first) and stays so.
  static FailingDxfFilerPtr createObject(OdDbDxfFiler* pInner, size_t failAtValue,
                                         OdResult code = eFileError);

  bool failed() const { return m_failed; }
  OdResult filerStatus() const override;
  void resetFilerStatus() override;

 protected:
  FailingDxfFiler(OdDbDxfFiler* pInner, size_t failAtValue, OdResult code);
  void onValue() override;

 private:
  size_t m_failAt;
  size_t m_seen = 0;
  OdResult m_code;
  bool m_failed = false;
};

// The calls of a clean run as a run that fails at the nth value must make them: everything up
// to and including the first status query at or after that value, and nothing after it. Empty
// when the clean run has fewer than n values or no status query after the nth.
template <class Call>
std::vector<Call> callsUpToTheStatusAfterValue(const std::vector<Call>& clean, size_t n) {
  size_t seen = 0;
  size_t i = 0;
  for (; i < clean.size() && seen < n; ++i)
    if (clean[i].isValue()) ++seen;
  if (seen < n) return {};
  for (; i < clean.size(); ++i)
    if (clean[i].isStatus()) return std::vector<Call>(clean.begin(), clean.begin() + long(i) + 1);
  return {};
}

// Number of values in a record of calls.
template <class Call>
size_t valueCount(const std::vector<Call>& calls) {
  size_t n = 0;
  for (const Call& c : calls)
    if (c.isValue()) ++n;
  return n;
}
