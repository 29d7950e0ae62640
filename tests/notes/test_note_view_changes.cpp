// Every note class draws after a change of the view as a note drawn afresh in that view: the
// pixel lengths the module keeps between draws never outlive the view they were computed
// for, whichever part of the view changed and however it was set. The notes are the rows of
// the sample table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Gi/GiRecorder.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

// What a change does to the drawing of a note, besides making it the same as a fresh draw.
enum class Afterwards {
  kOtherSizes,  // the drawing length of a pixel is another one: every note draws otherwise
  kSameSizes,   // the same pixel lengths and screen axes: every note draws as before
  // The same pixel lengths on turned screen axes: notes that keep parts aligned with the
  // screen (icons) draw otherwise, the rest as before.
  kTurned,
};

struct ViewChange {
  const char* name;
  std::function<void()> apply;
  Afterwards afterwards;
};

void setDirection(const OdGeVector3d& direction) {
  VqHostView view = vqHostGetView();
  view.direction = direction;
  ASSERT_TRUE(vqHostSetView(view));
}

const std::vector<ViewChange>& viewChanges() {
  static const std::vector<ViewChange> changes = {
      {"zoom in", [] { ASSERT_TRUE(vqHostSetZoom(0.4)); }, Afterwards::kOtherSizes},
      {"zoom out", [] { ASSERT_TRUE(vqHostSetZoom(3.5)); }, Afterwards::kOtherSizes},
      // A pixel's drawing length is the distance between its world points, the same in
      // every view direction at the same zoom.
      {"view direction", [] { setDirection(OdGeVector3d(0.3, 0.4, 0.866)); }, Afterwards::kTurned},
      {"view direction through viewdir",
       [] {
         resbuf rb{};
         rb.restype = RT3DPOINT;
         rb.resval.rpoint[0] = 0.0;
         rb.resval.rpoint[1] = -0.6;
         rb.resval.rpoint[2] = 0.8;
         ASSERT_EQ(yxedSetVar(L"viewdir", &rb), RTNORM);
       },
       Afterwards::kTurned},
      {"size and centre",
       [] {
         ASSERT_TRUE(vqHostSetViewSize(321, 123));
         vqHostSetViewCentre(OdGePoint3d(50, -20, 0));
       },
       Afterwards::kSameSizes},
      {"plan view again", [] { setDirection(OdGeVector3d(0, 0, 1)); }, Afterwards::kTurned},
  };
  return changes;
}

// Every value of every primitive, exactly.
typedef std::vector<OdGiRecord> Drawing;

::testing::AssertionResult sameDrawing(const Drawing& expected, const Drawing& actual) {
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure()
           << actual.size() << " primitives, expected " << expected.size();
  for (size_t i = 0; i < expected.size(); ++i) {
    const OdGiRecord& a = expected[i];
    const OdGiRecord& b = actual[i];
    bool same = a.kind == b.kind && a.traits == b.traits && a.points == b.points &&
                a.startWidths == b.startWidths && a.endWidths == b.endWidths &&
                a.bulges == b.bulges && a.radius == b.radius && a.center == b.center &&
                a.sweepAngle == b.sweepAngle && a.height == b.height && a.position == b.position &&
                a.text == b.text;
    if (!same)
      return ::testing::AssertionFailure()
             << "primitive " << i << ": " << b.describe() << "\nexpected " << a.describe();
  }
  return ::testing::AssertionSuccess();
}

Drawing drawing(const OdDbObjectId& id) {
  OdGiRecorder rec;
  OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject().get());
  EXPECT_FALSE(pEnt.isNull());
  if (!pEnt.isNull()) rec.draw(pEnt.get());
  return rec.records();
}

class NoteViewChangeTest : public NoteFixture, public ::testing::WithParamInterface<NoteSample> {};

INSTANTIATE_TEST_SUITE_P(Classes, NoteViewChangeTest,
                         ::testing::ValuesIn(noteSamplesWithGeometry()),
                         [](const ::testing::TestParamInfo<NoteSample>& info) {
                           return std::string(info.param.className);
                         });

TEST_P(NoteViewChangeTest, DrawsAfterEachViewChangeAsAFreshDrawInThatView) {
  zoom(1.5);
  OdDbEntityPtr pNote = GetParam().make();
  ASSERT_FALSE(pNote.isNull());
  const OdDbObjectId id = add(pNote.get());
  pNote.release();
  const Drawing before = drawing(id);
  ASSERT_FALSE(before.empty());
  Drawing previous = before;
  for (const ViewChange& change : viewChanges()) {
    SCOPED_TRACE(change.name);
    change.apply();
    const VqHostView changed = vqHostGetView();
    const Drawing after = drawing(id);
    // A note with sizes in pixels (its outline width at least) draws otherwise at another zoom.
    if (change.afterwards == Afterwards::kOtherSizes && GetParam().hasPixelSizes) {
      EXPECT_FALSE(sameDrawing(previous, after)) << "still drawn with the last view's sizes";
    } else if (change.afterwards == Afterwards::kSameSizes) {
      EXPECT_TRUE(sameDrawing(previous, after));
    }
    previous = after;
    // The same view reached again after a detour through another one: nothing the module kept
    // from before can be in this drawing.
    ASSERT_TRUE(vqHostSetZoom(changed.unitsPerPixel * 7.0));
    drawing(id);
    ASSERT_TRUE(vqHostSetView(changed));
    const Drawing fresh = drawing(id);
    EXPECT_TRUE(sameDrawing(fresh, after));
  }
  // Back at the first view, the first drawing again.
  zoom(1.5);
  ASSERT_TRUE(vqHostSetViewSize(800, 600));
  vqHostSetViewCentre(OdGePoint3d(0, 0, 0));
  EXPECT_TRUE(sameDrawing(before, drawing(id)));
}

}  // namespace
