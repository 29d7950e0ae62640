// DWG filing of the text note beyond what every class's record cases cover: a string count far
// beyond the record is refused without allocating for it. (The golden record, newer, older and
// cut blocks, drawing files and DXF are cases of the sample-table suites.)
#include <gtest/gtest.h>

#include "VQNoteText.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

class TextFilingTest : public NoteFixture {};

TEST_F(TextFilingTest, AStringCountFarBeyondTheRecordIsRefused) {
  const NoteSample* pSample = noteSampleFor("VQNoteText");
  ASSERT_NE(pSample, nullptr);
  OdDbEntityPtr pSource = pSample->make();
  std::vector<unsigned char> record = noteRecordOf(pSource.get(), db.get());
  // The text block: version, anchor, then the text's 32-bit count of UTF-16 units.
  const size_t count = pSample->blocks.back() + 1 + 24;
  ASSERT_LT(count + 4, record.size());
  record[count + 3] = 0x7f;
  VQNoteTextPtr p = VQNoteText::createObject();
  EXPECT_NE(readNoteRecord(p.get(), record, db.get()), eOk);
  EXPECT_TRUE(p->GetText().isEmpty());
}

}  // namespace
