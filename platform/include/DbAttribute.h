// Attributes: texts with a tag. An attribute definition (ATTDEF) sits in a block and describes
// an attribute each reference of the block may carry: its tag, prompt, flags and default value
// (the text string). An attribute (ATTRIB) belongs to one block reference, which owns it,
// files it with itself and draws it; it stands in world coordinates, like the reference.
//
// A definition drawn through a block reference draws nothing (the reference's attributes stand
// for it); drawn on its own it shows its tag. An invisible attribute draws nothing.
#pragma once

#include "DbText.h"

namespace OdDb {
enum AttributeFlags { kAttInvisible = 1, kAttConstant = 2, kAttVerify = 4, kAttPreset = 8 };
}

class OdDbAttributeDefinition : public OdDbText {
 public:
  ODRX_DECLARE_MEMBERS(OdDbAttributeDefinition);

  OdString tag() const;
  void setTag(const OdString& tag);
  OdString prompt() const;
  void setPrompt(const OdString& prompt);
  // The AttributeFlags bits (group 70).
  int flags() const;
  void setFlags(int flags);
  bool isInvisible() const { return (flags() & OdDb::kAttInvisible) != 0; }
  bool isConstant() const { return (flags() & OdDb::kAttConstant) != 0; }

  // DWG: the text's fields, then version byte 1, tag, prompt, flags. DXF: the text's groups,
  // then marker "AcDbAttributeDefinition", 3 prompt, 2 tag, 70 flags.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbAttributeDefinition();
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;

 private:
  OdString m_tag;
  OdString m_prompt;
  int m_flags = 0;
};
typedef OdSmartPtr<OdDbAttributeDefinition> OdDbAttributeDefinitionPtr;

class OdDbAttribute : public OdDbText {
 public:
  ODRX_DECLARE_MEMBERS(OdDbAttribute);

  OdString tag() const;
  void setTag(const OdString& tag);
  int flags() const;
  void setFlags(int flags);
  bool isInvisible() const { return (flags() & OdDb::kAttInvisible) != 0; }
  bool isConstant() const { return (flags() & OdDb::kAttConstant) != 0; }

  // DWG: the text's fields, then version byte 1, tag, flags. DXF: the text's groups, then
  // marker "AcDbAttribute", 2 tag, 70 flags.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbAttribute();
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;

 private:
  OdString m_tag;
  int m_flags = 0;
};
typedef OdSmartPtr<OdDbAttribute> OdDbAttributePtr;
