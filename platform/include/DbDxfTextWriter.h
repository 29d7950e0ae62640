// DXF text out of the DXF filer.
#pragma once

#include <string>

#include "DbDxfFiler.h"
#include "OdBinaryData.h"

class OdDbDxfTextWriter;
typedef OdSmartPtr<OdDbDxfTextWriter> OdDbDxfTextWriterPtr;

// Writes DXF text: each item is the group code right-aligned in three columns on one line and
// the value on the next, lines ending in CR LF, text in UTF-8. Control characters in values are
// written in caret form (^J for a line feed, "^ " for a caret).
class OdDbDxfTextWriter : public OdDbDxfFiler {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDxfTextWriter);
  OdDbDxfTextWriter();
  ~OdDbDxfTextWriter() override;
  static OdDbDxfTextWriterPtr createObject(OdDbDatabase* pDb);

  void setDatabase(OdDbDatabase* pDb) { m_pDb = pDb; }
  // The text written so far (UTF-8).
  const std::string& text() const { return m_text; }
  void clear() { m_text.clear(); }

  OdDbDatabase* database() const override { return m_pDb; }
  OdResult filerStatus() const override { return m_status; }
  void resetFilerStatus() override { m_status = eOk; }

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

  // A writer reads nothing: each read sets the status to eNotApplicable.
  int nextItem() override;
  void pushBackItem() override;
  bool atEOF() override { return true; }
  bool atEndOfObject() override { return true; }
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

  // The proxy graphics of the entity being written (null for none): the entity's common data
  // gives them as group 92 (byte count) and 310 (hexadecimal chunks of 127 bytes).
  void setEntityGraphics(const OdBinaryData* pGraphics) { m_pGraphics = pGraphics; }
  // The version written (the current one by default): its header text, whether it has
  // subclass markers (not R12: wrSubclassMarker writes nothing there) and whether its text is
  // UTF-8 (R2007 on; before, characters outside ASCII are written as \U+XXXX).
  void setDxfVersion(OdDb::DxfVersion version) { m_version = version; }
  OdDb::DxfVersion dxfVersionNumber() const { return m_version; }
  OdString dxfVersion() const override;
  bool writesSubclasses() const { return m_version > OdDb::kDxfR12; }
  void wrSubclassMarker(const OdString& className) override {
    if (writesSubclasses()) wrString(100, className);
  }
  const OdBinaryData* entityGraphics() const { return m_pGraphics; }
  // Writes bytes as 310 chunks, after their count under lengthCode.
  void wrBinaryChunks(int lengthCode, const OdBinaryData& data);

 private:
  void put(int groupCode, const std::string& value);
  void putDouble(int groupCode, double value, int precision);
  // x, y and z under groupCode, groupCode + 10 and groupCode + 20.
  void putXyz(int groupCode, double x, double y, double z, int precision);
  void notApplicable() {
    if (m_status == eOk) m_status = eNotApplicable;
  }

  std::string m_text;
  OdResult m_status = eOk;
  OdDbDatabase* m_pDb = nullptr;
  const OdBinaryData* m_pGraphics = nullptr;
  OdDb::DxfVersion m_version = OdDb::kDxfCurrent;
};
