// Filing of the line and arrow notes beyond what every class's record and drawing-file cases
// cover: an arrow saved in paper space draws with the head size it was saved with, whatever the
// zoom when it is opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiles.h"
#include "Gi/GiRecorder.h"
#include "VQNoteArrow.h"
#include "note_filing_helpers.h"
#include "note_fixture.h"

namespace {

class LineFilingTest : public NoteFixture {};

TEST_F(LineFilingTest, APaperSpaceArrowDrawsWithTheHeadSizeItWasSavedWith) {
  zoom(2.0);
  VQNoteArrowPtr pPaper = VQNoteArrow::createObject();  // head 44 at this zoom
  pPaper->SetID(L"paper-arrow");
  pPaper->SetStartPoint(OdGePoint3d(0, 0, 0));
  pPaper->SetEndPoint(OdGePoint3d(0, 300, 0));
  add(pPaper.get(), db->getPaperSpaceId());
  pPaper.release();
  const std::string path = ::testing::TempDir() + "vqnote_line_paper_arrow.vqd";
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk) << narrow(odLastSaveError());
  OdDbDatabasePtr pLoaded = vqHostOpenDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  ASSERT_FALSE(pLoaded.isNull());
  const std::vector<OdDbObjectId> paper =
      filing::entitiesOf(pLoaded.get(), pLoaded->getPaperSpaceId());
  ASSERT_EQ(paper.size(), 1u);

  zoom(5.0);
  OdSmartPtr<VQNoteArrow> pRead = VQNoteArrow::cast(paper[0].openObject().get());
  ASSERT_FALSE(pRead.isNull());
  OdGiRecorder rec;
  pRead->worldDraw(rec.worldDraw());
  std::vector<const OdGiRecord*> pl = rec.ofKind(OdGiRecord::kPline);
  ASSERT_EQ(pl.size(), 2u);
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, 256, 0), pl[1]->points[0]));
  EXPECT_DOUBLE_EQ(pl[1]->startWidths[0], 44.0);
  EXPECT_DOUBLE_EQ(pl[0]->startWidths[0], 2.0);
}

}  // namespace
