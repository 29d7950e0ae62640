// One record of a DXF file presented to an entity's own DXF reader (its dxfInFields), so that
// the group codes of an entity the platform reads are read in one place.
#pragma once

#include "DbDxfFiler.h"
#include "DxfRecord.h"

namespace vqdxf {

// What the entity's reader sees of the record:
// - the entity's groups follow its subclass markers whether the file wrote them (2000 and
//   later) or not (R12): the object's and the entity's common part read nothing, every
//   subclass marker asked for is taken as present, and group 100 is not shown;
// - the common groups (layer, colour, space) are there but read by the import itself;
// - thickness (39) is not shown: the import keeps none, as a plan shows none;
// - values are read by the import's rules: a value that is not a number refuses the file with
//   its line; a point's y and z are the groups that follow its x; a zero vector (an extrusion
//   given as none) is the z axis.
class RecordFiler : public OdDbDxfFiler {
 public:
  RecordFiler(const RecordReader& in, const Record& r, OdDbDatabase* pDb)
      : m_in(in), m_r(r), m_pDb(pDb) {}

  OdDbDatabase* database() const override { return m_pDb; }
  OdResult filerStatus() const override { return m_status; }
  void resetFilerStatus() override { m_status = eOk; }

  int nextItem() override;
  void pushBackItem() override;
  bool atEOF() override { return atEndOfObject(); }
  bool atEndOfObject() override;
  bool atSubclassData(const OdString& className) override;
  OdString rdString() override;
  bool rdBool() override { return integer(-32768, 32767) != 0; }
  OdInt8 rdInt8() override { return static_cast<OdInt8>(integer(-128, 255)); }
  OdInt16 rdInt16() override { return static_cast<OdInt16>(integer(-32768, 32767)); }
  OdUInt16 rdUInt16() override { return static_cast<OdUInt16>(integer(-32768, 65535)); }
  OdInt32 rdInt32() override { return static_cast<OdInt32>(integer(INT32_MIN, INT32_MAX)); }
  OdUInt32 rdUInt32() override { return static_cast<OdUInt32>(integer(INT32_MIN, INT32_MAX)); }
  OdInt64 rdInt64() override { return integer(INT32_MIN, INT32_MAX); }
  double rdDouble() override;
  OdGePoint3d rdPoint3d() override;
  OdGePoint2d rdPoint2d() override;
  OdGeVector3d rdVector3d() override;
  // Handles are the import's own business: none are read here.
  OdDbHandle rdHandle() override { return 0; }
  OdDbObjectId rdObjectId() override { return OdDbObjectId::kNull; }

  // A record is only read.
  void wrString(int, const OdString&) override { notApplicable(); }
  void wrBool(int, bool) override { notApplicable(); }
  void wrInt8(int, OdInt8) override { notApplicable(); }
  void wrInt16(int, OdInt16) override { notApplicable(); }
  void wrUInt16(int, OdUInt16) override { notApplicable(); }
  void wrInt32(int, OdInt32) override { notApplicable(); }
  void wrUInt32(int, OdUInt32) override { notApplicable(); }
  void wrInt64(int, OdInt64) override { notApplicable(); }
  void wrDouble(int, double, int) override { notApplicable(); }
  void wrPoint2d(int, const OdGePoint2d&, int) override { notApplicable(); }
  void wrPoint3d(int, const OdGePoint3d&, int) override { notApplicable(); }
  void wrVector3d(int, const OdGeVector3d&, int) override { notApplicable(); }
  void wrHandle(int, OdDbHandle) override { notApplicable(); }
  void wrObjectId(int, const OdDbObjectId&) override { notApplicable(); }

 private:
  static bool shown(int code) { return code != 100 && code != 39; }
  // The current group; eBadDxfSequence (and null) when there is none.
  const Group* current();
  long integer(long lo, long hi);
  void notApplicable() {
    if (m_status == eOk) m_status = eNotApplicable;
  }

  const RecordReader& m_in;
  const Record& m_r;
  OdDbDatabase* m_pDb;
  size_t m_next = 0;      // index of the next group
  size_t m_current = 0;   // index + 1 of the current group (0: none)
  bool m_fields = false;  // past the object's and the entity's common part
  OdResult m_status = eOk;
};

}  // namespace vqdxf
