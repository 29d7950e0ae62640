// Filing of every class in the sample table against filers whose status turns bad at the nth
// value, for every n over the class's DWG and DXF record, in both directions: each level files
// all its values before it looks at the status, and the first look that sees the failure ends
// the whole call with the filer's status (a level whose parent failed files nothing, and the
// DXF markers stop between levels). Also which reader each field of the DWG record is read
// with: the one matching its writer, and for a version 3 base block the second signed 32-bit
// reader for the user ID, which nothing else uses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DbFiler.h"
#include "VQNoteBase.h"
#include "note_fixture.h"
#include "note_samples.h"
#include "probe_filers.h"

namespace {

// Compares two records of calls and names the first difference.
template <class Call>
::testing::AssertionResult sameCalls(const std::vector<Call>& expected,
                                     const std::vector<Call>& actual) {
  for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
    if (expected[i] != actual[i])
      return ::testing::AssertionFailure()
             << "call " << i << ": expected " << ::testing::PrintToString(expected[i]) << ", got "
             << ::testing::PrintToString(actual[i]);
  }
  if (expected.size() < actual.size())
    return ::testing::AssertionFailure()
           << (actual.size() - expected.size()) << " calls too many, the first "
           << ::testing::PrintToString(actual[expected.size()]);
  if (expected.size() > actual.size())
    return ::testing::AssertionFailure()
           << (expected.size() - actual.size()) << " calls missing, the first "
           << ::testing::PrintToString(expected[actual.size()]);
  return ::testing::AssertionSuccess();
}

class NoteFilerWalkTest : public NoteFixture, public ::testing::WithParamInterface<NoteSample> {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    if (HasFatalFailure()) return;
    pClass = odrxFindClass(OdString(GetParam().className));
    ASSERT_NE(pClass, nullptr) << GetParam().className << " is not registered by the module";
    sample = GetParam().make();
    ASSERT_FALSE(sample.isNull());
  }

  // A fresh note of the row's class, as the database makes one before reading it.
  OdDbEntityPtr fresh() const {
    OdRxObjectPtr pObj = pClass->create();
    return OdDbEntity::cast(pObj.get());
  }

  // The sample's DWG record and the calls that wrote it.
  RecordingDwgFilerPtr cleanDwgOut() {
    RecordingDwgFilerPtr pFiler = RecordingDwgFiler::createObject(db.get());
    EXPECT_EQ(sample->dwgOutFields(pFiler.get()), eOk);
    return pFiler;
  }
  // The calls with which a fresh note reads the record.
  RecordingDwgFilerPtr readDwg(const OdBinaryData& record, OdResult expected = eOk) {
    RecordingDwgFilerPtr pFiler = RecordingDwgFiler::createObject(db.get());
    pFiler->memory().setBytes(record);
    EXPECT_EQ(fresh()->dwgInFields(pFiler.get()), expected);
    EXPECT_EQ(pFiler->memory().bytesLeft(), 0u) << "the reader left bytes of the record";
    return pFiler;
  }
  std::string cleanDxfText() {
    OdDbDxfTextWriterPtr pWriter = OdDbDxfTextWriter::createObject(db.get());
    EXPECT_EQ(sample->dxfOutFields(pWriter.get()), eOk);
    return pWriter->text();
  }
  OdDbDxfTextReaderPtr dxfReader(const std::string& text) {
    OdDbDxfTextReaderPtr pReader = OdDbDxfTextReader::createObject(db.get());
    EXPECT_EQ(pReader->setText(text), eOk);
    return pReader;
  }

  // Bytes the platform entity's own data takes at the front of the record.
  OdUInt32 entityPartLength() const {
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(db.get());
    sample->OdDbEntity::dwgOutFields(pFiler.get());
    return pFiler->length();
  }

  OdRxClass* pClass = nullptr;
  OdDbEntityPtr sample;
};

INSTANTIATE_TEST_SUITE_P(Classes, NoteFilerWalkTest, ::testing::ValuesIn(noteSamples()),
                         [](const ::testing::TestParamInfo<NoteSample>& info) {
                           return std::string(info.param.className);
                         });

// ---- early stops ---------------------------------------------------------------------------

TEST_P(NoteFilerWalkTest, DwgOutStopsAtTheFirstStatusThatSeesTheFailure) {
  const std::vector<DwgCall> clean = cleanDwgOut()->calls();
  const size_t values = valueCount(clean);
  ASSERT_GT(values, 0u);
  for (size_t n = 1; n <= values; ++n) {
    SCOPED_TRACE("failing at value " + std::to_string(n) + " of " + std::to_string(values));
    const std::vector<DwgCall> expected = callsUpToTheStatusAfterValue(clean, n);
    ASSERT_FALSE(expected.empty()) << "no status query after the value in the clean run";
    FailingDwgFilerPtr pFiler = FailingDwgFiler::createObject(db.get(), n);
    EXPECT_EQ(sample->dwgOutFields(pFiler.get()), eFileError);
    EXPECT_TRUE(sameCalls(expected, pFiler->calls()));
  }
}

TEST_P(NoteFilerWalkTest, DwgInStopsAtTheFirstStatusThatSeesTheFailure) {
  const OdBinaryData record = cleanDwgOut()->memory().bytes();
  const std::vector<DwgCall> clean = readDwg(record)->calls();
  const size_t values = valueCount(clean);
  ASSERT_GT(values, 0u);
  for (size_t n = 1; n <= values; ++n) {
    SCOPED_TRACE("failing at value " + std::to_string(n) + " of " + std::to_string(values));
    const std::vector<DwgCall> expected = callsUpToTheStatusAfterValue(clean, n);
    ASSERT_FALSE(expected.empty()) << "no status query after the value in the clean run";
    FailingDwgFilerPtr pFiler = FailingDwgFiler::createObject(db.get(), n);
    pFiler->memory().setBytes(record);
    EXPECT_EQ(fresh()->dwgInFields(pFiler.get()), eFileError);
    std::vector<DwgCall> actual = pFiler->calls();
    // A reader that stops its list at the failure then returns the status it saw: further
    // status queries read nothing.
    if (GetParam().checksStatusInLists)
      while (actual.size() > expected.size() && actual.back().isStatus()) actual.pop_back();
    EXPECT_TRUE(sameCalls(expected, actual));
  }
}

TEST_P(NoteFilerWalkTest, DxfOutStopsAtTheFirstStatusThatSeesTheFailure) {
  OdDbDxfTextWriterPtr pCleanWriter = OdDbDxfTextWriter::createObject(db.get());
  RecordingDxfFilerPtr pClean = RecordingDxfFiler::createObject(pCleanWriter.get());
  ASSERT_EQ(sample->dxfOutFields(pClean.get()), eOk);
  const std::vector<DxfCall> clean = pClean->calls();
  const size_t values = valueCount(clean);
  ASSERT_GT(values, 0u);
  for (size_t n = 1; n <= values; ++n) {
    SCOPED_TRACE("failing at value " + std::to_string(n) + " of " + std::to_string(values));
    const std::vector<DxfCall> expected = callsUpToTheStatusAfterValue(clean, n);
    ASSERT_FALSE(expected.empty()) << "no status query after the value in the clean run";
    OdDbDxfTextWriterPtr pWriter = OdDbDxfTextWriter::createObject(db.get());
    FailingDxfFilerPtr pFiler = FailingDxfFiler::createObject(pWriter.get(), n);
    EXPECT_EQ(sample->dxfOutFields(pFiler.get()), eFileError);
    EXPECT_TRUE(sameCalls(expected, pFiler->calls()));
  }
}

TEST_P(NoteFilerWalkTest, DxfInStopsAtTheFirstStatusThatSeesTheFailure) {
  const std::string text = cleanDxfText();
  OdDbDxfTextReaderPtr pCleanReader = dxfReader(text);
  RecordingDxfFilerPtr pClean = RecordingDxfFiler::createObject(pCleanReader.get());
  ASSERT_EQ(fresh()->dxfInFields(pClean.get()), eOk);
  const std::vector<DxfCall> clean = pClean->calls();
  const size_t values = valueCount(clean);
  ASSERT_GT(values, 0u);
  for (size_t n = 1; n <= values; ++n) {
    SCOPED_TRACE("failing at value " + std::to_string(n) + " of " + std::to_string(values));
    const std::vector<DxfCall> expected = callsUpToTheStatusAfterValue(clean, n);
    ASSERT_FALSE(expected.empty()) << "no status query after the value in the clean run";
    OdDbDxfTextReaderPtr pReader = dxfReader(text);
    FailingDxfFilerPtr pFiler = FailingDxfFiler::createObject(pReader.get(), n);
    EXPECT_EQ(fresh()->dxfInFields(pFiler.get()), eFileError);
    EXPECT_TRUE(sameCalls(expected, pFiler->calls()));
  }
}

// The note's class names from VQNoteBase down, as its DXF markers.
std::vector<std::string> markerChain(const OdRxClass* pClass) {
  std::vector<std::string> chain;
  for (const OdRxClass* p = pClass; p && p != OdDbEntity::desc(); p = p->myParent())
    chain.insert(chain.begin(), narrow(p->name()));
  return chain;
}

// The calls of the note's own levels: from the first that names its first marker on.
std::vector<DxfCall> noteLevelCalls(const std::vector<DxfCall>& calls, const std::string& first) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].text == first) return std::vector<DxfCall>(calls.begin() + long(i), calls.end());
  return {};
}

// Each level's marker, written or tested, is followed by a status query (after the last one,
// the final answer's), and the note's levels make no other call: so a failure at any marker
// stops the markers after it.
TEST_P(NoteFilerWalkTest, DxfMarkersOfEveryLevelAreSeparatedByAStatusQuery) {
  const std::vector<std::string> chain = markerChain(pClass);
  ASSERT_FALSE(chain.empty());
  std::vector<DxfCall> written, tested;
  for (const std::string& marker : chain) {
    written.push_back(DxfCall{"wrString", 100, marker, true});
    written.push_back(DxfCall{"status", 0, "", false});
    tested.push_back(DxfCall{"atSubclassData", 0, marker, true});
    tested.push_back(DxfCall{"status", 0, "", false});
  }

  OdDbDxfTextWriterPtr pWriter = OdDbDxfTextWriter::createObject(db.get());
  RecordingDxfFilerPtr pOut = RecordingDxfFiler::createObject(pWriter.get());
  ASSERT_EQ(sample->dxfOutFields(pOut.get()), eOk);
  EXPECT_TRUE(sameCalls(written, noteLevelCalls(pOut->calls(), chain.front())));

  OdDbDxfTextReaderPtr pReader = dxfReader(pWriter->text());
  RecordingDxfFilerPtr pIn = RecordingDxfFiler::createObject(pReader.get());
  ASSERT_EQ(fresh()->dxfInFields(pIn.get()), eOk);
  EXPECT_TRUE(sameCalls(tested, noteLevelCalls(pIn->calls(), chain.front())));
}

// Where the note's levels begin: the bytes of the record that a reader takes for a level's
// version byte, found by making each byte the note reads with the 8-bit reader newer than
// any level and seeing the read stop there for a proxy.
std::vector<OdUInt32> levelStarts(const OdBinaryData& record, const std::vector<DwgCall>& read,
                                  OdUInt32 entityPart, const std::function<OdDbEntityPtr()>& fresh,
                                  OdDbDatabase* pDb) {
  std::vector<OdUInt32> starts;
  for (const DwgCall& c : read) {
    if (c.kind != DwgValue::kUInt8 || c.position < entityPart) continue;
    OdBinaryData newer = record;
    newer[c.position] = 0xFF;
    RecordingDwgFilerPtr pFiler = RecordingDwgFiler::createObject(pDb);
    pFiler->memory().setBytes(newer);
    if (fresh()->dwgInFields(pFiler.get()) != eMakeMeProxy) continue;
    const std::vector<DwgCall> values = pFiler->values();
    if (!values.empty() && values.back().position == c.position) starts.push_back(c.position);
  }
  return starts;
}

// Status queries of the note's levels in a clean run: the positions of the calls they come
// right before (the end of the record for the last).
std::vector<OdUInt32> statusQueriesBefore(const std::vector<DwgCall>& calls, OdUInt32 entityPart,
                                          OdUInt32 end) {
  std::vector<OdUInt32> at;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (!calls[i].isStatus() || calls[i].position <= entityPart) continue;
    at.push_back(i + 1 < calls.size() ? calls[i + 1].position : end);
  }
  return at;
}

// Each level looks at the status once, after its last value and before the next level's
// version byte, in both directions. The levels are found from the record itself (see
// levelStarts), so a level that looked at the status between its fields, or not at its end,
// shows here even where the walks above cannot tell.
TEST_P(NoteFilerWalkTest, DwgLevelsLookAtTheStatusOnlyAfterTheirLastValue) {
  RecordingDwgFilerPtr pOut = cleanDwgOut();
  const OdBinaryData record = pOut->memory().bytes();
  const OdUInt32 entityPart = entityPartLength();
  std::vector<DwgCall> read = readDwg(record)->calls();
  const std::vector<OdUInt32> starts = levelStarts(
      record, read, entityPart, [&] { return fresh(); }, db.get());
  // A reader that checks the status after each point of its list: those checks are not the
  // level's own (the one after its last value is).
  if (GetParam().checksStatusInLists) {
    std::vector<DwgCall> levelsOnly;
    for (size_t i = 0; i < read.size(); ++i)
      if (!(read[i].isStatus() && i > 0 && read[i - 1].kind == DwgValue::kPoint3d))
        levelsOnly.push_back(read[i]);
    read = levelsOnly;
  }
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.front(), entityPart) << "the base block follows the entity's data";
  EXPECT_EQ(record[starts.front()], 4);
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(record[starts[i]], 2) << starts[i];

  // Every level but the base ends right before the next one starts; the last at the end.
  std::vector<OdUInt32> ends(starts.begin() + 1, starts.end());
  ends.push_back(record.length());
  EXPECT_EQ(statusQueriesBefore(pOut->calls(), entityPart, record.length()), ends) << "writing";
  EXPECT_EQ(statusQueriesBefore(read, entityPart, record.length()), ends) << "reading";
}

// ---- readers -------------------------------------------------------------------------------

// Each field is read with the reader that matches its writer, at the same byte, and nothing
// reads with the second 32-bit reader.
TEST_P(NoteFilerWalkTest, EveryFieldIsReadWithTheReaderOfItsWriter) {
  RecordingDwgFilerPtr pOut = cleanDwgOut();
  const std::vector<DwgCall> written = pOut->values();
  const std::vector<DwgCall> read = readDwg(pOut->memory().bytes())->values();
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE("value " + std::to_string(i));
    EXPECT_TRUE(read[i].reading);
    EXPECT_FALSE(written[i].reading);
    EXPECT_EQ(dwgValueName(read[i].kind), std::string(dwgValueName(written[i].kind)));
    EXPECT_EQ(read[i].position, written[i].position);
  }
}

// Where the base block's user ID is written: the base block is the run of values from the end
// of the platform entity's data to the next status query, and the user ID its last value.
struct UserIdField {
  size_t index = 0;       // among the written values
  OdUInt32 position = 0;  // byte of the record
  bool found = false;
};

UserIdField userIdField(const std::vector<DwgCall>& calls, OdUInt32 entityPart) {
  UserIdField field;
  size_t valueIndex = 0;
  bool inBase = false;
  for (const DwgCall& c : calls) {
    if (c.isStatus()) {
      if (inBase) break;
      continue;
    }
    if (c.position >= entityPart) {
      inBase = true;
      field.index = valueIndex;
      field.position = c.position;
      field.found = true;
    }
    ++valueIndex;
  }
  return field;
}

TEST_P(NoteFilerWalkTest, VersionThreeBaseBlockReadsTheUserIdWithTheSecond32BitReader) {
  RecordingDwgFilerPtr pOut = cleanDwgOut();
  const OdUInt32 entityPart = entityPartLength();
  const UserIdField userId = userIdField(pOut->calls(), entityPart);
  ASSERT_TRUE(userId.found);
  const std::vector<DwgCall> written = pOut->values();
  ASSERT_EQ(written[userId.index].kind, DwgValue::kInt64) << "the base block ends with the user ID";

  // The same record with a version 3 base block: a 32-bit user ID of -2.
  const OdBinaryData& current = pOut->memory().bytes();
  ASSERT_EQ(current[entityPart], 4);
  OdBinaryData older;
  for (OdUInt32 i = 0; i < userId.position; ++i) older.push_back(current[i]);
  older[entityPart] = 3;
  for (const OdUInt8 b : {0xFE, 0xFF, 0xFF, 0xFF}) older.push_back(b);
  for (OdUInt32 i = userId.position + 8; i < current.length(); ++i) older.push_back(current[i]);

  RecordingDwgFilerPtr pIn = RecordingDwgFiler::createObject(db.get());
  pIn->memory().setBytes(older);
  OdDbEntityPtr pNote = fresh();
  ASSERT_EQ(pNote->dwgInFields(pIn.get()), eOk);
  EXPECT_EQ(pIn->memory().bytesLeft(), 0u);
  EXPECT_EQ(VQNoteBase::cast(pNote.get())->GetUserID(), -2);

  const std::vector<DwgCall> read = pIn->values();
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE("value " + std::to_string(i));
    const DwgValue expected = i == userId.index ? DwgValue::kLong : written[i].kind;
    EXPECT_EQ(dwgValueName(read[i].kind), std::string(dwgValueName(expected)));
  }
}

TEST_P(NoteFilerWalkTest, BaseBlocksBeforeVersionThreeReadNoUserId) {
  RecordingDwgFilerPtr pOut = cleanDwgOut();
  const OdUInt32 entityPart = entityPartLength();
  const UserIdField userId = userIdField(pOut->calls(), entityPart);
  ASSERT_TRUE(userId.found);
  const std::vector<DwgCall> written = pOut->values();
  const OdBinaryData& current = pOut->memory().bytes();
  for (const OdUInt8 version : {0, 1, 2}) {
    SCOPED_TRACE("base block version " + std::to_string(version));
    OdBinaryData older;
    for (OdUInt32 i = 0; i < current.length(); ++i)
      if (i < userId.position || i >= userId.position + 8) older.push_back(current[i]);
    older[entityPart] = version;
    const std::vector<DwgCall> read = readDwg(older)->values();
    ASSERT_EQ(read.size() + 1, written.size());
    for (size_t i = 0; i < read.size(); ++i) {
      const DwgValue expected = written[i < userId.index ? i : i + 1].kind;
      EXPECT_EQ(dwgValueName(read[i].kind), std::string(dwgValueName(expected))) << i;
    }
  }
}

}  // namespace
