// The group-code filer of DXF: a sequence of (group code, value) items.
// OdDbDxfTextWriter and OdDbDxfTextReader (DbDxfTextWriter.h, DbDxfTextReader.h) are its
// concrete text forms.
//
// Status: a filer's status starts at eOk and, once a read runs past the end or meets bad data,
// stays at the first error (eEndOfFile, eBadFileFormat, ...). Reads after that return zero
// values. No read ever allocates more than the remaining data can hold.
#pragma once

#include "DbObjectId.h"
#include "Ge/GePoint2d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "RxObject.h"
#include "SmartPtr.h"

class OdDbDatabase;

namespace OdDb {
// The DXF versions written, by the release that introduced them ($ACADVER AC1009 ... AC1032).
enum DxfVersion {
  kDxfR12 = 1009,
  kDxfR2000 = 1015,
  kDxfR2004 = 1018,
  kDxfR2007 = 1021,
  kDxfR2010 = 1024,
  kDxfR2013 = 1027,
  kDxfR2018 = 1032,
  kDxfCurrent = kDxfR2007
};
}  // namespace OdDb

// Value kinds follow the standard group-code ranges (strings 0-9, 100-102, 300-309, 410-419,
// 999, 1000-1009; handles 5, 105, 320-369, 390-399, 480-481, 1005; doubles 10-59, 110-149,
// 210-239, 460-469, 1010-1059; 16-bit integers 60-79, 170-179, 270-289, 370-389, 400-409,
// 1060-1070; 32-bit integers 90-99, 420-429, 440-459, 1071; 64-bit 160-169; booleans 290-299).
class OdDbDxfFiler : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDxfFiler);

  virtual OdDbDatabase* database() const = 0;
  virtual OdResult filerStatus() const = 0;
  virtual void resetFilerStatus() = 0;
  // DXF version the filer writes or reads, as the header's version text ("AC1021").
  virtual OdString dxfVersion() const { return OD_T("AC1021"); }

  // Writing. A point written at code c also writes c + 10 and c + 20 for y and z.
  virtual void wrString(int groupCode, const OdString& value) = 0;
  virtual void wrSubclassMarker(const OdString& className) { wrString(100, className); }
  virtual void wrName(int groupCode, const OdString& value) { wrString(groupCode, value); }
  virtual void wrBool(int groupCode, bool value) = 0;
  virtual void wrInt8(int groupCode, OdInt8 value) = 0;
  virtual void wrInt16(int groupCode, OdInt16 value) = 0;
  virtual void wrUInt16(int groupCode, OdUInt16 value) = 0;
  virtual void wrInt32(int groupCode, OdInt32 value) = 0;
  virtual void wrUInt32(int groupCode, OdUInt32 value) = 0;
  virtual void wrInt64(int groupCode, OdInt64 value) = 0;
  // precision < 0: the shortest text that reads back as the same double.
  virtual void wrDouble(int groupCode, double value, int precision = -1) = 0;
  virtual void wrPoint2d(int groupCode, const OdGePoint2d& value, int precision = -1) = 0;
  virtual void wrPoint3d(int groupCode, const OdGePoint3d& value, int precision = -1) = 0;
  virtual void wrVector3d(int groupCode, const OdGeVector3d& value, int precision = -1) = 0;
  virtual void wrHandle(int groupCode, OdDbHandle handle) = 0;
  virtual void wrObjectId(int groupCode, const OdDbObjectId& id) = 0;
  virtual void wrSoftPointerId(int groupCode, const OdDbObjectId& id) { wrObjectId(groupCode, id); }
  virtual void wrHardPointerId(int groupCode, const OdDbObjectId& id) { wrObjectId(groupCode, id); }

  // Reading. nextItem() moves to the next item and returns its group code (-1 at the end of
  // the data or of the current object, see atEndOfObject); the rd... calls convert the value
  // of the current item. pushBackItem() makes the current item the next one again.
  virtual int nextItem() = 0;
  virtual void pushBackItem() = 0;
  virtual bool atEOF() = 0;
  // True when the next item starts another object (group 0) or the data has ended.
  virtual bool atEndOfObject() = 0;
  // Skips the current level's remaining data items (anything but group 100 or 0); if the next
  // item is the subclass marker className (group 100), consumes it and returns true, otherwise
  // leaves it and returns false.
  virtual bool atSubclassData(const OdString& className) = 0;
  virtual OdString rdString() = 0;
  virtual bool rdBool() = 0;
  virtual OdInt8 rdInt8() = 0;
  virtual OdInt16 rdInt16() = 0;
  virtual OdUInt16 rdUInt16() = 0;
  virtual OdInt32 rdInt32() = 0;
  virtual OdUInt32 rdUInt32() = 0;
  virtual OdInt64 rdInt64() = 0;
  virtual double rdDouble() = 0;
  // A point starting at the current item (code c): consumes c + 10 and c + 20 when they follow.
  virtual OdGePoint3d rdPoint3d() = 0;
  virtual OdGePoint2d rdPoint2d() = 0;
  virtual OdGeVector3d rdVector3d() = 0;
  virtual OdDbHandle rdHandle() = 0;
  virtual OdDbObjectId rdObjectId() = 0;
};
typedef OdSmartPtr<OdDbDxfFiler> OdDbDxfFilerPtr;

// The value kind of a group code.
enum OdDxfValueKind {
  kDxfString,
  kDxfHandle,
  kDxfDouble,
  kDxfInt16,
  kDxfInt32,
  kDxfInt64,
  kDxfBool,
  kDxfInt8
};
OdDxfValueKind odDxfValueKind(int groupCode);
