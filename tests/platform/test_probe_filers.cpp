// The tests' recording and failing filers: what they record, and that a failing filer changes
// only its status, from the chosen value on.
#include <gtest/gtest.h>

#include "DbFiler.h"
#include "OdHeap.h"
#include "probe_filers.h"

namespace {

TEST(ProbeFilers, DwgCallsAreRecordedWithTheirReaderAndByte) {
  RecordingDwgFilerPtr pOut = RecordingDwgFiler::createObject(nullptr);
  pOut->wrUInt8(7);
  pOut->wrInt32(-2);
  pOut->wrInt32(5);
  pOut->wrWideString(L"ab");
  // Asking for the status is itself recorded, which is why the expected list ends with kStatus.
  // Moving this line would change that list.
  EXPECT_EQ(pOut->filerStatus(), eOk);
  // Positions are byte offsets at the start of each call: one byte for the first value and four
  // for each integer give 0, 1, 5 and 9, and the string then takes 8 bytes, up to 17.
  const std::vector<DwgCall> written = {{false, DwgValue::kUInt8, 0},
                                        {false, DwgValue::kInt32, 1},
                                        {false, DwgValue::kInt32, 5},
                                        {false, DwgValue::kWideString, 9},
                                        {false, DwgValue::kStatus, 17}};
  EXPECT_EQ(pOut->calls(), written);

  RecordingDwgFilerPtr pIn = RecordingDwgFiler::createObject(nullptr);
  pIn->memory().setBytes(pOut->memory().bytes());
  EXPECT_EQ(pIn->rdUInt8(), 7);
  // Reads what wrInt32 wrote, since both readers take the same four bytes; only the recorded kind
  // differs.
  EXPECT_EQ(pIn->rdLong(), -2);
  EXPECT_EQ(pIn->rdInt32(), 5);
  OdChar* pText = pIn->rdWideString();
  ASSERT_NE(pText, nullptr);
  EXPECT_STREQ(pText, L"ab");
  // The reader hands over an allocated string, and the caller has to release it with odrxFree.
  odrxFree(pText);
  const std::vector<DwgCall> read = pIn->values();
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[1].kind, DwgValue::kLong) << "the second 32-bit reader is told apart";
  EXPECT_EQ(read[2].kind, DwgValue::kInt32);
  EXPECT_EQ(read[3].position, 9u);
}

TEST(ProbeFilers, FailingDwgFilerTurnsItsStatusAtTheNthValueAndKeepsTheData) {
  FailingDwgFilerPtr pFiler = FailingDwgFiler::createObject(nullptr, 2);
  pFiler->wrUInt8(1);
  EXPECT_EQ(pFiler->filerStatus(), eOk);
  EXPECT_FALSE(pFiler->failed());
  pFiler->wrUInt8(2);
  EXPECT_EQ(pFiler->filerStatus(), eFileError);
  pFiler->wrUInt8(3);
  EXPECT_EQ(pFiler->filerStatus(), eFileError) << "the status stays bad";
  EXPECT_EQ(pFiler->memory().length(), 3u) << "values still go through";
  // The failure exists only in the outer filer's answer; the memory filer beneath it has taken
  // three bytes without error.
  EXPECT_EQ(pFiler->memory().filerStatus(), eOk);
  // The status queries above are in calls() as well, but they do not count as values.
  EXPECT_EQ(valueCount(pFiler->calls()), 3u);
  pFiler->resetFilerStatus();
  EXPECT_EQ(pFiler->filerStatus(), eOk);
}

TEST(ProbeFilers, DxfCallsAreRecordedAndTheFailureComesAtTheNthValue) {
  OdDbDxfTextWriterPtr pWriter = OdDbDxfTextWriter::createObject(nullptr);
  // Writes pass through to pWriter, so its text can be checked even after the failure.
  FailingDxfFilerPtr pFiler = FailingDxfFiler::createObject(pWriter.get(), 2);
  pFiler->wrSubclassMarker(L"A");
  EXPECT_EQ(pFiler->filerStatus(), eOk);
  pFiler->wrInt16(62, 3);
  EXPECT_EQ(pFiler->filerStatus(), eFileError);
  // The subclass marker is recorded as a string with group code 100 and counts as the first value,
  // which makes wrInt16 the second and turns the status there.
  const std::vector<DxfCall> expected = {{"wrString", 100, "A", true},
                                         {"status", 0, "", false},
                                         {"wrInt16", 62, "", true},
                                         {"status", 0, "", false}};
  EXPECT_EQ(pFiler->calls(), expected);
  EXPECT_EQ(pWriter->text(), "100\r\nA\r\n 62\r\n3\r\n");

  OdDbDxfTextReaderPtr pReader = OdDbDxfTextReader::createObject(nullptr);
  ASSERT_EQ(pReader->setText(pWriter->text()), eOk);
  RecordingDxfFilerPtr pIn = RecordingDxfFiler::createObject(pReader.get());
  // A match consumes the marker, so nextItem moves on to group 62.
  EXPECT_TRUE(pIn->atSubclassData(L"A"));
  EXPECT_EQ(pIn->nextItem(), 62);
  EXPECT_EQ(pIn->rdInt16(), 3);
  const std::vector<DxfCall> read = {
      {"atSubclassData", 0, "A", true}, {"nextItem", 62, "", true}, {"rdInt16", 0, "", true}};
  EXPECT_EQ(pIn->calls(), read);
}

TEST(ProbeFilers, CallsUpToTheStatusAfterTheNthValue) {
  const std::vector<DwgCall> clean = {{false, DwgValue::kUInt8, 0},
                                      {false, DwgValue::kStatus, 1},
                                      {false, DwgValue::kDouble, 1},
                                      {false, DwgValue::kDouble, 9},
                                      {false, DwgValue::kStatus, 17}};
  // Value 1 is the byte, and the status right after it ends the run at 2 calls. Values 2 and 3 are
  // the doubles with no status between them, so both run to the last call, 5 in all. There is no
  // value 4, and the result is empty.
  EXPECT_EQ(callsUpToTheStatusAfterValue(clean, 1).size(), 2u);
  EXPECT_EQ(callsUpToTheStatusAfterValue(clean, 2).size(), 5u);
  EXPECT_EQ(callsUpToTheStatusAfterValue(clean, 3).size(), 5u);
  EXPECT_TRUE(callsUpToTheStatusAfterValue(clean, 4).empty());
}

}  // namespace
