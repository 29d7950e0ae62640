// OdDbAttributeDefinition and OdDbAttribute: texts with a tag, prompt and flags.
#include "DbAttribute.h"

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"

// Adds a tag and flags to OdDbText, and for definitions a prompt, and files these after the text's
// own data. A definition draws its tag in the place and style of the text, while an attribute
// draws its text unless it is flagged invisible. Both DXF readers share readAttributeGroups. The
// DWG layouts differ, because only definitions store a prompt, so each class needs its own reader
// and writer kept in step.
ODENT_DEFINE_MEMBERS(OdDbAttributeDefinition, OdDbText, "ATTDEF")
ODENT_DEFINE_MEMBERS(OdDbAttribute, OdDbText, "ATTRIB")

namespace {

// The groups of an attribute's own subclass: 2 tag, 3 prompt (definitions only), 70 flags.
OdResult readAttributeGroups(OdDbDxfFiler* pFiler, const OdChar* subclass, OdString& tag,
                             OdString* prompt, int& flags) {
  // Without the marker for this class the record is refused before any group is read.
  if (!pFiler->atSubclassData(subclass)) return eBadDxfSequence;
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    // Values go straight into the caller's variables, so a group that is absent leaves the earlier
    // value. A null prompt makes group 3 pass unread, like any unknown code.
    if (code == 2)
      tag = pFiler->rdString();
    else if (code == 3 && prompt)
      *prompt = pFiler->rdString();
    else if (code == 70)
      flags = pFiler->rdInt16();
    // Tested after each group so that a failed read ends the loop at once with the filer's own
    // error.
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  return eOk;
}

}  // namespace

// ---- definitions ---------------------------------------------------------------------------

OdDbAttributeDefinition::OdDbAttributeDefinition() = default;

OdString OdDbAttributeDefinition::tag() const {
  assertReadEnabled();
  return m_tag;
}
void OdDbAttributeDefinition::setTag(const OdString& tag) {
  assertWriteEnabled();
  m_tag = tag;
}
OdString OdDbAttributeDefinition::prompt() const {
  assertReadEnabled();
  return m_prompt;
}
void OdDbAttributeDefinition::setPrompt(const OdString& prompt) {
  assertWriteEnabled();
  m_prompt = prompt;
}
int OdDbAttributeDefinition::flags() const {
  assertReadEnabled();
  return m_flags;
}
void OdDbAttributeDefinition::setFlags(int flags) {
  assertWriteEnabled();
  m_flags = flags;
}

bool OdDbAttributeDefinition::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  // With no drawing context or no tag there is nothing to draw, and that counts as success.
  if (!pWd || m_tag.isEmpty()) return true;
  pWd->geometry().text(position(), normal(), direction(), height(), widthFactor(), oblique(),
                       m_tag);
  return true;
}

OdResult OdDbAttributeDefinition::dwgOutFields(OdDbDwgFiler* pFiler) const {
  const OdResult r = OdDbText::dwgOutFields(pFiler);
  if (r != eOk) return r;
  // Starts this class's part of the record, after everything OdDbText wrote. The order from here
  // on is version, tag, prompt, flags.
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrString(m_tag);
  pFiler->wrString(m_prompt);
  pFiler->wrInt32(m_flags);
  return pFiler->filerStatus();
}

OdResult OdDbAttributeDefinition::dwgInFields(OdDbDwgFiler* pFiler) {
  OdResult r = OdDbText::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  const OdString tag = pFiler->rdString();
  const OdString prompt = pFiler->rdString();
  const OdInt32 flags = pFiler->rdInt32();
  // One test covers all three reads, and the members are assigned only after it, so a failed read
  // does not leave a new tag beside an old prompt.
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  m_tag = tag;
  m_prompt = prompt;
  m_flags = flags;
  return eOk;
}

OdResult OdDbAttributeDefinition::dxfOutFields(OdDbDxfFiler* pFiler) const {
  const OdResult r = dxfOutTextFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbAttributeDefinition"));
  // The prompt goes out before the tag, which does not matter to readAttributeGroups, as it goes
  // by code.
  pFiler->wrString(3, m_prompt);
  pFiler->wrString(2, m_tag);
  pFiler->wrInt16(70, static_cast<OdInt16>(m_flags));
  return pFiler->filerStatus();
}

OdResult OdDbAttributeDefinition::dxfInFields(OdDbDxfFiler* pFiler) {
  // The text part has to be read first, since it comes before this class's marker in the record.
  const OdResult r = OdDbText::dxfInFields(pFiler);
  if (r != eOk) return r;
  return readAttributeGroups(pFiler, OD_T("AcDbAttributeDefinition"), m_tag, &m_prompt, m_flags);
}

// ---- attributes ----------------------------------------------------------------------------

OdDbAttribute::OdDbAttribute() = default;

OdString OdDbAttribute::tag() const {
  assertReadEnabled();
  return m_tag;
}
void OdDbAttribute::setTag(const OdString& tag) {
  assertWriteEnabled();
  m_tag = tag;
}
int OdDbAttribute::flags() const {
  assertReadEnabled();
  return m_flags;
}
void OdDbAttribute::setFlags(int flags) {
  assertWriteEnabled();
  m_flags = flags;
}

bool OdDbAttribute::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  // Hides the text by returning before the base class draws it. The test looks at one bit, so
  // other flags do not affect drawing.
  if (m_flags & OdDb::kAttInvisible) return true;
  return OdDbText::subWorldDraw(pWd);
}

OdResult OdDbAttribute::dwgOutFields(OdDbDwgFiler* pFiler) const {
  const OdResult r = OdDbText::dwgOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrUInt8(odent::kDwgVersion);
  // Unlike in a definition the flags follow the tag directly, with no prompt between them, and
  // dwgInFields relies on that.
  pFiler->wrString(m_tag);
  pFiler->wrInt32(m_flags);
  return pFiler->filerStatus();
}

OdResult OdDbAttribute::dwgInFields(OdDbDwgFiler* pFiler) {
  OdResult r = OdDbText::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  const OdString tag = pFiler->rdString();
  const OdInt32 flags = pFiler->rdInt32();
  // The tag and flags wait in locals until the status is known, so a failed read keeps the old
  // pair.
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  m_tag = tag;
  m_flags = flags;
  return eOk;
}

OdResult OdDbAttribute::dxfOutFields(OdDbDxfFiler* pFiler) const {
  const OdResult r = dxfOutTextFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbAttribute"));
  pFiler->wrString(2, m_tag);
  pFiler->wrInt16(70, static_cast<OdInt16>(m_flags));
  return pFiler->filerStatus();
}

OdResult OdDbAttribute::dxfInFields(OdDbDxfFiler* pFiler) {
  const OdResult r = OdDbText::dxfInFields(pFiler);
  if (r != eOk) return r;
  // The null pointer says that an attribute has no prompt to fill.
  return readAttributeGroups(pFiler, OD_T("AcDbAttribute"), m_tag, nullptr, m_flags);
}
