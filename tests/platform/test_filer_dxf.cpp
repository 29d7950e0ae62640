// DXF filers: the text layout, value kinds, caret forms, reading back, subclass markers and
// the per-object limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbFiler.h"
#include "db_classes.h"

namespace {

// Runs the DXF text writer and reader over short texts in memory, checking exact output, round
// trips and refusals. Most tests write values, take text() and pass it to this helper, which
// expects setText to accept it and returns a reader standing before the first item; nextItem then
// gives a group code and an rd call takes that item's value. Texts meant to be refused go to
// setText directly. The entity tests drive the same filers through dxfOutFields and dxfInFields,
// after registering the test classes. Failures while writing or converting show in filerStatus, so
// it is checked after the calls.
OdDbDxfTextReaderPtr readerFor(const std::string& text, OdDbDatabase* pDb = nullptr) {
  OdDbDxfTextReaderPtr pReader = OdDbDxfTextReader::createObject(pDb);
  EXPECT_EQ(pReader->setText(text), eOk);
  return pReader;
}

TEST(DxfFiler, WriterLaysOutCodeAndValueLines) {
  OdDbDxfTextWriterPtr pW = OdDbDxfTextWriter::createObject(nullptr);
  pW->wrString(0, OD_T("SECTION"));
  pW->wrInt16(70, -3);
  pW->wrDouble(40, 0.5);
  // The caller gives no group code for a marker: it comes out as group 100 with the class name as
  // its value.
  pW->wrSubclassMarker(OD_T("VQNoteBase"));
  pW->wrHandle(5, 0x2AF);
  EXPECT_EQ(
      pW->text(),
      std::string(
          "  0\r\nSECTION\r\n 70\r\n-3\r\n 40\r\n0.5\r\n100\r\nVQNoteBase\r\n  5\r\n2AF\r\n"));
  EXPECT_EQ(pW->filerStatus(), eOk);
}

TEST(DxfFiler, DoublesAreWrittenSoThatTheyReadBackExactly) {
  // One third needs more than 15 digits, 1e-300 and 1e22 take an exponent, and 2.0 and 0.0 would
  // print without a point if none were added.
  const double values[] = {0.1, 1.0 / 3.0, 1e-300, -12345678.9, 2.0, 1e22, 0.0};
  for (double v : values) {
    SCOPED_TRACE(v);
    OdDbDxfTextWriterPtr pW = OdDbDxfTextWriter::createObject(nullptr);
    pW->wrDouble(40, v);
    const std::string text = pW->text();
    // Drops the group code line, so that the search below sees only the value.
    const std::string value = text.substr(text.find('\n') + 1);
    EXPECT_NE(value.find_first_of(".e"), std::string::npos)
        << "a real number for other readers: " << value;
    OdDbDxfTextReaderPtr pR = readerFor(text);
    ASSERT_EQ(pR->nextItem(), 40);
    // Compared without a tolerance: the text has to give back the very same double.
    EXPECT_EQ(pR->rdDouble(), v);
  }
}

// The exact texts: printf's "%.15g" (more digits only where 15 do not read back), a point
// added to whole numbers, "%.*f" for a given precision, group codes right-aligned in three
// columns and handles in upper-case hex.
TEST(DxfFiler, NumbersHaveTheirExactTexts) {
  struct Case {
    int code;
    double value;
    int precision;
    const char* text;
  };
  // Precision -1 asks for the shortest exact text. One third fails to read back from 15 digits and
  // gets a 16th. 1e22 already has an exponent, so no point is added. With precision 0, -1/3 prints
  // as "-0" and then gets the point and zero of a whole number. The row with code 1 shows that a
  // double is formatted alike under a string group.
  const Case cases[] = {
      {10, 0.1, -1, " 10\r\n0.1\r\n"},
      {10, 1.0 / 3.0, -1, " 10\r\n0.3333333333333333\r\n"},
      {40, 2.0, -1, " 40\r\n2.0\r\n"},
      {40, -0.0, -1, " 40\r\n-0.0\r\n"},
      {40, 1e22, -1, " 40\r\n1e+22\r\n"},
      {40, 123456789012345.0, -1, " 40\r\n123456789012345.0\r\n"},
      {40, 1.5e-7, -1, " 40\r\n1.5e-07\r\n"},
      {1040, 2.5, 3, "1040\r\n2.500\r\n"},
      {1040, -1.0 / 3.0, 0, "1040\r\n-0.0\r\n"},
      {1, 7.0, 2, "  1\r\n7.00\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OdDbDxfTextWriterPtr pW = OdDbDxfTextWriter::createObject(nullptr);
    pW->wrDouble(c.code, c.value, c.precision);
    EXPECT_EQ(pW->text(), std::string(c.text));
  }
  OdDbDxfTextWriterPtr pW = OdDbDxfTextWriter::createObject(nullptr);
  // A three-digit code fills its column and a four-digit one runs over it without being cut. The
  // handle needs more than 32 bits.
  pW->wrHandle(105, 0xABCDEF0123ULL);
  pW->wrInt32(1071, -7);
  EXPECT_EQ(pW->text(), std::string("105\r\nABCDEF0123\r\n1071\r\n-7\r\n"));
}

TEST(DxfFiler, ValuesOutsideDxfAreReported) {
  OdDbDxfTextWriterPtr pW = OdDbDxfTextWriter::createObject(nullptr);
  pW->wrDouble(40, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(pW->filerStatus(), eInvalidInput);
}

TEST(DxfFiler, EveryValueKindReadsBack) {
  OdDbDxfTextWriterPtr pW = OdDbDxfTextWriter::createObject(nullptr);
  pW->wrString(1, OD_T("text"));
  pW->wrBool(290, true);
  // Each number is too big for the next smaller type: 256 for a byte, -100000 for 16 bits,
  // 4000000000 for a signed 32-bit integer and -5000000000 for 32 bits altogether.
  pW->wrInt16(62, 256);
  pW->wrInt32(90, -100000);
  pW->wrUInt32(91, 4000000000u);
  pW->wrInt64(160, -5000000000LL);
  pW->wrPoint3d(10, OdGePoint3d(1.5, -2, 3));
  pW->wrPoint2d(11, OdGePoint2d(4, 5));
  pW->wrVector3d(210, OdGeVector3d(0, 0, 1));
  pW->wrHandle(330, 0xABC);
  OdDbDxfTextReaderPtr pR = readerFor(pW->text());
  ASSERT_EQ(pR->nextItem(), 1);
  EXPECT_EQ(pR->rdString(), OdString(OD_T("text")));
  ASSERT_EQ(pR->nextItem(), 290);
  EXPECT_TRUE(pR->rdBool());
  ASSERT_EQ(pR->nextItem(), 62);
  EXPECT_EQ(pR->rdInt16(), 256);
  ASSERT_EQ(pR->nextItem(), 90);
  EXPECT_EQ(pR->rdInt32(), -100000);
  ASSERT_EQ(pR->nextItem(), 91);
  EXPECT_EQ(pR->rdUInt32(), 4000000000u);
  ASSERT_EQ(pR->nextItem(), 160);
  EXPECT_EQ(pR->rdInt64(), -5000000000LL);
  ASSERT_EQ(pR->nextItem(), 10);
  // Reading a point also consumes the items of its other coordinates, groups 20 and 30; otherwise
  // the next code would be 20 and not 11.
  EXPECT_EQ(pR->rdPoint3d(), OdGePoint3d(1.5, -2, 3));
  ASSERT_EQ(pR->nextItem(), 11);
  const OdGePoint2d p2 = pR->rdPoint2d();
  EXPECT_EQ(p2.x, 4.0);
  EXPECT_EQ(p2.y, 5.0);
  ASSERT_EQ(pR->nextItem(), 210);
  EXPECT_EQ(pR->rdVector3d(), OdGeVector3d(0, 0, 1));
  ASSERT_EQ(pR->nextItem(), 330);
  EXPECT_EQ(pR->rdHandle(), 0xABCu);
  // Running out of items answers -1 and is no error, so the status below is still eOk.
  EXPECT_EQ(pR->nextItem(), -1);
  EXPECT_TRUE(pR->atEOF());
  EXPECT_EQ(pR->filerStatus(), eOk);
}

TEST(DxfFiler, ControlCharactersAndNonAsciiTextSurvive) {
  // A line feed is written as ^J, so a literal caret needs a form of its own ("^ "), or "^J" in
  // the text would come back as a line feed. Leading spaces belong to the value, unlike the
  // padding of a group code, and an empty string still takes a line.
  const OdString texts[] = {OdString(L"two\nlines"), OdString(L"caret ^ and ^J literally"),
                            OdString(L"\u00DCbersicht \u6CE8\u91CA \U0001F600"),
                            OdString(L"  leading spaces"), OdString()};
  for (const OdString& t : texts) {
    OdDbDxfTextWriterPtr pW = OdDbDxfTextWriter::createObject(nullptr);
    pW->wrString(1, t);
    // With this second item the text has two codes and two values, four lines in all; a line feed
    // written raw would make a fifth.
    pW->wrString(0, OD_T("EOF"));
    EXPECT_EQ(std::count(pW->text().begin(), pW->text().end(), '\n'), 4) << "one line per value";
    OdDbDxfTextReaderPtr pR = readerFor(pW->text());
    ASSERT_EQ(pR->nextItem(), 1);
    EXPECT_EQ(pR->rdString(), t);
  }
}

TEST(DxfFiler, ReaderAcceptsLineFeedsAndRefusesBrokenText) {
  // Group codes are accepted with or without padding.
  OdDbDxfTextReaderPtr pR = readerFor("0\nSECTION\n  2\nHEADER\n");
  EXPECT_EQ(pR->itemCount(), 2u);
  struct Case {
    const char* name;
    const char* text;
    int line;
  };
  // Lines count from 1. Where the value is missing, the error names the line of the group code
  // left without one. Each text starts with a good item, yet no item is kept after a refusal.
  const Case cases[] = {
      {"group code not a number", "  0\nSECTION\nabc\nvalue\n", 3},
      {"missing value", "  0\nSECTION\n  2\n", 3},
      {"group code out of range", "  0\nSECTION\n5000\nx\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbDxfTextReaderPtr pBad = OdDbDxfTextReader::createObject(nullptr);
    EXPECT_EQ(pBad->setText(c.text), eBadFileFormat);
    EXPECT_EQ(pBad->errorLine(), c.line);
    EXPECT_EQ(pBad->itemCount(), 0u);
  }
}

TEST(DxfFiler, ConversionErrorsSetTheStatus) {
  struct Case {
    const char* name;
    const char* text;
    void (*read)(OdDbDxfFiler*);
  };
  // setText accepts all these texts, because values are converted only when an rd call asks for
  // them. The whole line has to be a number, so "1.5x" fails, and 70000 is above the 16-bit limit
  // of 32767. The error line is that of the group code, not of the value.
  const Case cases[] = {
      {"int16 from text", " 70\nabc\n", [](OdDbDxfFiler* f) { f->rdInt16(); }},
      {"int16 out of range", " 70\n70000\n", [](OdDbDxfFiler* f) { f->rdInt16(); }},
      {"double from text", " 40\n1.5x\n", [](OdDbDxfFiler* f) { f->rdDouble(); }},
      {"handle from text", "  5\nZZ\n", [](OdDbDxfFiler* f) { f->rdHandle(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbDxfTextReaderPtr pR = readerFor(c.text);
    pR->nextItem();
    c.read(pR);
    EXPECT_NE(pR->filerStatus(), eOk);
    EXPECT_EQ(pR->errorLine(), 1);
  }
  OdDbDxfTextReaderPtr pR = readerFor(" 70\n1\n");
  pR->rdInt16();
  EXPECT_EQ(pR->filerStatus(), eBadDxfSequence) << "reading before any item";
}

TEST(DxfFiler, AtSubclassDataConsumesOnlyTheRightMarker) {
  OdDbDxfTextReaderPtr pR =
      readerFor("100\nVQNoteBase\n  1\ndata\n100\nVQNoteHandDrawLine\n100\nVQNoteCloudLine\n");
  // A match moves past the marker. The data item behind it is never read here, and still the call
  // for VQNoteHandDrawLine succeeds, so a class may leave data of its level unread. A false answer
  // leaves the next marker to be found by a later call.
  EXPECT_TRUE(pR->atSubclassData(OD_T("VQNoteBase")));
  EXPECT_FALSE(pR->atSubclassData(OD_T("VQNoteCloudLine")))
      << "data of the level and another marker first";
  EXPECT_TRUE(pR->atSubclassData(OD_T("VQNoteHandDrawLine")));
  EXPECT_FALSE(pR->atSubclassData(OD_T("vqnotecloudline"))) << "markers compare exactly";
  EXPECT_TRUE(pR->atSubclassData(OD_T("VQNoteCloudLine")));
  EXPECT_FALSE(pR->atSubclassData(OD_T("VQNoteCloudLine")));
  EXPECT_EQ(pR->filerStatus(), eOk);
}

TEST(DxfFiler, PushBackGivesTheSameItemAgain) {
  OdDbDxfTextReaderPtr pR = readerFor("  8\nL\n 62\n1\n");
  ASSERT_EQ(pR->nextItem(), 8);
  // Steps back by one item only: code 8 comes again with its value, and then reading goes on with
  // 62.
  pR->pushBackItem();
  ASSERT_EQ(pR->nextItem(), 8);
  EXPECT_EQ(pR->rdString(), OdString(OD_T("L")));
  EXPECT_EQ(pR->nextItem(), 62);
}

TEST(DxfFiler, AnObjectCannotReadIntoTheNextOne) {
  OdDbDxfTextReaderPtr pR = readerFor("  0\nFIRST\n  8\nL\n  0\nSECOND\n  8\nM\n");
  // beginObject makes the group 0 item current, so the type name can be read without calling
  // nextItem.
  pR->beginObject();
  EXPECT_EQ(pR->rdString(), OdString(OD_T("FIRST")));
  EXPECT_EQ(pR->nextItem(), 8);
  EXPECT_TRUE(pR->atEndOfObject());
  EXPECT_EQ(pR->nextItem(), -1) << "the next group 0 belongs to the next object";
  EXPECT_FALSE(pR->atSubclassData(OD_T("X")));
  // Lifts the limit, so that the next beginObject can move on to SECOND.
  pR->endObject();
  pR->beginObject();
  EXPECT_EQ(pR->rdString(), OdString(OD_T("SECOND")));
}

TEST(DxfFiler, WriterReadsNothingAndReaderWritesNothing) {
  OdDbDxfTextWriterPtr pW = OdDbDxfTextWriter::createObject(nullptr);
  EXPECT_EQ(pW->nextItem(), -1);
  EXPECT_EQ(pW->filerStatus(), eNotApplicable);
  // An empty text is accepted by the reader and simply has no items.
  OdDbDxfTextReaderPtr pR = readerFor("");
  pR->wrString(1, OD_T("x"));
  EXPECT_EQ(pR->filerStatus(), eNotApplicable);
}

TEST(DxfFiler, EntityWrittenThenReadBack) {
  dbTestRegisterClasses();
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  pDb->addLayer(OD_T("Notes"), 2);
  DbTestNotePtr pNote = DbTestNote::createObject();
  // Paper space is what brings group 67 into the expected codes below.
  pDb->addEntity(pNote, pDb->getPaperSpaceId());
  pNote->setLayer(OD_T("Notes"));
  pNote->setColorIndex(4);
  OdDbDxfTextWriterPtr pW = OdDbDxfTextWriter::createObject(pDb);
  ASSERT_EQ(pNote->dxfOutFields(pW), eOk);
  const std::string text = pW->text();
  // Handle, owner, the entity marker with space, layer and colour, then the class marker.
  OdDbDxfTextReaderPtr pR = readerFor(text, pDb);
  const int expectedCodes[] = {5, 330, 100, 67, 8, 62, 100};
  for (int code : expectedCodes) EXPECT_EQ(pR->nextItem(), code);
  // The loop stopped on the second group 100, so this reads the class marker. Nothing follows it,
  // because DbTestNote files no data of its own in DXF.
  EXPECT_EQ(pR->rdString(), OdString(OD_T("DbTestNote")));
  EXPECT_EQ(pR->nextItem(), -1);

  DbTestNotePtr pBack = DbTestNote::createObject();
  // The first reader is used up, so the same text is read from its start by a new one.
  OdDbDxfTextReaderPtr pIn = readerFor(text, pDb);
  ASSERT_EQ(pBack->dxfInFields(pIn), eOk);
  EXPECT_EQ(pBack->layer(), OdString(OD_T("Notes")));
  EXPECT_EQ(pBack->colorIndex(), 4);
}

TEST(DxfFiler, MissingMarkersAnswerBadDxfSequence) {
  dbTestRegisterClasses();
  struct Case {
    const char* name;
    const char* text;
  };
  // dxfInFields needs AcDbEntity first and then DbTestNote. Each text breaks that at one point,
  // and a marker of another class does not stand in for the right one.
  const Case cases[] = {
      {"no entity marker", "  8\n0\n100\nDbTestNote\n"},
      {"no class marker", "100\nAcDbEntity\n  8\n0\n"},
      {"another class marker", "100\nAcDbEntity\n  8\n0\n100\nDbOther\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DbTestNotePtr pNote = DbTestNote::createObject();
    OdDbDxfTextReaderPtr pR = readerFor(c.text);
    EXPECT_EQ(pNote->dxfInFields(pR), eBadDxfSequence);
  }
}

TEST(DxfFiler, ValueKindsFollowTheStandardRanges) {
  struct Case {
    int code;
    OdDxfValueKind kind;
  };
  // Neighbouring codes can differ in kind: 0 is a string but 5 a handle, and 1000 is a string but
  // 1071 a 32-bit integer.
  const Case cases[] = {{0, kDxfString},  {5, kDxfHandle},    {10, kDxfDouble},
                        {62, kDxfInt16},  {90, kDxfInt32},    {100, kDxfString},
                        {160, kDxfInt64}, {290, kDxfBool},    {330, kDxfHandle},
                        {370, kDxfInt16}, {1000, kDxfString}, {1071, kDxfInt32}};
  for (const Case& c : cases) EXPECT_EQ(odDxfValueKind(c.code), c.kind) << c.code;
}

}  // namespace
