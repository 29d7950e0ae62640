// Filing of VQNoteBase: the base block as golden bytes, older and newer blocks, the string
// operations and the DXF markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "OdHeap.h"
#include "VQNoteBase.h"
#include "host_fixture.h"

namespace {

typedef std::vector<OdUInt8> Bytes;

// Gives tests the protected members of the note base.
class ProbeNote : public VQNoteBase {
 public:
  using VQNoteBase::DwgInString;
  using VQNoteBase::DwgOutString;
  using VQNoteBase::polylineWidth;
};
typedef OdSmartPtr<ProbeNote> ProbeNotePtr;

// The smart pointer takes over the reference that new hands out (kOdRxObjAttach) rather than
// adding one. An extra reference would keep the note alive after its pointer is gone, and the
// live-block comparison in the truncation test would no longer balance.
ProbeNotePtr newProbe() {
  return ProbeNotePtr(new ProbeNote, kOdRxObjAttach);
}

// Returns a copy, because the callers let go of the filer that owns the buffer as soon as they
// return.
Bytes bytesOf(const OdDbDwgMemoryFiler* pFiler) {
  const OdBinaryData& data = pFiler->bytes();
  return Bytes(data.begin(), data.end());
}

// Little-endian encoder for hand-made blocks of older or newer layouts.
struct BlockBytes {
  // Grows in call order, so the chain of calls spells out the file layout.
  Bytes b;
  BlockBytes& raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  template <class T>
  BlockBytes& le(T value) {
    // The width written is the size of the argument's type, so the named wrappers below matter:
    // u16(5) gives 05 00, while a bare le(5) would give four bytes.
    OdUInt8 buf[sizeof(T)];
    std::memcpy(buf, &value, sizeof(T));
    b.insert(b.end(), buf, buf + sizeof(T));  // the test machine is little-endian
    return *this;
  }
  BlockBytes& u8(OdUInt8 v) { return le(v); }
  BlockBytes& u16(OdUInt16 v) { return le(v); }
  BlockBytes& i32(OdInt32 v) { return le(v); }
  BlockBytes& i64(OdInt64 v) { return le(v); }
  BlockBytes& f64(double v) { return le(v); }
  // The length counts 16-bit units, not bytes, and no terminator follows: u"old" becomes 03 00 00
  // 00 6f 00 6c 00 64 00, ten bytes in all.
  BlockBytes& str(const std::u16string& s) {
    le(static_cast<OdUInt32>(s.size()));
    for (char16_t c : s) le(static_cast<OdUInt16>(c));
    return *this;
  }
  // A null object ID takes eight zero bytes, the same as the textStyle entry of the golden block.
  BlockBytes& nullId() { return le(static_cast<OdUInt64>(0)); }
};

class NoteFilingTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    VQNoteBase::rxInit();
  }

  // Each call gives an empty stream, so the bytes of one write never mix with those of another.
  OdDbDwgMemoryFilerPtr newFiler() { return OdDbDwgMemoryFiler::createObject(db.get()); }

  // What the platform entity writes for this note before the base block.
  Bytes entityPart(const VQNoteBase* pNote) {
    // The qualified call bypasses virtual dispatch, so just the entity level writes. Computing
    // this prefix at run time keeps the tests independent of how the platform lays out its own
    // data.
    OdDbDwgMemoryFilerPtr pFiler = newFiler();
    EXPECT_EQ(pNote->OdDbEntity::dwgOutFields(pFiler.get()), eOk);
    return bytesOf(pFiler.get());
  }

  // Virtual dispatch gives the complete record here: the entity part followed by the base block.
  // The status check is an EXPECT because the fatal ASSERT form cannot be used in a function that
  // returns a value.
  Bytes write(const VQNoteBase* pNote) {
    OdDbDwgMemoryFilerPtr pFiler = newFiler();
    EXPECT_EQ(pNote->dwgOutFields(pFiler.get()), eOk);
    return bytesOf(pFiler.get());
  }

  // A filer positioned at the start of the given record.
  OdDbDwgMemoryFilerPtr readerOf(const Bytes& record) {
    OdDbDwgMemoryFilerPtr pFiler = newFiler();
    pFiler->setBytes(record.data(), record.size());
    return pFiler;
  }

  // The common fields of a base block, as the writer of every version lays them out up to
  // and including the polyline width.
  static BlockBytes commonFields(OdUInt8 version) {
    BlockBytes block;
    // In order: version, ID, text colour, hatch colour, text size, line weight, background flag,
    // JSON version, text style, polyline width; 55 bytes in all. Neighbours of the same type get
    // different values (5 and 6, 2.0 and 3.0, 1 and 2), so a reader that swaps two of them is
    // caught.
    block.u8(version).str(u"old").u16(5).u16(6).f64(2.0).f64(3.0).i32(1).i32(2).nullId().f64(0.5);
    return block;
  }
};

// Literal bytes pin the layout itself. A round trip alone would still pass if writer and reader
// changed their order together, and existing drawings would then no longer load.
TEST_F(NoteFilingTest, BaseBlockIsWrittenInItsFileOrder) {
  ProbeNotePtr pNote = newProbe();
  pNote->SetID(L"N-7");
  pNote->SetTextColorIndex(3);
  // Two different bytes make the byte order visible: the block must hold 02 01.
  pNote->SetHatchColorIndex(0x0102);
  pNote->SetTextSize(2.5);
  pNote->SetLineWeight(1.3);
  pNote->SetDrawBackgroud(1);
  // Independent of the block's version byte, although both are 4 here: this value is filed as a
  // 32-bit integer after the background flag.
  pNote->SetVersionInJson(4);
  pNote->polylineWidth = 0.75;
  // Eight different bytes, so a truncated or reordered user ID cannot match.
  pNote->SetUserID(0x0102030405060708LL);

  const Bytes golden = {
      0x04,                                            // version
      0x03, 0x00, 0x00, 0x00, 0x4e, 0x00, 0x2d, 0x00,  // id: 3 units, "N-7"
      0x37, 0x00,                                      //
      0x03, 0x00,                                      // textColorIndex
      0x02, 0x01,                                      // hatchColorIndex
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40,  // textSize 2.5
      0xcd, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xf4, 0x3f,  // lineWeight 1.3
      0x01, 0x00, 0x00, 0x00,                          // drawBackgroud
      0x04, 0x00, 0x00, 0x00,                          // versionInJson
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // textStyle: null
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe8, 0x3f,  // polylineWidth 0.75
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // userID
  };
  Bytes expected = entityPart(pNote.get());
  // With an empty prefix the comparison could not show that the entity data comes before the base
  // block.
  ASSERT_FALSE(expected.empty());
  expected.insert(expected.end(), golden.begin(), golden.end());
  EXPECT_EQ(write(pNote.get()), expected);
}

TEST_F(NoteFilingTest, CurrentBlockReadsBackEveryField) {
  ProbeNotePtr pNote = newProbe();
  // The two escapes are single 16-bit units outside ASCII, so narrowing the text to bytes would
  // lose them. The space after \x4e2d also ends the escape, which would otherwise swallow any hex
  // digits that follow.
  pNote->SetID(L"round \x00e9\x4e2d trip");
  pNote->SetTextColorIndex(250);
  pNote->SetHatchColorIndex(9);
  pNote->SetTextSize(17.5);
  pNote->SetLineWeight(4.2);
  pNote->SetDrawBackgroud(1);
  pNote->SetVersionInJson(255);
  pNote->polylineWidth = 3.25;
  // The field holds just an ID, so a layer's will do. It must not be null, since a fresh note
  // might match a null ID without the field being read.
  const OdDbObjectId styleId = db->getLayerId(VQNOTE_LAYER_NAME);  // any object of the drawing
  ASSERT_FALSE(styleId.isNull());
  pNote->SetTextStyle(styleId);
  // Does not fit in 32 bits: cut down to an OdInt32 it would come back as -705032704.
  pNote->SetUserID(-5000000000LL);

  OdDbDwgMemoryFilerPtr pFiler = readerOf(write(pNote.get()));
  // A separate note receives the data, so the checks cannot be met by values that were set on the
  // writer.
  ProbeNotePtr pRead = newProbe();
  ASSERT_EQ(pRead->dwgInFields(pFiler.get()), eOk);
  // The reader must consume exactly what the writer produced, or data filed after the base block
  // would be read from the wrong place.
  EXPECT_EQ(pFiler->bytesLeft(), 0u);
  EXPECT_EQ(pRead->GetID(), pNote->GetID());
  EXPECT_EQ(pRead->GetTextColorIndex(), 250);
  EXPECT_EQ(pRead->GetHatchColorIndex(), 9);
  EXPECT_DOUBLE_EQ(pRead->GetTextSize(), 17.5);
  EXPECT_DOUBLE_EQ(pRead->GetLineWeight(), 4.2);
  EXPECT_EQ(pRead->IsDrawBackgroud(), 1);
  EXPECT_EQ(pRead->GetVersionInJson(), 255);
  EXPECT_DOUBLE_EQ(pRead->polylineWidth, 3.25);
  EXPECT_EQ(pRead->GetTextStyle(), styleId);
  EXPECT_EQ(pRead->GetUserID(), -5000000000LL);
}

TEST_F(NoteFilingTest, VersionThreeBlockHasA32BitUserIdWidenedWithItsSign) {
  ProbeNotePtr pTarget = newProbe();
  Bytes record = entityPart(pTarget.get());
  BlockBytes block = commonFields(3);
  // Stored as fe ff ff ff. Widening without the sign would give 4294967294, and reading eight
  // bytes would run past the end of the record.
  block.i32(-2);
  record.insert(record.end(), block.b.begin(), block.b.end());

  OdDbDwgMemoryFilerPtr pFiler = readerOf(record);
  ASSERT_EQ(pTarget->dwgInFields(pFiler.get()), eOk);
  EXPECT_EQ(pFiler->bytesLeft(), 0u);
  EXPECT_EQ(pTarget->GetUserID(), -2LL);
  EXPECT_EQ(pTarget->GetID(), OdString(L"old"));
  EXPECT_EQ(pTarget->GetTextColorIndex(), 5);
  EXPECT_EQ(pTarget->GetHatchColorIndex(), 6);
  EXPECT_DOUBLE_EQ(pTarget->GetTextSize(), 2.0);
  EXPECT_DOUBLE_EQ(pTarget->GetLineWeight(), 3.0);
  EXPECT_EQ(pTarget->IsDrawBackgroud(), 1);
  EXPECT_EQ(pTarget->GetVersionInJson(), 2);
  EXPECT_DOUBLE_EQ(pTarget->polylineWidth, 0.5);
}

TEST_F(NoteFilingTest, VersionsZeroToTwoEndAfterThePolylineWidth) {
  for (OdUInt8 version : {0, 1, 2}) {
    // The cast makes the trace print a number; an OdUInt8 would be streamed as a character.
    SCOPED_TRACE(static_cast<int>(version));
    ProbeNotePtr pTarget = newProbe();
    // A preset value other than zero shows that reading an old layout leaves the member alone
    // instead of resetting it.
    pTarget->SetUserID(77);
    Bytes record = entityPart(pTarget.get());
    BlockBytes block = commonFields(version);
    block.u8(0xab);  // the first byte of whatever follows the base block
    record.insert(record.end(), block.b.begin(), block.b.end());

    OdDbDwgMemoryFilerPtr pFiler = readerOf(record);
    ASSERT_EQ(pTarget->dwgInFields(pFiler.get()), eOk);
    EXPECT_EQ(pTarget->GetUserID(), 77) << "no user ID in this layout";
    EXPECT_DOUBLE_EQ(pTarget->polylineWidth, 0.5);
    // One byte left proves that the reader stopped at the polyline width. Trying for a user ID
    // would have used up this byte or failed at the end of the data.
    ASSERT_EQ(pFiler->bytesLeft(), 1u);
    EXPECT_EQ(pFiler->rdUInt8(), 0xab);
  }
}

TEST_F(NoteFilingTest, NewerBlockAsksToBeAProxyWithoutReadingFurther) {
  ProbeNotePtr pTarget = newProbe();
  pTarget->SetID(L"kept");
  const Bytes entity = entityPart(pTarget.get());
  Bytes record = entity;
  // Apart from its version the block is well formed in the known layout, so the version alone must
  // cause the refusal.
  BlockBytes block = commonFields(5);
  record.insert(record.end(), block.b.begin(), block.b.end());

  OdDbDwgMemoryFilerPtr pFiler = readerOf(record);
  // eMakeMeProxy asks the platform to hold the record as a proxy, so data written by a newer
  // program is preserved instead of being misread.
  EXPECT_EQ(pTarget->dwgInFields(pFiler.get()), eMakeMeProxy);
  EXPECT_EQ(pFiler->position(), entity.size() + 1) << "only the version byte was read";
  EXPECT_EQ(pTarget->GetID(), OdString(L"kept"));
}

TEST_F(NoteFilingTest, NewerEntityDataStopsBeforeTheBaseBlock) {
  ProbeNotePtr pTarget = newProbe();
  pTarget->SetID(L"kept");
  Bytes record = write(pTarget.get());
  // Guards the index below, which would be undefined on an empty vector.
  ASSERT_FALSE(record.empty());
  record[0] = 0x7f;  // the platform entity's own version byte
  OdDbDwgMemoryFilerPtr pFiler = readerOf(record);
  // The base block in this record is a valid current one, so the proxy request can only stem from
  // the entity part.
  EXPECT_EQ(pTarget->dwgInFields(pFiler.get()), eMakeMeProxy);
  EXPECT_EQ(pTarget->GetID(), OdString(L"kept"));
}

TEST_F(NoteFilingTest, TruncatedBlockReportsTheFilersStatus) {
  ProbeNotePtr pNote = newProbe();
  pNote->SetID(L"cut short");
  Bytes record = write(pNote.get());
  // The user ID is the last eight bytes, so five of them remain and every field before it is still
  // complete.
  record.resize(record.size() - 3);
  const long liveBefore = odrxLiveBlockCount();
  {
    OdDbDwgMemoryFilerPtr pFiler = readerOf(record);
    ProbeNotePtr pTarget = newProbe();
    const OdResult res = pTarget->dwgInFields(pFiler.get());
    EXPECT_NE(res, eOk);
    // The test does not fix which error it is, only that the note passes on what the filer
    // reports.
    EXPECT_EQ(res, pFiler->filerStatus());
  }
  // The filer and the target are gone once the scope has closed, so equal counts mean that the
  // failed read left nothing behind.
  EXPECT_EQ(odrxLiveBlockCount(), liveBefore);
}

TEST_F(NoteFilingTest, StringOperations) {
  ProbeNotePtr pNote = newProbe();
  pNote->DwgOutString(nullptr, L"nothing");  // a null filer writes nothing and does not fail

  OdDbDwgMemoryFilerPtr pFiler = newFiler();
  pNote->DwgOutString(pFiler.get(), OdString());
  pNote->DwgOutString(pFiler.get(), L"text");
  // The empty string is just its zero length, four bytes; "text" is a length of 4 followed by four
  // units, twelve bytes.
  EXPECT_EQ(bytesOf(pFiler.get()), (Bytes{0, 0, 0, 0, 4, 0, 0, 0, 't', 0, 'e', 0, 'x', 0, 't', 0}));

  pFiler->rewind();
  const long liveBefore = odrxLiveBlockCount();
  // Starts out set, so the check below proves that reading an empty string clears the target.
  OdString empty = L"was set";
  pNote->DwgInString(pFiler.get(), empty);
  EXPECT_TRUE(empty.isEmpty());
  OdString text;
  pNote->DwgInString(pFiler.get(), text);
  EXPECT_EQ(text, OdString(L"text"));
  EXPECT_EQ(odrxLiveBlockCount(), liveBefore) << "the filer's buffers are freed";

  // Past the end the text comes back empty.
  OdString past = L"was set";
  // The two reads above used up all 16 bytes, so this one already fails at the length.
  pNote->DwgInString(pFiler.get(), past);
  EXPECT_TRUE(past.isEmpty());
  EXPECT_NE(pFiler->filerStatus(), eOk);
  OdString viaNull = L"was set";
  pNote->DwgInString(nullptr, viaNull);
  EXPECT_TRUE(viaNull.isEmpty());
  EXPECT_EQ(odrxLiveBlockCount(), liveBefore);
}

// Items of DXF text: (group code, value) pairs.
std::vector<std::pair<int, std::string>> dxfItems(const std::string& text) {
  std::vector<std::pair<int, std::string>> items;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack a newline; start then moves one past the end of the text and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Lines may end in CR LF, and a leftover carriage return would break the comparison of the
    // values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  // Steps by pairs and drops an unpaired last line. Writing i + 1 on the left avoids the
  // wrap-around that size() - 1 would have with no lines.
  for (size_t i = 0; i + 1 < lines.size(); i += 2)
    items.emplace_back(std::stoi(lines[i]), lines[i + 1]);
  return items;
}

TEST_F(NoteFilingTest, DxfCarriesOnlyTheClassMarker) {
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  pNote->SetID(L"not-in-dxf");
  OdDbDxfTextWriterPtr pWriter = OdDbDxfTextWriter::createObject(db.get());
  ASSERT_EQ(pNote->dxfOutFields(pWriter.get()), eOk);

  std::vector<std::string> markers;
  // Group code 100 marks the start of a class's section in DXF.
  for (const auto& item : dxfItems(pWriter->text()))
    if (item.first == 100) markers.push_back(item.second);
  ASSERT_FALSE(markers.empty());
  // The note's marker must follow those of its base classes, because each level writes its own
  // part after calling the one above.
  EXPECT_EQ(markers.back(), "VQNoteBase");
  EXPECT_EQ(std::count(markers.begin(), markers.end(), std::string("VQNoteBase")), 1);
  EXPECT_EQ(pWriter->text().find("not-in-dxf"), std::string::npos);
}

TEST_F(NoteFilingTest, DxfReadsBackAndRefusesAMissingMarker) {
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  OdDbDxfTextWriterPtr pWriter = OdDbDxfTextWriter::createObject(db.get());
  ASSERT_EQ(pNote->dxfOutFields(pWriter.get()), eOk);
  const std::string text = pWriter->text();

  {
    OdDbDxfTextReaderPtr pReader = OdDbDxfTextReader::createObject(db.get());
    // Reading the untouched text first shows that it is acceptable as it is, so the failure in the
    // next block is due to the missing marker alone.
    ASSERT_EQ(pReader->setText(text), eOk);
    VQNoteBasePtr pRead = VQNoteBase::createObject();
    EXPECT_EQ(pRead->dxfInFields(pReader.get()), eOk);
  }
  {
    // The same text with the note's marker taken out.
    const std::string marker = "100\r\nVQNoteBase\r\n";
    // Searches from the end because the note's section is the last one; the markers of the base
    // classes stay in place.
    const size_t at = text.rfind(marker);
    ASSERT_NE(at, std::string::npos) << text;
    std::string without = text;
    without.erase(at, marker.size());
    OdDbDxfTextReaderPtr pReader = OdDbDxfTextReader::createObject(db.get());
    ASSERT_EQ(pReader->setText(without), eOk);
    VQNoteBasePtr pRead = VQNoteBase::createObject();
    EXPECT_EQ(pRead->dxfInFields(pReader.get()), eBadDxfSequence);
  }
}

}  // namespace
