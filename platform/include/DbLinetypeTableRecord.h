// Line type records: the dash pattern of a line type, and how a drawing's entities resolve the
// line type and line weight they are drawn with.
//
// A pattern is a list of dash lengths in drawing units: positive a dash, negative a gap, zero
// a dot. The records "ByBlock", "ByLayer" and "Continuous" have none; an entity with the null
// line type ID draws with its layer's line type. Complex elements (a shape or a text in the
// line) are kept for writing them back and drawn as their gap.
//
// Line types and line weights are kept in memory and in DXF (LTYPE table, groups 6, 48 and
// 370); the project's drawing file keeps neither.
#pragma once

#include <vector>

#include "DbObject.h"
#include "Gi/GiBaseContext.h"
#include "OdString.h"

class OdDbLinetypeTableRecord : public OdDbObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbLinetypeTableRecord);

  OdDbLinetypeTableRecord();
  ~OdDbLinetypeTableRecord() override;

  // One element of the pattern, with its complex data as a DXF file gives it (74 flags, 75
  // shape number, 340 style, 46 scale, 50 rotation, 44/45 offset, 9 text).
  struct Dash {
    double length = 0.0;
    OdInt16 complexFlags = 0;
    OdInt16 shapeNumber = 0;
    OdString styleName;
    double scale = 1.0, rotation = 0.0, offsetX = 0.0, offsetY = 0.0;
    OdString text;
  };

  const OdString& name() const { return m_name; }
  void setName(const OdString& name) { m_name = name; }
  const OdString& comments() const { return m_comments; }
  void setComments(const OdString& text) { m_comments = text; }
  const std::vector<Dash>& dashes() const { return m_dashes; }
  void setDashes(const std::vector<Dash>& dashes) { m_dashes = dashes; }
  // The sum of the absolute dash lengths.
  double patternLength() const;
  // ByBlock, ByLayer or Continuous: names, not patterns.
  bool isByBlock() const;
  bool isByLayer() const;

  // DXF: the LTYPE record (AcDbSymbolTableRecord, AcDbLinetypeTableRecord: 2 name, 70 flags,
  // 3 description, 72 alignment 65, 73 number of dashes, 40 pattern length, then per dash 49
  // and its complex groups).
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 private:
  OdString m_name, m_comments;
  std::vector<Dash> m_dashes;
};
typedef OdSmartPtr<OdDbLinetypeTableRecord> OdDbLinetypeTableRecordPtr;

// The resolver of a drawing: a null line type (by layer) and a line weight by layer take the
// layer's; the pattern is scaled by the traits' line type scale and the drawing's LTSCALE.
OdGiLineStyleResolver odDbLineStyleResolver(OdDbDatabase* pDb);
