// Inline formatting of multi-line text as it is drawn: heights, colours (and the entity's
// colour back after them), bold, italic, width factors, stacked text, groups and paragraphs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DbMText.h"
#include "Gi/GiRecorder.h"
#include "OdFont.h"
#include "RxInit.h"

namespace {

std::vector<OdGiRecord> drawn(const wchar_t* contents,
                              OdDbMText::AttachmentPoint att = OdDbMText::kTopLeft) {
  odrxInitialize();
  OdDbMTextPtr t = OdDbMText::createObject();
  t->setTextHeight(10.0);
  t->setContents(contents);
  t->setAttachment(att);
  t->setColorIndex(5);
  OdGiRecorder rec;
  rec.draw(t.get());
  return rec.records();
}

const OdGiRecord* textOf(const std::vector<OdGiRecord>& recs, const wchar_t* text) {
  for (const OdGiRecord& r : recs)
    if (r.kind == OdGiRecord::kText && r.text == OdString(text)) return &r;
  return nullptr;
}

}  // namespace

TEST(MTextFormat, StylesOfRuns) {
  const double em = 10.0;
  struct Case {
    const char* name;
    const wchar_t* contents;
    const wchar_t* run;  // the text of the run looked at
    double height;
    OdUInt16 color;
    bool trueColor;
    OdUInt32 rgb;
    double oblique;
    double widthFactor;
  };
  const double italic = 15.0 * 3.14159265358979323846 / 180.0;
  const Case cases[] = {
      {"RelativeHeight", L"a\\H2x;b", L"b", 2 * em, 5, false, 0, 0, 1},
      {"AbsoluteHeight", L"a\\H3.5;b", L"b", 3.5 / OdFont::kCapHeightRatio, 5, false, 0, 0, 1},
      {"ColourIndex", L"a\\C1;b", L"b", em, 1, false, 0, 0, 1},
      {"TrueColourIsWrittenBlueFirst", L"a\\c7528479;b", L"b", em, 5, true, 0x1FE072, 0, 1},
      {"GroupEndsItsChanges", L"{\\C3;\\H2x;a}b", L"b", em, 5, false, 0, 0, 1},
      {"ItalicFont", L"{\\fArial|b0|i1;b}", L"b", em, 5, false, 0, italic, 1},
      {"Oblique", L"\\Q10;b", L"b", em, 5, false, 0, 10 * 3.14159265358979323846 / 180, 1},
      {"WidthFactor", L"\\W0.5;b", L"b", em, 5, false, 0, 0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<OdGiRecord> recs = drawn(c.contents);
    const OdGiRecord* r = textOf(recs, c.run);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->height, c.height, 1e-9);
    EXPECT_EQ(r->traits.hasTrueColor, c.trueColor);
    if (c.trueColor)
      EXPECT_EQ(r->traits.trueColor, c.rgb);
    else
      EXPECT_EQ(r->traits.color, c.color);
    EXPECT_NEAR(r->oblique, c.oblique, 1e-12);
    EXPECT_NEAR(r->widthFactor, c.widthFactor, 1e-12);
  }
}

// Bold text is drawn twice, the second a little along the baseline; runs follow each other
// along the line.
TEST(MTextFormat, BoldAndRunsAlongTheLine) {
  const std::vector<OdGiRecord> recs = drawn(L"ab{\\fArial|b1;cd}");
  const OdGiRecord* ab = textOf(recs, L"ab");
  ASSERT_NE(ab, nullptr);
  std::vector<const OdGiRecord*> cd;
  for (const OdGiRecord& r : recs)
    if (r.text == OdString(L"cd")) cd.push_back(&r);
  ASSERT_EQ(cd.size(), 2u);
  const double adv = OdFont::measure(OD_T("ab"), 10.0).advance;
  EXPECT_NEAR(cd[0]->position.x - ab->position.x, adv, 1e-9);
  EXPECT_NEAR(cd[0]->position.y, ab->position.y, 1e-12);
  EXPECT_GT(cd[1]->position.x, cd[0]->position.x);
}

// A fraction stacks its top over its bottom, smaller, with a bar between; "^" stacks without a
// bar; the text after it follows the wider of the two.
TEST(MTextFormat, StackedText) {
  const double em = 10.0, cap = em * OdFont::kCapHeightRatio;
  for (const wchar_t* contents : {L"x\\S12/3;y", L"x\\S12^3;y"}) {
    SCOPED_TRACE(OdString(contents).toUtf8());
    const bool bar = std::wstring(contents).find(L'/') != std::wstring::npos;
    const std::vector<OdGiRecord> recs = drawn(contents);
    const OdGiRecord* x = textOf(recs, L"x");
    const OdGiRecord* top = textOf(recs, L"12");
    const OdGiRecord* bottom = textOf(recs, L"3");
    const OdGiRecord* y = textOf(recs, L"y");
    ASSERT_TRUE(x && top && bottom && y);
    EXPECT_LT(top->height, em);
    EXPECT_GT(top->position.y, x->position.y + 0.3 * cap);
    EXPECT_LT(bottom->position.y, x->position.y);
    const double topWidth = OdFont::measure(OD_T("12"), top->height).advance;
    EXPECT_NEAR(y->position.x - top->position.x, topWidth, 1e-9);
    size_t bars = 0;
    for (const OdGiRecord& r : recs) bars += r.kind == OdGiRecord::kPolyline;
    EXPECT_EQ(bars, bar ? 1u : 0u);
  }
}

// Lines are 5/3 of the lower line's capital height apart, and half of what the line above is
// taller; the lines of a paragraph break at \P.
TEST(MTextFormat, LinePitchFollowsTheHeights) {
  const double cap = 10.0 * OdFont::kCapHeightRatio;
  const std::vector<OdGiRecord> recs = drawn(L"a\\P{\\H2x;b}\\Pc\\Pd");
  const OdGiRecord *a = textOf(recs, L"a"), *b = textOf(recs, L"b"), *c = textOf(recs, L"c"),
                   *d = textOf(recs, L"d");
  ASSERT_TRUE(a && b && c && d);
  EXPECT_NEAR(a->position.y - b->position.y, 2 * cap * 5 / 3, 1e-9);
  EXPECT_NEAR(b->position.y - c->position.y, cap * 5 / 3 + cap / 2, 1e-9);
  EXPECT_NEAR(c->position.y - d->position.y, cap * 5 / 3, 1e-9);
  EXPECT_NEAR(c->height, 10.0, 1e-9);
}
