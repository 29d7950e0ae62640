// Invariants that every registered note class keeps: filing round trips, the base block's
// version handling, the DXF marker chain, versions and drawable flags. Classes are found in
// the platform's registry after loading the module, so a new class is covered as it lands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "Gi/GiRecorder.h"
#include "VQNoteBase.h"
#include "host_fixture.h"
#include "module_loader.h"
#include "note_samples.h"

namespace {

using namespace vqtest;

typedef std::vector<OdUInt8> Bytes;

// Copies the bytes out, so a record outlives its filer and two records can be compared by value.
Bytes bytesOf(const OdDbDwgMemoryFiler* pFiler) {
  const OdBinaryData& data = pFiler->bytes();
  return Bytes(data.begin(), data.end());
}

// Splits DXF text into pairs of group code and value, which stand on alternate lines:
// "100\r\nAcDbEntity\r\n" becomes (100, "AcDbEntity"). Empty lines are kept, since dropping an
// empty value would shift every later pair. A code line that is not a number makes std::stoi
// throw.
std::vector<std::pair<int, std::string>> dxfItems(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Accepts a last line that has no newline.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  std::vector<std::pair<int, std::string>> items;
  // The bound i + 1 leaves out a final code line that has no value line after it.
  for (size_t i = 0; i + 1 < lines.size(); i += 2)
    items.emplace_back(std::stoi(lines[i]), lines[i + 1]);
  return items;
}

// Fixture that loads the module and gathers its note classes, so each test can loop over them. The
// helpers create a note by its runtime class and pass its record through memory filers.
class EveryNoteClassTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The classes get into the registry by loading the module, so this has to come before they are
    // collected.
    loader.reset(new LoadedModule);
    ASSERT_TRUE(loader->loaded());
    classes = registeredNoteClasses();
    // With no classes the loops in the tests would run zero times and pass without checking
    // anything.
    ASSERT_FALSE(classes.empty());
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the module goes while the host is still up. The notes are locals of
    // the test bodies and are already released by then.
    loader.reset();
    HostFixture::TearDown();
  }

  VQNoteBasePtr make(OdRxClass* pClass) {
    OdRxObjectPtr pObj = pClass->create();
    VQNoteBasePtr pNote = VQNoteBase::cast(pObj.get());
    // EXPECT does not stop the helper, so a class that is not a note gives the caller a null
    // pointer.
    EXPECT_FALSE(pNote.isNull()) << narrow(pClass->name()) << " is not a note";
    return pNote;
  }
  OdDbDwgMemoryFilerPtr newFiler() { return OdDbDwgMemoryFiler::createObject(db.get()); }
  Bytes write(const VQNoteBase* pNote) {
    OdDbDwgMemoryFilerPtr pFiler = newFiler();
    EXPECT_EQ(pNote->dwgOutFields(pFiler.get()), eOk);
    return bytesOf(pFiler.get());
  }
  size_t entityPartSize(const VQNoteBase* pNote) {
    OdDbDwgMemoryFilerPtr pFiler = newFiler();
    // The qualified call bypasses virtual dispatch and writes the entity part alone. Its length is
    // therefore the offset at which the note's base block begins in a full record.
    pNote->OdDbEntity::dwgOutFields(pFiler.get());
    return pFiler->length();
  }
  OdResult read(VQNoteBase* pNote, const Bytes& record,
                OdDbDwgMemoryFilerPtr* pFilerOut = nullptr) {
    OdDbDwgMemoryFilerPtr pFiler = newFiler();
    pFiler->setBytes(record.data(), record.size());
    const OdResult res = pNote->dwgInFields(pFiler.get());
    // Hands the filer back so that the caller can check how far the reader got, even when the read
    // failed.
    if (pFilerOut) *pFilerOut = pFiler;
    return res;
  }

  std::unique_ptr<LoadedModule> loader;
  // Raw pointers to registry entries, to be used only while the module is loaded.
  std::vector<OdRxClass*> classes;
};

TEST_F(EveryNoteClassTest, DwgRecordReadsBackToTheSameRecord) {
  for (OdRxClass* pClass : classes) {
    SCOPED_TRACE(narrow(pClass->name()));
    VQNoteBasePtr pNote = make(pClass);
    ASSERT_FALSE(pNote.isNull());
    pNote->SetID(L"every-" + pClass->name());
    // Negative and too large for 32 bits, so a lost sign or a truncated upper half would show.
    pNote->SetUserID(-123456789012LL);
    pNote->SetHatchColorIndex(4);
    const Bytes record = write(pNote.get());

    VQNoteBasePtr pRead = make(pClass);
    OdDbDwgMemoryFilerPtr pFiler;
    ASSERT_EQ(read(pRead.get(), record, &pFiler), eOk);
    EXPECT_EQ(pFiler->bytesLeft(), 0u) << "the reader left bytes of the record";
    EXPECT_EQ(pRead->GetID(), pNote->GetID());
    EXPECT_EQ(pRead->GetUserID(), -123456789012LL);
    // Writing the copy again compares the whole record, which covers the fields of derived classes
    // without naming them here.
    EXPECT_EQ(write(pRead.get()), record);
  }
}

TEST_F(EveryNoteClassTest, BaseBlockStartsWithVersionFourAndANewerOneMakesAProxy) {
  for (OdRxClass* pClass : classes) {
    SCOPED_TRACE(narrow(pClass->name()));
    VQNoteBasePtr pNote = make(pClass);
    ASSERT_FALSE(pNote.isNull());
    Bytes record = write(pNote.get());
    // Position of the version byte. If the entity part took 30 bytes, the version would be at
    // offset 30 and a refused read would have to stop at 31.
    const size_t at = entityPartSize(pNote.get());
    ASSERT_LT(at, record.size());
    EXPECT_EQ(record[at], 4);

    record[at] = 5;
    VQNoteBasePtr pRead = make(pClass);
    // Set before the read, so that a reader which changes the note before refusing the record is
    // noticed.
    pRead->SetID(L"untouched");
    OdDbDwgMemoryFilerPtr pFiler;
    EXPECT_EQ(read(pRead.get(), record, &pFiler), eMakeMeProxy);
    EXPECT_EQ(pFiler->position(), at + 1) << "nothing read after the version byte";
    EXPECT_EQ(pRead->GetID(), OdString(L"untouched"));
  }
}

TEST_F(EveryNoteClassTest, DxfWritesExactlyTheMarkersOfTheClassChain) {
  for (OdRxClass* pClass : classes) {
    SCOPED_TRACE(narrow(pClass->name()));
    VQNoteBasePtr pNote = make(pClass);
    ASSERT_FALSE(pNote.isNull());
    OdDbDxfTextWriterPtr pWriter = OdDbDxfTextWriter::createObject(db.get());
    ASSERT_EQ(pNote->dxfOutFields(pWriter.get()), eOk);

    std::vector<std::string> markers;
    bool afterEntity = false;
    for (const auto& item : dxfItems(pWriter->text())) {
      if (item.first != 100) continue;
      // The test for the flag comes before it is set, so AcDbEntity and any markers ahead of it
      // stay out of the list.
      if (afterEntity) markers.push_back(item.second);
      if (item.second == "AcDbEntity") afterEntity = true;
    }
    std::vector<std::string> expected;
    for (const OdString& name : noteClassChain(pClass)) expected.push_back(narrow(name));
    // Comparing whole vectors also catches a marker that is repeated or out of order.
    EXPECT_EQ(markers, expected);
  }
}

TEST_F(EveryNoteClassTest, DxfWithAnyMarkerMissingIsRefused) {
  for (OdRxClass* pClass : classes) {
    VQNoteBasePtr pNote = make(pClass);
    ASSERT_FALSE(pNote.isNull());
    OdDbDxfTextWriterPtr pWriter = OdDbDxfTextWriter::createObject(db.get());
    ASSERT_EQ(pNote->dxfOutFields(pWriter.get()), eOk);
    const std::string text = pWriter->text();
    {
      // The unchanged text has to read back first. Otherwise the refusals below could have some
      // cause other than the missing marker.
      OdDbDxfTextReaderPtr pReader = OdDbDxfTextReader::createObject(db.get());
      ASSERT_EQ(pReader->setText(text), eOk);
      EXPECT_EQ(make(pClass)->dxfInFields(pReader.get()), eOk) << narrow(pClass->name());
    }
    for (const OdString& name : noteClassChain(pClass)) {
      SCOPED_TRACE(narrow(pClass->name()) + " without " + narrow(name));
      // Holds both lines of the pair, so erasing it leaves the codes and values after it aligned.
      // The line end after the name keeps it from matching a longer name with the same beginning.
      const std::string marker = "100\r\n" + narrow(name) + "\r\n";
      const size_t at = text.find(marker);
      ASSERT_NE(at, std::string::npos);
      std::string without = text;
      without.erase(at, marker.size());
      OdDbDxfTextReaderPtr pReader = OdDbDxfTextReader::createObject(db.get());
      ASSERT_EQ(pReader->setText(without), eOk);
      EXPECT_EQ(make(pClass)->dxfInFields(pReader.get()), eBadDxfSequence);
    }
  }
}

TEST_F(EveryNoteClassTest, VersionsAndDrawableFlags) {
  for (OdRxClass* pClass : classes) {
    SCOPED_TRACE(narrow(pClass->name()));
    VQNoteBasePtr pNote = make(pClass);
    ASSERT_FALSE(pNote.isNull());
    // The expected version comes from the sample table, so a newly registered class needs a row
    // there before this test can pass.
    const NoteSample* pSample = noteSampleFor(narrow(pClass->name()));
    ASSERT_NE(pSample, nullptr) << "no row in the sample table";
    const int expectedVersion = pSample->version;
    EXPECT_EQ(pNote->GetObjectVersion(), expectedVersion);
    pNote->SetVersionInJson(expectedVersion);
    EXPECT_EQ(pNote->GetVersionStatus(), eVersionSame);
    // 255 stands for a version the class does not know, so the status must change from same to
    // unknown.
    pNote->SetVersionInJson(255);
    EXPECT_EQ(pNote->GetVersionStatus(), eVersionUnknown);

    OdGiRecorder context;
    // Only this one bit is tested, so a class may set other flags too.
    EXPECT_NE(pNote->setAttributes(&context.traits()) & OdGiDrawable::kDrawableRegenDraw, 0u);
    // A class that did not override its runtime type would report its parent here.
    EXPECT_EQ(pNote->isA(), pClass);
  }
}

}  // namespace
