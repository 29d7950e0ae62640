// The ranges of note values in files: a record holding a value outside them is refused when it
// is read and when it would be written, naming the value, while copies keep whatever the note
// holds. Values at the ends of the ranges read and write as they are.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "NoteLimits.h"
#include "OdError.h"
#include "VQNoteArrow.h"
#include "note_filing_helpers.h"
#include "note_fixture.h"

namespace {

using filing::Bytes;
using filing::findOnce;
using filing::readRecord;
using filing::recordOf;

Bytes doubleBytes(double v) {
  Bytes b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}

class NoteRangeTest : public NoteFixture {
 protected:
  // An arrow whose line weight, text size and arrow size are the given values, each a double
  // that occurs once in its record.
  VQNoteArrowPtr arrow(double weight, double textSize, double arrowSize) {
    zoom(1.0);
    VQNoteArrowPtr p = VQNoteArrow::createObject();
    p->SetLineWeight(weight);
    p->SetTextSize(textSize);
    p->SetArrowSize(arrowSize);
    p->SetStartPoint(OdGePoint3d(1, 2, 0));
    p->SetEndPoint(OdGePoint3d(4, 5, 0));
    return p;
  }
};

TEST_F(NoteRangeTest, AValueOutsideItsRangeIsRefusedReadingAndWriting) {
  struct Case {
    const char* field;
    double bad;
    const char* message;
  };
  const Case cases[] = {
      {"lineWeight", -1.2e53, "the line weight -1.2e+53 lies outside 0 to 1000 pixels"},
      {"lineWeight", 1000.5, "the line weight 1000.5 lies outside 0 to 1000 pixels"},
      {"textSize", -2.5, "the text size -2.5 lies outside 0 to 1e+12"},
      {"textSize", 3e12, "the text size 3e+12 lies outside 0 to 1e+12"},
      {"arrowSize", 1e4, "the arrow size 10000 lies outside 0 to 1000 pixels"},
  };
  const double weight = 2.75, textSize = 7.125, arrowSize = 33.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string field = c.field;
    const double good = field == "lineWeight" ? weight : field == "textSize" ? textSize : arrowSize;
    VQNoteArrowPtr pGood = arrow(weight, textSize, arrowSize);
    // Read: the value patched into a good record.
    Bytes record = recordOf(pGood.get(), db.get());
    const size_t at = findOnce(record, doubleBytes(good));
    ASSERT_NE(at, std::string::npos);
    const Bytes bad = doubleBytes(c.bad);
    std::copy(bad.begin(), bad.end(), record.begin() + static_cast<long>(at));
    VQNoteArrowPtr pRead = VQNoteArrow::createObject();
    try {
      readRecord(pRead.get(), db.get(), record);
      ADD_FAILURE() << "read";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eBadFileFormat);
      EXPECT_EQ(narrow(e.description()), c.message);
    }
    // Write: the value set through the accessor, then the drawing saved; nothing is written.
    VQNoteArrowPtr pBad =
        arrow(field == "lineWeight" ? c.bad : weight, field == "textSize" ? c.bad : textSize,
              field == "arrowSize" ? c.bad : arrowSize);
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    ASSERT_FALSE(pDb->addEntity(pBad.get(), pDb->getModelSpaceId()).isNull());
    std::vector<OdUInt8> bytes;
    OdString error;
    EXPECT_NE(odWriteDatabase(pDb.get(), bytes, &error), eOk);
    EXPECT_NE(narrow(error).find(c.message), std::string::npos) << narrow(error);
    // A copy keeps what the note holds.
    VQNoteArrowPtr pCopy = VQNoteArrow::createObject();
    pCopy->copyFrom(pBad.get());
    EXPECT_EQ(field == "lineWeight" ? pCopy->GetLineWeight()
              : field == "textSize" ? pCopy->GetTextSize()
                                    : pCopy->GetArrowSize(),
              c.bad);
  }
}

TEST_F(NoteRangeTest, TheEndsOfTheRangesReadAndWrite) {
  for (const double v : {0.0, kNoteMaxLineWeight}) {
    VQNoteArrowPtr p = arrow(v, v == 0.0 ? 0.0 : kNoteMaxTextSize, v);
    const Bytes record = recordOf(p.get(), db.get());
    VQNoteArrowPtr pRead = VQNoteArrow::createObject();
    ASSERT_EQ(readRecord(pRead.get(), db.get(), record), eOk);
    EXPECT_EQ(pRead->GetLineWeight(), v);
    EXPECT_EQ(pRead->GetArrowSize(), v);
    EXPECT_EQ(pRead->GetTextSize(), v == 0.0 ? 0.0 : kNoteMaxTextSize);
    EXPECT_EQ(recordOf(pRead.get(), db.get()), record);
  }
}

}  // namespace
