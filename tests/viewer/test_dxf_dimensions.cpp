// DIMENSION, LEADER, line types and line weights of other programs' DXF: what the import makes
// of them and what a DXF written back holds (their pictures are compared with ezdxf's in
// tests/readers/draw_compare.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "DbBlockTableRecord.h"
#include "DbDimension.h"
#include "DbFiles.h"
#include "DbLayerTableRecord.h"
#include "DbLine.h"
#include "DbLinetypeTableRecord.h"
#include "DbMText.h"
#include "DbSolid.h"
#include "DbText.h"
#include "RxInit.h"
#include "VqDxfImport.h"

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

std::string dxfOf(OdDbDatabase* pDb) {
  std::string text;
  EXPECT_EQ(odWriteDxf(pDb, text), eOk);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

template <class T>
OdSmartPtr<T> firstOf(OdDbDatabase* pDb, const OdDbObjectId& block) {
  for (const OdDbObjectId& id : pDb->entityIds(block)) {
    OdSmartPtr<T> p = T::cast(id.openObject().get());
    if (!p.isNull()) return p;
  }
  return OdSmartPtr<T>();
}

// A rotated dimension of (0,0)-(100,0) with its line at y = -15, in a file without its block.
const std::string kDimension =
    dxfText({"0",  "DIMENSION", "8",  "0",   "3",  "Standard", "10", "100",   "20", "-15",
             "11", "50",        "21", "-15", "70", "32",       "1",  "<> mm", "13", "0",
             "23", "0",         "14", "100", "24", "0",        "50", "0"});

std::string entities(const std::string& items) {
  return dxfText({"0", "SECTION", "2", "ENTITIES"}) + items + dxfText({"0", "ENDSEC", "0", "EOF"});
}

TEST(DxfDimensions, WithoutABlockTheDefinitionPointsMakeThePicture) {
  const std::string styles = dxfText(
      {"0",   "SECTION",  "2",  "TABLES", "0",   "TABLE",  "2",  "DIMSTYLE", "0",  "DIMSTYLE",
       "2",   "Standard", "41", "4",      "140", "5",      "42", "1",        "44", "2",
       "271", "1",        "78", "0",      "0",   "ENDTAB", "0",  "ENDSEC"});
  OdDbDatabasePtr db = import(styles + entities(kDimension));
  OdDbDimensionPtr dim = firstOf<OdDbDimension>(db.get(), db->getModelSpaceId());
  ASSERT_FALSE(dim.isNull());
  const OdDbObjectId block = dim->dimBlockId();
  ASSERT_FALSE(block.isNull());
  // Two extension lines from 1 off the points to 2 past the dimension line, the line itself,
  // two arrowheads of the style's size 4 and the text of the style's height.
  int lines = 0, heads = 0;
  for (const OdDbObjectId& id : db->entityIds(block)) {
    OdDbObjectPtr pObj = id.openObject();
    if (OdDbLine* l = OdDbLine::cast(pObj.get()).get()) {
      ++lines;
      if (l->startPoint().x == 0 && l->endPoint().x == 0) {
        EXPECT_NEAR(l->startPoint().y, -1, 1e-9);
        EXPECT_NEAR(l->endPoint().y, -17, 1e-9);
      }
    } else if (OdDbSolid* s = OdDbSolid::cast(pObj.get()).get()) {
      ++heads;
      OdGePoint3d tip, back;
      s->getPointAt(0, tip);
      s->getPointAt(1, back);
      EXPECT_NEAR(std::fabs(tip.x - back.x), 4, 1e-9);
    } else if (OdDbText* t = OdDbText::cast(pObj.get()).get()) {
      EXPECT_EQ(t->textString(), OD_T("100.0 mm"));  // one decimal (271), "<>" replaced
    }
  }
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(heads, 2);
  // Written back: the dimension names the block the import made, and keeps its definition.
  dim.release();
  const std::string text = dxfOf(db.get());
  EXPECT_NE(text.find("\nDIMENSION\n"), std::string::npos);
  EXPECT_NE(text.find("\n  2\n*D1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  1\n<> mm\n"), std::string::npos);
  EXPECT_NE(text.find("AcDbRotatedDimension\n 13\n0\n 23\n0\n 14\n100\n"), std::string::npos)
      << text;
}

TEST(DxfDimensions, AFilesBlockIsThePictureAsItIs) {
  const std::string blocks =
      dxfText({"0",  "SECTION", "2",  "BLOCKS", "0",  "BLOCK", "2", "*D7",    "70", "1",
               "10", "0",       "20", "0",      "0",  "LINE",  "8", "0",      "10", "3",
               "20", "4",       "11", "5",      "21", "6",     "0", "ENDBLK", "0",  "ENDSEC"});
  std::string dim = kDimension;
  dim.insert(dim.find("3\nStandard"), "2\n*D7\n");
  OdDbDatabasePtr db = import(blocks + entities(dim));
  OdDbDimensionPtr p = firstOf<OdDbDimension>(db.get(), db->getModelSpaceId());
  ASSERT_FALSE(p.isNull());
  EXPECT_EQ(p->dimBlockId(), db->getBlockId(OD_T("*D7")));
  EXPECT_EQ(db->entityIds(p->dimBlockId()).size(), 1u);  // nothing added to the file's block
  OdDbExtents ext;
  ASSERT_EQ(p->getGeomExtents(ext), eOk);
  EXPECT_EQ(ext.minPoint(), OdGePoint3d(3, 4, 0));
  EXPECT_EQ(ext.maxPoint(), OdGePoint3d(5, 6, 0));
}

TEST(DxfDimensions, ALeaderKeepsItsAnnotationWhereverItComes) {
  // The leader names its text by handle 2A; once before the text, once after it.
  const std::string mtext = dxfText(
      {"0", "MTEXT", "5", "2A", "8", "0", "10", "40", "20", "20", "40", "2.5", "1", "NOTE"});
  const std::string leader =
      dxfText({"0", "LEADER", "8", "0",  "3", "Standard", "71", "1",  "73", "0",   "76",
               "2", "10",     "0", "20", "0", "10",       "38", "20", "20", "340", "2A"});
  for (const std::string& items : {leader + mtext, mtext + leader}) {
    OdDbDatabasePtr db = import(entities(items));
    OdDbLeaderPtr l = firstOf<OdDbLeader>(db.get(), db->getModelSpaceId());
    OdDbMTextPtr t = firstOf<OdDbMText>(db.get(), db->getModelSpaceId());
    ASSERT_FALSE(l.isNull());
    ASSERT_FALSE(t.isNull());
    EXPECT_EQ(l->annotation(), t->objectId());
    EXPECT_EQ(l->vertices().size(), 2u);
    EXPECT_NEAR(l->arrowSize(), 2.5, 1e-12);  // the default style's
    char handle[32];
    std::snprintf(handle, sizeof handle, "%llX",
                  static_cast<unsigned long long>(t->objectId().handle()));
    l.release();
    t.release();
    const std::string text = dxfOf(db.get());
    EXPECT_NE(text.find("\n340\n" + std::string(handle) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("AcDbLeader\n  3\nStandard\n 71\n1\n 72\n0\n 73\n0\n"), std::string::npos);
  }
  // A handle that names nothing leaves the leader without an annotation, written as none.
  OdDbDatabasePtr db = import(entities(leader));
  const std::string text = dxfOf(db.get());
  EXPECT_EQ(text.find("\n340\n"), std::string::npos);
  EXPECT_NE(text.find("AcDbLeader\n  3\nStandard\n 71\n1\n 72\n0\n 73\n3\n"), std::string::npos);
}

TEST(DxfDimensions, LineTypesJoinTheDrawingWhenNamedAndGoBackWithTheirPatterns) {
  const std::string tables = dxfText(
      {"0",   "SECTION",    "2",   "TABLES",     "0",  "TABLE",  "2",  "LTYPE",   "0",  "LTYPE",
       "2",   "DASHED",     "3",   "Dashed __",  "72", "65",     "73", "2",       "40", "0.75",
       "49",  "0.5",        "74",  "0",          "49", "-0.25",  "74", "0",       "0",  "LTYPE",
       "2",   "UNUSED",     "72",  "65",         "73", "1",      "40", "1",       "49", "1",
       "0",   "LTYPE",      "2",   "Continuous", "72", "65",     "73", "0",       "40", "0",
       "0",   "ENDTAB",     "0",   "TABLE",      "2",  "LAYER",  "0",  "LAYER",   "2",  "0",
       "6",   "Continuous", "370", "35",         "0",  "LAYER",  "2",  "AXES",    "6",  "DASHED",
       "370", "-3",         "0",   "ENDTAB",     "0",  "ENDSEC", "0",  "SECTION", "2",  "HEADER",
       "9",   "$LTSCALE",   "40",  "2.5",        "0",  "ENDSEC"});
  const std::string lines =
      dxfText({"0",   "LINE", "8",  "AXES", "10", "0", "20", "0",      "11", "9",
               "21",  "0",    "0",  "LINE", "8",  "0", "6",  "DASHED", "48", "0.5",
               "370", "211",  "10", "0",    "20", "1", "11", "9",      "21", "1"});
  OdDbDatabasePtr db = import(tables + entities(lines));
  EXPECT_EQ(db->ltscale(), 2.5);
  // Only the line type in use is in the drawing (the table's others take no handles).
  ASSERT_EQ(db->linetypeIds().size(), 1u);
  EXPECT_TRUE(db->getLinetypeId(OD_T("UNUSED")).isNull());
  OdDbLayerTableRecordPtr zero =
      OdDbLayerTableRecord::cast(db->getLayerZeroId().openObject().get());
  EXPECT_EQ(zero->lineWeight(), OdDb::kLnWt035);
  EXPECT_TRUE(zero->linetypeId().isNull());
  zero.release();
  const std::string text = dxfOf(db.get());
  EXPECT_NE(text.find("\n  2\nDASHED\n 70\n0\n  3\nDashed __\n 72\n65\n 73\n2\n 40\n0.75\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  2\nAXES\n"), std::string::npos);
  EXPECT_NE(text.find("\n  6\nDASHED\n370\n211\n 48\n0.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  9\n$LTSCALE\n 40\n2.5\n"), std::string::npos);
}

}  // namespace
