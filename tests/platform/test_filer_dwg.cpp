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
#include "db_classes.h"

namespace {

// Copies the filer's bytes into a vector of their own, which later writes cannot affect and which
// gtest can compare and print.
std::vector<OdUInt8> bytesOf(const OdDbDwgMemoryFiler* pFiler) {
  const OdBinaryData& b = pFiler->bytes();
  return std::vector<OdUInt8>(b.getPtr(), b.getPtr() + b.length());
}

// One value kind: how to write it, and a check that reads it back.
struct ValueCase {
  // Also steers ReadingPastTheEndSetsTheStatusForEveryKind, which picks the reader by looking for
  // "wide" and then "string" in the name. A new text case needs the fitting word in its name.
  const char* name;
  std::function<void(OdDbDwgFiler*)> write;
  std::function<void(OdDbDwgFiler*)> readAndCheck;
  // Numbers are stored lowest byte first: -300 is 0xFED4 and becomes D4 FE. A string is a 32-bit
  // count of UTF-16 units followed by the units, with no terminator.
  std::vector<OdUInt8> encoding;  // the exact bytes written
};

std::vector<ValueCase> valueCases() {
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
         // Three doubles in the order x, y, z make 24 bytes. For -2.0 only the highest byte is not
         // zero, so C0 comes last of its eight.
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
         // The reader allocates the string and the caller owns it, so each successful read is
         // paired with odrxFree.
         OdChar* p = f->rdWideString();
         ASSERT_NE(p, nullptr);
         EXPECT_STREQ(p, L"note");
         odrxFree(p);
       },
       {4, 0, 0, 0, 'n', 0, 'o', 0, 't', 0, 'e', 0}},
      {"null wide string reads as empty",
       [](OdDbDwgFiler* f) { f->wrWideString(nullptr); },
       [](OdDbDwgFiler* f) {
         // A null pointer is written as a count of 0, just like an empty text. It reads back as an
         // allocated empty string, because a null result is how this reader reports failure.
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
         // Since -0.0 == 0.0 holds, comparing alone would miss a lost sign. The sign bit is the
         // 0x80 in the eighth byte.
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
         // Spelled as numbers because a string literal cannot name these values. 0xD800 is a
         // surrogate without a partner and 0x110000 lies just past the last code point, 0x10FFFF,
         // so each is stored as U+FFFD. 0xFFFC is an ordinary character and is kept.
         const OdChar text[] = {OdChar(0xD800), OdChar(0x110000), OdChar(0xFFFC), 0};
         f->wrWideString(text);
       },
       [](OdDbDwgFiler* f) { EXPECT_EQ(f->rdString(), OdString(L"\uFFFD\uFFFD\uFFFC")); },
       {3, 0, 0, 0, 0xFD, 0xFF, 0xFD, 0xFF, 0xFC, 0xFF}},
      {"wide string beyond the BMP",
       [](OdDbDwgFiler* f) { f->wrWideString(L"\U0001F600z"); },
       [](OdDbDwgFiler* f) {
         // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give the unit D83D and its
         // lower ten, 0x200, give DE00. With the z that makes a count of 3 for two characters.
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

// The bytes are compared before they are read back, so a mistake made alike by writer and reader
// cannot cancel out.
TEST(DwgMemoryFiler, EveryValueKindRoundTripsWithItsExactEncoding) {
  for (const ValueCase& c : valueCases()) {
    SCOPED_TRACE(c.name);
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    c.write(pFiler);
    EXPECT_EQ(bytesOf(pFiler), c.encoding);
    // Writing leaves the position at the end, so the reader has to be sent back to the start.
    pFiler->rewind();
    c.readAndCheck(pFiler);
    EXPECT_EQ(pFiler->filerStatus(), eOk);
    // Nothing left over shows that the reader consumed as many bytes as the writer produced.
    EXPECT_EQ(pFiler->bytesLeft(), 0u);
  }
}

// What bytes() handed out stays as it was while the filer goes on writing, and after it is
// cleared and writes another record (the drawing saver keeps each record's bytes this way).
TEST(DwgMemoryFiler, BytesHandedOutKeepTheirContentsWhileTheFilerGoesOn) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->wrUInt32(0x01020304);
  pFiler->wrWideString(L"ab");
  const OdBinaryData first = pFiler->bytes();
  // An independent copy to compare with, since the array just taken may share its buffer with the
  // filer. It holds 12 bytes: 4 for the number, 4 for the count and 4 for two units.
  const std::vector<OdUInt8> firstBytes(first.getPtr(), first.getPtr() + first.length());
  pFiler->wrDouble(1.0);
  pFiler->wrWideString(L"cd");
  EXPECT_EQ(std::vector<OdUInt8>(first.getPtr(), first.getPtr() + first.length()), firstBytes);
  // The double adds 8 bytes, and the second text adds 4 for its count and 4 for its units, giving
  // 28.
  EXPECT_EQ(pFiler->length(), firstBytes.size() + 8 + 8);
  const OdBinaryData second = pFiler->bytes();
  // Both arrays are still held here, so neither clearing nor the new, shorter record may reach
  // into them.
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
    bytes.pop_back();
    // The position starts at the first byte after setBytes, so no rewind is needed before reading.
    pFiler->setBytes(bytes.data(), bytes.size());
    // Counted before the read, so that a string buffer allocated and then abandoned on failure
    // would show as one block more.
    const long blocks = odrxLiveBlockCount();
    // The wide names must be tested first, because they contain "string" as well and would
    // otherwise go to the wrong reader.
    if (std::string(c.name).find("wide") != std::string::npos) {
      EXPECT_EQ(pFiler->rdWideString(), nullptr);
    } else if (std::string(c.name).find("string") != std::string::npos) {
      EXPECT_TRUE(pFiler->rdString().isEmpty());
    } else {
      // The cases' own checks would fail on cut data, so plain reads are used instead. Together
      // they ask for 8 + 3 * 8 = 32 bytes, more than the longest of these values, which has 24, so
      // the end is passed whatever the kind.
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
  EXPECT_EQ(pFiler->rdUInt32(), 0u) << "three bytes cannot make a 32-bit value";
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  // The position reported is where the failed read began, not where the data ran out.
  EXPECT_EQ(pFiler->errorPosition(), 0u);
  // The bytes 7, 0, 9 are all still there, so a filer that resumed would answer 7 here.
  EXPECT_EQ(pFiler->rdUInt8(), 0) << "reads after a failure do not resume";
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  // Rewinding clears the failure as well as the position. The 7 read next shows that the failed
  // read left the data intact.
  pFiler->rewind();
  EXPECT_EQ(pFiler->filerStatus(), eOk);
  EXPECT_EQ(pFiler->rdUInt16(), 7);
}

TEST(DwgMemoryFiler, AnEmptyBufferFailsTheFirstRead) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  EXPECT_EQ(pFiler->rdUInt8(), 0);
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
}

TEST(DwgMemoryFiler, HugeStringCountsNeverAllocateMoreThanTheData) {
  struct Case {
    const char* name;
    std::vector<OdUInt8> bytes;
  };
  // The count has to be checked against the bytes that remain before it is used. Doubled to a byte
  // size in 32 bits, 0x80000000 would wrap to 0 and look harmless. In the middle case 2 units need
  // 4 bytes and only 2 follow.
  const Case cases[] = {
      {"all ones", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}},
      {"one unit too many", {2, 0, 0, 0, 'a', 0}},
      {"two billion", {0x00, 0x00, 0x00, 0x80, 'a', 0, 'b', 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    pFiler->setBytes(c.bytes.data(), c.bytes.size());
    const long blocks = odrxLiveBlockCount();
    EXPECT_EQ(pFiler->rdWideString(), nullptr);
    EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
    EXPECT_EQ(odrxLiveBlockCount(), blocks);
    // Clears the first reader's error, so that the status checked below is the second reader's
    // own.
    pFiler->rewind();
    EXPECT_TRUE(pFiler->rdString().isEmpty());
    EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  }
}

TEST(DwgMemoryFiler, BadDataSetsTheStatus) {
  // A true bool is stored as 1. The value 2 is refused rather than taken for true, and since no
  // byte is missing the status is a format error, not the end of the data.
  const OdUInt8 two = 2;
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->setBytes(&two, 1);
  pFiler->rdBool();
  EXPECT_EQ(pFiler->filerStatus(), eBadFileFormat);
}

TEST(DwgMemoryFiler, LoneSurrogatesReadAsReplacementCharacters) {
  // Two units: D800, which opens a pair, and then x, which cannot close one. Only the first is
  // replaced, the x survives, and the status stays eOk.
  const OdUInt8 bytes[] = {2, 0, 0, 0, 0x00, 0xD8, 'x', 0};
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->setBytes(bytes, sizeof bytes);
  EXPECT_EQ(pFiler->rdString(), OdString(L"\uFFFDx"));
  EXPECT_EQ(pFiler->filerStatus(), eOk);
}

TEST(DwgMemoryFiler, RawBytesZeroFillWhenShort) {
  const OdUInt8 data[] = {1, 2, 3};
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->wrBytes(data, 3);
  pFiler->rewind();
  // Filled with 9 beforehand, so the zeros found later must have been written by the filer.
  OdUInt8 out[4] = {9, 9, 9, 9};
  pFiler->rdBytes(out, 4);
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  // All or nothing: the three bytes that were available are not delivered either.
  for (OdUInt8 b : out) EXPECT_EQ(b, 0);
}

TEST(DwgMemoryFiler, ObjectIdsResolveInTheFilersDatabase) {
  dbTestRegisterClasses();
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  const OdDbObjectId layer = pDb->addLayer(OD_T("L"));
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pDb);
  // Each ID takes 8 bytes, so the reads below must follow the order of these writes.
  pFiler->wrHardPointerId(layer);
  pFiler->wrSoftPointerId(pDb->getModelSpaceId());
  pFiler->wrHardOwnershipId(OdDbObjectId::kNull);
  // An ID is stored as its 64-bit handle, so a plain integer can stand in for a reference to an
  // object that does not exist.
  pFiler->wrInt64(0x4242);  // a handle the database does not know
  pFiler->rewind();
  EXPECT_EQ(pFiler->rdHardPointerId(), layer);
  EXPECT_EQ(pFiler->rdSoftPointerId(), pDb->getModelSpaceId());
  EXPECT_TRUE(pFiler->rdHardOwnershipId().isNull());
  EXPECT_TRUE(pFiler->rdSoftOwnershipId().isNull()) << "unknown handles read as null";
  // A loader asks for stubs of handles it has not seen yet.
  pFiler->seek(pFiler->position() - 8);
  // The same eight bytes are read a second time, and only this setting turns the null answer into
  // an ID.
  pFiler->setCreateMissingIds(true);
  const OdDbObjectId forward = pFiler->rdSoftPointerId();
  EXPECT_EQ(forward.handle(), 0x4242u);
  EXPECT_EQ(forward.database(), pDb.get());
  // The stub knows its handle and its database but has no object behind it yet, so it is not null
  // and still not valid.
  EXPECT_FALSE(forward.isValid());
}

TEST(DwgMemoryFiler, IdsOfOtherDatabasesComeBackWithoutADatabase) {
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  const OdDbObjectId layer = pDb->addLayer(OD_T("L"));
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  // This filer has no database in which to look the handle up, yet the ID read back has to equal
  // the one written.
  pFiler->wrHardPointerId(layer);
  pFiler->rewind();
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
  // Takes the layer's handle apart lowest byte first. With the version before it and two bytes of
  // colour after it, the record has 11 bytes.
  for (int i = 0; i < 8; ++i) expected.push_back(OdUInt8((layer.handle() >> (8 * i)) & 0xFF));
  expected.push_back(3);
  expected.push_back(0);
  EXPECT_EQ(bytesOf(pFiler), expected);

  // A fresh entity, so the layer and colour checked below can only come from the bytes.
  OdDbEntityPtr pBack = OdDbEntity::createObject();
  pFiler->rewind();
  ASSERT_EQ(pBack->dwgInFields(pFiler), eOk);
  EXPECT_EQ(pBack->layerId(), layer);
  EXPECT_EQ(pBack->colorIndex(), 3);
}

TEST(DwgMemoryFiler, CommonEntityDataOfANewerLayoutAsksForAProxy) {
  // All three records name no layer. The colour is the last two bytes, low byte first: 0, 1 is
  // 256, while 1, 1 in the next record is 257, one more than the 256 a new entity starts with. The
  // third record ends inside the layer handle.
  const OdUInt8 newer[] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const OdUInt8 badColour[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01};
  const OdUInt8 cut[] = {1, 0, 0};
  struct Case {
    const char* name;
    const OdUInt8* bytes;
    size_t size;
    OdResult expected;
  };
  // The three failures must stay distinct: an unknown version asks for a proxy, an impossible
  // colour is a format error, and a short record is the end of the data.
  const Case cases[] = {{"version 2", newer, sizeof newer, eMakeMeProxy},
                        {"colour 257", badColour, sizeof badColour, eBadFileFormat},
                        {"cut short", cut, sizeof cut, eEndOfFile}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbEntityPtr pEnt = OdDbEntity::createObject();
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    pFiler->setBytes(c.bytes, c.size);
    EXPECT_EQ(pEnt->dwgInFields(pFiler), c.expected);
    // 256 is the colour of a new entity, so a failed read must not have stored the refused colour.
    EXPECT_EQ(pEnt->colorIndex(), 256) << "nothing changed";
  }
}

TEST(DwgMemoryFiler, ReadingIntoAClosedResidentObjectThrows) {
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  const OdDbObjectId id = pDb->addEntity(OdDbEntity::createObject());
  // Open for reading is enough to write the fields out below, but not to read them in, because
  // that changes the object.
  OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pDb);
  // Supplies a record the object wrote itself, so bad data cannot be the reason for the exception.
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
    // The pointer starts as null, so the first buffer counts as a move too. The old pointer is
    // only compared, never followed.
    if (now != last) ++moves;
    last = now;
  }
  ASSERT_EQ(pFiler->bytes().length(), static_cast<OdUInt32>(kWrites));
  // Doubling from one byte passes 200000 after 18 steps, since 2 to the 18th is 262144. The limit
  // of 40 leaves room for another starting size or a few extra moves.
  EXPECT_LE(moves, 40);
  // Growing by doubling must not leave more than half of the buffer unused.
  EXPECT_LE(pFiler->bytes().physicalLength(), 2u * kWrites);
  pFiler->rewind();
  for (int i = 0; i < kWrites; ++i) ASSERT_EQ(pFiler->rdUInt8(), static_cast<OdUInt8>(i));
  EXPECT_EQ(pFiler->filerStatus(), eOk);
}

// ---- the filer's own buffer: arrays it shares and bytes it views are never written ---------

namespace {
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
  // 0x1234 is appended lowest byte first, as 34 12. Writes thus go to the end even straight after
  // setBytes or setView, although reading would start at the first byte.
  const std::vector<OdUInt8> added = {1, 2, 3, 0x34, 0x12};
  struct Case {
    const char* name;
    // The array is passed by reference so that the last case can replace it with the one the filer
    // handed out. The checks afterwards are then the same for all cases.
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
    // Declared before the filer and therefore destroyed after it, which the viewing case needs,
    // because there the filer looks at this array's bytes.
    OdBinaryData other = binary(start);
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
    c.setUp(pFiler.get(), other);
    pFiler->wrUInt16(0x1234);
    EXPECT_EQ(vectorOf(other), start);
    EXPECT_EQ(bytesOf(pFiler), added);
    EXPECT_EQ(pFiler->length(), added.size());
    EXPECT_EQ(pFiler->position(), added.size());
    // And reading the filer's bytes back gives them all.
    pFiler->rewind();
    // The five bytes less the two of the appended number, leaving exactly the starting ones.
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
    // Each round adds 16 bytes: 4 for the number, 4 for the count and 8 for four units.
    expected += 4 + 4 + 8;
    ASSERT_EQ(pFiler->length(), expected);
    ASSERT_EQ(pFiler->position(), expected);
  }
  // Reading at the end of what was written runs past the end, whatever room lies beyond.
  EXPECT_EQ(pFiler->bytesLeft(), 0u);
  // The end is where writing stopped, not where the buffer's capacity ends, so spare room must not
  // be read as data.
  EXPECT_EQ(pFiler->rdUInt8(), 0u);
  EXPECT_EQ(pFiler->filerStatus(), eEndOfFile);
  pFiler->rewind();
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(pFiler->rdInt32(), i * 7 - 500);
    ASSERT_EQ(pFiler->rdString(), OdString(L"note"));
  }
  EXPECT_EQ(pFiler->filerStatus(), eOk);
  EXPECT_EQ(pFiler->bytesLeft(), 0u);
  // The bytes are first asked for here, after everything has been read back: 300 rounds of 16 make
  // 4800.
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
    // Differs from the text only in the last two rows, where a value that is no valid character
    // comes back as U+FFFD.
    std::wstring back;  // what reads back
    // Counts UTF-16 units, not characters, so a text of three characters with one beyond the BMP
    // has 4.
    OdUInt32 units;
  };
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
      // The count takes 4 bytes and each unit 2, so the plain text of 10 units makes 24.
      ASSERT_EQ(pFiler->length(), 4 + 2 * c.units);
      const std::vector<OdUInt8> b = bytesOf(pFiler);
      // Puts the stored count together by hand from its four bytes, lowest first, without relying
      // on the filer's own reader.
      EXPECT_EQ(OdUInt32(b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24)), c.units);
      pFiler->rewind();
      EXPECT_EQ(pFiler->rdString().str(), c.back);
      // Both readers have to see the same bytes from the start, whichever writer produced them.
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
  // The first, a middle and the last of the seven characters.
  const size_t positions[] = {0, 3, 6};
  for (size_t at : positions) {
    SCOPED_TRACE("U+0000 at " + std::to_string(at));
    std::wstring text = L"abcdefg";
    // The text keeps its length of 7 with the zero inside. Only the OdString writer is tried,
    // because a plain wide string would end at the zero.
    text[at] = 0;
    OdDbDwgMemoryFilerPtr pOut = OdDbDwgMemoryFiler::createObject(nullptr);
    // Written first so that the error has something to count from: this is field 1 at byte 0,
    // which makes the string field 2 at byte 1. It must also be the only byte left after the
    // refusal.
    pOut->wrUInt8(9);
    pOut->wrString(OdString(text));
    EXPECT_EQ(pOut->filerStatus(), eInvalidInput);
    EXPECT_EQ(bytesOf(pOut), std::vector<OdUInt8>{9});
    // A search that finds nothing returns -1.
    EXPECT_NE(pOut->errorText().find(OD_T("field 2 (a string at byte 1)")), -1)
        << pOut->errorText().toUtf8();

    // Built by hand because the writer refuses to produce such a record: a count of 7, then each
    // unit with its low byte first.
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
      // The count is met in full here, so this is bad data rather than a short buffer. The same
      // text gives eInvalidInput when writing.
      EXPECT_EQ(pIn->filerStatus(), eBadFileFormat);
      EXPECT_NE(pIn->errorText().find(OD_T("U+0000")), -1) << pIn->errorText().toUtf8();
    }
  }
}
