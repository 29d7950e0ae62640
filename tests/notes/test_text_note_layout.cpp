// Layout of the text note: splitting the text into lines, the platform texts of each line
// (last line first, a line spacing of 1.2 heights), the frame built from those texts' own
// extents, the placed texts filling it, the frame cache, and what happens when no line has
// extents.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "DbExtents.h"
#include "DbFiler.h"
#include "DbPolyline.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GeTol.h"
#include "Gi/GiRecorder.h"
#include "case_name.h"
#include "note_fixture.h"
#include "text_note_probe.h"

// While set, every platform text of this program answers that it has no extents.
static bool g_textsHaveNoExtents = false;

// The test program's stand-in for the platform text's extents: the platform's own answer
// unless a test asks for none.
OdResult OdDbText::subGetGeomExtents(OdDbExtents& extents) const {
  typedef OdResult (*Real)(const OdDbText*, OdDbExtents&);
  static const Real real = [] {
    void* p = ::dlsym(RTLD_NEXT, "_ZNK8OdDbText17subGetGeomExtentsER11OdDbExtents");
    if (!p) std::abort();  // the platform's definition must be behind this one
    return reinterpret_cast<Real>(p);
  }();
  if (g_textsHaveNoExtents) return eInvalidExtents;
  return real(this, extents);
}

namespace {

const double kPi = 3.14159265358979323846;

// The texts of a layout, released at the end of the scope.
struct Texts {
  OdArray<OdDbText*> items;
  ~Texts() { TextProbe::ReleaseTexts(items); }
  OdDbText* operator[](unsigned i) const { return items[i]; }
  unsigned size() const { return items.size(); }
};

OdString joined(const std::vector<std::wstring>& lines, const wchar_t* sep = L"\r\n") {
  std::wstring s;
  for (size_t i = 0; i < lines.size(); ++i) s += (i ? sep : L"") + lines[i];
  return OdString(s.c_str());
}

struct SplitCase {
  const char* name;
  std::wstring text;
  std::vector<std::wstring> lines;  // top to bottom
};
VQ_CASE_PRINTS_ITS_NAME(SplitCase)

std::vector<std::wstring> manyLines(int n) {
  std::vector<std::wstring> out;
  for (int i = 0; i < n; ++i) out.push_back(L"line " + std::to_wstring(i));
  return out;
}

std::vector<SplitCase> splitCases() {
  const std::wstring longLine(3000, L'w');
  std::vector<std::wstring> many = manyLines(400);
  return {
      {"Empty", L"", {}},
      {"OneLine", L"Check", {L"Check"}},
      {"TwoLines", L"Check\r\nthis wall", {L"Check", L"this wall"}},
      {"TrailingSeparator", L"A\r\nB\r\n", {L"A", L"B"}},
      {"EmptyMiddleLine", L"A\r\n\r\nB", {L"A", L"", L"B"}},
      {"SeparatorOnly", L"\r\n", {L""}},
      {"TwoSeparatorsOnly", L"\r\n\r\n", {L"", L""}},
      {"LeadingSeparator", L"\r\nA", {L"", L"A"}},
      {"LineFeedAlone", L"A\nB", {L"A\nB"}},
      {"CarriageReturnAlone", L"A\rB", {L"A\rB"}},
      {"PairReversed", L"A\n\rB", {L"A\n\rB"}},
      {"CarriageReturnBeforeSeparator", L"A\r\r\nB", {L"A\r", L"B"}},
      {"LongLine", longLine, {longLine}},
      {"ManyLines", std::wstring(joined(many).c_str()), many},
  };
}

class TextLayoutTest : public NoteFixture {
 protected:
  TextProbePtr note(const OdString& s, double size = 10.0,
                    const OdGePoint3d& at = OdGePoint3d(12, -7, 0), double rotation = 0.0) {
    TextProbePtr p = TextProbe::make();
    p->SetText(s);
    p->SetTextSize(size);
    p->SetTextPosition(at);
    p->SetRotation(rotation);
    return p;
  }
};

class TextSplitTest : public TextLayoutTest, public ::testing::WithParamInterface<SplitCase> {};

INSTANTIATE_TEST_SUITE_P(Texts, TextSplitTest, ::testing::ValuesIn(splitCases()), CaseName());

// One platform text per line, last line first at the anchor, each earlier line 1.2 heights
// further up, every one at the note's height and unturned.
TEST_P(TextSplitTest, OneTextPerLineLastLineFirst) {
  const SplitCase& c = GetParam();
  TextProbePtr p = note(OdString(c.text.c_str()), 10.0);
  Texts t{p->CreateOrignText(0.0)};
  const unsigned n = static_cast<unsigned>(c.lines.size());
  ASSERT_EQ(t.size(), n);
  for (unsigned k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    const OdDbText* pText = t[k];
    EXPECT_EQ(pText->textString(), OdString(c.lines[n - 1 - k].c_str()));
    EXPECT_TRUE(pointsNear(OdGePoint3d(12, -7 + 12.0 * k, 0), pText->position(), 1e-9));
    EXPECT_EQ(pText->height(), 10.0);
    EXPECT_EQ(pText->rotation(), 0.0);
  }
}

TEST_F(TextLayoutTest, ThreeLinesStandTwentyFourTwelveAndZeroAboveTheAnchor) {
  TextProbePtr p = note(L"first\r\nsecond\r\nthird", 10.0, OdGePoint3d(5, 6, 7));
  Texts t{p->CreateOrignText(0.0)};
  ASSERT_EQ(t.size(), 3u);
  EXPECT_TRUE(pointsNear(OdGePoint3d(5, 30, 7), t[2]->position()));
  EXPECT_TRUE(pointsNear(OdGePoint3d(5, 18, 7), t[1]->position()));
  EXPECT_TRUE(pointsNear(OdGePoint3d(5, 6, 7), t[0]->position()));
  EXPECT_EQ(t[2]->textString(), OdString(L"first"));
}

// A turned layout stacks its lines across the turned baseline and turns every text.
TEST_F(TextLayoutTest, ALayoutAtAnAngleStacksAcrossTheTurnedBaseline) {
  TextProbePtr p = note(L"a\r\nb", 10.0, OdGePoint3d(0, 0, 0));
  Texts t{p->CreateOrignText(0.7)};
  ASSERT_EQ(t.size(), 2u);
  EXPECT_TRUE(
      pointsNear(OdGePoint3d(-12 * std::sin(0.7), 12 * std::cos(0.7), 0), t[1]->position()));
  EXPECT_DOUBLE_EQ(t[0]->rotation(), 0.7);
  EXPECT_DOUBLE_EQ(t[1]->rotation(), 0.7);
}

TEST_F(TextLayoutTest, TheNotesTextStyleGoesToEveryLine) {
  TextProbePtr p = note(L"a\r\nb");
  Texts plain{p->CreateOrignText(0.0)};
  EXPECT_TRUE(plain[0]->textStyle().isNull());
  const OdDbObjectId style = db->getModelSpaceId();  // any object ID will do as a style here
  p->SetTextStyle(style);
  Texts styled{p->CreateOrignText(0.0)};
  ASSERT_EQ(styled.size(), 2u);
  EXPECT_EQ(styled[0]->textStyle(), style);
  EXPECT_EQ(styled[1]->textStyle(), style);
}

// The box of the given lines, each a platform text at its place (built here, not by the note).
OdDbExtents boxOfLines(const std::vector<OdString>& topToBottom, double size,
                       const OdGePoint3d& at) {
  OdDbExtents box;
  const size_t n = topToBottom.size();
  for (size_t i = 0; i < n; ++i) {
    OdDbTextPtr t = OdDbText::createObject();
    t->setTextString(topToBottom[i]);
    t->setHeight(size);
    t->setPosition(at + OdGeVector3d(0, size * 1.2 * double(n - 1 - i), 0));
    OdDbExtents e;
    EXPECT_EQ(t->getGeomExtents(e), eOk);
    box.addExt(e);
  }
  return box;
}

struct FrameCase {
  const char* name;
  std::vector<OdString> lines;
  double size;
  double rotation;
};
VQ_CASE_PRINTS_ITS_NAME(FrameCase)

const OdChar kCjk[] = {0x4E2D, 0x6587, 0x6CE8, 0x91CA, 0};

const FrameCase kFrames[] = {
    {"OneLine", {L"Check"}, 10.0, 0.0},
    {"TwoLinesDescenders", {L"Check", L"gypsum wall"}, 12.0, 0.0},
    {"TurnedQuarter", {L"Check", L"this"}, 10.0, kPi / 2},
    {"Turned", {L"Wardrobe here?"}, 26.0, 1.1},
    {"EmptyMiddleLine", {L"A", L"", L"B"}, 8.0, 0.3},
    {"SpacesOnly", {L"   "}, 10.0, 0.0},
    {"Cjk", {OdString(kCjk), L"ok"}, 20.0, 5.5},
};

class TextFrameTest : public TextLayoutTest, public ::testing::WithParamInterface<FrameCase> {};

INSTANTIATE_TEST_SUITE_P(Frames, TextFrameTest, ::testing::ValuesIn(kFrames), CaseName());

// The frame is the box of the unrotated lines with the middle of its left side moved onto the
// anchor, turned about the anchor.
TEST_P(TextFrameTest, IsTheBoxOfTheLinesOnTheAnchorTurnedWithTheText) {
  const FrameCase& c = GetParam();
  OdString text;
  for (size_t i = 0; i < c.lines.size(); ++i)
    text += (i ? OdString(L"\r\n") : OdString()) + c.lines[i];
  const OdGePoint3d at(12, -7, 0);
  TextProbePtr p = note(text, c.size, at, c.rotation);
  p->CaculateBoundingPt();
  ASSERT_TRUE(p->cacheValid());

  const OdDbExtents box = boxOfLines(c.lines, c.size, at);
  ASSERT_TRUE(box.isValidExtents());
  const OdGePoint3d lo = box.minPoint(), hi = box.maxPoint();
  const OdGeVector3d offset = at - OdGePoint3d(lo.x, (lo.y + hi.y) / 2, lo.z);
  EXPECT_TRUE(pointsNear(OdGePoint3d::kOrigin + offset, OdGePoint3d::kOrigin + p->cachedOffset()));
  const OdGeMatrix3d turn = OdGeMatrix3d::rotation(c.rotation, OdGeVector3d::kZAxis, at);
  const OdGePoint3d expected[4] = {OdGePoint3d(lo.x, lo.y, 0), OdGePoint3d(hi.x, lo.y, 0),
                                   OdGePoint3d(hi.x, hi.y, 0), OdGePoint3d(lo.x, hi.y, 0)};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(pointsNear(turn * (expected[i] + offset), p->corner(i), 1e-9));
  }
}

// The placed texts fill the frame: seen along the baseline and across it, the box of their
// corners is the frame.
TEST_P(TextFrameTest, PlacedTextsFillTheFrame) {
  const FrameCase& c = GetParam();
  OdString text;
  for (size_t i = 0; i < c.lines.size(); ++i)
    text += (i ? OdString(L"\r\n") : OdString()) + c.lines[i];
  TextProbePtr p = note(text, c.size, OdGePoint3d(-40, 25, 0), c.rotation);
  Texts t{p->CreateText()};
  ASSERT_EQ(t.size(), c.lines.size());
  const OdGePoint3d bl = p->corner(TextProbe::kBL);
  const OdGeVector3d along = (p->corner(TextProbe::kBR) - bl).normal();
  const OdGeVector3d across = (p->corner(TextProbe::kTL) - bl).normal();
  double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
  for (unsigned i = 0; i < t.size(); ++i) {
    EXPECT_NEAR(t[i]->rotation(), std::fmod(c.rotation, 2 * kPi), 1e-9);
    OdGePoint3dArray pts;
    t[i]->getBoundingPoints(pts);
    for (const OdGePoint3d& q : pts) {
      u0 = std::min(u0, (q - bl).dotProduct(along));
      u1 = std::max(u1, (q - bl).dotProduct(along));
      v0 = std::min(v0, (q - bl).dotProduct(across));
      v1 = std::max(v1, (q - bl).dotProduct(across));
    }
  }
  EXPECT_NEAR(u0, 0.0, 1e-9);
  EXPECT_NEAR(u1, bl.distanceTo(p->corner(TextProbe::kBR)), 1e-9);
  EXPECT_NEAR(v0, 0.0, 1e-9);
  EXPECT_NEAR(v1, bl.distanceTo(p->corner(TextProbe::kTL)), 1e-9);
  // And the anchor is the middle of the left side.
  EXPECT_TRUE(pointsNear(OdGePoint3d(-40, 25, 0), bl + (p->corner(TextProbe::kTL) - bl) / 2, 1e-9));
}

// Under a user coordinate system whose Z axis is not the world's, the lines still turn with
// their frame: seen from above they lie in it, along the note's rotation.
struct UcsCase {
  const char* name;
  OdGeVector3d xAxis, yAxis;
};
VQ_CASE_PRINTS_ITS_NAME(UcsCase)

const UcsCase kUcs[] = {
    {"TurnedAboutZ", OdGeVector3d(0, 1, 0), OdGeVector3d(-1, 0, 0)},
    {"Flipped", OdGeVector3d(1, 0, 0), OdGeVector3d(0, -1, 0)},
    {"TiltedAboutX", OdGeVector3d(1, 0, 0), OdGeVector3d(0, std::cos(0.5), std::sin(0.5))},
};

class TextUcsTest : public TextLayoutTest, public ::testing::WithParamInterface<UcsCase> {};

INSTANTIATE_TEST_SUITE_P(Systems, TextUcsTest, ::testing::ValuesIn(kUcs), CaseName());

TEST_P(TextUcsTest, PlacedLinesStayInTheirFrame) {
  ASSERT_TRUE(vqHostSetUcs(db.get(), OdGePoint3d(3, 4, 0), GetParam().xAxis, GetParam().yAxis));
  TextProbePtr p = note(L"Check\r\nthis wall", 10.0, OdGePoint3d(20, 10, 0), 0.6);
  Texts t{p->CreateText()};
  ASSERT_EQ(t.size(), 2u);
  const OdGePoint3d bl = p->corner(TextProbe::kBL);
  const OdGeVector3d along = (p->corner(TextProbe::kBR) - bl).normal();
  const OdGeVector3d across = (p->corner(TextProbe::kTL) - bl).normal();
  EXPECT_NEAR(along.y, std::sin(0.6), 1e-9);
  const double w = bl.distanceTo(p->corner(TextProbe::kBR));
  const double h = bl.distanceTo(p->corner(TextProbe::kTL));
  for (unsigned i = 0; i < t.size(); ++i) {
    EXPECT_TRUE(t[i]->direction().isEqualTo(along, OdGeTol(1e-9, 1e-9))) << i;
    OdGePoint3dArray pts;
    t[i]->getBoundingPoints(pts);
    for (const OdGePoint3d& q : pts) {
      const OdGeVector3d d(q.x - bl.x, q.y - bl.y, 0);
      EXPECT_GE(d.dotProduct(along), -1e-9);
      EXPECT_LE(d.dotProduct(along), w + 1e-9);
      EXPECT_GE(d.dotProduct(across), -1e-9);
      EXPECT_LE(d.dotProduct(across), h + 1e-9);
    }
  }
}

TEST_F(TextLayoutTest, AQuarterTurnPutsTheBottomRightStraightAboveTheBottomLeft) {
  TextProbePtr p = note(L"Check", 10.0, OdGePoint3d(3, 4, 0), kPi / 2);
  p->CaculateBoundingPt();
  const OdGePoint3d bl = p->corner(TextProbe::kBL), br = p->corner(TextProbe::kBR);
  EXPECT_NEAR(br.x, bl.x, 1e-9);
  EXPECT_GT(br.y, bl.y + 10);
}

TEST_F(TextLayoutTest, TheFramePolylineRunsAlongTheCornersClosed) {
  TextProbePtr p = note(L"Check\r\nthis", 10.0, OdGePoint3d(3, 4, 5), 0.4);
  OdDbPolyline* pFrame = p->CreateBoundingRect();
  ASSERT_NE(pFrame, nullptr);
  EXPECT_EQ(pFrame->numVerts(), 4u);
  EXPECT_TRUE(pFrame->isClosed());
  for (unsigned i = 0; i < 4; ++i) {
    OdGePoint3d v;
    pFrame->getPointAt(i, v);
    const OdGePoint3d c = p->corner(static_cast<int>(i));
    EXPECT_TRUE(pointsNear(OdGePoint3d(c.x, c.y, 0), v, 1e-9)) << i;
    EXPECT_EQ(pFrame->getBulgeAt(i), 0.0);
  }
  EXPECT_EQ(pFrame->getConstantWidth(), 0.0) << "no width is set here";
  pFrame->release();
}

// An empty text: no lines, all corners on the anchor, the previous offset kept, no frame.
TEST_F(TextLayoutTest, AnEmptyTextHasItsFrameOnTheAnchorAndNoFramePolyline) {
  TextProbePtr p = note(L"Check", 10.0, OdGePoint3d(1, 2, 3));
  p->CaculateBoundingPt();
  const OdGeVector3d before = p->cachedOffset();
  ASSERT_FALSE(before.isZeroLength());
  p->SetText(OdString());
  p->SetTextPosition(OdGePoint3d(7, 8, 9));
  p->CaculateBoundingPt();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pointsNear(OdGePoint3d(7, 8, 9), p->corner(i))) << i;
  EXPECT_EQ(p->cachedOffset(), before);
  EXPECT_EQ(p->CreateBoundingRect(), nullptr);
  Texts t{p->CreateText()};
  EXPECT_EQ(t.size(), 0u);
}

// Lines that report no extents are treated like an empty text: the empty box's +-1e20 never
// becomes a corner, a grip or a fill.
class NoExtentsTest : public TextLayoutTest {
 protected:
  void TearDown() override {
    g_textsHaveNoExtents = false;
    TextLayoutTest::TearDown();
  }
};

TEST_F(NoExtentsTest, LinesWithoutExtentsGiveTheFrameOfAnEmptyText) {
  TextProbePtr p = note(L"Check\r\nthis", 10.0, OdGePoint3d(1, 2, 0), 0.5);
  p->SetDrawBackgroud(1);
  g_textsHaveNoExtents = true;
  p->CaculateBoundingPt();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pointsNear(OdGePoint3d(1, 2, 0), p->corner(i))) << i;
  EXPECT_EQ(p->CreateBoundingRect(), nullptr);
  for (const OdGePoint3d& g : gripPositions(p.get()))
    EXPECT_TRUE(pointsNear(OdGePoint3d(1, 2, 0), g)) << "grips stay on the anchor";
  OdGiRecorder rec;
  p->worldDraw(rec.worldDraw());
  EXPECT_EQ(rec.count(OdGiRecord::kPolyPolygon) + rec.count(OdGiRecord::kPolygon), 0u)
      << "no fill: " << rec.describe();
  for (const OdGiRecord& r : rec.records())
    EXPECT_TRUE(std::isfinite(r.position.x) && std::fabs(r.position.x) < 1e6) << r.describe();
  // A corner drag on such a frame changes nothing.
  OdDbVoidPtrArray grips;
  grips.append(reinterpret_cast<void*>(static_cast<OdIntPtr>(VQNoteText::kGripTopRight)));
  ASSERT_EQ(p->moveGripPointsAt(grips, OdGeVector3d(0, 0, 0), 0), eOk);
  ASSERT_EQ(p->moveGripPointsAt(grips, OdGeVector3d(5, 3, 0), 0), eOk);
  EXPECT_EQ(p->GetTextSize(), 10.0);
  EXPECT_TRUE(pointsNear(OdGePoint3d(1, 2, 0), p->GetTextPosition()));
  // Once the texts measure again, the frame comes back.
  g_textsHaveNoExtents = false;
  p->CaculateBoundingPt();
  EXPECT_GT(p->corner(TextProbe::kBL).distanceTo(p->corner(TextProbe::kTR)), 10.0);
}

// ---- the cache --------------------------------------------------------------------------

TEST_F(TextLayoutTest, TheFrameIsComputedOnceUntilAChangeMarksItStale) {
  TextProbePtr p = note(L"Check", 10.0);
  EXPECT_FALSE(p->cacheValid()) << "a new note's cache is stale";
  p->CaculateBoundingPt();
  ASSERT_TRUE(p->cacheValid());
  const OdGePoint3d tr = p->corner(TextProbe::kTR);
  // A change that does not mark the cache: the second computation does nothing.
  p->setTextBehindTheCache(L"Check this much longer text");
  p->CaculateBoundingPt();
  EXPECT_EQ(p->corner(TextProbe::kTR), tr);
  EXPECT_EQ(gripPositions(p.get())[VQNoteText::kGripTopRight], tr) << "grips use the cache";
}

struct StaleCase {
  const char* name;
  void (*change)(TextProbe*);
};
VQ_CASE_PRINTS_ITS_NAME(StaleCase)

void moveGrip(TextProbe* p, int grip, const OdGeVector3d& offset) {
  OdDbVoidPtrArray grips;
  grips.append(reinterpret_cast<void*>(static_cast<OdIntPtr>(grip)));
  EXPECT_EQ(p->moveGripPointsAt(grips, offset, 0), eOk);
}

const StaleCase kStale[] = {
    {"SetText", [](TextProbe* p) { p->SetText(L"Check"); }},
    {"SetTextPosition", [](TextProbe* p) { p->SetTextPosition(p->GetTextPosition()); }},
    {"SetRotation", [](TextProbe* p) { p->SetRotation(p->GetRotation()); }},
    {"TransformBy", [](TextProbe* p) { p->transformBy(OdGeMatrix3d()); }},
    {"MoveGrip", [](TextProbe* p) { moveGrip(p, VQNoteText::kGripMove, OdGeVector3d()); }},
    {"NoGripAtAll",
     [](TextProbe* p) {
       EXPECT_EQ(p->moveGripPointsAt(OdDbVoidPtrArray(), OdGeVector3d(), 0), eOk);
     }},
    {"UnknownGrip", [](TextProbe* p) { moveGrip(p, 17, OdGeVector3d(1, 1, 0)); }},
    {"RefusedCornerDrag",
     [](TextProbe* p) { moveGrip(p, VQNoteText::kGripTopRight, OdGeVector3d(-1e4, 0, 0)); }},
};

class TextStaleTest : public TextLayoutTest, public ::testing::WithParamInterface<StaleCase> {};

INSTANTIATE_TEST_SUITE_P(Changes, TextStaleTest, ::testing::ValuesIn(kStale), CaseName());

// After the change the frame is laid out anew from the text as it is now.
TEST_P(TextStaleTest, MarksTheFrameStale) {
  TextProbePtr p = note(L"Check", 10.0);
  p->CaculateBoundingPt();
  const OdGePoint3d tr = p->corner(TextProbe::kTR);
  p->setTextBehindTheCache(L"Check this much longer text");
  GetParam().change(p.get());
  EXPECT_FALSE(p->cacheValid());
  p->CaculateBoundingPt();
  if (std::string(GetParam().name) == "SetText") {
    EXPECT_TRUE(pointsNear(tr, p->corner(TextProbe::kTR), 1e-9)) << "laid out from \"Check\"";
  } else {
    EXPECT_GT(p->corner(TextProbe::kTR).x, tr.x + 50) << "laid out from the longer text";
  }
}

// The base's text height and style setters do not reach the text note; a frame laid out at
// another height or style is taken as stale all the same.
TEST_F(TextLayoutTest, ANewTextHeightOrStyleLaysTheFrameOutAgain) {
  TextProbePtr p = note(L"Check", 10.0);
  p->CaculateBoundingPt();
  const double width = p->corner(TextProbe::kBL).distanceTo(p->corner(TextProbe::kBR));
  static_cast<VQNoteBase*>(p.get())->SetTextSize(20.0);
  p->CaculateBoundingPt();
  EXPECT_NEAR(p->corner(TextProbe::kBL).distanceTo(p->corner(TextProbe::kBR)), 2 * width, 1e-9);
  p->setTextBehindTheCache(L"Check this much longer text");
  static_cast<VQNoteBase*>(p.get())->SetTextStyle(db->getModelSpaceId());
  p->CaculateBoundingPt();
  EXPECT_GT(p->corner(TextProbe::kBL).distanceTo(p->corner(TextProbe::kBR)), 4 * width);
}

TEST_F(TextLayoutTest, ACopyKeepsItsSourcesCornersAndFlag) {
  TextProbePtr p = note(L"Check", 10.0, OdGePoint3d(1, 2, 0), 0.3);
  p->CaculateBoundingPt();
  p->setTextBehindTheCache(L"Check this much longer text");
  OdSmartPtr<TextProbe> copy(new OdRxObjectImpl<TextProbe>(*p), kOdRxObjAttach);
  EXPECT_TRUE(copy->cacheValid());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copy->corner(i), p->corner(i)) << i;
  EXPECT_EQ(copy->cachedOffset(), p->cachedOffset());
  // Assignment too, and a stale flag is copied as stale.
  TextProbePtr other = note(L"other");
  *other = *copy;
  EXPECT_TRUE(other->cacheValid());
  EXPECT_EQ(other->corner(TextProbe::kTR), p->corner(TextProbe::kTR));
  p->SetText(L"x");
  *other = *p;
  EXPECT_FALSE(other->cacheValid());
}

TEST_F(TextLayoutTest, ANoteReadFromAFilerHasAStaleFrame) {
  TextProbePtr source = note(L"Check", 10.0);
  source->CaculateBoundingPt();
  OdDbDwgMemoryFilerPtr filer = OdDbDwgMemoryFiler::createObject(db.get());
  ASSERT_EQ(static_cast<const OdDbObject*>(source.get())->dwgOutFields(filer.get()), eOk);
  TextProbePtr target = note(L"Other text", 10.0);
  target->CaculateBoundingPt();
  ASSERT_TRUE(target->cacheValid());
  filer->seek(0);
  ASSERT_EQ(target->dwgInFields(filer.get()), eOk);
  EXPECT_FALSE(target->cacheValid());
  target->CaculateBoundingPt();
  EXPECT_TRUE(pointsNear(source->corner(TextProbe::kTR), target->corner(TextProbe::kTR), 1e-9));
}

TEST_F(TextLayoutTest, TheTextColourSetsTheEntitysColourToo) {
  TextProbePtr p = note(L"Check");
  p->setColorIndex(1);
  p->SetTextColorIndex(3);
  EXPECT_EQ(p->GetTextColorIndex(), 3);
  EXPECT_EQ(p->colorIndex(), 3);
  // Through the base, as the host's commands call it.
  static_cast<VQNoteBase*>(p.get())->SetTextColorIndex(256);
  EXPECT_EQ(p->colorIndex(), 256);
}

TEST_F(TextLayoutTest, ANewNoteStartsEmptyAtTheOriginAlongTheUserXAxis) {
  ASSERT_TRUE(
      vqHostSetUcs(db.get(), OdGePoint3d(5, 5, 0), OdGeVector3d(0, 1, 0), OdGeVector3d(-1, 0, 0)));
  VQNoteTextPtr p = VQNoteText::createObject();
  EXPECT_TRUE(p->GetText().isEmpty());
  EXPECT_EQ(p->GetTextPosition(), OdGePoint3d::kOrigin);
  EXPECT_NEAR(p->GetRotation(), kPi / 2, 1e-12);
  EXPECT_EQ(p->GetObjectVersion(), 2);
  EXPECT_EQ(VQNoteText::GetCurVersion(), 2);
  OdDbExtents ext(OdGePoint3d(1, 2, 3), OdGePoint3d(4, 5, 6));
  EXPECT_EQ(p->getGeomExtents(ext), eOk);
  EXPECT_TRUE(extentsNear(OdDbExtents(OdGePoint3d(1, 2, 3), OdGePoint3d(4, 5, 6)), ext))
      << "a text note leaves the caller's extents as they were";
  // Rotation is stored as given, not normalised.
  p->SetRotation(-7.0);
  EXPECT_EQ(p->GetRotation(), -7.0);
}

TEST_F(TextLayoutTest, AccessorsCheckTheOpenState) {
  VQNoteTextPtr p = VQNoteText::createObject();
  p->SetText(L"x");
  const OdDbObjectId id = add(p.get());
  p.release();
  OdSmartPtr<VQNoteText> reading = VQNoteText::cast(id.openObject(OdDb::kForRead).get());
  ASSERT_FALSE(reading.isNull());
  EXPECT_EQ(reading->GetText(), OdString(L"x"));
  EXPECT_THROW(reading->SetText(L"y"), OdError);
  EXPECT_THROW(reading->SetTextPosition(OdGePoint3d()), OdError);
  EXPECT_THROW(reading->SetRotation(1.0), OdError);
}

}  // namespace
