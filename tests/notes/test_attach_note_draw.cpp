// What the picture and voice notes draw: their icons against the worked examples, scaled with
// the zoom so that they keep their screen size, the picture icon turned with the user
// coordinate system and the voice icon not; the fill under the outlines whatever the
// background switch; the traits in force while drawing and the caller's traits afterwards; the
// voice note's length label.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "Ge/GeMatrix3d.h"
#include "Gi/GiRecorder.h"
#include "VQNotePictrue.h"
#include "VQNoteVoice.h"
#include "case_name.h"
#include "note_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;

// The caller's traits before every draw; the icons must hand them back unchanged.
const OdUInt16 kCallerColor = 42;
const OdUInt32 kCallerFlags = 0x5A5Au;
const OdUInt16 kHatchColor = 3;

// A view and a user coordinate system to draw in.
struct ViewCase {
  const char* name;
  double unitsPerPixel;
  double ucsDegrees;  // the UCS turned about the world Z axis at the origin
  OdGePoint3d position;
};

VQ_CASE_PRINTS_ITS_NAME(ViewCase)

const ViewCase kViews[] = {
    {"WorldOneUnitPerPixelAtTheOrigin", 1.0, 0.0, OdGePoint3d(0, 0, 0)},
    {"ZoomedInByTwo", 0.5, 0.0, OdGePoint3d(40, -25, 0)},
    {"ZoomedOutByTwo", 2.0, 0.0, OdGePoint3d(-300, 120, 0)},
    {"UcsTurnedBy90", 1.0, 90.0, OdGePoint3d(10, 20, 0)},
    {"UcsTurnedBy30ZoomedIn", 0.5, 30.0, OdGePoint3d(-7, 3, 0)},
};

std::string viewName(const ::testing::TestParamInfo<ViewCase>& info) {
  return info.param.name;
}

class AttachDrawTest : public NoteFixture, public ::testing::WithParamInterface<ViewCase> {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    if (HasFatalFailure()) return;
    const ViewCase& c = GetParam();
    zoom(c.unitsPerPixel);
    const double a = c.ucsDegrees * kPi / 180.0;
    ASSERT_TRUE(vqHostSetUcs(db.get(), OdGePoint3d::kOrigin,
                             OdGeVector3d(std::cos(a), std::sin(a), 0),
                             OdGeVector3d(-std::sin(a), std::cos(a), 0)));
  }

  // A point of a worked example (drawn at the origin, one unit per pixel, world UCS) as it is
  // expected in this view: scaled with the zoom, turned with the UCS when the icon turns, and
  // moved to the note's position.
  OdGePoint3d expected(double x, double y, bool turnsWithUcs) const {
    const ViewCase& c = GetParam();
    const double a = turnsWithUcs ? c.ucsDegrees * kPi / 180.0 : 0.0;
    const double s = c.unitsPerPixel;
    return c.position +
           OdGeVector3d(std::cos(a) * x - std::sin(a) * y, std::sin(a) * x + std::cos(a) * y, 0) *
               s;
  }

  // Draws into the recorder with the caller's traits set, and checks that every primitive was
  // drawn in the hatch colour with the draw flags cleared and that the traits are back.
  void draw(const OdDbEntity* pNote, bool* pResult = nullptr) {
    rec.clear();
    rec.traits().setColor(kCallerColor);
    rec.traits().setDrawFlags(kCallerFlags);
    const bool result = pNote->worldDraw(rec.worldDraw());
    if (pResult) *pResult = result;
    EXPECT_EQ(rec.traits().color(), kCallerColor) << "the caller's colour is restored";
    EXPECT_EQ(rec.traits().drawFlags(), kCallerFlags) << "the caller's draw flags are restored";
    for (const OdGiRecord& r : rec.records()) {
      EXPECT_EQ(r.traits.color, kHatchColor) << r.describe();
      EXPECT_EQ(r.traits.drawFlags, 0u) << r.describe();
    }
  }

  OdGiRecorder rec;
};

INSTANTIATE_TEST_SUITE_P(Views, AttachDrawTest, ::testing::ValuesIn(kViews), viewName);

::testing::AssertionResult samePoints(const std::vector<OdGePoint3d>& expected,
                                      const std::vector<OdGePoint3d>& actual, double tol = 1e-9) {
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure()
           << expected.size() << " points expected, " << actual.size() << " drawn";
  for (size_t i = 0; i < expected.size(); ++i) {
    ::testing::AssertionResult r = pointsNear(expected[i], actual[i], tol);
    if (!r) return ::testing::AssertionFailure() << "point " << i << ": " << r.message();
  }
  return ::testing::AssertionSuccess();
}

// ---- picture icon -----------------------------------------------------------------------

TEST_P(AttachDrawTest, PictureIconIsTheWorkedExampleAtTheViewsScaleAndUcs) {
  VQNotePictruePtr pNote = VQNotePictrue::createObject();
  pNote->SetPosition(GetParam().position);
  pNote->SetHatchColorIndex(kHatchColor);
  bool result = true;
  draw(pNote.get(), &result);
  EXPECT_FALSE(result) << "the drawing answers 0";

  ASSERT_EQ(rec.size(), 4u) << rec.describe();
  ASSERT_EQ(rec[0].kind, OdGiRecord::kPline);
  ASSERT_EQ(rec[1].kind, OdGiRecord::kPline);
  ASSERT_EQ(rec[2].kind, OdGiRecord::kCircle);
  ASSERT_EQ(rec[3].kind, OdGiRecord::kPolyPolygon);

  // Frame: top left, bottom left, bottom right, top right; closed, thin.
  const std::vector<OdGePoint3d> frame = {expected(-30, 22.5, true), expected(-30, -22.5, true),
                                          expected(30, -22.5, true), expected(30, 22.5, true)};
  EXPECT_TRUE(samePoints(frame, rec[0].points));
  EXPECT_TRUE(rec[0].closed);
  EXPECT_EQ(rec[0].constantWidth, 0.0);
  // Mountain: base 7.5 units inside the frame's lower corners, the left peak 22.5 units from
  // M0 along (1, 1), the valley 16.875 along (1, -1), the right peak 5.625 along (1, 1).
  const double r2 = std::sqrt(0.5);
  const double m1x = -22.5 + 22.5 * r2, m1y = -15 + 22.5 * r2;
  const double m2x = m1x + 16.875 * r2, m2y = m1y - 16.875 * r2;
  const double m3x = m2x + 5.625 * r2, m3y = m2y + 5.625 * r2;
  const std::vector<OdGePoint3d> mountain = {expected(-22.5, -15, true), expected(m1x, m1y, true),
                                             expected(m2x, m2y, true), expected(m3x, m3y, true),
                                             expected(22.5, -15, true)};
  EXPECT_TRUE(samePoints(mountain, rec[1].points));
  EXPECT_TRUE(rec[1].closed);
  // Sun: 11.25 units left of and below the top right corner, radius 5.625, facing the UCS's Z.
  const double s = GetParam().unitsPerPixel;
  EXPECT_TRUE(pointsNear(expected(18.75, 11.25, true), rec[2].center));
  EXPECT_NEAR(rec[2].radius, 5.625 * s, 1e-9);
  EXPECT_TRUE(rec[2].normal.isEqualTo(OdGeVector3d::kZAxis));

  // The fill under the outlines: one hatch whose loops are the frame, the mountain and the sun
  // outline of 64 points, in this order (the mountain and the sun are islands inside the
  // frame).
  const OdGiRecord& fill = rec[3];
  ASSERT_EQ(fill.loopSizes, (std::vector<int>{4, 5, 64}));
  EXPECT_TRUE(samePoints(frame, fill.loop(0)));
  EXPECT_TRUE(samePoints(mountain, fill.loop(1)));
  const std::vector<OdGePoint3d> sun = fill.loop(2);
  const OdGePoint3d centre = expected(18.75, 11.25, true);
  const OdGePoint3d start = expected(18.75 - 5.625, 11.25, true);
  for (size_t i = 0; i < sun.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(sun[i].distanceTo(centre), 5.625 * s, 1e-9);
  }
  EXPECT_TRUE(pointsNear(start, sun.back(), 1e-9)) << "the 64th point is the start again";
  // The first point is the start turned by pi/32 counter-clockwise about the UCS's Z axis.
  const double a = GetParam().ucsDegrees * kPi / 180.0 + kPi + kPi / 32;
  EXPECT_TRUE(pointsNear(centre + OdGeVector3d(std::cos(a), std::sin(a), 0) * (5.625 * s),
                         sun.front(), 1e-9));
}

TEST_P(AttachDrawTest, PictureIsFilledWhateverTheBackgroundSwitch) {
  for (int background : {0, 1}) {
    SCOPED_TRACE(background);
    VQNotePictruePtr pNote = VQNotePictrue::createObject();
    pNote->SetPosition(GetParam().position);
    pNote->SetHatchColorIndex(kHatchColor);
    pNote->SetDrawBackgroud(background);
    draw(pNote.get());
    EXPECT_EQ(rec.count(OdGiRecord::kPolyPolygon), 1u);
  }
}

// ---- voice icon -------------------------------------------------------------------------

TEST_P(AttachDrawTest, VoiceIconIsTheWorkedExampleAtTheViewsScaleNeverTurned) {
  VQNoteVoicePtr pNote = VQNoteVoice::createObject();
  pNote->SetPosition(GetParam().position);
  pNote->SetHatchColorIndex(kHatchColor);
  pNote->SetSeconds(42);
  bool result = true;
  draw(pNote.get(), &result);
  EXPECT_FALSE(result);

  ASSERT_EQ(rec.size(), 6u) << rec.describe();
  ASSERT_EQ(rec[0].kind, OdGiRecord::kPline);
  ASSERT_EQ(rec[1].kind, OdGiRecord::kPolyPolygon);
  for (int i = 2; i < 5; ++i) ASSERT_EQ(rec[i].kind, OdGiRecord::kCircularArc);
  ASSERT_EQ(rec[5].kind, OdGiRecord::kText);

  const std::vector<OdGePoint3d> speaker = {
      expected(0, 11.25, false),  expected(-11.25, 11.25, false), expected(-11.25, -11.25, false),
      expected(0, -11.25, false), expected(11.25, -22.5, false),  expected(11.25, 22.5, false)};
  EXPECT_TRUE(samePoints(speaker, rec[0].points));
  EXPECT_TRUE(rec[0].closed);
  EXPECT_EQ(rec[0].constantWidth, 0.0);
  ASSERT_EQ(rec[1].loopSizes, (std::vector<int>{6})) << "the fill under the loudspeaker";
  EXPECT_TRUE(samePoints(speaker, rec[1].loop(0)));

  const double s = GetParam().unitsPerPixel;
  const double radii[3] = {7.5, 15, 22.5};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const OdGiRecord& wave = rec[2 + i];
    EXPECT_TRUE(pointsNear(expected(11.25, 0, false), wave.center));
    EXPECT_NEAR(wave.radius, radii[i] * s, 1e-9);
    // From -60 to 60 degrees about the world Z axis, whatever the UCS.
    const OdGeVector3d from = wave.startVector.normal();
    EXPECT_NEAR(from.x, 0.5, 1e-12);
    EXPECT_NEAR(from.y, -std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(wave.sweepAngle, 2 * kPi / 3, 1e-12);
    EXPECT_TRUE(wave.normal.isEqualTo(OdGeVector3d::kZAxis));
  }
  const OdGiRecord& label = rec[5];
  EXPECT_TRUE(pointsNear(expected(-11.25, -54, false), label.position));
  EXPECT_NEAR(label.height, 22.5 * s, 1e-9);
  EXPECT_TRUE(label.direction.normal().isEqualTo(OdGeVector3d::kXAxis))
      << "the label is not turned";
  EXPECT_EQ(label.text, OdString(L"42 s"));
}

TEST_P(AttachDrawTest, VoiceIsFilledWhateverTheBackgroundSwitch) {
  for (int background : {0, 1}) {
    SCOPED_TRACE(background);
    VQNoteVoicePtr pNote = VQNoteVoice::createObject();
    pNote->SetHatchColorIndex(kHatchColor);
    pNote->SetDrawBackgroud(background);
    draw(pNote.get());
    EXPECT_EQ(rec.count(OdGiRecord::kPolyPolygon), 1u);
  }
}

// ---- the length label -------------------------------------------------------------------

struct LabelCase {
  const char* name;
  unsigned short seconds;
  const wchar_t* text;
};

VQ_CASE_PRINTS_ITS_NAME(LabelCase)

const LabelCase kLabels[] = {
    {"Zero", 0, L"0 s"},
    {"Nine", 9, L"9 s"},
    {"OneMinute", 60, L"60 s"},
    {"JustUnderAnHour", 3599, L"3599 s"},
    {"OneHour", 3600, L"3600 s"},
    {"Largest", 65535, L"65535 s"},  // never shown as a negative number
};

using VoiceLabelTest = NoteCaseTest<LabelCase>;

INSTANTIATE_TEST_SUITE_P(Seconds, VoiceLabelTest, ::testing::ValuesIn(kLabels), CaseName());

TEST_P(VoiceLabelTest, IsTheNumberASpaceAndTheLetterS) {
  VQNoteVoicePtr pNote = VQNoteVoice::createObject();
  pNote->SetSeconds(GetParam().seconds);
  EXPECT_EQ(pNote->GetSeconds(), GetParam().seconds);
  OdGiRecorder rec;
  pNote->worldDraw(rec.worldDraw());
  std::vector<const OdGiRecord*> texts = rec.ofKind(OdGiRecord::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(narrow(texts[0]->text), narrow(OdString(GetParam().text)));
}

// ---- the icons' size on screen ----------------------------------------------------------

// Measured in pixels of the view it is drawn in, an icon is the same at every zoom.
TEST(AttachScreenSize, IconsKeepTheirPixelSizeAtEveryZoom) {
  struct Icon {
    const char* name;
    OdDbEntityPtr (*make)();
    double widthPx, heightPx;  // of the drawing's extents
  };
  const Icon icons[] = {
      {"picture", [] { return OdDbEntityPtr(VQNotePictrue::createObject()); }, 60, 45},
      // Loudspeaker and waves span 11.25 + 33.75 = 45 pixels wide; label below.
      {"voice", [] { return OdDbEntityPtr(VQNoteVoice::createObject()); }, 0, 45},
  };
  for (const Icon& icon : icons) {
    SCOPED_TRACE(icon.name);
    double firstWidth = 0.0;
    for (double upp : {1.0, 0.5, 4.0}) {
      SCOPED_TRACE(upp);
      resetHostForTest();
      ASSERT_TRUE(loadNoteModule());
      ASSERT_TRUE(vqHostSetZoom(upp));
      OdDbEntityPtr pNote = icon.make();
      OdDbExtents ext;
      ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
      const double w = (ext.maxPoint().x - ext.minPoint().x) / upp;
      if (icon.widthPx > 0) {
        EXPECT_NEAR(w, icon.widthPx, 1e-9);
        EXPECT_NEAR((ext.maxPoint().y - ext.minPoint().y) / upp, icon.heightPx, 1e-9);
      }
      if (firstWidth == 0.0) firstWidth = w;
      EXPECT_NEAR(w, firstWidth, 1e-9) << "the same pixel width at every zoom";
    }
  }
  vqHostReset();
}

}  // namespace
