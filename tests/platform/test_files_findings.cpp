// Inputs that fuzzing found, each kept as a case: text holding U+0000, values that are not
// finite numbers, normals whose length overflows, and a DXF block without a name. Every value
// that a filer writes reads back equal, and everything else is refused with where it broke.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DbArc.h"
#include "DbBlockTableRecord.h"
#include "DbCircle.h"
#include "DbDatabase.h"
#include "DbEllipse.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbHatch.h"
#include "DbLayerTableRecord.h"
#include "DbPolyline.h"
#include "DbText.h"
#include "Ge/GeMatrix3d.h"
#include "OdError.h"
#include "db_classes.h"

namespace {

// Feeds damaged drawings and DXF texts to the readers, and values that cannot be stored to the
// writers, and checks that they are refused with an error naming the place or that just the bad
// entity is left out. The binary cases save a drawing with values that are easy to find, overwrite
// the bytes of one value and renew the checksum, so that the reader gets as far as the value
// itself. The DXF cases are literal texts whose line numbers appear in the expected messages.
// Inputs can also be stored as fuzz findings on request.
typedef std::vector<OdUInt8> Bytes;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// Passes every component test, but its length overflows to infinity.
const OdGeVector3d kHugeNormal(2e154, 1e154, 0);

// The last four bytes of a drawing hold the CRC-32 of all bytes before them, lowest byte first:
// 0x11223344 is stored as 44 33 22 11. Call this after the last change to the bytes; b must hold
// at least four.
void fixChecksum(Bytes& b) {
  const OdUInt32 crc = odCrc32(b.data(), b.size() - 4);
  for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = OdUInt8(crc >> (8 * i));
}

// Where the UTF-16 units of text start in the bytes (the first time).
size_t findUtf16(const Bytes& b, const std::wstring& text) {
  // Each character becomes one unit, low byte first, so 'f' is searched for as 66 00. The text
  // must stay within U+FFFF, since no surrogate pairs are made. Callers must check for npos before
  // using the result as an index.
  Bytes units;
  for (wchar_t c : text) {
    units.push_back(OdUInt8(c & 0xFF));
    units.push_back(OdUInt8(c >> 8));
  }
  const auto it = std::search(b.begin(), b.end(), units.begin(), units.end());
  return it == b.end() ? std::string::npos : static_cast<size_t>(it - b.begin());
}

// Compares the eight bytes of the double in this machine's byte order, so only a value stored bit
// for bit is found, and only its first place.
size_t findDouble(const Bytes& b, double v) {
  OdUInt8 bits[8];
  std::memcpy(bits, &v, 8);
  const auto it = std::search(b.begin(), b.end(), bits, bits + 8);
  return it == b.end() ? std::string::npos : static_cast<size_t>(it - b.begin());
}

// Overwrites in place, so sizes and the offsets of later fields stay as they were. The caller must
// make sure that eight bytes follow at.
void putDouble(Bytes& b, size_t at, double v) {
  std::memcpy(&b[at], &v, 8);
}

// Where fuzz inputs are kept (see fuzz/README.md); set VQ_WRITE_FINDINGS=1 to write the
// inputs these tests make there again.
void keepFinding(const char* harness, const char* name, const void* data, size_t size) {
  if (!std::getenv("VQ_WRITE_FINDINGS")) return;
  std::string file = __FILE__;
  // The source path up to the last "/tests/" is taken as the root, so /src/tests/platform/a.cpp
  // leads to /src/fuzz/findings. The harness directory must already exist, because a stream that
  // cannot open its file writes nothing and reports nothing here.
  file = file.substr(0, file.rfind("/tests/")) + "/fuzz/findings/" + harness + "/" + name;
  std::ofstream(file, std::ios::binary)
      .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

class Findings : public ::testing::Test {
 protected:
  void SetUp() override { dbTestRegisterClasses(); }
  void TearDown() override { dbTestRegisterClasses(); }

  // A drawing with a user block, a layer and a test note with recognisable values.
  static OdDbDatabasePtr drawing() {
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    pDb->addLayer(OD_T("Marked"), 3);
    pDb->addBlock(OD_T("Detail"));
    DbTestNotePtr pNote = DbTestNote::createObject();
    // 12345.25 has an exact binary form and is unlike the other numbers set here, so findDouble
    // can locate the start point by it.
    pNote->m_start.set(12345.25, 2, 3);
    pNote->m_text = OD_T("findme");
    pDb->addEntity(pNote, pDb->getModelSpaceId());
    return pDb;
  }
  static Bytes save(OdDbDatabase* pDb) {
    Bytes bytes;
    OdString error;
    EXPECT_EQ(odWriteDatabase(pDb, bytes, &error), eOk) << error.toUtf8();
    return bytes;
  }
  // The description of the error that loading bytes throws (empty when it loads).
  static std::string loadError(const Bytes& bytes, OdResult expected = eBadFileFormat) {
    // An empty result means that the bytes loaded. The error code is checked only when something
    // is thrown, so a caller that expects a refusal must also look for words in the result, which
    // an empty string cannot hold.
    try {
      odReadDatabase(bytes.data(), bytes.size(), OD_T("finding.vqd"));
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), expected);
      return e.description().toUtf8();
    }
    return std::string();
  }
};

// ---- U+0000 in strings ------------------------------------------------------------------------

TEST_F(Findings, AStringHoldingUPlus0000IsRefusedWhereverItIsRead) {
  struct Case {
    const char* name;
    std::wstring text;  // a string of the saved drawing
    size_t unit;        // which of its characters becomes U+0000
    const char* where;  // what the error must name
  };
  const Case cases[] = {
      {"class name", L"DbTestNote", 0, "class table entry"},
      {"layer name", L"Marked", 2, "class OdDbLayerTableRecord"},
      {"block name", L"Detail", 5, "class OdDbBlockTableRecord"},
      {"note text", L"findme", 3, "class DbTestNote"},
  };
  // Saved once and copied for each case, so the damage of one case does not carry over to the
  // next.
  const Bytes saved = save(drawing());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = saved;
    const size_t at = findUtf16(b, c.text);
    ASSERT_NE(at, std::string::npos);
    // A unit takes two bytes: for unit 3 of "findme" these are at + 6 and at + 7, and the 'd'
    // becomes U+0000. The length stored with the string is not touched, so the record keeps its
    // shape.
    b[at + 2 * c.unit] = b[at + 2 * c.unit + 1] = 0;
    fixChecksum(b);
    std::string file = std::string("nul-in-") + c.name;
    std::replace(file.begin(), file.end(), ' ', '-');
    keepFinding("vqd", file.c_str(), b.data(), b.size());
    const std::string error = loadError(b);
    EXPECT_NE(error.find("U+0000"), std::string::npos) << error;
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
  }
}

TEST_F(Findings, AStringHoldingUPlus0000IsNotWrittenCutShort) {
  OdDbDatabasePtr pDb = drawing();
  DbTestNotePtr pNote = DbTestNote::createObject();
  // The length is given because a bare literal would end at the first zero: 6 characters, the zero
  // and 5 more make 12.
  pNote->m_text = OdString(L"before\0after", 12);
  pDb->addEntity(pNote, pDb->getModelSpaceId());
  Bytes bytes;
  OdString error;
  EXPECT_EQ(odWriteDatabase(pDb, bytes, &error), eInvalidInput);
  // A refused write hands back no bytes at all, so a caller cannot store half a drawing by
  // mistake.
  EXPECT_TRUE(bytes.empty());
  EXPECT_NE(error.find(OD_T("DbTestNote")), -1) << error.toUtf8();
  EXPECT_NE(error.find(OD_T("U+0000")), -1) << error.toUtf8();

  // Through the filer directly: both ways refuse, so what is written always reads back whole.
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->wrString(OdString(L"a\0b", 3));
  // The failure is read from the filer's status, since the result of wrString is not looked at.
  EXPECT_EQ(pFiler->filerStatus(), eInvalidInput);
  // A string field as the filer stores it: the count 2 in four bytes, lowest first, then the units
  // 'a' and U+0000 in two bytes each.
  const OdUInt8 record[] = {2, 0, 0, 0, 'a', 0, 0, 0};
  for (int wide = 0; wide < 2; ++wide) {
    // Starts over with the same bytes for the second reading method, so the error names field 1 at
    // byte 0 in both passes.
    pFiler->setBytes(record, sizeof record);
    if (wide) {
      EXPECT_EQ(pFiler->rdWideString(), nullptr);
    } else {
      EXPECT_TRUE(pFiler->rdString().isEmpty());
    }
    EXPECT_EQ(pFiler->filerStatus(), eBadFileFormat);
    EXPECT_NE(pFiler->errorText().find(OD_T("field 1 (a string at byte 0)")), -1)
        << pFiler->errorText().toUtf8();
  }
}

TEST_F(Findings, DxfTextHoldingUPlus0000IsRefusedBothWays) {
  const std::string texts[] = {
      std::string("  0\nSECTION\n  2\nTABLES\n  0\nLAYER\n  2\nA^@B\n  0\nENDSEC\n  0\nEOF\n"),
      std::string("  0\nSECTION\n  2\nTABLES\n  0\nLAYER\n  2\nA\0B\n  0\nENDSEC\n  0\nEOF\n", 51),
  };
  for (const std::string& text : texts) {
    keepFinding("dxf", text.find('\0') == std::string::npos ? "nul-caret" : "nul-raw", text.data(),
                text.size());
    try {
      odReadDxf(text, nullptr, OD_T("finding.dxf"));
      ADD_FAILURE() << "accepted";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eBadFileFormat);
      EXPECT_NE(e.description().find(OD_T("U+0000 (line 8)")), -1) << e.description().toUtf8();
    }
  }
  OdDbDxfTextWriterPtr pW = OdDbDxfTextWriter::createObject(nullptr);
  pW->wrString(1, OdString(L"A\0B", 3));
  EXPECT_EQ(pW->filerStatus(), eInvalidInput);
}

// ---- numbers that are not finite --------------------------------------------------------------

TEST_F(Findings, ANaNOrInfinityInADrawingFileIsRefusedNamingRecordClassAndField) {
  const Bytes saved = save(drawing());
  // This is the x of the note's start point, which is why the error is expected to speak of a 3D
  // point and not of a single number.
  const size_t at = findDouble(saved, 12345.25);
  ASSERT_NE(at, std::string::npos);
  for (double bad : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    Bytes b = saved;
    putDouble(b, at, bad);
    fixChecksum(b);
    if (std::isnan(bad)) keepFinding("vqd", "nan-in-a-point", b.data(), b.size());
    const std::string error = loadError(b);
    // Together the words tell which record, which class, which field and what is wrong with it, so
    // an error that names only some of these fails.
    for (const char* words :
         {"object record", "class DbTestNote", "a 3D point", "is not a finite number"})
      EXPECT_NE(error.find(words), std::string::npos) << words << " in: " << error;
  }
}

TEST_F(Findings, ANaNInDxfSkipsTheEntityNamingTheLineOfTheValue) {
  const std::string dxf =
      "  0\nSECTION\n  2\nENTITIES\n  0\nCIRCLE\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n"
      " 10\n0\n 20\nnan\n 30\n0\n 40\n2\n  0\nENDSEC\n  0\nEOF\n";
  keepFinding("dxf", "nan-in-a-point", dxf.data(), dxf.size());
  int skipped = -1;
  std::vector<OdString> warnings;
  OdDbDatabasePtr pDb = odReadDxf(dxf, &skipped, OD_T("finding.dxf"), &warnings);
  EXPECT_EQ(skipped, 1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].toUtf8(),
            "line 5: CIRCLE skipped: it cannot be read: Bad file format (at line 15)");
}

TEST_F(Findings, ANaNInMemoryIsNotSavedIntoAFileThatCannotBeOpened) {
  OdDbDatabasePtr pDb = drawing();
  DbTestNotePtr pNote = DbTestNote::createObject();
  // Only y is bad, so the writer has to look at each component and not just at the first.
  pNote->m_end.set(1, kNaN, 0);
  pDb->addEntity(pNote, pDb->getModelSpaceId());
  Bytes bytes;
  OdString error;
  EXPECT_EQ(odWriteDatabase(pDb, bytes, &error), eInvalidInput);
  EXPECT_NE(error.find(OD_T("class DbTestNote")), -1) << error.toUtf8();
  EXPECT_NE(error.find(OD_T("not a finite number")), -1) << error.toUtf8();
}

// ---- normals whose length overflows ----------------------------------------------------------

TEST_F(Findings, AHugeNormalIsRefusedByEveryEntity) {
  // The setters and getters are reached through function pointers because the loop holds just an
  // OdDbEntity pointer. Lambdas without captures convert to such pointers, and each casts to the
  // class that its own make() created.
  struct Case {
    const char* name;
    OdDbEntityPtr (*make)();
    OdResult (*setNormal)(OdDbEntity*, const OdGeVector3d&);
    OdGeVector3d (*normal)(const OdDbEntity*);
  };
  const Case cases[] = {
      {"circle", [] { return OdDbEntityPtr(OdDbCircle::createObject()); },
       [](OdDbEntity* p, const OdGeVector3d& n) {
         return static_cast<OdDbCircle*>(p)->setNormal(n);
       },
       [](const OdDbEntity* p) { return static_cast<const OdDbCircle*>(p)->normal(); }},
      {"arc", [] { return OdDbEntityPtr(OdDbArc::createObject()); },
       [](OdDbEntity* p, const OdGeVector3d& n) { return static_cast<OdDbArc*>(p)->setNormal(n); },
       [](const OdDbEntity* p) { return static_cast<const OdDbArc*>(p)->normal(); }},
      {"text", [] { return OdDbEntityPtr(OdDbText::createObject()); },
       [](OdDbEntity* p, const OdGeVector3d& n) { return static_cast<OdDbText*>(p)->setNormal(n); },
       [](const OdDbEntity* p) { return static_cast<const OdDbText*>(p)->normal(); }},
      {"hatch", [] { return OdDbEntityPtr(OdDbHatch::createObject()); },
       [](OdDbEntity* p, const OdGeVector3d& n) {
         return static_cast<OdDbHatch*>(p)->setNormal(n);
       },
       [](const OdDbEntity* p) { return static_cast<const OdDbHatch*>(p)->normal(); }},
      {"polyline", [] { return OdDbEntityPtr(OdDbPolyline::createObject()); },
       [](OdDbEntity* p, const OdGeVector3d& n) {
         return static_cast<OdDbPolyline*>(p)->setNormal(n);
       },
       [](const OdDbEntity* p) { return static_cast<const OdDbPolyline*>(p)->normal(); }},
      {"ellipse", [] { return OdDbEntityPtr(OdDbEllipse::createObject()); },
       [](OdDbEntity* p, const OdGeVector3d& n) {
         // The ellipse takes its normal through set(), together with a major axis. The axis (0, 0,
         // 1) is at right angles to kHugeNormal, whose z is 0, so the angle between them gives no
         // reason to refuse.
         return static_cast<OdDbEllipse*>(p)->set(OdGePoint3d::kOrigin, n, OdGeVector3d(0, 0, 1),
                                                  0.5);
       },
       [](const OdDbEntity* p) { return static_cast<const OdDbEllipse*>(p)->normal(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbEntityPtr pEnt = c.make();
    const OdGeVector3d before = c.normal(pEnt);
    // The square of 2e154 is 4e308, above the largest double of about 1.8e308, so the computed
    // length is infinite and dividing by it would give a zero vector.
    EXPECT_EQ(c.setNormal(pEnt, kHugeNormal), eInvalidInput);
    EXPECT_TRUE(c.normal(pEnt).isEqualTo(before)) << "the normal changed";
    // Whatever it holds still saves into a record that reads back.
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    ASSERT_EQ(pEnt->dwgOutFields(pFiler), eOk);
    // Reading goes on from the filer's position, which is at the end after writing.
    pFiler->rewind();
    OdDbEntityPtr pBack = c.make();
    EXPECT_EQ(pBack->dwgInFields(pFiler), eOk) << pFiler->errorText().toUtf8();
  }
}

// The test holds its entities as OdDbEntity pointers, so the class is found by trying casts. An
// entity type added to the cases below needs a line here too, or its own normal is never looked
// at.
OdGeVector3d normalOf(const OdDbEntity* p) {
  if (auto c = dynamic_cast<const OdDbCircle*>(p)) return c->normal();
  if (auto a = dynamic_cast<const OdDbArc*>(p)) return a->normal();
  if (auto t = dynamic_cast<const OdDbText*>(p)) return t->normal();
  if (auto l = dynamic_cast<const OdDbPolyline*>(p)) return l->normal();
  if (auto h = dynamic_cast<const OdDbHatch*>(p)) return h->normal();
  if (auto e = dynamic_cast<const OdDbEllipse*>(p)) return e->normal();
  return OdGeVector3d();
}

// A scaling so large that the transformed plane's normal overflows: the entity refuses the
// transformation or keeps a unit normal, and its record reads back either way.
TEST_F(Findings, ATransformationWhoseNormalOverflowsNeverLeavesABadNormal) {
  // make() is used twice for each case: for the entity that is transformed and for a fresh one
  // that reads the record back.
  struct Case {
    const char* name;
    OdDbEntityPtr (*make)();
  };
  const Case cases[] = {
      {"circle",
       [] {
         OdDbCirclePtr p = OdDbCircle::createObject();
         // The shapes get a size or content, so the scaling has real geometry to work on.
         p->setRadius(1);
         return OdDbEntityPtr(p);
       }},
      {"arc",
       [] {
         OdDbArcPtr p = OdDbArc::createObject();
         p->setRadius(1);
         return OdDbEntityPtr(p);
       }},
      {"text",
       [] {
         OdDbTextPtr p = OdDbText::createObject();
         p->setTextString(OD_T("T"));
         return OdDbEntityPtr(p);
       }},
      {"polyline",
       [] {
         OdDbPolylinePtr p = OdDbPolyline::createObject();
         p->addVertexAt(0, OdGePoint2d(0, 0));
         p->addVertexAt(1, OdGePoint2d(1, 0));
         return OdDbEntityPtr(p);
       }},
      {"hatch",
       [] {
         OdDbHatchPtr p = OdDbHatch::createObject();
         OdGePoint2dArray loop;
         loop.append(OdGePoint2d(0, 0));
         loop.append(OdGePoint2d(1, 0));
         loop.append(OdGePoint2d(0, 1));
         p->appendLoop(OdDbHatch::kPolyline, loop, OdGeDoubleArray());
         return OdDbEntityPtr(p);
       }},
      {"ellipse",
       [] {
         OdDbEllipsePtr p = OdDbEllipse::createObject();
         p->set(OdGePoint3d::kOrigin, OdGeVector3d::kZAxis, OdGeVector3d(1, 0, 0), 0.5);
         return OdDbEntityPtr(p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbEntityPtr pEnt = c.make();
    // Two plane axes scaled to a length of 1e160 would have a cross product of length 1e320,
    // beyond the range of a double. The result is not checked because refusing and accepting are
    // both allowed; what counts is the normal afterwards.
    pEnt->transformBy(OdGeMatrix3d::scaling(1e160));
    EXPECT_TRUE(normalOf(pEnt).isUnitLength()) << normalOf(pEnt).x;
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    // Both results are asked, because the entity may report eOk while the filer has noted a value
    // that it refused.
    if (pEnt->dwgOutFields(pFiler) != eOk || pFiler->filerStatus() != eOk) {
      // Refused when written (a value that is no longer finite), never written unreadable.
      EXPECT_EQ(pFiler->filerStatus(), eInvalidInput) << pFiler->errorText().toUtf8();
      continue;
    }
    pFiler->rewind();
    EXPECT_EQ(c.make()->dwgInFields(pFiler), eOk) << pFiler->errorText().toUtf8();
  }
}

TEST_F(Findings, AHugeNormalInAFileIsRefusedOrIgnoredNeverKept) {
  // A circle record with a huge normal: refused, where it used to load and save a record that
  // could not be read back.
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  OdDbCirclePtr pCircle = OdDbCircle::createObject();
  pCircle->setRadius(2);
  // Already of unit length, as 0.36 + 0.64 = 1, so the components should be stored as given and
  // 0.6 can be found in the bytes.
  pCircle->setNormal(OdGeVector3d(0, 0.6, 0.8));
  pDb->addEntity(pCircle, pDb->getModelSpaceId());
  Bytes b = save(pDb);
  const size_t at = findDouble(b, 0.6);
  ASSERT_NE(at, std::string::npos);
  // 0.6 is the y of the normal, and the three components are stored one after another as doubles,
  // so x starts eight bytes before it and z eight bytes after.
  putDouble(b, at - 8, kHugeNormal.x);
  putDouble(b, at, kHugeNormal.y);
  putDouble(b, at + 8, kHugeNormal.z);
  fixChecksum(b);
  keepFinding("vqd", "huge-normal", b.data(), b.size());
  const std::string error = loadError(b);
  EXPECT_NE(error.find("class OdDbCircle"), std::string::npos) << error;

  // The same through DXF: the entity is left out (and counted), never loaded with a normal of
  // zero length.
  const std::string dxf =
      "  0\nSECTION\n  2\nENTITIES\n  0\nCIRCLE\n  5\n2A\n100\nAcDbEntity\n  8\n0\n"
      "100\nAcDbCircle\n 10\n0\n 20\n0\n 30\n0\n 40\n2\n210\n2e154\n220\n1e154\n230\n0\n"
      "  0\nLWPOLYLINE\n  5\n2B\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n 70\n0\n"
      " 10\n0\n 20\n0\n 10\n5\n 20\n0\n210\n2e154\n220\n1e154\n230\n0\n  0\nENDSEC\n  0\nEOF\n";
  keepFinding("dxf", "huge-normal", dxf.data(), dxf.size());
  int skipped = -1;
  std::vector<OdString> warnings;
  OdDbDatabasePtr pBack = odReadDxf(dxf, &skipped, OD_T("finding.dxf"), &warnings);
  // The two entities carry the same normal but end differently: the circle is skipped, while the
  // polyline is loaded with a unit normal in its place.
  EXPECT_EQ(skipped, 1) << "the circle";
  ASSERT_EQ(warnings.size(), 1u);
  // No line of a value is named here, unlike for the NaN above: each component is finite, and only
  // the vector as a whole is refused.
  EXPECT_EQ(warnings[0].toUtf8(), "line 5: CIRCLE skipped: it cannot be read: Bad file format");
  ASSERT_EQ(pBack->entityIds(pBack->getModelSpaceId()).length(), 1u) << "the polyline";
  for (const OdDbObjectId& id : pBack->entityIds(pBack->getModelSpaceId())) {
    OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
    if (const OdDbCircle* pC = dynamic_cast<const OdDbCircle*>(pObj.get())) {
      EXPECT_TRUE(pC->normal().isUnitLength()) << "circle";
    }
    if (const OdDbPolyline* pP = dynamic_cast<const OdDbPolyline*>(pObj.get())) {
      EXPECT_TRUE(pP->normal().isUnitLength()) << "polyline";
      OdGePoint3d end;
      pP->getPointAt(1, end);
      // The second vertex is (5, 0), so it must lie 5 from the origin. A distance is compared
      // because the direction in space depends on the normal that was used instead.
      EXPECT_NEAR(end.distanceTo(OdGePoint3d::kOrigin), 5.0, 1e-9) << "the geometry collapsed";
    }
  }
  // And whatever loaded saves and loads again.
  const Bytes again = save(pBack);
  // An empty string means that the bytes loaded without an error.
  EXPECT_TRUE(loadError(again).empty());
}

// ---- a DXF block without a name ---------------------------------------------------------------

TEST_F(Findings, AnEntityInABlockWithoutANameIsSkippedNotReadForEver) {
  const std::string dxf =
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n 70\n0\n"
      "  0\nCIRCLE\n  8\n0\n100\nAcDbCircle\n 10\n0\n 20\n0\n 30\n0\n 40\n1\n"
      "  0\nDBTESTNOTE\n  8\n0\n  0\nENDBLK\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n  0\nCIRCLE\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n"
      " 10\n0\n 20\n0\n 30\n0\n 40\n1\n  0\nENDSEC\n  0\nEOF\n";
  keepFinding("dxf", "nameless-block", dxf.data(), dxf.size());
  int skipped = -1;
  std::vector<OdString> warnings;
  OdDbDatabasePtr pDb = odReadDxf(dxf, &skipped, OD_T("finding.dxf"), &warnings);
  EXPECT_EQ(skipped, 2) << "both entities of the nameless block are counted as skipped";
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].toUtf8(),
            "line 11: CIRCLE skipped: it is in a BLOCK without a usable name");
  EXPECT_EQ(warnings[1].toUtf8(),
            "line 25: DBTESTNOTE skipped: it is in a BLOCK without a usable name");
  // This circle is in the ENTITIES section after the nameless block, so finding it shows that
  // skipping stopped at the end of the block.
  EXPECT_EQ(pDb->entityIds(pDb->getModelSpaceId()).length(), 1u) << "the reader went on after";
}

}  // namespace
