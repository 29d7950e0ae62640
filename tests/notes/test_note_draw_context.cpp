// What every note does with the draw context it is handed: a null context draws nothing and
// harms nothing, in a database or not; the text notes and the icons clear the same further
// trait (the line weight) for what they draw in their own colour and give the caller's traits
// back; a leader whose frame has no width or no height still draws the frame's outline.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Gi/GiRecorder.h"
#include "VQNoteLeader.h"
#include "VQNotePictrue.h"
#include "VQNoteText.h"
#include "VQNoteVoice.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

// ---- a null context ---------------------------------------------------------------------

class NullContextTest : public NoteFixture, public ::testing::WithParamInterface<NoteSample> {};

INSTANTIATE_TEST_SUITE_P(Classes, NullContextTest, ::testing::ValuesIn(noteSamplesWithGeometry()),
                         [](const ::testing::TestParamInfo<NoteSample>& info) {
                           return std::string(info.param.className);
                         });

TEST_P(NullContextTest, DrawsNothingAndLaterDrawsAsBefore) {
  OdDbEntityPtr pNote = GetParam().make();
  ASSERT_FALSE(pNote.isNull());
  OdGiRecorder first;
  pNote->worldDraw(first.worldDraw());
  ASSERT_FALSE(first.empty());
  // In no database (a note being made or dragged), then in the drawing, where what a note
  // drew is kept for its next draws.
  EXPECT_FALSE(pNote->worldDraw(nullptr));
  const OdDbObjectId id = add(pNote.get());
  pNote.release();
  OdDbEntityPtr pRead = OdDbEntity::cast(id.openObject().get());
  ASSERT_FALSE(pRead.isNull());
  EXPECT_FALSE(pRead->worldDraw(nullptr));
  OdGiRecorder again;
  pRead->worldDraw(again.worldDraw());
  EXPECT_EQ(again.describe(), first.describe());
  EXPECT_FALSE(pRead->worldDraw(nullptr));
}

// ---- the further trait ------------------------------------------------------------------

const OdUInt16 kCallerColor = 42;
const OdDb::LineWeight kCallerWeight = OdDb::kLnWt050;
const OdUInt32 kCallerFlags = 0x5A5Au;
const OdUInt16 kOwnColor = 5;  // the text colour of the text notes, the icons' hatch colour

struct TraitCase {
  const char* name;
  std::function<OdDbEntityPtr()> make;
};

void PrintTo(const TraitCase& c, std::ostream* os) {
  *os << c.name;
}

const TraitCase kTraitCases[] = {
    {"Text",
     [] {
       VQNoteTextPtr p = VQNoteText::createObject();
       p->SetText(L"Check\r\nthis");
       static_cast<VQNoteBase*>(p.get())->SetTextColorIndex(kOwnColor);
       p->SetTextPosition(OdGePoint3d(10, 20, 0));
       return OdDbEntityPtr(p);
     }},
    {"Leader",
     [] {
       VQNoteLeaderPtr p = VQNoteLeader::createObject();
       p->SetText(L"Check\r\nthis");
       p->SetTextColorIndex(kOwnColor);
       p->SetTextPosition(OdGePoint3d(10, 20, 0));
       p->SetLeaderPoint(OdGePoint3d(-20, 0, 0));
       return OdDbEntityPtr(p);
     }},
    {"Pictrue",
     [] {
       VQNotePictruePtr p = VQNotePictrue::createObject();
       p->SetHatchColorIndex(kOwnColor);
       p->SetPosition(OdGePoint3d(10, 20, 0));
       return OdDbEntityPtr(p);
     }},
    {"Voice",
     [] {
       VQNoteVoicePtr p = VQNoteVoice::createObject();
       p->SetHatchColorIndex(kOwnColor);
       p->SetPosition(OdGePoint3d(10, 20, 0));
       p->SetSeconds(12);
       return OdDbEntityPtr(p);
     }},
};

class FurtherTraitTest : public NoteFixture, public ::testing::WithParamInterface<TraitCase> {};

INSTANTIATE_TEST_SUITE_P(Kinds, FurtherTraitTest, ::testing::ValuesIn(kTraitCases),
                         [](const ::testing::TestParamInfo<TraitCase>& info) {
                           return std::string(info.param.name);
                         });

// The traits (of the two 32-bit ones a note could clear) that a primitive drawn in the note's
// own colour has at zero while the caller had them set.
std::set<std::string> clearedTraits(const OdGiRecorder& rec) {
  std::set<std::string> cleared;
  for (const OdGiRecord& r : rec.records()) {
    if (r.traits.color != kOwnColor) continue;
    if (r.traits.lineWeight == OdDb::kLnWt000) cleared.insert("line weight");
    if (r.traits.drawFlags == 0) cleared.insert("draw flags");
  }
  return cleared;
}

TEST_P(FurtherTraitTest, TextNotesAndIconsClearTheLineWeightAlone) {
  OdDbEntityPtr pNote = GetParam().make();
  for (int pass = 0; pass < 2; ++pass) {  // drawn afresh, then from what the note kept
    SCOPED_TRACE(pass);
    OdGiRecorder rec;
    rec.traits().setColor(kCallerColor);
    rec.traits().setLineWeight(kCallerWeight);
    rec.traits().setDrawFlags(kCallerFlags);
    pNote->worldDraw(rec.worldDraw());
    ASSERT_FALSE(rec.ofKind(OdGiRecord::kText).empty() && rec.ofKind(OdGiRecord::kPline).empty())
        << rec.describe();
    bool own = false;
    for (const OdGiRecord& r : rec.records()) own = own || r.traits.color == kOwnColor;
    ASSERT_TRUE(own) << "nothing drawn in the note's own colour:\n" << rec.describe();
    EXPECT_EQ(clearedTraits(rec), std::set<std::string>{"line weight"}) << rec.describe();
    // Whatever is not drawn in the note's own colour keeps the caller's traits.
    for (const OdGiRecord& r : rec.records()) {
      if (r.traits.color == kOwnColor) continue;
      EXPECT_EQ(r.traits.lineWeight, kCallerWeight) << r.describe();
    }
    EXPECT_EQ(rec.traits().color(), kCallerColor);
    EXPECT_EQ(rec.traits().lineWeight(), kCallerWeight);
    EXPECT_EQ(rec.traits().drawFlags(), kCallerFlags);
  }
}

// ---- a leader's frame without width or height -------------------------------------------

struct FlatFrameCase {
  const char* name;
  const wchar_t* text;
  double textSize;
  int background;
};

void PrintTo(const FlatFrameCase& c, std::ostream* os) {
  *os << c.name;
}

// A long line 1e-5 high: wider than the tolerance of coinciding corners, next to no height.
const wchar_t kLongLine[] = L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";

const FlatFrameCase kFlatFrames[] = {
    {"OneEmptyLine", L"\r\n", 10.0, 0},        // no width
    {"OneEmptyLineFilled", L"\r\n", 10.0, 1},  // no width, the fill switched on
    {"LongLineWithoutHeight", kLongLine, 1e-5, 0},
    {"LongLineWithoutHeightFilled", kLongLine, 1e-5, 1},
};

class LeaderFlatFrameTest : public NoteFixture,
                            public ::testing::WithParamInterface<FlatFrameCase> {};

INSTANTIATE_TEST_SUITE_P(Frames, LeaderFlatFrameTest, ::testing::ValuesIn(kFlatFrames),
                         [](const ::testing::TestParamInfo<FlatFrameCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(LeaderFlatFrameTest, DrawsTheOutlineAfterTheLeaderLine) {
  const FlatFrameCase& c = GetParam();
  VQNoteLeaderPtr p = VQNoteLeader::createObject();
  p->SetText(c.text);
  p->SetTextSize(c.textSize);
  p->SetTextPosition(OdGePoint3d(20, 10, 0));
  p->SetLeaderPoint(OdGePoint3d(0, 0, 0));
  p->SetDrawBackgroud(c.background);
  p->SetLineWeight(3.0);
  OdGiRecorder rec;
  p->worldDraw(rec.worldDraw());
  const std::vector<const OdGiRecord*> plines = rec.ofKind(OdGiRecord::kPline);
  ASSERT_EQ(plines.size(), 2u) << rec.describe();
  EXPECT_EQ(plines[0]->points.size(), 3u) << "the leader line first";
  EXPECT_FALSE(plines[0]->closed);
  const OdGiRecord& frame = *plines[1];
  EXPECT_TRUE(frame.closed);
  ASSERT_EQ(frame.points.size(), 4u) << frame.describe();
  EXPECT_DOUBLE_EQ(frame.constantWidth, plines[0]->constantWidth) << "in the note's outline width";
  // A degenerate box at the anchor: a side without length, or both next to none.
  OdDbExtents box;
  for (const OdGePoint3d& q : frame.points) box.addPoint(q);
  const OdGeVector3d size = box.maxPoint() - box.minPoint();
  EXPECT_TRUE(size.x < 1e-9 || size.y < 1e-4) << frame.describe();
  EXPECT_NEAR(box.minPoint().x, 20, 1e-9) << "the frame stands on the anchor";
}

}  // namespace
