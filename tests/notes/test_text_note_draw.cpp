// Drawing of the text note into the recording context: the optional fill of the frame under
// the lines, the lines in the text colour at the default line weight, the caller's traits
// restored, no frame line, and the same drawing at two zoom levels (a text note is sized in
// drawing units; only its default height comes from screen pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "Gi/GiRecorder.h"
#include "case_name.h"
#include "note_fixture.h"
#include "text_note_probe.h"

namespace {

struct Texts {
  OdArray<OdDbText*> items;
  ~Texts() { TextProbe::ReleaseTexts(items); }
};

TextProbePtr sample(int background) {
  TextProbePtr p = TextProbe::make();
  p->SetText(L"Table 180 x 100\r\nkeep 90 cm free");
  p->SetTextSize(22.0);
  p->SetTextPosition(OdGePoint3d(220, 205, 0));
  p->SetRotation(0.35);
  p->SetDrawBackgroud(background);
  p->SetHatchColorIndex(51);
  p->SetTextColorIndex(5);
  return p;
}

class TextDrawTest : public NoteFixture {};

TEST_F(TextDrawTest, WithoutBackgroundOnlyTheLinesAreDrawnLastLineFirst) {
  TextProbePtr p = sample(0);
  OdGiRecorder rec;
  EXPECT_FALSE(p->worldDraw(rec.worldDraw()));
  ASSERT_EQ(rec.size(), 2u) << rec.describe();
  Texts placed{p->CreateText()};
  for (unsigned i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const OdGiRecord& r = rec[i];
    ASSERT_EQ(r.kind, OdGiRecord::kText);
    EXPECT_EQ(r.text, placed.items[i]->textString());
    EXPECT_TRUE(pointsNear(placed.items[i]->position(), r.position, 1e-9));
    EXPECT_DOUBLE_EQ(r.height, 22.0);
    EXPECT_TRUE(r.direction.isEqualTo(OdGeVector3d(std::cos(0.35), std::sin(0.35), 0),
                                      OdGeTol(1e-12, 1e-12)));
    EXPECT_EQ(r.traits.color, 5);
    EXPECT_EQ(r.traits.lineWeight, OdDb::kLnWt000);
  }
  EXPECT_EQ(rec[0].text, OdString(L"keep 90 cm free"));
}

TEST_F(TextDrawTest, WithBackgroundTheFrameIsFilledUnderTheLinesAndNoFrameLineIsDrawn) {
  TextProbePtr p = sample(1);
  OdGiRecorder rec;
  p->worldDraw(rec.worldDraw());
  ASSERT_EQ(rec.size(), 3u) << rec.describe();
  const OdGiRecord& fill = rec[0];
  ASSERT_EQ(fill.kind, OdGiRecord::kPolyPolygon) << "the fill comes first";
  EXPECT_EQ(fill.traits.color, 51);
  EXPECT_EQ(fill.traits.fillType, kOdGiFillAlways);
  const std::vector<OdGePoint3d> loop = fill.loop(0);
  ASSERT_GE(loop.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const OdGePoint3d c = p->corner(i);
    EXPECT_TRUE(pointsNear(OdGePoint3d(c.x, c.y, 0), loop[i], 1e-9)) << i;
  }
  EXPECT_EQ(rec[1].kind, OdGiRecord::kText);
  EXPECT_EQ(rec[2].kind, OdGiRecord::kText);
  EXPECT_EQ(rec.count(OdGiRecord::kPline) + rec.count(OdGiRecord::kPolyline), 0u);
}

// Whatever the caller had set, the colour and the line weight are back after the drawing; the
// texts drew in the text colour at the default weight, the fill in its own colour.
struct TraitsCase {
  const char* name;
  OdUInt16 color;
  OdDb::LineWeight weight;
  int background;
};
VQ_CASE_PRINTS_ITS_NAME(TraitsCase)
const TraitsCase kTraits[] = {
    {"ByLayerDefaultWeight", 256, OdDb::kLnWtByLwDefault, 0},
    {"RedHeavy", 1, OdDb::kLnWt211, 1},
    {"ByBlockByLayerWeight", 0, OdDb::kLnWtByLayer, 1},
};

using TextTraitsTest = NoteCaseTest<TraitsCase>;
INSTANTIATE_TEST_SUITE_P(Callers, TextTraitsTest, ::testing::ValuesIn(kTraits), CaseName());

TEST_P(TextTraitsTest, TheCallersColourAndLineWeightComeBack) {
  const TraitsCase& c = GetParam();
  TextProbePtr p = sample(c.background);
  OdGiRecorder rec;
  rec.traits().setColor(c.color);
  rec.traits().setLineWeight(c.weight);
  p->worldDraw(rec.worldDraw());
  EXPECT_EQ(rec.traits().color(), c.color);
  EXPECT_EQ(rec.traits().lineWeight(), c.weight);
  ASSERT_EQ(rec.count(OdGiRecord::kText), 2u);
  for (const OdGiRecord* r : rec.ofKind(OdGiRecord::kText)) {
    EXPECT_EQ(r->traits.color, 5);
    EXPECT_EQ(r->traits.lineWeight, OdDb::kLnWt000);
  }
  for (const OdGiRecord* r : rec.ofKind(OdGiRecord::kPolyPolygon)) EXPECT_EQ(r->traits.color, 51);
}

TEST_F(TextDrawTest, AnEmptyTextDrawsNothingEvenWithABackground) {
  TextProbePtr p = sample(1);
  p->SetText(OdString());
  OdGiRecorder rec;
  p->worldDraw(rec.worldDraw());
  EXPECT_TRUE(rec.empty()) << rec.describe();
  // A line of only a separator has a frame without width: no fill, one empty text.
  p->SetText(L"\r\n");
  rec.clear();
  p->worldDraw(rec.worldDraw());
  EXPECT_EQ(rec.count(OdGiRecord::kPolyPolygon), 0u) << rec.describe();
}

// The text and its fill are in drawing units: zoomed in by 2, a note draws the same records,
// twice as large on screen. A note made at zoom 2 starts with a height of 15 pixels there.
TEST_F(TextDrawTest, TwoZoomLevelsDrawTheSameDrawingUnits) {
  zoom(1.0);
  TextProbePtr p = sample(1);
  OdGiRecorder at1;
  at1.draw(p.get());
  zoom(2.0);
  OdGiRecorder at2;
  at2.draw(p.get());
  ASSERT_EQ(at1.size(), at2.size());
  for (size_t i = 0; i < at1.size(); ++i) {
    SCOPED_TRACE(at1[i].describe());
    EXPECT_EQ(at1[i].kind, at2[i].kind);
    EXPECT_EQ(at1[i].points, at2[i].points);
    EXPECT_EQ(at1[i].position, at2[i].position);
    EXPECT_EQ(at1[i].height, at2[i].height);
  }
  EXPECT_DOUBLE_EQ(TextProbe::make()->GetTextSize(), 30.0) << "15 pixels at zoom 2";
  zoom(1.0);
  EXPECT_DOUBLE_EQ(TextProbe::make()->GetTextSize(), 15.0);
}

TEST_F(TextDrawTest, TheDrawingDependsOnNothingButTheNote) {
  // Drawn twice, the same records: the cache is used the second time and gives the same.
  TextProbePtr p = sample(1);
  OdGiRecorder first, second;
  p->worldDraw(first.worldDraw());
  ASSERT_TRUE(p->cacheValid());
  p->worldDraw(second.worldDraw());
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].describe(), second[i].describe());
}

}  // namespace
