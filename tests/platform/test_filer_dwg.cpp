// The binary memory filer: every value kind, the encoding, the status after running past the
// end or meeting bad data, object IDs, and the common entity data it carries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbFiler.h"
#include "OdHeap.h"
#include "RxObjectImpl.h"
#include "db_classes.h"

namespace {

// Returns a copy, so the result stays comparable whatever the filer does next.
std::vector<OdUInt8> bytesOf(const OdDbDwgMemoryFiler* pFiler) {
  const OdBinaryData& b = pFiler->bytes();
  return std::vector<OdUInt8>(b.getPtr(), b.getPtr() + b.length());
}

// One value kind: how to write it, and a check that reads it back.
struct ValueCase {
  // Also steers the test that reads past the end: a name holding "wide" is read with rdWideString,
  // one holding "string" with rdString, and the others with a run of numbers.
  const char* name;
  std::function<void(OdDbDwgFiler*)> write;
  std::function<void(OdDbDwgFiler*)> readAndCheck;
  std::vector<OdUInt8> encoding;  // the exact bytes written
};

// The table behind three tests: exact encoding, reading past the end, and values at the end of the
// buffer's room. A new kind added here is covered by all of them.
std::vector<ValueCase> valueCases() {
  // Numbers are stored lowest byte first: -300 is 0xFED4 in 16 bits and is written as D4 FE. A
  // string is a 32-bit count of UTF-16 units followed by the units; "A", "é" and a character
  // beyond the BMP make 1 + 1 + 2 = 4 units.
  return {
      {"uint8",
       [](OdDbDwgFiler* f) { f->wrUInt8(0xAB); },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdUInt8(), 0xAB); },
       {0xAB}},
      {"int8",
       [](OdDbDwgFiler* f) { f->wrInt8(-2); },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdInt8(), -2); },
       {0xFE}},
      {"bool",
       [](OdDbDwgFiler* f) { f->wrBool(true); },
       [](OdDbDwgFiler* f) { EXPECT_TRUE(f->rdBool()); },
       {0x01}},
      {"uint16",
       [](OdDbDwgFiler* f) { f->wrUInt16(0x1234); },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdUInt16(), 0x1234); },
       {0x34, 0x12}},
      {"int16",
       [](OdDbDwgFiler* f) { f->wrInt16(-300); },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdInt16(), -300); },
       {0xD4, 0xFE}},
      {"int32",
       [](OdDbDwgFiler* f) { f->wrInt32(-2); },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdInt32(), -2); },
       {0xFE, 0xFF, 0xFF, 0xFF}},
      {"int32 by the second reader",
       [](OdDbDwgFiler* f) { f->wrInt32(std::numeric_limits<OdInt32>::min()); },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdLong(), std::numeric_limits<OdInt32>::min()); },
       {0x00, 0x00, 0x00, 0x80}},
      {"uint32",
       [](OdDbDwgFiler* f) { f->wrUInt32(0xDEADBEEF); },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdUInt32(), 0xDEADBEEFu); },
       {0xEF, 0xBE, 0xAD, 0xDE}},
      {"int64",
       [](OdDbDwgFiler* f) { f->wrInt64(-2); },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdInt64(), -2); },
       {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"double",
       [](OdDbDwgFiler* f) { f->wrDouble(1.0); },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdDouble(), 1.0); },
       {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"point3d",
       [](OdDbDwgFiler* f) { f->wrPoint3d(OdGePoint3d(1.0, -2.0, 0.0)); },
       [](OdDbDwgFiler* f) {
         const OdGePoint3d p = f->rdPoint3d();
         EXPECT_EQ(p.x, 1.0);
         EXPECT_EQ(p.y, -2.0);
         EXPECT_EQ(p.z, 0.0);
       },
       {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"string with a character beyond the BMP",
       [](OdDbDwgFiler* f) { f->wrString(OdString(L"A\u00E9\U0001F600")); },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdString(), OdString(L"A\u00E9\U0001F600")); },
       {4, 0, 0, 0, 0x41, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}},
      {"empty string",
       [](OdDbDwgFiler* f) { f->wrString(OdString()); },
       [](OdDbDwgFiler* f) { EXPECT_TRUE(f->rdString().isEmpty()); },
       {0, 0, 0, 0}},
      {"wide string",
       [](OdDbDwgFiler* f) { f->wrWideString(L"note"); },
       [](OdDbDwgFiler* f) {
         // The reader allocates the text and the caller owns it, to be given back with odrxFree.
         OdChar* p = f->rdWideString();
         ASSERT_NE(p, nullptr);
         EXPECT_STREQ(p, L"note");
         odrxFree(p);
       },
       {4, 0, 0, 0, 'n', 0, 'o', 0, 't', 0, 'e', 0}},
      {"null wide string reads as empty",
       [](OdDbDwgFiler* f) { f->wrWideString(nullptr); },
       [](OdDbDwgFiler* f) {
         // A null pointer is written as a count of 0, just like an empty text. Reading gives an
         // allocated empty string and not null, so it has to be freed as well; null is what a
         // failed read returns.
         OdChar* p = f->rdWideString();
         ASSERT_NE(p, nullptr);
         EXPECT_STREQ(p, L"");
         odrxFree(p);
       },
       {0, 0, 0, 0}},
      {"point2d",
       [](OdDbDwgFiler* f) { f->wrPoint2d(OdGePoint2d(-0.0, 2.0)); },
       [](OdDbDwgFiler* f) {
         const OdGePoint2d p = f->rdPoint2d();
         // -0.0 compares equal to 0.0, so the sign has to be looked at separately. In the encoding
         // it is the 0x80 of the eighth byte.
         EXPECT_TRUE(std::signbit(p.x) && p.x == 0.0);
         EXPECT_EQ(p.y, 2.0);
       },
       {0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x40}},
      {"vector3d",
       [](OdDbDwgFiler* f) { f->wrVector3d(OdGeVector3d(0.5, 0.0, -1.0)); },
       [](OdDbDwgFiler* f) {
         const OdGeVector3d v = f->rdVector3d();
         EXPECT_EQ(v.x, 0.5);
         EXPECT_EQ(v.y, 0.0);
         EXPECT_EQ(v.z, -1.0);
       },
       {0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF}},
      {"string with invalid code points and the top of the BMP",
       [](OdDbDwgFiler* f) {
         // A lone surrogate and a value above 0x10FFFF cannot be encoded, and each becomes one
         // unit U+FFFD. U+FFFC is an ordinary character right below that and must pass unchanged.
         // The final 0 only ends the text and is not counted.
         const OdChar text[] = {OdChar(0xD800), OdChar(0x110000), OdChar(0xFFFC), 0};
         f->wrWideString(text);
       },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdString(), OdString(L"\uFFFD\uFFFD\uFFFC")); },
       {3, 0, 0, 0, 0xFD, 0xFF, 0xFD, 0xFF, 0xFC, 0xFF}},
      {"wide string beyond the BMP",
       [](OdDbDwgFiler* f) { f->wrWideString(L"\U0001F600z"); },
       [](OdDbDwgFiler* f) {
         // The first character takes two units and "z" one, hence the count 3 for a text of two
         // characters.
         OdChar* p = f->rdWideString();
         ASSERT_NE(p, nullptr);
         EXPECT_STREQ(p, L"\U0001F600z");
         odrxFree(p);
       },
       {3, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE, 'z', 0}},
      {"null object id",
       [](OdDbDwgFiler* f) { f->wrSoftPointerId(OdDbObjectId::kNull); },
       [](OdDbDwgFiler* f) { EXPECT_TRUE(f->rdSoftPointerId().isNull()); },
       {0, 0, 0, 0, 0, 0, 0, 0}},
  };
}

TEST(DwgMemoryFiler, EveryValueKindRoundTripsWithItsExactEncoding) {
  for (const ValueCase& c : valueCases()) {
    SCOPED_TRACE(c.name);
    // No database is needed here, since the only ID in the table is the null one.
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    c.write(pFiler);
    EXPECT_EQ(bytesOf(pFiler), c.encoding);
    pFiler->rewind();
    c.readAndCheck(pFiler);
    EXPECT_EQ(pFiler->filerStatus(), eOk);
    // Nothing left over means that the reader took exactly as many bytes as the writer produced.
    EXPECT_EQ(pFiler->bytesLeft(), 0u);
  }
}

// What bytes() handed out stays as it was while the filer goes on writing, and after it is
// cleared and writes another record (the drawing saver keeps each record's bytes this way).
TEST(DwgMemoryFiler, BytesHandedOutKeepTheirContentsWhileTheFilerGoesOn) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->wrUInt32(0x01020304);
  pFiler->wrWideString(L"ab");
  // 12 bytes at this point: 4 for the integer, 4 for the count and 2 * 2 for the text. The array
  // is held while the filer goes on, which is what the test is about.
  const OdBinaryData first = pFiler->bytes();
  const std::vector<OdUInt8> firstBytes(first.getPtr(), first.getPtr() + first.length());
  pFiler->wrDouble(1.0);
  pFiler->wrWideString(L"cd");
  EXPECT_EQ(std::vector<OdUInt8>(first.getPtr(), first.getPtr() + first.length()), firstBytes);
  // The double adds 8 bytes, the second text 4 + 2 * 2 = 8.
  EXPECT_EQ(pFiler->length(), firstBytes.size() + 8 + 8);
  // A second array is handed out just before the clear, so that both a partial and a complete
  // earlier state are held while the next record is written.
  const OdBinaryData second = pFiler->bytes();
  pFiler->clear();
  pFiler->wrUInt8(7);
  pFiler->wrWideString(L"x");
  EXPECT_EQ(std::vector<OdUInt8>(first.getPtr(), first.getPtr() + first.length()), firstBytes);
  EXPECT_EQ(second.length(), firstBytes.size() + 16);
  EXPECT_EQ(bytesOf(pFiler), (std::vector<OdUInt8>{7, 1, 0, 0, 0, 'x', 0}));
}

TEST(DwgMemoryFiler, ReadingPastTheEndSetsTheStatusForEveryKind) {
  for (const ValueCase& c : valueCases()) {
    SCOPED_TRACE(c.name);
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    c.write(pFiler);
    // Cut the last byte off: the read cannot complete.
    std::vector<OdUInt8> bytes = bytesOf(pFiler);
    // Works on a copy of the bytes, which setBytes then gives to the filer in place of what was
    // written.
    bytes.pop_back();
    pFiler->setBytes(bytes.data(), bytes.size());
    // Counted after setBytes, so the filer's own buffer is included and only the reads below can
    // change the number.
    const long blocks = odrxLiveBlockCount();
    // "wide" has to be tested first, because "wide string" also contains "string" and would
    // otherwise go to the other reader.
    if (std::string(c.name).find("wide") != std::string::npos) {
      EXPECT_EQ(pFiler->rdWideString(), nullptr);
    } else if (std::string(c.name).find("string") != std::string::npos) {
      EXPECT_TRUE(pFiler->rdString().isEmpty());
    } else {
      // One 64-bit integer and three doubles ask for 32 bytes, more than the largest of these
      // encodings (24 for a 3D point), so the data runs out whichever kind it was.
      pFiler->rdInt64();
      for (int i = 0; i < 3; ++i) pFiler->rdDouble();
    }
    EXPECT_NE(pFiler->filerStatus(), eOk);
    EXPECT_EQ(odrxLiveBlockCount(), blocks) << "nothing left allocated";
  }
}

TEST(DwgMemoryFiler, StatusStaysSetAndLaterReadsGiveZero) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->wrUInt16(7);
  pFiler->wrUInt8(9);
  pFiler->rewind();
  // Three bytes are there and four are needed. The read gives 0 and not a value made of the bytes
  // present, and the error position is the byte where the value began.
  EXPECT_EQ(pFiler->rdUInt32(), 0u) << "three bytes cannot make a 32-bit value";
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  EXPECT_EQ(pFiler->errorPosition(), 0u);
  EXPECT_EQ(pFiler->rdUInt8(), 0) << "reads after a failure do not resume";
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  // Rewinding clears the status as well as the position, so the same bytes can be read again, this
  // time as the 16-bit 7 they begin with.
  pFiler->rewind();
  EXPECT_EQ(pFiler->filerStatus(), eOk);
  EXPECT_EQ(pFiler->rdUInt16(), 7);
}

TEST(DwgMemoryFiler, AnEmptyBufferFailsTheFirstRead) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  // A new filer holds no bytes; its first read already finds the end and gives zero.
  EXPECT_EQ(pFiler->rdUInt8(), 0);
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
}

TEST(DwgMemoryFiler, HugeStringCountsNeverAllocateMoreThanTheData) {
  struct Case {
    const char* name;
    std::vector<OdUInt8> bytes;
  };
  // The counts claim more units than follow. 0x80000000 is the tricky one: doubled to bytes in
  // 32-bit arithmetic it becomes 0 and would seem to fit.
  const Case cases[] = {
      {"all ones", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}},
      {"one unit too many", {2, 0, 0, 0, 'a', 0}},
      {"two billion", {0x00, 0x00, 0x00, 0x80, 'a', 0, 'b', 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    pFiler->setBytes(c.bytes.data(), c.bytes.size());
    // The count has to be checked against the data before any memory is taken for the text, so the
    // number of live blocks may not change.
    const long blocks = odrxLiveBlockCount();
    EXPECT_EQ(pFiler->rdWideString(), nullptr);
    EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
    EXPECT_EQ(odrxLiveBlockCount(), blocks);
    // Brings back the start and a clear status, so the second reader meets the same count by
    // itself and not the first one's failure.
    pFiler->rewind();
    EXPECT_TRUE(pFiler->rdString().isEmpty());
    EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  }
}

TEST(DwgMemoryFiler, BadDataSetsTheStatus) {
  const OdUInt8 two = 2;
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->setBytes(&two, 1);
  pFiler->rdBool();
  // A flag is stored as 0 or 1. Any other value is bad data, reported with a different status from
  // running out of bytes.
  EXPECT_EQ(pFiler->filerStatus(), eBadFileFormat);
}

TEST(DwgMemoryFiler, LoneSurrogatesReadAsReplacementCharacters) {
  const OdUInt8 bytes[] = {2, 0, 0, 0, 0x00, 0xD8, 'x', 0};
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->setBytes(bytes, sizeof bytes);
  // The unit 0xD800 has no partner after it, since "x" is an ordinary unit. It is replaced and "x"
  // is kept; unlike U+0000, this is not an error and the status stays eOk.
  EXPECT_EQ(pFiler->rdString(), OdString(L"\uFFFDx"));
  EXPECT_EQ(pFiler->filerStatus(), eOk);
}

TEST(DwgMemoryFiler, RawBytesZeroFillWhenShort) {
  const OdUInt8 data[] = {1, 2, 3};
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->wrBytes(data, 3);
  pFiler->rewind();
  OdUInt8 out[4] = {9, 9, 9, 9};
  pFiler->rdBytes(out, 4);
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  // The whole output is zeroed, including the three bytes that could have been read. The array
  // starts out as nines, so an untouched byte would show.
  for (OdUInt8 b : out) EXPECT_EQ(b, 0);
}

TEST(DwgMemoryFiler, ObjectIdsResolveInTheFilersDatabase) {
  dbTestRegisterClasses();
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  const OdDbObjectId layer = pDb->addLayer(OD_T("L"));
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pDb);
  pFiler->wrHardPointerId(layer);
  pFiler->wrSoftPointerId(pDb->getModelSpaceId());
  pFiler->wrHardOwnershipId(OdDbObjectId::kNull);
  // An ID is stored as its 8-byte handle, so a plain 64-bit integer can stand in for one that is
  // read as an ID below.
  pFiler->wrInt64(0x4242);  // a handle the database does not know
  pFiler->rewind();
  EXPECT_EQ(pFiler->rdHardPointerId(), layer);
  EXPECT_EQ(pFiler->rdSoftPointerId(), pDb->getModelSpaceId());
  EXPECT_TRUE(pFiler->rdHardOwnershipId().isNull());
  EXPECT_TRUE(pFiler->rdSoftOwnershipId().isNull()) << "unknown handles read as null";
  // A loader asks for stubs of handles it has not seen yet.
  pFiler->seek(pFiler->position() - 8);
  // Turned on only now. The seek went back over the 8 bytes of the unknown handle, so the same
  // data is read once as null and once as a stub.
  pFiler->setCreateMissingIds(true);
  const OdDbObjectId forward = pFiler->rdSoftPointerId();
  EXPECT_EQ(forward.handle(), 0x4242u);
  EXPECT_EQ(forward.database(), pDb.get());
  // The stub knows its handle and its database, but no object stands behind it yet, so it is not
  // valid.
  EXPECT_FALSE(forward.isValid());
}

TEST(DwgMemoryFiler, IdsOfOtherDatabasesComeBackWithoutADatabase) {
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  const OdDbObjectId layer = pDb->addLayer(OD_T("L"));
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->wrHardPointerId(layer);
  pFiler->rewind();
  // The filer has no database to look the handle up in, yet the ID read back must equal the one
  // that was written.
  EXPECT_EQ(pFiler->rdHardPointerId(), layer);
}

TEST(DwgMemoryFiler, CommonEntityDataLayout) {
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  const OdDbObjectId layer = pDb->addLayer(OD_T("L"));
  OdDbEntityPtr pEnt = OdDbEntity::createObject();
  pDb->addEntity(pEnt);
  pEnt->setLayer(layer);
  pEnt->setColorIndex(3);
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pDb);
  ASSERT_EQ(pEnt->dwgOutFields(pFiler), eOk);
  std::vector<OdUInt8> expected = {1};  // version of the common data
  // The layer's handle follows the version, lowest byte first: for i = 1 the shift by 8 takes the
  // second-lowest byte.
  for (int i = 0; i < 8; ++i) expected.push_back(OdUInt8((layer.handle() >> (8 * i)) & 0xFF));
  // The colour index takes two bytes, lowest first, so 3 is written as 3, 0. That makes 1 + 8 + 2
  // = 11 bytes for the common data.
  expected.push_back(3);
  expected.push_back(0);
  EXPECT_EQ(bytesOf(pFiler), expected);

  // The reading entity belongs to no database. The filer's database is what turns the stored
  // handle back into the layer's ID.
  OdDbEntityPtr pBack = OdDbEntity::createObject();
  pFiler->rewind();
  ASSERT_EQ(pBack->dwgInFields(pFiler), eOk);
  EXPECT_EQ(pBack->layerId(), layer);
  EXPECT_EQ(pBack->colorIndex(), 3);
}

TEST(DwgMemoryFiler, CommonEntityDataOfANewerLayoutAsksForAProxy) {
  // Long enough for the whole of the known layout, so only the version byte can be the reason for
  // the answer.
  const OdUInt8 newer[] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  // The last two bytes, lowest first, make 0x0101 = 257, one above the 256 that a new entity has.
  const OdUInt8 badColour[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01};
  // The version is readable but the 8-byte handle after it is not complete.
  const OdUInt8 cut[] = {1, 0, 0};
  struct Case {
    const char* name;
    const OdUInt8* bytes;
    size_t size;
    OdResult expected;
  };
  const Case cases[] = {{"version 2", newer, sizeof newer, eMakeMeProxy},
                        {"colour 257", badColour, sizeof badColour, eBadFileFormat},
                        {"cut short", cut, sizeof cut, eEndOfFile}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbEntityPtr pEnt = OdDbEntity::createObject();
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    pFiler->setBytes(c.bytes, c.size);
    EXPECT_EQ(pEnt->dwgInFields(pFiler), c.expected);
    // 256 is the colour of a new entity. A refused read must not have stored a part of the data
    // before it found the error.
    EXPECT_EQ(pEnt->colorIndex(), 256) << "nothing changed";
  }
}

TEST(DwgMemoryFiler, ReadingIntoAClosedResidentObjectThrows) {
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  const OdDbObjectId id = pDb->addEntity(OdDbEntity::createObject());
  OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pDb);
  // Writing the fields out works on an object that is open for reading only. Reading them in would
  // change the object, and that is what throws below.
  ASSERT_EQ(pObj->dwgOutFields(pFiler), eOk);
  pFiler->rewind();
  EXPECT_THROW(pObj->dwgInFields(pFiler), OdError);
}

}  // namespace

// Writing grows the buffer by doubling: a long run of small writes moves the buffer only a
// logarithmic number of times, so filing a large drawing stays linear in its size.
TEST(DwgMemoryFiler, ManySmallWritesMoveTheBufferOnlyLogarithmicallyOften) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject();
  const int kWrites = 200000;
  int moves = 0;
  const OdUInt8* last = nullptr;
  for (int i = 0; i < kWrites; ++i) {
    pFiler->wrUInt8(static_cast<OdUInt8>(i));
    const OdUInt8* now = pFiler->bytes().getPtr();
    // The address is only compared with the one before and never read through, so it does not
    // matter that the old buffer may be gone. The first write counts as a move too, since last
    // starts as null.
    if (now != last) ++moves;
    last = now;
  }
  ASSERT_EQ(pFiler->bytes().length(), static_cast<OdUInt32>(kWrites));
  // Doubling from one byte passes 200000 after 18 steps (262144), so 40 leaves space for other
  // starting sizes, while growth by a fixed step would go far beyond it.
  EXPECT_LE(moves, 40);
  // Doubling may leave at most as much room unused as is used.
  EXPECT_LE(pFiler->bytes().physicalLength(), 2u * kWrites);
  pFiler->rewind();
  for (int i = 0; i < kWrites; ++i) ASSERT_EQ(pFiler->rdUInt8(), static_cast<OdUInt8>(i));
  EXPECT_EQ(pFiler->filerStatus(), eOk);
}

// ---- the filer's own buffer: arrays it shares and bytes it views are never written ---------

namespace {
// Appends one by one, so the array is an independent one that no filer has touched.
OdBinaryData binary(const std::vector<OdUInt8>& v) {
  OdBinaryData b;
  for (OdUInt8 x : v) b.append(x);
  return b;
}
std::vector<OdUInt8> vectorOf(const OdBinaryData& b) {
  return std::vector<OdUInt8>(b.getPtr(), b.getPtr() + b.length());
}
}  // namespace

// Writes after setBytes, setView or bytes() go to the filer's own copy: the array given, the
// bytes viewed and an array handed out earlier keep their contents, and the filer holds the
// old bytes followed by the new ones.
TEST(DwgMemoryFiler, WritesNeverChangeBytesTheFilerShares) {
  const std::vector<OdUInt8> start = {1, 2, 3};
  const std::vector<OdUInt8> added = {1, 2, 3, 0x34, 0x12};
  struct Case {
    const char* name;
    // Brings the filer and the array into the state in which they share bytes. The array holds 1,
    // 2, 3 when it is called; the third case writes these bytes itself and replaces the array with
    // the one handed out.
    std::function<void(OdDbDwgMemoryFiler*, OdBinaryData&)> setUp;
  };
  const Case cases[] = {
      {"array given to setBytes",
       [](OdDbDwgMemoryFiler* f, OdBinaryData& shared) { f->setBytes(shared); }},
      {"bytes viewed", [](OdDbDwgMemoryFiler* f,
                          OdBinaryData& viewed) { f->setView(viewed.getPtr(), viewed.length()); }},
      {"array handed out",
       [](OdDbDwgMemoryFiler* f, OdBinaryData& handedOut) {
         f->wrUInt8(1);
         f->wrUInt8(2);
         f->wrUInt8(3);
         handedOut = f->bytes();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdBinaryData other = binary(start);
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    c.setUp(pFiler.get(), other);
    pFiler->wrUInt16(0x1234);
    // In all three cases the array must still hold the three starting bytes, although the filer
    // now has five.
    EXPECT_EQ(vectorOf(other), start);
    EXPECT_EQ(bytesOf(pFiler), added);
    EXPECT_EQ(pFiler->length(), added.size());
    // The write went to the end of the data even after setBytes and setView, which supply bytes to
    // be read from the start.
    EXPECT_EQ(pFiler->position(), added.size());
    // And reading the filer's bytes back gives them all.
    pFiler->rewind();
    // The three starting bytes; the 16-bit value after them is read by itself.
    std::vector<OdUInt8> read(added.size() - 2);
    pFiler->rdBytes(read.data(), static_cast<OdUInt32>(read.size()));
    EXPECT_EQ(read, start);
    EXPECT_EQ(pFiler->rdUInt16(), 0x1234);
    EXPECT_EQ(pFiler->filerStatus(), eOk);
  }
}

// Values read back straight after they were written, with no bytes() in between, and the
// length and position the filer reports while it writes.
TEST(DwgMemoryFiler, WhatWasJustWrittenReadsBackBeforeTheBytesAreHandedOut) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  OdUInt32 expected = 0;
  for (int i = 0; i < 300; ++i) {
    pFiler->wrInt32(i * 7 - 500);
    pFiler->wrString(OdString(L"note"));
    // The integer takes 4 bytes, the count 4 and the four characters 2 each: 16 per round and 4800
    // in all.
    expected += 4 + 4 + 8;
    ASSERT_EQ(pFiler->length(), expected);
    ASSERT_EQ(pFiler->position(), expected);
  }
  // Reading at the end of what was written runs past the end, whatever room lies beyond.
  EXPECT_EQ(pFiler->bytesLeft(), 0u);
  EXPECT_EQ(pFiler->rdUInt8(), 0u);
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  pFiler->rewind();
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(pFiler->rdInt32(), i * 7 - 500);
    ASSERT_EQ(pFiler->rdString(), OdString(L"note"));
  }
  EXPECT_EQ(pFiler->filerStatus(), eOk);
  EXPECT_EQ(pFiler->bytesLeft(), 0u);
  // The first call of bytes() in this test: length and position had to be right without it.
  EXPECT_EQ(pFiler->bytes().length(), expected);
}

// Texts of every shape through both string writers and both readers: plain ones, long ones,
// and ones whose only unusual character comes first, in the middle or last (each decides
// between the plain copy and the character-by-character way).
TEST(DwgMemoryFiler, TextsRoundTripWhereverTheirUnusualCharacterIs) {
  const std::wstring longPlain(5000, L'x');
  struct Case {
    const char* name;
    std::wstring text;
    std::wstring back;  // what reads back
    // The count the text is stored with, in UTF-16 units. It differs from the number of characters
    // when a pair is needed: "ab" with one character beyond the BMP has 4.
    OdUInt32 units;
  };
  // U+D7FF and U+E000 are the neighbours of the surrogate range on either side and must pass
  // unchanged. A lone surrogate and a value above Unicode become one U+FFFD each, so text and back
  // differ in these two rows only.
  const Case cases[] = {
      {"empty", L"", L"", 0},
      {"plain", L"Revision A", L"Revision A", 10},
      {"long plain", longPlain, longPlain, 5000},
      {"last below the surrogates", L"ab\uD7FF", L"ab\uD7FF", 3},
      {"first above the surrogates", L"\uE000ab", L"\uE000ab", 3},
      {"pair first", L"\U0001F600ab", L"\U0001F600ab", 4},
      {"pair in the middle", L"a\U0001F600b", L"a\U0001F600b", 4},
      {"pair last", L"ab\U0001F600", L"ab\U0001F600", 4},
      {"lone surrogate last", std::wstring(L"ab") + wchar_t(0xDC00), L"ab\uFFFD", 3},
      {"beyond Unicode first", std::wstring(1, wchar_t(0x110000)) + L"ab", L"\uFFFDab", 3},
  };
  for (const Case& c : cases) {
    for (int writer = 0; writer < 2; ++writer) {
      SCOPED_TRACE(std::string(c.name) + (writer ? ", wide-string writer" : ", string writer"));
      OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
      if (writer)
        pFiler->wrWideString(c.text.c_str());
      else
        pFiler->wrString(OdString(c.text));
      ASSERT_EQ(pFiler->filerStatus(), eOk);
      // The count takes 4 bytes and each unit 2; the long text therefore takes 10004.
      ASSERT_EQ(pFiler->length(), 4 + 2 * c.units);
      const std::vector<OdUInt8> b = bytesOf(pFiler);
      // Puts the count together from its bytes, lowest first, independently of the filer's own
      // readers.
      EXPECT_EQ(OdUInt32(b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24)), c.units);
      pFiler->rewind();
      // Both readers go over the same bytes, whichever writer made them, so the two writers and
      // two readers are checked in all four combinations.
      EXPECT_EQ(pFiler->rdString().str(), c.back);
      pFiler->rewind();
      OdChar* p = pFiler->rdWideString();
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(std::wstring(p), c.back);
      odrxFree(p);
      EXPECT_EQ(pFiler->filerStatus(), eOk);
      EXPECT_EQ(pFiler->bytesLeft(), 0u);
    }
  }
}

// U+0000 anywhere in a text is refused both ways, and a refused write leaves nothing of the
// text behind (neither the count nor any unit).
TEST(DwgMemoryFiler, TextsHoldingUPlus0000AreRefusedWhereverItIs) {
  // The first, a middle and the last place of the seven characters, so a check that looks at only
  // one end of the text would be noticed.
  const size_t positions[] = {0, 3, 6};
  for (size_t at : positions) {
    SCOPED_TRACE("U+0000 at " + std::to_string(at));
    std::wstring text = L"abcdefg";
    // A std::wstring keeps its length of 7 with a zero inside. The string writer gets that length
    // through OdString; the wide-string writer takes a bare pointer, for which a zero is simply
    // the end.
    text[at] = 0;
    OdDbDwgMemoryFilerPtr pOut = OdDbDwgMemoryFiler::createObject(nullptr);
    pOut->wrUInt8(9);
    pOut->wrString(OdString(text));
    EXPECT_EQ(pOut->filerStatus(), eInvalidInput);
    // Only the byte written before remains, so the text has to be checked before its count is
    // stored, or the count taken back.
    EXPECT_EQ(bytesOf(pOut), std::vector<OdUInt8>{9});
    // Fields are counted from 1 and bytes from 0: the 9 is field 1 at byte 0, the refused text
    // field 2 at byte 1.
    EXPECT_NE(pOut->errorText().find(OD_T("field 2 (a string at byte 1)")), -1)
        << pOut->errorText().toUtf8();

    // Built by hand, because the writer refuses such a text: a count of 7 and then the units,
    // lowest byte first.
    std::vector<OdUInt8> encoded = {7, 0, 0, 0};
    for (wchar_t ch : text) {
      encoded.push_back(OdUInt8(ch & 0xFF));
      encoded.push_back(OdUInt8(ch >> 8));
    }
    for (int reader = 0; reader < 2; ++reader) {
      OdDbDwgMemoryFilerPtr pIn = OdDbDwgMemoryFiler::createObject(nullptr);
      pIn->setBytes(encoded.data(), encoded.size());
      if (reader) {
        EXPECT_EQ(pIn->rdWideString(), nullptr);
      } else {
        EXPECT_TRUE(pIn->rdString().isEmpty());
      }
      // The same character has two statuses: eInvalidInput for a caller who wants to write it,
      // eBadFileFormat for data that holds it.
      EXPECT_EQ(pIn->filerStatus(), eBadFileFormat);
      EXPECT_NE(pIn->errorText().find(OD_T("U+0000")), -1) << pIn->errorText().toUtf8();
    }
  }
}

// ---- the read and write windows ---------------------------------------------------------
//
// The readers and writers of OdDbDwgFiler take a value in the window of their direction when
// it fits and is acceptable, and otherwise call the filer's virtual. WindowFiler opens windows
// of a chosen size over arrays of its own and records the virtuals called, so that the base's
// decisions can be seen value by value.

namespace {

class WindowFiler : public OdDbDwgFiler {
 public:
  // Opens a write window of room bytes, at most the 64 of the array. The fill makes a byte that
  // the window did not write stand out from a written zero.
  void openPut(size_t room) {
    std::memset(m_out, 0xCC, sizeof m_out);
    m_pPut = m_out;
    m_pPutEnd = m_out + room;
  }
  // Opens a read window over a copy of the bytes, at most 64. The copy is skipped when there are
  // none, because the data pointer of an empty vector may be null and memcpy must not get that.
  void openGet(const std::vector<OdUInt8>& bytes) {
    if (!bytes.empty()) std::memcpy(m_in, bytes.data(), bytes.size());
    m_pGet = m_in;
    m_pGetEnd = m_in + bytes.size();
  }
  // With both ends null a window has no room at all, so even the smallest value has to go to its
  // virtual.
  void closeAll() {
    m_pPut = m_pPutEnd = nullptr;
    m_pGet = m_pGetEnd = nullptr;
  }
  // The bytes the windows took since openPut.
  std::vector<OdUInt8> stored() const {
    // Whatever is taken advances m_pPut, so the stretch from the array's start to it is what was
    // stored. A closed window counts as empty.
    return std::vector<OdUInt8>(m_out, m_out + (m_pPut ? m_pPut - m_out : 0));
  }
  // The same measure for reading: how far m_pGet has advanced. It stays 0 when the value was left
  // to the virtual.
  size_t taken() const { return m_pGet ? static_cast<size_t>(m_pGet - m_in) : 0; }
  // The tests below expect the count to go up by one for a value that a window took, in either
  // direction, and to stand still when a virtual was called.
  OdUInt32 windowValues() const { return m_nValues; }
  // The virtuals called, by name ("rdDouble", "wrBytes", ...).
  std::vector<std::string> slow;

  // This filer has no errors of its own, so a recorded call depends only on the window and the
  // value, not on an earlier failure.
  OdResult filerStatus() const override { return eOk; }
  void resetFilerStatus() override {}
  OdDbDatabase* database() const override { return nullptr; }

 protected:
// Defines one reading virtual that notes its name and returns a default value. It does not touch
// the window, so taken() shows what the base did by itself.
#define WINDOW_RD(Type, Name)   \
  Type doRd##Name() override {  \
    slow.push_back("rd" #Name); \
    return Type();              \
  }
// The writing counterpart: it drops the value and notes the call, so stored() holds only what went
// in through the window.
#define WINDOW_WR(Type, Name)      \
  void doWr##Name(Type) override { \
    slow.push_back("wr" #Name);    \
  }
  WINDOW_RD(bool, Bool)
  WINDOW_RD(OdInt8, Int8)
  WINDOW_RD(OdUInt8, UInt8)
  WINDOW_RD(OdInt16, Int16)
  WINDOW_RD(OdUInt16, UInt16)
  WINDOW_RD(OdInt32, Int32)
  WINDOW_RD(OdInt32, Long)
  WINDOW_RD(OdUInt32, UInt32)
  WINDOW_RD(OdInt64, Int64)
  WINDOW_RD(double, Double)
  WINDOW_RD(OdGePoint2d, Point2d)
  WINDOW_RD(OdGePoint3d, Point3d)
  WINDOW_RD(OdGeVector3d, Vector3d)
  WINDOW_RD(OdString, String)
  WINDOW_RD(OdDbObjectId, SoftPointerId)
  WINDOW_RD(OdDbObjectId, HardPointerId)
  WINDOW_RD(OdDbObjectId, SoftOwnershipId)
  WINDOW_RD(OdDbObjectId, HardOwnershipId)
  WINDOW_WR(bool, Bool)
  WINDOW_WR(OdInt8, Int8)
  WINDOW_WR(OdUInt8, UInt8)
  WINDOW_WR(OdInt16, Int16)
  WINDOW_WR(OdUInt16, UInt16)
  WINDOW_WR(OdInt32, Int32)
  WINDOW_WR(OdUInt32, UInt32)
  WINDOW_WR(OdInt64, Int64)
  WINDOW_WR(double, Double)
  WINDOW_WR(const OdGePoint2d&, Point2d)
  WINDOW_WR(const OdGePoint3d&, Point3d)
  WINDOW_WR(const OdGeVector3d&, Vector3d)
  WINDOW_WR(const OdString&, String)
  WINDOW_WR(const OdChar*, WideString)
  WINDOW_WR(const OdDbObjectId&, SoftPointerId)
  WINDOW_WR(const OdDbObjectId&, HardPointerId)
  WINDOW_WR(const OdDbObjectId&, SoftOwnershipId)
  WINDOW_WR(const OdDbObjectId&, HardOwnershipId)
#undef WINDOW_RD
#undef WINDOW_WR
  OdChar* doRdWideString() override {
    // Written out, because the macro's Type() is not a valid expression for a pointer type.
    slow.push_back("rdWideString");
    return nullptr;
  }
  void doRdBytes(void*, OdUInt32) override {
    // Leaves the caller's buffer as it is, so a caller that looks at it afterwards has to have
    // filled it first.
    slow.push_back("rdBytes");
  }
  void doWrBytes(const void*, OdUInt32) override {
    slow.push_back("wrBytes");
  }

 private:
  // The largest value used with the windows is 24 bytes, so 64 leaves ample room when a test wants
  // size to play no part.
  OdUInt8 m_out[64];
  OdUInt8 m_in[64];
};

// Doubles are compared by their bits, because == takes -0.0 for 0.0 and a printed number may drop
// the last digits. The copy by memcpy avoids reading a double through a pointer to an integer
// type.
std::string bitsText(double v) {
  OdUInt64 b;
  std::memcpy(&b, &v, 8);
  return std::to_string(b);
}

// A value kind that the windows take: how to write a sample of it, how to read one (as text,
// doubles by their bits), and the names of its two virtuals.
struct WindowValue {
  const char* name;
  std::function<void(OdDbDwgFiler*)> write;
  std::function<std::string(OdDbDwgFiler*)> read;
  // The two names do not always match: rdLong reads what wrInt32 wrote, so they are given
  // separately.
  const char* writer;
  const char* reader;
};

// Kinds of fixed size, plus raw bytes of a given length. Strings and IDs are missing on purpose:
// the windows leave them to the virtuals, which a later test checks.
std::vector<WindowValue> windowValues() {
  // Captured by value below, since the functions are called after this array has gone.
  const OdUInt8 raw[5] = {9, 8, 7, 6, 5};
  return {
      {"flag", [](OdDbDwgFiler* f) { f->wrBool(true); },
       [](OdDbDwgFiler* f) { return std::to_string(f->rdBool()); }, "wrBool", "rdBool"},
      {"int8", [](OdDbDwgFiler* f) { f->wrInt8(-5); },
       [](OdDbDwgFiler* f) { return std::to_string(f->rdInt8()); }, "wrInt8", "rdInt8"},
      {"uint8", [](OdDbDwgFiler* f) { f->wrUInt8(200); },
       [](OdDbDwgFiler* f) { return std::to_string(f->rdUInt8()); }, "wrUInt8", "rdUInt8"},
      {"int16", [](OdDbDwgFiler* f) { f->wrInt16(-30000); },
       [](OdDbDwgFiler* f) { return std::to_string(f->rdInt16()); }, "wrInt16", "rdInt16"},
      {"uint16", [](OdDbDwgFiler* f) { f->wrUInt16(0xBEEF); },
       [](OdDbDwgFiler* f) { return std::to_string(f->rdUInt16()); }, "wrUInt16", "rdUInt16"},
      {"int32", [](OdDbDwgFiler* f) { f->wrInt32(-123456789); },
       [](OdDbDwgFiler* f) { return std::to_string(f->rdInt32()); }, "wrInt32", "rdInt32"},
      {"int32, second reader", [](OdDbDwgFiler* f) { f->wrInt32(-7); },
       [](OdDbDwgFiler* f) { return std::to_string(f->rdLong()); }, "wrInt32", "rdLong"},
      {"uint32", [](OdDbDwgFiler* f) { f->wrUInt32(0xFEEDF00D); },
       [](OdDbDwgFiler* f) { return std::to_string(f->rdUInt32()); }, "wrUInt32", "rdUInt32"},
      {"int64", [](OdDbDwgFiler* f) { f->wrInt64(-0x123456789AB); },
       [](OdDbDwgFiler* f) { return std::to_string(f->rdInt64()); }, "wrInt64", "rdInt64"},
      {"double", [](OdDbDwgFiler* f) { f->wrDouble(-1.0e300); },
       [](OdDbDwgFiler* f) { return bitsText(f->rdDouble()); }, "wrDouble", "rdDouble"},
      {"2D point", [](OdDbDwgFiler* f) { f->wrPoint2d(OdGePoint2d(1.5, -0.0)); },
       [](OdDbDwgFiler* f) {
         // The sample's y is -0.0, which only a comparison by bits tells from 0.0. The 3D point
         // below likewise has the smallest denormal as its z, which must not be flushed to zero.
         const OdGePoint2d p = f->rdPoint2d();
         return bitsText(p.x) + " " + bitsText(p.y);
       },
       "wrPoint2d", "rdPoint2d"},
      {"3D point", [](OdDbDwgFiler* f) { f->wrPoint3d(OdGePoint3d(1, 2, 4.9e-324)); },
       [](OdDbDwgFiler* f) {
         const OdGePoint3d p = f->rdPoint3d();
         return bitsText(p.x) + " " + bitsText(p.y) + " " + bitsText(p.z);
       },
       "wrPoint3d", "rdPoint3d"},
      {"3D vector", [](OdDbDwgFiler* f) { f->wrVector3d(OdGeVector3d(-3, 0.25, 1e-300)); },
       [](OdDbDwgFiler* f) {
         const OdGeVector3d v = f->rdVector3d();
         return bitsText(v.x) + " " + bitsText(v.y) + " " + bitsText(v.z);
       },
       "wrVector3d", "rdVector3d"},
      {"five bytes", [raw](OdDbDwgFiler* f) { f->wrBytes(raw, 5); },
       [](OdDbDwgFiler* f) {
         // Zeroed first, because a virtual that writes nothing would otherwise leave undefined
         // bytes to be turned into text.
         OdUInt8 b[5] = {};
         f->rdBytes(b, 5);
         return std::string(b, b + 5);
       },
       "wrBytes", "rdBytes"},
  };
}

// What the memory filer writes for a value, and what it reads back.
std::vector<OdUInt8> memoryBytes(const WindowValue& v) {
  // The memory filer is the reference: its encoding is what the windows of any filer have to
  // produce, and its readers say which value the bytes stand for.
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  v.write(pFiler);
  return bytesOf(pFiler);
}

// A value that exactly fills the write window goes in, as the memory filer encodes it; one
// byte less room and the value goes to the virtual with the window untouched. The same for
// reading: a value the window holds exactly is taken, one byte short goes to the virtual.
TEST(DwgFilerWindows, AValueThatExactlyFitsIsTakenAndOneThatDoesNotGoesToTheVirtual) {
  for (const WindowValue& v : windowValues()) {
    SCOPED_TRACE(v.name);
    const std::vector<OdUInt8> encoding = memoryBytes(v);
    OdDbDwgMemoryFilerPtr pBack = OdDbDwgMemoryFiler::createObject(nullptr);
    pBack->setBytes(encoding.data(), encoding.size());
    const std::string value = v.read(pBack);
    ASSERT_EQ(pBack->filerStatus(), eOk);

    // A new filer for each kind, so the count of window values starts at 0 and can be given as 1
    // and 2 below.
    OdStaticRxObject<WindowFiler> f;
    f.openPut(encoding.size());
    v.write(&f);
    EXPECT_TRUE(f.slow.empty());
    EXPECT_EQ(f.stored(), encoding);
    EXPECT_EQ(f.windowValues(), 1u);

    // One byte too little. For the one-byte kinds this is a window with no room, for a 3D point
    // one of 23 bytes, where two coordinates would fit but must not be stored.
    f.openPut(encoding.size() - 1);
    v.write(&f);
    EXPECT_EQ(f.slow, std::vector<std::string>{v.writer});
    EXPECT_TRUE(f.stored().empty()) << "nothing of a value that did not fit";
    // Still 1 from the first write: a value handed to its virtual is not counted as a window
    // value.
    EXPECT_EQ(f.windowValues(), 1u);

    // Only the names are cleared; the count goes on, so the read that fits brings it to 2.
    f.slow.clear();
    f.openGet(encoding);
    EXPECT_EQ(v.read(&f), value);
    EXPECT_TRUE(f.slow.empty());
    EXPECT_EQ(f.taken(), encoding.size());
    EXPECT_EQ(f.windowValues(), 2u);

    f.openGet(std::vector<OdUInt8>(encoding.begin(), encoding.end() - 1));
    // The value returned is the virtual's default and is of no interest; what matters is which
    // virtual was called and that the window did not move.
    v.read(&f);
    EXPECT_EQ(f.slow, std::vector<std::string>{v.reader});
    EXPECT_EQ(f.taken(), 0u);
    EXPECT_EQ(f.windowValues(), 2u);
  }
}

// Values the encoding refuses, bad data, and the kinds that the windows never take reach the
// virtual however much room the windows have; and a filer with no windows gets every value,
// even bytes of length 0.
TEST(DwgFilerWindows, RefusedValuesBadDataAndVariableKindsAlwaysReachTheVirtual) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(OdDbDwgFiler*)> call;
    const char* virtualName;
  };
  // The bad coordinate sits in different places (x, y, z), so a check of the first coordinate
  // alone would miss some of them. The strings and IDs are fine as values; they are here because
  // of their kind.
  const Case writes[] = {
      {"NaN", [&](OdDbDwgFiler* f) { f->wrDouble(nan); }, "wrDouble"},
      {"-infinity", [&](OdDbDwgFiler* f) { f->wrDouble(-inf); }, "wrDouble"},
      {"2D point, y infinite", [&](OdDbDwgFiler* f) { f->wrPoint2d(OdGePoint2d(0, inf)); },
       "wrPoint2d"},
      {"3D point, x NaN", [&](OdDbDwgFiler* f) { f->wrPoint3d(OdGePoint3d(nan, 0, 0)); },
       "wrPoint3d"},
      {"3D point, z infinite", [&](OdDbDwgFiler* f) { f->wrPoint3d(OdGePoint3d(0, 0, inf)); },
       "wrPoint3d"},
      {"vector, y NaN", [&](OdDbDwgFiler* f) { f->wrVector3d(OdGeVector3d(0, nan, 0)); },
       "wrVector3d"},
      {"string", [](OdDbDwgFiler* f) { f->wrString(OdString(L"ab")); }, "wrString"},
      {"wide string", [](OdDbDwgFiler* f) { f->wrWideString(L"ab"); }, "wrWideString"},
      {"soft pointer", [](OdDbDwgFiler* f) { f->wrSoftPointerId(OdDbObjectId::kNull); },
       "wrSoftPointerId"},
      {"hard pointer", [](OdDbDwgFiler* f) { f->wrHardPointerId(OdDbObjectId::kNull); },
       "wrHardPointerId"},
      {"soft owner", [](OdDbDwgFiler* f) { f->wrSoftOwnershipId(OdDbObjectId::kNull); },
       "wrSoftOwnershipId"},
      {"hard owner", [](OdDbDwgFiler* f) { f->wrHardOwnershipId(OdDbObjectId::kNull); },
       "wrHardOwnershipId"},
  };
  for (const Case& c : writes) {
    SCOPED_TRACE(c.name);
    OdStaticRxObject<WindowFiler> f;
    // The whole array is open, far more than any of these values needs, so lack of room cannot be
    // the reason for calling the virtual.
    f.openPut(64);
    c.call(&f);
    EXPECT_EQ(f.slow, std::vector<std::string>{c.virtualName});
    // For a point with a bad z, the good x and y must not have been stored before the check
    // failed.
    EXPECT_TRUE(f.stored().empty());
    EXPECT_EQ(f.windowValues(), 0u);
  }

  // The bytes of the double as they lie in memory, which on a little-endian machine is the
  // encoding the filer uses.
  auto bitsOfDouble = [](double d) {
    std::vector<OdUInt8> b(8);
    std::memcpy(b.data(), &d, 8);
    return b;
  };
  auto concat = [](std::vector<std::vector<OdUInt8>> parts) {
    std::vector<OdUInt8> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<OdUInt8> one = bitsOfDouble(1.0);
  struct ReadCase {
    const char* name;
    std::vector<OdUInt8> data;
    std::function<void(OdDbDwgFiler*)> call;
    const char* virtualName;
  };
  // The data is complete in each case, so the content or the kind decides and not the length. In
  // the points the bad coordinate may come last, after good ones that must not be taken either.
  const ReadCase reads[] = {
      {"flag of 2", {2}, [](OdDbDwgFiler* f) { f->rdBool(); }, "rdBool"},
      {"flag of 255", {255}, [](OdDbDwgFiler* f) { f->rdBool(); }, "rdBool"},
      {"NaN", bitsOfDouble(nan), [](OdDbDwgFiler* f) { f->rdDouble(); }, "rdDouble"},
      {"infinity", bitsOfDouble(inf), [](OdDbDwgFiler* f) { f->rdDouble(); }, "rdDouble"},
      {"2D point, y NaN", concat({one, bitsOfDouble(nan)}), [](OdDbDwgFiler* f) { f->rdPoint2d(); },
       "rdPoint2d"},
      {"3D point, z infinite", concat({one, one, bitsOfDouble(-inf)}),
       [](OdDbDwgFiler* f) { f->rdPoint3d(); }, "rdPoint3d"},
      {"vector, x NaN", concat({bitsOfDouble(nan), one, one}),
       [](OdDbDwgFiler* f) { f->rdVector3d(); }, "rdVector3d"},
      {"string", {1, 0, 0, 0, 'a', 0}, [](OdDbDwgFiler* f) { f->rdString(); }, "rdString"},
      {"wide string",
       {1, 0, 0, 0, 'a', 0},
       [](OdDbDwgFiler* f) { f->rdWideString(); },
       "rdWideString"},
      {"soft pointer", one, [](OdDbDwgFiler* f) { f->rdSoftPointerId(); }, "rdSoftPointerId"},
      {"hard pointer", one, [](OdDbDwgFiler* f) { f->rdHardPointerId(); }, "rdHardPointerId"},
      {"soft owner", one, [](OdDbDwgFiler* f) { f->rdSoftOwnershipId(); }, "rdSoftOwnershipId"},
      {"hard owner", one, [](OdDbDwgFiler* f) { f->rdHardOwnershipId(); }, "rdHardOwnershipId"},
  };
  for (const ReadCase& c : reads) {
    SCOPED_TRACE(c.name);
    OdStaticRxObject<WindowFiler> f;
    f.openGet(c.data);
    c.call(&f);
    EXPECT_EQ(f.slow, std::vector<std::string>{c.virtualName});
    EXPECT_EQ(f.taken(), 0u) << "the data stays for the virtual to read";
  }

  OdStaticRxObject<WindowFiler> f;
  f.closeAll();
  // Collected in calling order: one writer and one reader for each kind. A point that was split
  // into doubles on its way to the virtuals would give extra names.
  std::vector<std::string> expected;
  for (const WindowValue& v : windowValues()) {
    v.write(&f);
    v.read(&f);
    expected.push_back(v.writer);
    expected.push_back(v.reader);
  }
  // A length of 0 would fit any window, even a closed one, yet the virtual has to see the call.
  // The null buffer is allowed because no byte is written to it.
  f.wrBytes("", 0);
  f.rdBytes(nullptr, 0);
  expected.push_back("wrBytes");
  expected.push_back("rdBytes");
  EXPECT_EQ(f.slow, expected);
  EXPECT_EQ(f.windowValues(), 0u);
}

// The memory filer's room: each value written so that it ends exactly at the end of the
// buffer's room, runs one byte past it, or starts right at it, between filler bytes. The
// bytes are the encoding wherever the value fell, and they read back.
TEST(DwgMemoryFiler, ValuesAtTheEndOfTheRoomAreWrittenWhole) {
  // Uses the same table as the encoding test, so numbers, points, strings and IDs all cross the
  // end of the room.
  for (const ValueCase& c : valueCases()) {
    for (int past = 0; past <= 2; ++past) {
      const size_t size = c.encoding.size();
      // past 0: ends at the room's end; 1: one byte beyond; 2: starts at the end.
      const size_t overlap = past == 0 ? 0 : past == 1 ? 1 : size;
      if (overlap > size || size == 0) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(overlap) + " bytes beyond");
      OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
      // Enough filler that the buffer has grown beyond its first bytes. The assertion below makes
      // sure that the room left is larger than the value, since otherwise the fill point would lie
      // before what is already written.
      const OdUInt32 kStart = 65;
      for (OdUInt32 i = 0; i < kStart; ++i) pFiler->wrUInt8(0xF0);
      const OdUInt32 room = pFiler->bytes().physicalLength();
      ASSERT_GT(room, kStart + size);
      // With a room of 128 and a value of 8 bytes, say: no overlap gives 120 and the value ends at
      // 128, an overlap of 1 gives 121 and it ends at 129, and an overlap of 8 gives 128, where it
      // starts right at the end.
      const OdUInt32 fill = room - static_cast<OdUInt32>(size) + static_cast<OdUInt32>(overlap);
      for (OdUInt32 i = kStart; i < fill; ++i) pFiler->wrUInt8(0xF0);
      c.write(pFiler);
      ASSERT_EQ(pFiler->filerStatus(), eOk);
      ASSERT_EQ(pFiler->length(), fill + size);
      if (overlap == 0) {
        // A value that ends exactly at the end still fits, so the buffer must not have grown for
        // it.
        EXPECT_EQ(pFiler->bytes().physicalLength(), room) << "it went into the room";
      }
      // A different byte after the value: if the value were written or read with a wrong length,
      // this one would be lost or misplaced.
      pFiler->wrUInt8(0x0F);
      std::vector<OdUInt8> expected(fill, 0xF0);
      expected.insert(expected.end(), c.encoding.begin(), c.encoding.end());
      expected.push_back(0x0F);
      EXPECT_EQ(bytesOf(pFiler), expected);

      // Goes straight to the value, so the filler need not be read. The trailing byte then shows
      // that the reader stopped where the value ends.
      pFiler->seek(fill);
      c.readAndCheck(pFiler);
      EXPECT_EQ(pFiler->rdUInt8(), 0x0F);
      EXPECT_EQ(pFiler->filerStatus(), eOk);
      EXPECT_EQ(pFiler->bytesLeft(), 0u);
    }
  }
}

// Errors after values that the windows took name the right field, kind and byte, with the
// texts the slow way gives; the first error is kept while values go on.
TEST(DwgMemoryFiler, ErrorsAfterWindowValuesNameTheirFieldAndByte) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(OdDbDwgMemoryFiler*)> run;
    OdResult status;
    const wchar_t* text;
  };
  // Readers see: a flag, a 32-bit integer and a double (fields 1 to 3, 13 bytes), then the
  // data under test.
  auto reading = [](std::vector<OdUInt8> tail, std::function<void(OdDbDwgMemoryFiler*)> read) {
    // Returns a ready case function. Both the tail and the reader are captured by value, because
    // the function runs long after the arguments have gone.
    return [tail, read](OdDbDwgMemoryFiler* f) {
      // 1 + 4 + 8 = 13 bytes: the flag 1, the integer 5 and the double 1.0. The data under test is
      // therefore field 4 and starts at byte 13.
      std::vector<OdUInt8> data = {1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
      data.insert(data.end(), tail.begin(), tail.end());
      f->setBytes(data.data(), data.size());
      // These three reads succeed and move the field count and position on, which the error text
      // must then reflect even if a window took the values.
      EXPECT_TRUE(f->rdBool());
      EXPECT_EQ(f->rdInt32(), 5);
      EXPECT_EQ(f->rdDouble(), 1.0);
      read(f);
    };
  };
  // Lowest byte first, this is 0x7FF8000000000000: all exponent bits set and a non-zero fraction,
  // a quiet NaN.
  const std::vector<OdUInt8> nanBits = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
  const std::vector<OdUInt8> oneBits = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  std::vector<OdUInt8> pointWithNanY = oneBits;
  pointWithNanY.insert(pointWithNanY.end(), nanBits.begin(), nanBits.end());
  pointWithNanY.insert(pointWithNanY.end(), oneBits.begin(), oneBits.end());
  // A bad coordinate is reported at the start of its point: NaN in y still says byte 13. A point
  // that is cut short is reported where the data ends, 13 + 8 = 21.
  const Case cases[] = {
      {"NaN written after three values",
       [&](OdDbDwgMemoryFiler* f) {
         // 1 + 2 + 8 = 11 bytes precede the NaN. The two refused doubles add nothing, so the final
         // length is 11 plus the 4 of the last integer.
         f->wrUInt8(1);
         f->wrInt16(2);
         f->wrDouble(3.0);
         f->wrDouble(nan);
         f->wrDouble(inf);  // a second error: the first is kept
         f->wrInt32(4);
         EXPECT_EQ(f->length(), 1u + 2 + 8 + 4) << "values after the error are written";
       },
       eInvalidInput, L"field 4 (a double at byte 11) is not a finite number"},
      {"infinite z of a point written",
       [&](OdDbDwgMemoryFiler* f) {
         // The point fills bytes 0 to 23, so the vector is field 2 at byte 24. Only its z is bad,
         // but the whole vector is named and refused.
         f->wrPoint3d(OdGePoint3d(1, 2, 3));
         f->wrVector3d(OdGeVector3d(0, 0, -inf));
       },
       eInvalidInput, L"field 2 (a 3D vector at byte 24) is not a finite number"},
      {"U+0000 written after values",
       [&](OdDbDwgMemoryFiler* f) {
         f->wrInt64(1);
         f->wrBool(false);
         // The length has to be given, since the text would otherwise end at the zero. The integer
         // and the flag before it take 8 + 1 = 9 bytes.
         f->wrString(OdString(L"a\0b", 3));
       },
       eInvalidInput, L"field 3 (a string at byte 9) holds the character U+0000"},
      {"NaN read", reading(nanBits, [](OdDbDwgMemoryFiler* f) { EXPECT_EQ(f->rdDouble(), 0.0); }),
       eBadFileFormat, L"field 4 (a double at byte 13) is not a finite number"},
      {"NaN y of a point read",
       reading(pointWithNanY, [](OdDbDwgMemoryFiler* f) { f->rdPoint3d(); }), eBadFileFormat,
       L"field 4 (a 3D point at byte 13) is not a finite number"},
      {"flag of 2 read", reading({2}, [](OdDbDwgMemoryFiler* f) { EXPECT_FALSE(f->rdBool()); }),
       eBadFileFormat, L"field 4 (a flag at byte 13) is neither 0 nor 1"},
      {"integer cut short",
       reading({1, 2, 3}, [](OdDbDwgMemoryFiler* f) { EXPECT_EQ(f->rdUInt32(), 0u); }), eEndOfFile,
       L"field 4 (a 32-bit integer at byte 13) runs past the end of the data"},
      {"point cut short", reading(oneBits, [](OdDbDwgMemoryFiler* f) { f->rdPoint2d(); }),
       eEndOfFile, L"field 4 (a 2D point at byte 21) runs past the end of the data"},
      {"U+0000 read",
       reading({2, 0, 0, 0, 'a', 0, 0, 0}, [](OdDbDwgMemoryFiler* f) { f->rdString(); }),
       eBadFileFormat, L"field 4 (a string at byte 13) holds the character U+0000"},
      {"fields count again from a rewind",
       [&](OdDbDwgMemoryFiler* f) {
         f->wrUInt8(1);
         f->wrUInt8(2);
         // Two fields were written before. The count starts again here, so the third read is field
         // 3 and not field 5.
         f->rewind();
         f->rdUInt8();
         f->rdUInt8();
         f->rdUInt8();
       },
       eEndOfFile, L"field 3 (an 8-bit integer at byte 2) runs past the end of the data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    // Room for the writers' values (clearing keeps it), so that they go into the window.
    for (int i = 0; i < 256; ++i) pFiler->wrUInt8(0);
    pFiler->clear();
    c.run(pFiler);
    EXPECT_EQ(pFiler->filerStatus(), c.status);
    // The full text is compared, so the kind of value, the field number, the byte and the wording
    // all have to agree.
    EXPECT_EQ(pFiler->errorText(), OdString(c.text)) << pFiler->errorText().toUtf8();
  }
}

// After a failed read the filer reads nothing more, though bytes remain: later reads give
// zero values and move to the end, also after the status is reset.
TEST(DwgMemoryFiler, AFailedReadEndsReadingThoughBytesRemain) {
  // The 7, a flag byte that is neither 0 nor 1, and the 32-bit integers 5 and 6: 1 + 1 + 4 + 4 =
  // 10 bytes.
  const OdUInt8 data[] = {7, 2, 5, 0, 0, 0, 6, 0, 0, 0};
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->setBytes(data, sizeof data);
  EXPECT_EQ(pFiler->rdUInt8(), 7);
  pFiler->rdBool();
  EXPECT_EQ(pFiler->filerStatus(), eBadFileFormat);
  // The bad flag itself was consumed, so the position is just behind it. Only the next read moves
  // to the end.
  EXPECT_EQ(pFiler->position(), 2u);
  EXPECT_EQ(pFiler->rdInt32(), 0);
  EXPECT_EQ(pFiler->position(), pFiler->length());
  // Clears the status and nothing else. The position stays at the end, so the next read fails
  // again, now with eEndOfFile instead of the first error.
  pFiler->resetFilerStatus();
  EXPECT_EQ(pFiler->rdInt32(), 0);
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  // A seek back after the reset reads again.
  pFiler->resetFilerStatus();
  // 1 + 1 + 4 = 6 is where the second integer begins. The seek is what makes the remaining bytes
  // readable again.
  pFiler->seek(6);
  EXPECT_EQ(pFiler->rdInt32(), 6);
  EXPECT_EQ(pFiler->filerStatus(), eOk);
}

// A refused write while reading leaves the read position where it was; the next accepted
// write goes after all the data and moves the position there.
TEST(DwgMemoryFiler, ARefusedWriteLeavesTheReadPositionAndTheNextWriteAppends) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->wrUInt8(1);
  pFiler->wrUInt8(2);
  pFiler->wrUInt8(3);
  pFiler->rewind();
  EXPECT_EQ(pFiler->rdUInt8(), 1);
  // Nothing of the refused double is stored: the length stays 3, and the reader stays behind its
  // first byte.
  pFiler->wrDouble(std::numeric_limits<double>::infinity());
  EXPECT_EQ(pFiler->filerStatus(), eInvalidInput);
  EXPECT_EQ(pFiler->position(), 1u);
  EXPECT_EQ(pFiler->length(), 3u);
  // The status is still the error from the line above, but unlike reads, writes go on after one.
  // The byte goes to the end of the data and not to the read position 1, which would overwrite the
  // 2.
  pFiler->wrUInt8(4);
  EXPECT_EQ(pFiler->position(), 4u);
  pFiler->wrUInt8(5);
  EXPECT_EQ(pFiler->position(), 5u);
  EXPECT_EQ(bytesOf(pFiler), (std::vector<OdUInt8>{1, 2, 3, 4, 5}));
}

// Bytes handed out while the filer writes keep their contents however many values follow
// (the room after them is the filer's no more), and bytes viewed keep theirs when the filer
// turns from reading them to writing.
TEST(DwgMemoryFiler, HandedOutAndViewedBytesStayAsTheyWereWhileWritingGoesOn) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  for (int i = 0; i < 10; ++i) pFiler->wrInt32(i);
  const OdBinaryData handedOut = pFiler->bytes();
  const std::vector<OdUInt8> before = vectorOf(handedOut);
  // The test needs free room behind the data. Without it the next write would have to move to a
  // new buffer anyway, and the shared array would stay unchanged for that reason alone.
  ASSERT_GT(handedOut.physicalLength(), handedOut.length() + 8) << "room left after the data";
  std::vector<OdUInt8> expected = before;
  for (int i = 0; i < 100; ++i) {
    pFiler->wrDouble(i + 0.5);
    const double d = i + 0.5;
    // Takes the bytes of the double as they lie in memory, which equals the filer's encoding on a
    // little-endian machine.
    const OdUInt8* p = reinterpret_cast<const OdUInt8*>(&d);
    expected.insert(expected.end(), p, p + 8);
  }
  EXPECT_EQ(vectorOf(handedOut), before);
  EXPECT_EQ(bytesOf(pFiler), expected);
  // The filer has gone over to a buffer of its own; the old one is left to the array handed out.
  EXPECT_NE(pFiler->bytes().getPtr(), handedOut.getPtr());

  // Read part of a view, then write: the write goes after all the data, into a copy.
  const std::vector<OdUInt8> viewed = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<OdUInt8> memory = viewed;
  // A view is read in place, so the vector has to outlive the reads from it. It is kept beside an
  // equal copy to show afterwards that nothing wrote into it.
  pFiler->setView(memory.data(), memory.size());
  EXPECT_EQ(pFiler->rdUInt16(), 0x0201);
  EXPECT_EQ(pFiler->position(), 2u);
  pFiler->wrUInt16(0xABCD);
  EXPECT_EQ(memory, viewed);
  // The two bytes went behind the eight viewed ones, not to the read position 2, and the position
  // followed them to 10.
  EXPECT_EQ(pFiler->position(), 10u);
  EXPECT_EQ(pFiler->length(), 10u);
  EXPECT_EQ(pFiler->rdUInt8(), 0) << "the position is at the end after a write";
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  pFiler->rewind();
  // The viewed bytes 1 to 8, lowest first. They were copied in front of the new value, so a rewind
  // reads old and new as one run.
  EXPECT_EQ(pFiler->rdInt64(), 0x0807060504030201);
  EXPECT_EQ(pFiler->rdUInt16(), 0xABCD);
  EXPECT_EQ(pFiler->filerStatus(), eOk);
}

// A view is read to its end and no further, though the memory after it holds more bytes.
TEST(DwgMemoryFiler, AViewReadsToItsEndAndNoFurther) {
  // Seven bytes belong to the view: the flag 1, then 0, 2, 0, 0, which make 0x200, then 0 and 3.
  // The nines lie outside it, so a 9 in any result would mean reading beyond the end.
  const OdUInt8 memory[16] = {1, 0, 2, 0, 0, 0, 3, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->setView(memory, 7);
  EXPECT_TRUE(pFiler->rdBool());
  EXPECT_EQ(pFiler->position(), 1u);
  EXPECT_EQ(pFiler->rdUInt32(), 0x200u);
  EXPECT_EQ(pFiler->position(), 5u);
  EXPECT_EQ(pFiler->rdUInt8(), 0);
  EXPECT_EQ(pFiler->rdUInt8(), 3);
  EXPECT_EQ(pFiler->bytesLeft(), 0u);
  EXPECT_EQ(pFiler->filerStatus(), eOk);
  // The fifth read, counting the flag, the integer and two single bytes before it, begins at byte
  // 7, which is the view's end. Both numbers appear in the error text.
  EXPECT_EQ(pFiler->rdUInt8(), 0);
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  EXPECT_EQ(pFiler->errorText(),
            OdString(L"field 5 (an 8-bit integer at byte 7) runs past the end of the data"));

  // A value that the view holds only in part, with memory beyond it.
  pFiler->setView(memory, 7);
  pFiler->seek(1);
  // Six bytes are left from byte 1 and eight are needed. The memory behind the view could supply
  // them, but the read has to fail, give 0 and stop at the view's end, 7.
  EXPECT_EQ(pFiler->rdInt64(), 0);
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  EXPECT_EQ(pFiler->position(), 7u);
}

}  // namespace
