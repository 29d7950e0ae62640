// Attribute definitions and attributes of other programs' DXF: the block reference owns its
// attributes, draws the visible ones, and writes them back after itself (their pictures are
// compared with ezdxf's in tests/readers/draw_compare.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "DbAttribute.h"
#include "DbBlockReference.h"
#include "DbFiles.h"
#include "Gi/GiRecorder.h"
#include "RxInit.h"
#include "VqDxfImport.h"
#include "vqnote_runner.h"

namespace {

std::string dxfText(std::initializer_list<const char*> items) {
  std::string out;
  for (const char* item : items) {
    out += item;
    out += "\n";
  }
  return out;
}

OdDbDatabasePtr import(const std::string& text, VqDxfImportReport* pReport = nullptr) {
  odrxInitialize();
  VqDxfImportReport report;
  return vqImportDxf(text, OD_T("test.dxf"), pReport ? pReport : &report, VqDxfLimits());
}

// Block B (base point 5,5): a circle, a visible definition NAME and an invisible one SECRET;
// two references with their own values.
const std::string kAttributes =
    dxfText({"0",  "SECTION",  "2",  "BLOCKS", "0",  "BLOCK",      "2",  "B",      "70", "2",
             "10", "5",        "20", "5",      "0",  "CIRCLE",     "10", "5",      "20", "5",
             "40", "2",        "0",  "ATTDEF", "10", "5",          "20", "8",      "40", "1",
             "1",  "default",  "3",  "Name?",  "2",  "NAME",       "70", "0",      "0",  "ATTDEF",
             "10", "5",        "20", "2",      "40", "1",          "1",  "",       "3",  "Secret?",
             "2",  "SECRET",   "70", "1",      "0",  "ENDBLK",     "0",  "ENDSEC", "0",  "SECTION",
             "2",  "ENTITIES", "0",  "INSERT", "2",  "B",          "66", "1",      "10", "0",
             "20", "0",        "0",  "ATTRIB", "10", "0",          "20", "3",      "40", "1",
             "1",  "first",    "2",  "NAME",   "70", "0",          "0",  "ATTRIB", "10", "0",
             "20", "-3",       "40", "1",      "1",  "hidden one", "2",  "SECRET", "70", "1",
             "0",  "SEQEND",   "0",  "INSERT", "2",  "B",          "66", "1",      "10", "20",
             "20", "0",        "0",  "ATTRIB", "10", "20",         "20", "3",      "40", "1",
             "1",  "second",   "2",  "NAME",   "70", "0",          "0",  "ATTRIB", "10", "20",
             "20", "-3",       "40", "1",      "1",  "hidden two", "2",  "SECRET", "70", "1",
             "0",  "SEQEND",   "0",  "ENDSEC", "0",  "EOF"});

std::vector<OdDbBlockReferencePtr> references(OdDbDatabase* pDb) {
  std::vector<OdDbBlockReferencePtr> out;
  for (const OdDbObjectId& id : pDb->entityIds(pDb->getModelSpaceId())) {
    OdDbBlockReferencePtr p = OdDbBlockReference::cast(id.openObject().get());
    if (!p.isNull()) out.push_back(p);
  }
  return out;
}

std::vector<std::string> textsDrawn(const OdDbEntity* pEnt) {
  OdGiRecorder rec;
  rec.draw(pEnt);
  std::vector<std::string> out;
  for (const OdGiRecord* r : rec.ofKind(OdGiRecord::kText)) out.push_back(r->text.toUtf8());
  return out;
}

// What each reference carries: tag=value, with a * for the invisible ones.
std::vector<std::string> carried(OdDbDatabase* pDb) {
  std::vector<std::string> out;
  for (const OdDbBlockReferencePtr& ref : references(pDb)) {
    std::string line;
    for (unsigned i = 0; i < ref->numAttributes(); ++i) {
      const OdDbAttribute* a = ref->attributeAt(i);
      line += a->tag().toUtf8() + "=" + a->textString().toUtf8() + (a->isInvisible() ? "* " : " ");
    }
    out.push_back(line);
  }
  return out;
}

const std::vector<std::string> kCarried = {"NAME=first SECRET=hidden one* ",
                                           "NAME=second SECRET=hidden two* "};

TEST(DxfAttributes, TheReferenceOwnsThemAndDrawsTheVisibleOnes) {
  VqDxfImportReport report;
  OdDbDatabasePtr db = import(kAttributes, &report);
  EXPECT_EQ(report.imported.at("ATTRIB"), 4);
  EXPECT_EQ(report.skippedLine(), "");
  // Only the two references stand in model space: no loose texts.
  EXPECT_EQ(db->entityIds(db->getModelSpaceId()).size(), 2u);
  EXPECT_EQ(carried(db.get()), kCarried);
  const std::vector<OdDbBlockReferencePtr> refs = references(db.get());
  ASSERT_EQ(refs.size(), 2u);
  // The circle and the visible value; neither the definitions' tags nor the invisible value.
  EXPECT_EQ(textsDrawn(refs[0].get()), std::vector<std::string>({"first"}));
  EXPECT_EQ(textsDrawn(refs[1].get()), std::vector<std::string>({"second"}));
  OdGiRecorder rec;
  rec.draw(refs[1].get());
  ASSERT_EQ(rec.ofKind(OdGiRecord::kCircle).size(), 1u);
  EXPECT_NEAR(rec.ofKind(OdGiRecord::kCircle)[0]->center.x, 20, 1e-9);
  // The value stays where the file put it (world coordinates, not the block's).
  EXPECT_NEAR(rec.ofKind(OdGiRecord::kText)[0]->position.x, 20, 1e-9);
  // The definitions are in the block, with their prompts, and draw their tags on their own.
  std::vector<std::string> defs;
  for (const OdDbObjectId& id : db->entityIds(db->getBlockId(OD_T("B")))) {
    OdDbAttributeDefinitionPtr d = OdDbAttributeDefinition::cast(id.openObject().get());
    if (d.isNull()) continue;
    defs.push_back(d->tag().toUtf8() + ":" + d->prompt().toUtf8() + ":" + d->textString().toUtf8() +
                   ":" + std::to_string(d->flags()));
    EXPECT_EQ(textsDrawn(d.get()), std::vector<std::string>({d->tag().toUtf8()}));
  }
  EXPECT_EQ(defs, std::vector<std::string>({"NAME:Name?:default:0", "SECRET:Secret?::1"}));
}

TEST(DxfAttributes, MovedCopiedAndWrittenBackWithTheReference) {
  OdDbDatabasePtr db = import(kAttributes);
  std::vector<OdDbBlockReferencePtr> refs = references(db.get());
  ASSERT_EQ(refs.size(), 2u);
  // A copy (through the reference's DWG filing) carries the attributes.
  OdDbBlockReferencePtr copy = OdDbBlockReference::cast(refs[0]->clone());
  ASSERT_FALSE(copy.isNull());
  ASSERT_EQ(copy->numAttributes(), 2u);
  EXPECT_EQ(copy->attributeAt(1)->tag(), OD_T("SECRET"));
  EXPECT_TRUE(copy->attributeAt(1)->isInvisible());
  // Moving the reference moves its attributes.
  ASSERT_EQ(copy->transformBy(OdGeMatrix3d::translation(OdGeVector3d(0, 100, 0))), eOk);
  EXPECT_NEAR(copy->attributeAt(0)->position().y, 103, 1e-9);

  std::string text;
  ASSERT_EQ(odWriteDxf(db.get(), text), eOk);
  // ATTRIB records and SEQEND after each INSERT, the definitions in the block.
  size_t attribs = 0, seqends = 0, attdefs = 0;
  for (size_t at = text.find("\nATTRIB\r\n"); at != std::string::npos;
       at = text.find("\nATTRIB\r\n", at + 1))
    ++attribs;
  for (size_t at = text.find("\nSEQEND\r\n"); at != std::string::npos;
       at = text.find("\nSEQEND\r\n", at + 1))
    ++seqends;
  for (size_t at = text.find("\nATTDEF\r\n"); at != std::string::npos;
       at = text.find("\nATTDEF\r\n", at + 1))
    ++attdefs;
  EXPECT_EQ(attribs, 4u);
  EXPECT_EQ(seqends, 2u);
  EXPECT_EQ(attdefs, 2u);
  // Read back, they are the same; written again, the text is the same.
  OdDbDatabasePtr back = import(text);
  EXPECT_EQ(carried(back.get()), kCarried);
  std::string again;
  ASSERT_EQ(odWriteDxf(back.get(), again), eOk);
  EXPECT_EQ(again, text);

  // ezdxf reads the attributes back and finds nothing to audit.
  vqtest::TempDir dir;
  const std::string file = dir.file("attributes.dxf");
  ASSERT_EQ(odSaveDxf(db.get(), OdString(file.c_str())), eOk);
  const std::string script =
      "import sys\n"
      "try:\n"
      "    import ezdxf\n"
      "    from ezdxf import recover\n"
      "except ImportError:\n"
      "    sys.exit(77)\n"
      "doc, auditor = recover.readfile(sys.argv[1])\n"
      "more = doc.audit()\n"
      "print('errors=%d' % (len(auditor.errors) + len(more.errors)))\n"
      "for e in doc.modelspace().query('INSERT'):\n"
      "    print(' '.join('%s=%s%s' % (a.dxf.tag, a.dxf.text, '*' if a.is_invisible else '')\n"
      "                   for a in e.attribs))\n"
      "b = doc.blocks.get('B')\n"
      "print(' '.join('%s:%s' % (d.dxf.tag, d.dxf.prompt) for d in b.query('ATTDEF')))\n";
  const vqtest::RunResult r = vqtest::runProgram("/usr/bin/python3", {"-c", script, file});
  if (r.exitCode == 77) GTEST_SKIP() << "python3-ezdxf is not installed";
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "errors=0\nNAME=first SECRET=hidden one*\nNAME=second SECRET=hidden two*\n"
            "NAME:Name? SECRET:Secret?\n");
}

}  // namespace
