// Notes in views that do not look down the Z axis: from below and from the side. Sizes given
// in pixels (outline widths, arrow heads, the rotation grips' distance, glyphs) keep their
// length on screen there as in the plan view, instead of turning negative or vanishing.
#include <gtest/gtest.h>

#include <ostream>

#include "Gi/GiRecorder.h"
#include "NoteGripData.h"
#include "VQNoteArrow.h"
#include "VQNoteLine.h"
#include "box_note_support.h"

namespace {

using namespace boxtest;

struct ViewCase {
  const char* name;
  OdGeVector3d direction;
};
void PrintTo(const ViewCase& c, std::ostream* os) {
  *os << c.name;
}

const ViewCase kViews[] = {
    {"Plan", {0, 0, 1}},
    {"FromBelow", {0, 0, -1}},
    {"FromTheSideAlongX", {1, 0, 0}},
    {"FromTheSideAlongMinusY", {0, -1, 0}},
    {"TiltedFromBelow", {1, -2, -3}},
};

// Two drawing units per pixel in every view.
class NoteViewTest : public NoteFixture, public ::testing::WithParamInterface<ViewCase> {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    if (HasFatalFailure()) return;
    VqHostView view = vqHostGetView();
    view.direction = GetParam().direction;
    view.unitsPerPixel = 2.0;
    ASSERT_TRUE(vqHostSetView(view));
  }
};

INSTANTIATE_TEST_SUITE_P(Views, NoteViewTest, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(NoteViewTest, LineWidthAndRotationGripBeyondTheEnd) {
  VQNoteLinePtr pLine = VQNoteLine::createObject();
  pLine->SetEndPoint(OdGePoint3d(100, 0, 0));
  OdGiRecorder rec;
  drawInto(pLine.get(), rec);
  ASSERT_EQ(rec.count(OdGiRecord::kPline), 1u);
  EXPECT_NEAR(rec.ofKind(OdGiRecord::kPline)[0]->startWidths[0], 2.0, 1e-9) << "one pixel";
  const std::vector<OdGePoint3d> grips = gripPositions(pLine.get());
  ASSERT_EQ(grips.size(), 4u);
  EXPECT_TRUE(pointsNear(OdGePoint3d(140, 0, 0), grips[2])) << "20 pixels beyond the end";
}

TEST_P(NoteViewTest, ArrowHeadPointsAtTheEndWithItsFullSize) {
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
  pArrow->SetEndPoint(OdGePoint3d(200, 0, 0));
  OdGiRecorder rec;
  drawInto(pArrow.get(), rec);
  const std::vector<const OdGiRecord*> pl = rec.ofKind(OdGiRecord::kPline);
  ASSERT_EQ(pl.size(), 2u);
  // 22 pixels long and wide: the head's base 44 units before the end.
  EXPECT_TRUE(pointsNear(OdGePoint3d(156, 0, 0), pl[1]->points[0]));
  EXPECT_TRUE(pointsNear(OdGePoint3d(200, 0, 0), pl[1]->points[1]));
  EXPECT_NEAR(pl[1]->startWidths[0], 44.0, 1e-9);
  EXPECT_NEAR(pl[0]->startWidths[0], 2.0, 1e-9);
}

TEST_P(NoteViewTest, BoxOutlineWidthRotationGripAndGlyphs) {
  for (const BoxKind& kind : boxKinds()) {
    SCOPED_TRACE(kind.name);
    VQNoteRectPtr pNote = makeBox(kind, OdGePoint3d(0, 50, 0), OdGePoint3d(100, 0, 0));
    pNote->SetDrawBackgroud(1);
    OdGiRecorder rec;
    drawInto(pNote.get(), rec);
    ASSERT_EQ(rec.count(OdGiRecord::kPline), 1u) << rec.describe();
    EXPECT_NEAR(rec.ofKind(OdGiRecord::kPline)[0]->startWidths[0], 2.0, 1e-9);
    EXPECT_EQ(rec.count(OdGiRecord::kPolyPolygon), 1u) << "the fill";
    OdDbGripDataPtrArray grips = gripRecords(pNote.get());
    ASSERT_EQ(grips.size(), 6u);
    EXPECT_TRUE(pointsNear(OdGePoint3d(140, 25, 0), grips[4]->gripPoint()))
        << "20 pixels outside the right edge";
    OdGiRecorder glyph;
    grips[4]->viewportDraw()(grips[4].get(), glyph.viewportDraw(), OdDbObjectId::kNull,
                             OdDbGripOperations::kWarmGrip, nullptr, 5);
    ASSERT_EQ(glyph.count(OdGiRecord::kCircle), 1u);
    EXPECT_NEAR(glyph.ofKind(OdGiRecord::kCircle)[0]->radius, 10.0, 1e-9);
  }
}

}  // namespace
