// A rotation grip pressed and released without moving the mouse turns nothing, for every note
// class whose rotation grip turns the note by the offset's direction. The grip engine measures
// the offset from the grip point to the cursor's pixel, so a grip that does not lie on a whole
// pixel gives a click in place an offset of up to half a pixel's diagonal, whose direction is
// the rounding's. Each row puts its note off the pixel grid; offsets shorter than one pixel of
// the current view turn nothing, longer ones turn the note.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "DbDatabase.h"
#include "GripEngine.h"
#include "NoteMsgFilter.h"
#include "VQNoteArrow.h"
#include "VQNoteCloudLine.h"
#include "VQNoteEllipse.h"
#include "VQNoteHandDrawLine.h"
#include "VQNoteLine.h"
#include "VQNoteRect.h"
#include "VQNoteText.h"
#include "note_fixture.h"

namespace {

struct RotationClass {
  const char* name;
  // The note, sized in drawing units of a view of `u` units per pixel, away from whole pixels.
  std::function<OdDbEntityPtr(double u)> make;
  int rotationGrip;  // the app data of its rotation grip
};

void PrintTo(const RotationClass& c, std::ostream* os) {
  *os << c.name;
}

OdGePoint3dArray strokePoints(double u) {
  OdGePoint3dArray points;
  points.append(OdGePoint3d(10.3 * u, 20.6 * u, 0));
  points.append(OdGePoint3d(61.7 * u, 33.15 * u, 0));
  points.append(OdGePoint3d(83.45 * u, 70.9 * u, 0));
  points.append(OdGePoint3d(40.2 * u, 91.35 * u, 0));
  return points;
}

const RotationClass kClasses[] = {
    {"Line",
     [](double u) {
       VQNoteLinePtr p = VQNoteLine::createObject();
       p->SetStartPoint(OdGePoint3d(10.3 * u, 20.6 * u, 0));
       p->SetEndPoint(OdGePoint3d(80.45 * u, 47.15 * u, 0));
       return OdDbEntityPtr(p);
     },
     VQNoteLine::kGripRotate},
    {"Arrow",
     [](double u) {
       VQNoteArrowPtr p = VQNoteArrow::createObject();
       p->SetStartPoint(OdGePoint3d(-30.7 * u, 12.2 * u, 0));
       p->SetEndPoint(OdGePoint3d(45.35 * u, -18.8 * u, 0));
       return OdDbEntityPtr(p);
     },
     VQNoteLine::kGripRotate},
    {"HandDrawLine",
     [](double u) {
       VQNoteHandDrawLinePtr p = VQNoteHandDrawLine::createObject();
       p->SetPointList(strokePoints(u));
       return OdDbEntityPtr(p);
     },
     VQNoteHandDrawLine::kGripRotate},
    {"CloudLine",
     [](double u) {
       VQNoteCloudLinePtr p = VQNoteCloudLine::createObject();
       p->SetPointList(strokePoints(u));
       p->SetClosed(true);
       return OdDbEntityPtr(p);
     },
     VQNoteHandDrawLine::kGripRotate},
    {"Rect",
     [](double u) {
       VQNoteRectPtr p = VQNoteRect::createObject();
       p->SetPoint(OdGePoint3d(-20.3 * u, 35.7 * u, 0), OdGePoint3d(50.15 * u, -5.45 * u, 0));
       p->SetRotation(0.3);
       return OdDbEntityPtr(p);
     },
     VQNoteRect::kGripRotate},
    {"Ellipse",
     [](double u) {
       VQNoteEllipsePtr p = VQNoteEllipse::createObject();
       p->SetPoint(OdGePoint3d(5.6 * u, 60.35 * u, 0), OdGePoint3d(90.1 * u, 12.8 * u, 0));
       p->SetRotation(5.9);
       return OdDbEntityPtr(p);
     },
     VQNoteRect::kGripRotate},
    {"Text",
     [](double u) {
       VQNoteTextPtr p = VQNoteText::createObject();
       p->SetText(L"Check\r\nthis wall");
       p->SetTextSize(13.3 * u);
       p->SetTextPosition(OdGePoint3d(-15.35 * u, 8.65 * u, 0));
       p->SetRotation(0.45);
       return OdDbEntityPtr(p);
     },
     VQNoteText::kGripRotate},
};

// Views whose pixels are no whole number of drawing units.
const double kZooms[] = {1.0, 0.37, 2.6};

typedef std::tuple<RotationClass, double> ClickParam;

std::string clickName(const ::testing::TestParamInfo<ClickParam>& info) {
  const double u = std::get<1>(info.param);
  std::string zoom = std::to_string(static_cast<int>(std::lround(u * 100)));
  return std::string(std::get<0>(info.param).name) + "_" + zoom + "UnitsPer100Pixels";
}

::testing::AssertionResult sameGrips(const std::vector<OdGePoint3d>& expected,
                                     const std::vector<OdGePoint3d>& actual, double tol) {
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure()
           << expected.size() << " grips before, " << actual.size() << " after";
  for (size_t i = 0; i < expected.size(); ++i) {
    ::testing::AssertionResult g = pointsNear(expected[i], actual[i], tol);
    if (!g) return ::testing::AssertionFailure() << "grip " << i << ": " << g.message();
  }
  return ::testing::AssertionSuccess();
}

class RotationClickTest : public NoteFixture, public ::testing::WithParamInterface<ClickParam> {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    if (HasFatalFailure()) return;
    zoom(units());
  }

  const RotationClass& row() const { return std::get<0>(GetParam()); }
  double units() const { return std::get<1>(GetParam()); }

  // Moves the note's rotation grip by an offset given in pixels of the view.
  void turnBy(OdDbEntity* pNote, double px, double py) const {
    OdDbVoidPtrArray grips;
    grips.append(reinterpret_cast<void*>(static_cast<OdIntPtr>(row().rotationGrip)));
    ASSERT_EQ(pNote->moveGripPointsAt(grips, OdGeVector3d(px, py, 0) * units(), 0), eOk);
  }
};

INSTANTIATE_TEST_SUITE_P(Classes, RotationClickTest,
                         ::testing::Combine(::testing::ValuesIn(kClasses),
                                            ::testing::ValuesIn(kZooms)),
                         clickName);

TEST_P(RotationClickTest, AnOffsetUnderAPixelTurnsNothingALongerOneTurns) {
  OdDbEntityPtr pNote = row().make(units());
  const std::vector<OdGePoint3d> before = gripPositions(pNote.get());
  ASSERT_FALSE(before.empty());
  // Offsets in pixels, in every quarter, up to just under one pixel long.
  const double shortOffsets[][2] = {{0.4, 0.0},   {-0.3, 0.5},  {0.0, -0.99},
                                    {0.69, 0.69}, {-0.5, -0.5}, {1e-7, -1e-7}};
  for (const auto& o : shortOffsets) {
    SCOPED_TRACE(::testing::Message() << "offset (" << o[0] << ", " << o[1] << ") pixels");
    g_stuMsgCallbackData.gripMatrix = OdGeMatrix3d::translation(OdGeVector3d(1, 2, 3));
    turnBy(pNote.get(), o[0], o[1]);
    EXPECT_TRUE(sameGrips(before, gripPositions(pNote.get()), 1e-9 * units()));
    EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(OdGeMatrix3d::kIdentity))
        << "the recorded turn is none";
  }
  // One pixel and a half, straight up: the note turns.
  turnBy(pNote.get(), 0.0, 1.5);
  EXPECT_FALSE(sameGrips(before, gripPositions(pNote.get()), 1e-3 * units()));
  EXPECT_FALSE(g_stuMsgCallbackData.gripMatrix.isEqualTo(OdGeMatrix3d::kIdentity));
}

// Through the host: the grip engine presses and releases the button on the grip's pixel.
TEST_P(RotationClickTest, PressAndReleaseOnTheGripLeavesTheDatabaseNote) {
  OdDbEntityPtr pMade = row().make(units());
  const OdDbObjectId id = add(pMade.get());
  pMade.release();
  GripEngine engine;
  OdArray<OdDbObjectId> ids;
  ids.push_back(id);
  engine.select(ids);
  int grip = -1;
  for (size_t i = 0; i < engine.grips().size(); ++i) {
    const OdDbGripDataPtr rec = engine.gripRecord(static_cast<int>(i));
    if (!rec.isNull() &&
        reinterpret_cast<OdIntPtr>(rec->appData()) == static_cast<OdIntPtr>(row().rotationGrip))
      grip = static_cast<int>(i);
  }
  ASSERT_GE(grip, 0) << "no rotation grip";
  // The grip is off the pixel grid, so the click in place has an offset of its own.
  double gx, gy;
  vqHostWorldToPixel(engine.grips()[static_cast<size_t>(grip)].point, gx, gy);
  ASSERT_GT(std::hypot(gx - std::lround(gx), gy - std::lround(gy)), 0.02);

  const std::vector<OdGePoint3d> before =
      gripPositions(OdDbEntity::cast(id.openObject().get()).get());
  engine.dragGrip(grip, {});
  EXPECT_FALSE(engine.isDragging());
  OdDbEntityPtr pNote = OdDbEntity::cast(id.openObject().get());
  ASSERT_FALSE(pNote.isNull());
  EXPECT_TRUE(sameGrips(before, gripPositions(pNote.get()), 1e-9 * units()));
}

}  // namespace
