// Drawing of the leader note into the recording context: the leader line (leader point, the
// landing's outer end, the anchor), the optional fill, the frame outline and the lines of text,
// in that order, on each side of the anchor and at two zoom levels; the line and the frame in
// the entity's colour, the text in its own, the caller's traits restored.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "Ge/GeMatrix3d.h"
#include "Gi/GiRecorder.h"
#include "case_name.h"
#include "leader_note_probe.h"
#include "note_fixture.h"

namespace {

struct Texts {
  OdArray<OdDbText*> items;
  ~Texts() { TextProbe::ReleaseTexts(items); }
};

// A side of the worked examples (leader point at the origin or at (50, 0), anchor (20, 10)),
// with the landing's outer end there.
struct DrawCase {
  const char* name;
  OdGePoint3d leader;
  OdGePoint3d landing;
  bool right;
};
VQ_CASE_PRINTS_ITS_NAME(DrawCase)
const DrawCase kSides[] = {
    {"TextRight", {0, 0, 0}, {10, 10, 0}, true},
    {"TextLeft", {50, 0, 0}, {30, 10, 0}, false},
};

class LeaderDrawingTest : public NoteFixture {};

typedef std::tuple<DrawCase, int, double> DrawParam;  // side, fill, zoom

class LeaderDrawTest : public NoteFixture, public ::testing::WithParamInterface<DrawParam> {
 protected:
  const DrawCase& side() const { return std::get<0>(GetParam()); }
  int fill() const { return std::get<1>(GetParam()); }
  double upp() const { return std::get<2>(GetParam()); }

  LeaderProbePtr note() const {
    zoom(upp());
    LeaderProbePtr p = makeLeader(side().leader, {20, 10, 0}, L"Check\r\nthis wall");
    p->setColorIndex(30);
    p->SetTextColorIndex(5);
    p->SetHatchColorIndex(51);
    p->SetLineWeight(3.0);
    p->SetDrawBackgroud(fill());
    return p;
  }
};

INSTANTIATE_TEST_SUITE_P(Cases, LeaderDrawTest,
                         ::testing::Combine(::testing::ValuesIn(kSides), ::testing::Values(0, 1),
                                            ::testing::Values(1.0, 2.0)),
                         [](const ::testing::TestParamInfo<DrawParam>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_Filled" : "_Plain") +
                                  (std::get<2>(info.param) == 1.0 ? "_Zoom1" : "_Zoom2");
                         });

TEST_P(LeaderDrawTest, LeaderLineFillFrameAndTextInThatOrder) {
  LeaderProbePtr p = note();
  OdGiRecorder rec;
  rec.draw(p.get());
  const size_t n = fill() ? 5 : 4;
  ASSERT_EQ(rec.size(), n) << rec.describe();
  // Line widths are screen pixels: 3 at every zoom.
  const double width = 3.0 * upp();

  const OdGiRecord& leader = rec[0];
  ASSERT_EQ(leader.kind, OdGiRecord::kPline) << rec.describe();
  ASSERT_EQ(leader.points.size(), 3u);
  EXPECT_FALSE(leader.closed);
  EXPECT_TRUE(pointsNear(side().leader, leader.points[0]));
  EXPECT_TRUE(pointsNear(side().landing, leader.points[1]));
  EXPECT_TRUE(pointsNear(OdGePoint3d(20, 10, 0), leader.points[2]));
  EXPECT_DOUBLE_EQ(leader.constantWidth, width);
  for (double b : leader.bulges) EXPECT_EQ(b, 0.0);
  EXPECT_EQ(leader.traits.color, 30) << "the entity's colour";

  size_t at = 1;
  if (fill()) {
    const OdGiRecord& hatch = rec[at++];
    ASSERT_EQ(hatch.kind, OdGiRecord::kPolyPolygon);
    EXPECT_EQ(hatch.traits.color, 51);
    const std::vector<OdGePoint3d> loop = hatch.loop(0);
    ASSERT_GE(loop.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(pointsNear(p->corner(i), loop[i], 1e-9)) << i;
  }
  const OdGiRecord& frame = rec[at++];
  ASSERT_EQ(frame.kind, OdGiRecord::kPline);
  ASSERT_EQ(frame.points.size(), 4u);
  EXPECT_TRUE(frame.closed);
  EXPECT_DOUBLE_EQ(frame.constantWidth, width);
  EXPECT_EQ(frame.traits.color, 30);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pointsNear(p->corner(i), frame.points[i], 1e-9)) << i;
  // The frame touches the anchor with its side towards the leader.
  const OdGePoint3d touching =
      side().right ? p->corner(VQNoteText::kBL) +
                         (p->corner(VQNoteText::kTL) - p->corner(VQNoteText::kBL)) / 2
                   : p->corner(VQNoteText::kBR) +
                         (p->corner(VQNoteText::kTR) - p->corner(VQNoteText::kBR)) / 2;
  EXPECT_TRUE(pointsNear(OdGePoint3d(20, 10, 0), touching, 1e-9));

  // The lines as the text note places them, moved over with the frame on the left.
  Texts placed{p->asText()->CreateText()};
  const OdGeVector3d shift = side().right ? OdGeVector3d::kIdentity
                                          : p->corner(VQNoteText::kTL) - p->corner(VQNoteText::kTR);
  for (unsigned i = 0; i < 2; ++i) {
    const OdGiRecord& t = rec[at + i];
    ASSERT_EQ(t.kind, OdGiRecord::kText);
    EXPECT_EQ(t.text, placed.items[i]->textString());
    EXPECT_TRUE(pointsNear(placed.items[i]->position() + shift, t.position, 1e-9));
    EXPECT_EQ(t.height, 10.0);
    EXPECT_EQ(t.traits.color, 5) << "the text colour";
    EXPECT_EQ(t.traits.lineWeight, OdDb::kLnWt000);
  }
}

// The leader with its text on the left and a fill: the fill lies on the left, under the
// outline and the text.
TEST_F(LeaderDrawingTest, AFilledLeftLeaderFillsTheLeftFrameUnderOutlineAndText) {
  LeaderProbePtr p = makeLeader({50, 0, 0}, {20, 10, 0});
  p->SetDrawBackgroud(1);
  OdGiRecorder rec;
  p->worldDraw(rec.worldDraw());
  ASSERT_EQ(rec.size(), 4u) << rec.describe();
  EXPECT_EQ(rec[0].kind, OdGiRecord::kPline);
  ASSERT_EQ(rec[1].kind, OdGiRecord::kPolyPolygon);
  for (const OdGePoint3d& q : rec[1].loop(0)) EXPECT_LE(q.x, 20 + 1e-9);
  EXPECT_EQ(rec[2].kind, OdGiRecord::kPline);
  EXPECT_EQ(rec[3].kind, OdGiRecord::kText);
  EXPECT_LT(rec[3].position.x, 20);
}

struct TraitsCase {
  const char* name;
  OdUInt16 color;
  OdDb::LineWeight weight;
};
VQ_CASE_PRINTS_ITS_NAME(TraitsCase)
const TraitsCase kTraits[] = {
    {"ByLayerDefaultWeight", 256, OdDb::kLnWtByLwDefault},
    {"RedHeavy", 1, OdDb::kLnWt211},
    {"ByBlockByLayerWeight", 0, OdDb::kLnWtByLayer},
};

using LeaderTraitsTest = NoteCaseTest<TraitsCase>;
INSTANTIATE_TEST_SUITE_P(Callers, LeaderTraitsTest, ::testing::ValuesIn(kTraits), CaseName());

TEST_P(LeaderTraitsTest, LinesInTheCallersColourTextInItsOwnTraitsRestored) {
  LeaderProbePtr p = makeLeader({50, 0, 0}, {20, 10, 0});
  p->SetTextColorIndex(5);
  p->SetDrawBackgroud(1);
  p->SetHatchColorIndex(51);
  OdGiRecorder rec;
  rec.traits().setColor(GetParam().color);
  rec.traits().setLineWeight(GetParam().weight);
  p->worldDraw(rec.worldDraw());
  EXPECT_EQ(rec.traits().color(), GetParam().color);
  EXPECT_EQ(rec.traits().lineWeight(), GetParam().weight);
  ASSERT_EQ(rec.count(OdGiRecord::kPline), 2u);
  for (const OdGiRecord* r : rec.ofKind(OdGiRecord::kPline)) {
    EXPECT_EQ(r->traits.color, GetParam().color);
    EXPECT_EQ(r->traits.lineWeight, GetParam().weight);
  }
  for (const OdGiRecord* r : rec.ofKind(OdGiRecord::kPolyPolygon)) EXPECT_EQ(r->traits.color, 51);
  ASSERT_EQ(rec.count(OdGiRecord::kText), 1u);
  EXPECT_EQ(rec.ofKind(OdGiRecord::kText)[0]->traits.color, 5);
}

TEST_F(LeaderDrawingTest, AnEmptyLeaderDrawsItsLeaderLineAlone) {
  LeaderProbePtr p = makeLeader({50, 0, 0}, {20, 10, 0}, OdString());
  p->SetDrawBackgroud(1);
  OdGiRecorder rec;
  p->worldDraw(rec.worldDraw());
  ASSERT_EQ(rec.size(), 1u) << rec.describe();
  ASSERT_EQ(rec[0].kind, OdGiRecord::kPline);
  EXPECT_EQ(rec[0].points.size(), 3u);
  // A line of only a separator: a frame without width, so no fill and no outline.
  p->SetText(L"\r\n");
  rec.clear();
  p->worldDraw(rec.worldDraw());
  EXPECT_EQ(rec.count(OdGiRecord::kPolyPolygon), 0u) << rec.describe();
  EXPECT_EQ(rec.count(OdGiRecord::kPline), 1u) << rec.describe();
}

// Turned with the note: the landing runs along the baseline, away from the text.
TEST_F(LeaderDrawingTest, TheDrawnLandingFollowsTheRotation) {
  const double r = 0.5;
  LeaderProbePtr p = makeLeader({-40, -30, 0}, {20, 10, 0}, L"Check", r);
  ASSERT_TRUE(p->IsTextInRight());
  OdGiRecorder rec;
  p->worldDraw(rec.worldDraw());
  ASSERT_GE(rec.size(), 1u);
  EXPECT_TRUE(
      pointsNear(OdGePoint3d(20 - 10 * std::cos(r), 10 - 10 * std::sin(r), 0), rec[0].points[1]));
}

}  // namespace
