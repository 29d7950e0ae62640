// The conversion of ATTDEF records (in blocks) and ATTRIB records (after an INSERT) into the
// platform's attribute definitions and attributes: a text with a tag, a prompt (definitions
// only) and flags.
#include "DbAttribute.h"
#include "DxfEntities.h"
#include "DxfImporter.h"

namespace vqdxf {

namespace {

struct AttributeGroups {
  OdString tag, prompt;
  int flags = 0;
};

AttributeGroups readAttributeGroups(const RecordReader& in, const Record& r) {
  AttributeGroups a;
  for (const Group& g : r.groups) {
    if (g.code == 2)
      a.tag = g.value;
    else if (g.code == 3)
      a.prompt = g.value;
    else if (g.code == 70)
      a.flags = static_cast<int>(in.integer(g, r, -32768, 32767));
  }
  return a;
}

}  // namespace

OdDbAttributePtr convertAttribute(Importer& im, const Record& r) {
  const AttributeGroups a = readAttributeGroups(im.in(), r);
  if (a.tag.isEmpty()) {
    im.skip("ATTRIB (no tag)");
    return OdDbAttributePtr();
  }
  OdDbAttributePtr p = OdDbAttribute::createObject();
  readTextInto(im, r, true, p.get());
  p->setTag(a.tag);
  p->setFlags(a.flags);
  return p;
}

OdDbEntityPtr convertAttDef(Importer& im, const Record& r, const std::vector<Record>&) {
  const AttributeGroups a = readAttributeGroups(im.in(), r);
  if (a.tag.isEmpty()) {
    im.skip("ATTDEF (no tag)");
    return OdDbEntityPtr();
  }
  OdDbAttributeDefinitionPtr p = OdDbAttributeDefinition::createObject();
  readTextInto(im, r, true, p.get());
  p->setTag(a.tag);
  p->setPrompt(a.prompt);
  p->setFlags(a.flags);
  return OdDbEntityPtr(p);
}

}  // namespace vqdxf
