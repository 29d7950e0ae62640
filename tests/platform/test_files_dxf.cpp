// Whole-database DXF: the standard section structure, reading it back, and (when the Python
// DXF library is installed) that another DXF reader opens the file without complaint.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbLayerTableRecord.h"
#include "DbProxyEntity.h"
#include "OdError.h"
#include "db_classes.h"

namespace {

// Writes a small drawing as DXF, checks the text item by item, and reads it back to compare
// layers, blocks, entities and handles. SetUp builds the same drawing for each fixture test,
// write() turns it into text, and items() splits that text into code and value pairs. Several
// tests unregister the test classes between writing and reading, to see what becomes of entities
// whose class is unknown. Others feed in broken or cut text, go through real files, or hand the
// result to a Python reader. The last test needs no fixture and compares how DXF versions spell
// non-ASCII text.
class DxfFiles : public ::testing::Test {
 protected:
  // Registration comes first because DbTestNote objects are created below. Model space and paper
  // space get one note each and the block Detail gets a plain OdDbEntity, so later tests expect
  // two notes and one entity in each block.
  void SetUp() override {
    dbTestRegisterClasses();
    m_pDb = OdDbDatabase::createObject();
    m_notes = m_pDb->addLayer(OD_T("Notes"), 3);
    m_pDb->addLayer(OD_T("Other"), 5);
    m_block = m_pDb->addBlock(OD_T("Detail"));
    DbTestNotePtr a = DbTestNote::createObject();
    // Differs from the empty string that the constructor leaves, so a test can tell whether the
    // record was read or only the DXF fields of the class.
    a->m_text = OD_T("not in DXF");
    m_modelNote = m_pDb->addEntity(a, m_pDb->getModelSpaceId());
    a->setLayer(m_notes);
    a->setColorIndex(6);
    m_pDb->addEntity(DbTestNote::createObject(), m_pDb->getPaperSpaceId());
    m_pDb->addEntity(OdDbEntity::createObject(), m_block);
  }
  // Runs even when an ASSERT ends a test between unregistering and registering, so the next test
  // finds the classes in place.
  void TearDown() override { dbTestRegisterClasses(); }

  // A failed write is reported with the writer's message but does not stop the test. Each call
  // writes m_pDb anew, so two calls on an unchanged drawing are expected to give equal text.
  std::string write() {
    std::string text;
    OdString error;
    EXPECT_EQ(odWriteDxf(m_pDb, text, &error), eOk) << error.toUtf8();
    return text;
  }

  // The (code, value) items of a DXF text.
  static std::vector<std::pair<int, std::string>> items(const std::string& text) {
    OdDbDxfTextReaderPtr pR = OdDbDxfTextReader::createObject(nullptr);
    EXPECT_EQ(pR->setText(text), eOk);
    std::vector<std::pair<int, std::string>> out;
    // A negative code marks the end of the text. Values are taken as strings for numeric codes
    // too, so colour 6 is compared as "6".
    for (int code; (code = pR->nextItem()) >= 0;) out.emplace_back(code, pR->rdString().toUtf8());
    return out;
  }

  OdDbDatabasePtr m_pDb;
  OdDbObjectId m_notes;
  OdDbObjectId m_block;
  OdDbObjectId m_modelNote;
};

TEST_F(DxfFiles, SectionsComeInTheStandardOrder) {
  const auto all = items(write());
  std::vector<std::string> sections;
  // A section starts with the item (0, SECTION) followed by (2, name). The bound is written i + 1
  // < size because size - 1 would wrap around for an empty list.
  for (size_t i = 0; i + 1 < all.size(); ++i)
    if (all[i].first == 0 && all[i].second == "SECTION" && all[i + 1].first == 2)
      sections.push_back(all[i + 1].second);
  EXPECT_EQ(sections, (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES",
                                                "OBJECTS"}));
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), std::make_pair(0, std::string("EOF")));
  // Items 0 and 1 open the HEADER section, so the first variable name is item 2 and its value item
  // 3. AC1021 is what a write without options gives, the same header as kDxfR2007 below.
  EXPECT_EQ(all[2], std::make_pair(9, std::string("$ACADVER")));
  EXPECT_EQ(all[3], std::make_pair(1, std::string("AC1021")));
}

TEST_F(DxfFiles, ClassesListTheApplicationClassesWithTheirRegistration) {
  const auto all = items(write());
  size_t at = 0;
  while (at < all.size() && !(all[at].first == 0 && all[at].second == "CLASS")) ++at;
  // When no CLASS item was found, at equals the size and this stops the test before the indexing
  // below.
  ASSERT_LT(at + 8, all.size());
  EXPECT_EQ(all[at + 1], std::make_pair(1, std::string("DBTESTNOTE")));
  EXPECT_EQ(all[at + 2], std::make_pair(2, std::string("DbTestNote")));
  EXPECT_EQ(all[at + 3], std::make_pair(3, std::string("\"DbTest\"")));
  EXPECT_EQ(all[at + 4], std::make_pair(90, std::string("1")));
  EXPECT_EQ(all[at + 5], std::make_pair(91, std::string("2"))) << "two instances";
  // The count covers the notes in model space and paper space; the plain OdDbEntity in Detail is
  // not one of them.
  int classes = 0;
  for (const auto& it : all) classes += it.first == 0 && it.second == "CLASS";
  EXPECT_EQ(classes, 1) << "the platform's own classes are not listed";
}

TEST_F(DxfFiles, EntitiesCarryTheirCommonDataAndMarkers) {
  const auto all = items(write());
  size_t at = 0;
  while (at < all.size() && !(all[at].first == 0 && all[at].second == "DBTESTNOTE")) ++at;
  // The search stops at the first note in the text. The handle compared below shows that it is the
  // one in model space.
  ASSERT_LT(at + 7, all.size());
  char handle[32];
  // DXF handles are hexadecimal, here in upper case without leading zeros. The cast makes the
  // argument match %llX.
  std::snprintf(handle, sizeof handle, "%llX",
                static_cast<unsigned long long>(m_modelNote.handle()));
  EXPECT_EQ(all[at + 1], std::make_pair(5, std::string(handle)));
  // Only the group code of the owner reference is fixed here, not the handle it holds.
  EXPECT_EQ(all[at + 2].first, 330);
  EXPECT_EQ(all[at + 3], std::make_pair(100, std::string("AcDbEntity")));
  EXPECT_EQ(all[at + 4], std::make_pair(8, std::string("Notes")));
  EXPECT_EQ(all[at + 5], std::make_pair(62, std::string("6")));
  EXPECT_EQ(all[at + 6], std::make_pair(100, std::string("DbTestNote")));
}

TEST_F(DxfFiles, ReadingBackRestoresLayersBlocksAndEntities) {
  // Starts at -1 so that a 0 afterwards proves the reader set it.
  int skipped = -1;
  OdDbDatabasePtr pBack = odReadDxf(write(), &skipped);
  EXPECT_EQ(skipped, 0);
  // Notes and Other, and the layer 0 that a database has without being asked.
  EXPECT_EQ(pBack->layerIds().length(), 3u);
  const OdDbObjectId other = pBack->getLayerId(OD_T("Other"));
  ASSERT_FALSE(other.isNull());
  EXPECT_EQ(OdDbLayerTableRecord::cast(other.openObject().get())->colorIndex(), 5);
  EXPECT_EQ(pBack->entityIds(pBack->getModelSpaceId()).length(), 1u);
  EXPECT_EQ(pBack->entityIds(pBack->getPaperSpaceId()).length(), 1u);
  const OdDbObjectId block = pBack->getBlockId(OD_T("Detail"));
  ASSERT_FALSE(block.isNull());
  EXPECT_EQ(pBack->entityIds(block).length(), 1u);
  const OdDbObjectId id = pBack->entityIds(pBack->getModelSpaceId())[0];
  EXPECT_EQ(id.handle(), m_modelNote.handle()) << "handles are kept";
  DbTestNotePtr pNote = DbTestNote::cast(id.openObject().get());
  ASSERT_FALSE(pNote.isNull());
  EXPECT_EQ(pNote->layer(), OdString(OD_T("Notes")));
  EXPECT_EQ(pNote->colorIndex(), 6);
  // The class files only its marker in DXF; the record written beside it brings the rest.
  EXPECT_EQ(pNote->m_text, OdString(OD_T("not in DXF")));
  // What was read is written again as it was.
  std::string again;
  // Has to run before the new note is added below, which would change the text. Comparing whole
  // texts also catches differences in order or handles that the checks above do not look at.
  EXPECT_EQ(odWriteDxf(pBack, again, nullptr), eOk);
  EXPECT_EQ(again, write());
  // A new object does not take a handle of the text.
  EXPECT_FALSE(pBack->addEntity(DbTestNote::createObject()).isNull());
}

// The text without the record subclasses, as DXF was written before records were carried.
std::string withoutRecords(std::string text) {
  // Erases from the record's marker up to the next "  0" group, which starts the next object, so
  // the record must be the last subclass of its object. Each pass removes the marker it found, so
  // the loop ends.
  for (size_t at; (at = text.find("100\r\nVQObjectRecord\r\n")) != std::string::npos;)
    text.erase(at, text.find("  0\r\n", at) - at);
  return text;
}

TEST_F(DxfFiles, EntitiesOfUnknownClassesAreKeptAsProxiesOfTheirRecords) {
  const std::string text = write();
  // The drawing holds notes, so it is let go before their class is unregistered.
  m_pDb.release();
  dbTestUnregisterClasses();
  int skipped = -1;
  OdDbDatabasePtr pBack = odReadDxf(text, &skipped);
  EXPECT_EQ(skipped, 0);
  ASSERT_EQ(pBack->entityIds(pBack->getModelSpaceId()).length(), 1u);
  EXPECT_EQ(pBack->entityIds(pBack->getBlockId(OD_T("Detail"))).length(), 1u);
  OdDbProxyEntityPtr pProxy =
      OdDbProxyEntity::cast(pBack->entityIds(pBack->getModelSpaceId())[0].openObject().get());
  ASSERT_FALSE(pProxy.isNull());
  // The proxy reports the class name DbTestNote, not the DXF name DBTESTNOTE under which the
  // entity stands in the text.
  EXPECT_EQ(pProxy->originalClassName(), OdString(OD_T("DbTestNote")));
  EXPECT_EQ(pProxy->layer(), OdString(OD_T("Notes")));
  // Written again without the class, and read with it: the note as it was.
  std::string again;
  EXPECT_EQ(odWriteDxf(pBack, again, nullptr), eOk);
  // The proxy and its database go before the class returns, so the notes checked below can come
  // only from the text written by the proxies.
  pProxy.release();
  pBack.release();
  dbTestRegisterClasses();
  OdDbDatabasePtr pNotes = odReadDxf(again, &skipped);
  EXPECT_EQ(skipped, 0);
  DbTestNotePtr pNote =
      DbTestNote::cast(pNotes->entityIds(pNotes->getModelSpaceId())[0].openObject().get());
  ASSERT_FALSE(pNote.isNull());
  EXPECT_EQ(pNote->m_text, OdString(OD_T("not in DXF")));
  EXPECT_EQ(pNote->colorIndex(), 6);
}

TEST_F(DxfFiles, TextWithoutRecordsReadsAsBefore) {
  const std::string old = withoutRecords(write());
  // Makes sure the helper removed the records; otherwise the checks below would test the ordinary
  // reading again.
  ASSERT_EQ(old.find("VQObjectRecord"), std::string::npos);
  int skipped = -1;
  OdDbDatabasePtr pBack = odReadDxf(old, &skipped);
  EXPECT_EQ(skipped, 0);
  DbTestNotePtr pNote =
      DbTestNote::cast(pBack->entityIds(pBack->getModelSpaceId())[0].openObject().get());
  ASSERT_FALSE(pNote.isNull());
  EXPECT_TRUE(pNote->m_text.isEmpty()) << "the class's constructor's value";
  pNote.release();
  pBack.release();
  m_pDb.release();
  dbTestUnregisterClasses();
  pBack = odReadDxf(old, &skipped);
  // The two notes are skipped. The plain entity in Detail is of a platform class and is still
  // read.
  EXPECT_EQ(skipped, 2) << "no record, no class: nothing to keep";
}

TEST_F(DxfFiles, BrokenTextIsRefusedWithTheLine) {
  struct Case {
    const char* name;
    std::string text;
    const OdChar* words;
  };
  const Case cases[] = {
      {"empty", "", OD_T("no DXF data")},
      {"not a section", "  0\nLINE\n  0\nEOF\n", OD_T("line 1")},
      {"bad group code", "  0\nSECTION\nxx\nHEADER\n", OD_T("line 3")},
      {"unterminated section", "  0\nSECTION\n  2\nENTITIES\n  0\nDBTESTNOTE\n",
       OD_T("ends inside")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      odReadDxf(c.text, nullptr, OD_T("bad.dxf"));
      ADD_FAILURE() << "accepted";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eBadFileFormat);
      // find() gives -1 when the words are absent, so anything else means that the message holds
      // them.
      EXPECT_NE(e.description().find(c.words), -1) << e.description().toUtf8();
      EXPECT_NE(e.description().find(OD_T("bad.dxf")), -1);
    }
  }
}

TEST_F(DxfFiles, EveryTruncationEitherReadsOrIsRefused) {
  const std::string text = write();
  // Cutting at line ends keeps the text well formed up to there; anything may come back but
  // nothing may crash, and an error is always the format error.
  for (size_t len = 0; len < text.size(); len += 7) {
    // Steps of 7 do not follow the line lengths: the cut at 7 leaves "SE" of SECTION, while the
    // one at 14 falls just after its line end. An exception other than OdError is not caught and
    // fails the test.
    try {
      odReadDxf(text.substr(0, len));
    } catch (const OdError& e) {
      ASSERT_EQ(e.code(), eBadFileFormat) << len;
    }
  }
}

TEST_F(DxfFiles, SaveDxfWritesTheFileSafely) {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/dxf-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string path = dir + "/drawing.dxf";
  ASSERT_EQ(odSaveDxf(m_pDb, OdString(path.c_str())), eOk);
  int skipped = -1;
  OdDbDatabasePtr pBack = odLoadDxf(OdString(path.c_str()), &skipped);
  EXPECT_EQ(pBack->entityIds(pBack->getModelSpaceId()).length(), 1u);
  // The directory "none" does not exist. The failure comes back as a result code and is not
  // thrown.
  EXPECT_EQ(odSaveDxf(m_pDb, OdString((dir + "/none/x.dxf").c_str())), eFileError);
  std::remove(path.c_str());
  // rmdir removes only an empty directory, so its success shows that neither save left anything
  // beside the drawing, which was removed just before.
  EXPECT_EQ(rmdir(dir.c_str()), 0) << "no temporary file left behind";
}

// Another DXF reader: the Debian package python3-ezdxf. Its strict reader and its auditor must
// accept the file.
TEST_F(DxfFiles, AnotherDxfReaderOpensTheFile) {
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-ezdxf is not installed";
  char pattern[] = "/tmp/dxf-ezdxf-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string path = dir + "/drawing.dxf";
  ASSERT_EQ(odSaveDxf(m_pDb, OdString(path.c_str())), eOk);
  const std::string script = dir + "/check.py";
  FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // A failed assert raises an exception, and Python then exits with a nonzero status that reaches
  // rc. The layer list is cut to three names, so further layers after them would not matter.
  std::fputs(
      "import sys, ezdxf\n"
      "from ezdxf import recover\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "assert [l.dxf.name for l in doc.layers][:3] == ['0', 'Notes', 'Other'], list(doc.layers)\n"
      "assert 'Detail' in [b.name for b in doc.blocks]\n"
      "assert len(doc.modelspace()) == 1\n"
      "doc2, auditor = recover.readfile(sys.argv[1])\n"
      "assert not auditor.has_errors, [e.message for e in auditor.errors]\n",
      f);
  std::fclose(f);
  const int rc = std::system(("/usr/bin/python3 " + script + " " + path).c_str());
  std::remove(script.c_str());
  std::remove(path.c_str());
  rmdir(dir.c_str());
  // Checked after the clean-up, so the files are removed even when the script fails.
  EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

TEST(DxfVersionText, TextBefore2007IsAsciiWithEscapes) {
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  pDb->addLayer(OdString(L"W\u00e4nde \U0001F600"), 3);
  // U+1F600 lies above U+FFFF, so the escaped form needs its surrogate pair: 0xF600 remains after
  // taking off 0x10000, which gives D800 + 3D = D83D and DC00 + 200 = DE00. From R2007 on, the
  // same name is written as UTF-8.
  const struct {
    OdDb::DxfVersion version;
    const char* header;
    const char* name;
  } cases[] = {
      {OdDb::kDxfR12, "AC1009", "W\\U+00E4nde \\U+D83D\\U+DE00"},
      {OdDb::kDxfR2004, "AC1018", "W\\U+00E4nde \\U+D83D\\U+DE00"},
      {OdDb::kDxfR2007, "AC1021", "W\xc3\xa4nde \xf0\x9f\x98\x80"},
      {OdDb::kDxfR2018, "AC1032", "W\xc3\xa4nde \xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    OdDxfWriteOptions options;
    options.version = c.version;
    std::string text;
    ASSERT_EQ(odWriteDxf(pDb, text, nullptr, options), eOk);
    EXPECT_NE(text.find(std::string("$ACADVER\r\n  1\r\n") + c.header + "\r\n"), std::string::npos);
    // The line ends on both sides make this match the whole value, so a name with extra or missing
    // characters at either end is not found.
    EXPECT_NE(text.find(std::string("\r\n") + c.name + "\r\n"), std::string::npos);
    // R12 has no subclass markers, handles or block records.
    const bool r12 = c.version == OdDb::kDxfR12;
    // Comparing "not found" with r12 checks both directions: the text must be absent from R12 and
    // present in each later version of the table.
    EXPECT_EQ(text.find("AcDbEntity") == std::string::npos, r12);
    EXPECT_EQ(text.find("BLOCK_RECORD") == std::string::npos, r12);
    EXPECT_EQ(text.find("$HANDSEED") == std::string::npos, r12);
  }
  OdDb::DxfVersion v = OdDb::kDxfCurrent;
  // Names are accepted in lower case as well, though odDxfVersionName gives them with a capital R.
  EXPECT_TRUE(odDxfVersionFromName(OD_T("r2013"), v));
  EXPECT_EQ(v, OdDb::kDxfR2013);
  EXPECT_FALSE(odDxfVersionFromName(OD_T("R14"), v));
  EXPECT_EQ(odDxfVersionName(OdDb::kDxfR2010), OdString(OD_T("R2010")));
}

}  // namespace
