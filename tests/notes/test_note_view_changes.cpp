// Every note class draws after a change of the view as a note drawn afresh in that view: the
// pixel lengths the module keeps between draws never outlive the view they were computed
// for, whichever part of the view changed and however it was set. The same holds for what a
// note keeps of its last drawing: after any change of the note or of what its drawing depends
// on (its space, its block, the UCS, the traits it is drawn with) it draws as a note that kept
// nothing, and while nothing changes it hands its kept drawing over without building anything.
// The notes are the rows of the sample table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiRecorder.h"
#include "OdHeap.h"
#include "VQNoteBase.h"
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

// Every value of every primitive, exactly: every field the recorder keeps.
typedef std::vector<OdGiRecord> Drawing;

// Exact comparisons (the platform's == on points and vectors has a tolerance).
bool exact(const OdGePoint3d& a, const OdGePoint3d& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool exact(const OdGeVector3d& a, const OdGeVector3d& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool exact(const std::vector<OdGePoint3d>& a, const std::vector<OdGePoint3d>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!exact(a[i], b[i])) return false;
  return true;
}

::testing::AssertionResult sameDrawing(const Drawing& expected, const Drawing& actual) {
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure()
           << actual.size() << " primitives, expected " << expected.size();
  for (size_t i = 0; i < expected.size(); ++i) {
    const OdGiRecord& a = expected[i];
    const OdGiRecord& b = actual[i];
    bool same =
        a.kind == b.kind && a.traits == b.traits && a.fromViewportDraw == b.fromViewportDraw &&
        exact(a.points, b.points) && a.points2d.size() == b.points2d.size() &&
        a.startWidths == b.startWidths && a.endWidths == b.endWidths && a.bulges == b.bulges &&
        a.radius == b.radius && exact(a.center, b.center) && exact(a.normal, b.normal) &&
        exact(a.startVector, b.startVector) && a.sweepAngle == b.sweepAngle &&
        a.arcType == b.arcType && a.loopSizes == b.loopSizes && a.hasNormal == b.hasNormal &&
        a.baseSubEntMarker == b.baseSubEntMarker && a.closed == b.closed &&
        a.constantWidth == b.constantWidth && a.elevation == b.elevation &&
        a.thickness == b.thickness && a.fromIndex == b.fromIndex && a.numSegs == b.numSegs &&
        a.height == b.height && exact(a.position, b.position) && exact(a.direction, b.direction) &&
        a.widthFactor == b.widthFactor && a.oblique == b.oblique && a.text == b.text;
    for (size_t k = 0; same && k < a.points2d.size(); ++k)
      same = a.points2d[k].x == b.points2d[k].x && a.points2d[k].y == b.points2d[k].y;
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

// ---- changes besides the view ------------------------------------------------------------

// A change of the note or of its surroundings, made on the database note (open for write where
// the note itself changes) and taken back by `undo`.
struct NoteChange {
  const char* name;
  std::function<void(const OdDbObjectId& note, OdDbDatabase* db)> apply;
  std::function<void(const OdDbObjectId& note, OdDbDatabase* db)> undo;
  // Whether every class draws otherwise after it (so a stale drawing would show for each).
  bool changesEveryDrawing;
};

// Runs fn on the note open for write (which the platform counts as a change).
void edit(const OdDbObjectId& id, const std::function<void(OdDbEntity*)>& fn) {
  OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject(OdDb::kForWrite).get());
  ASSERT_FALSE(pEnt.isNull());
  fn(pEnt.get());
}
void editNote(const OdDbObjectId& id, const std::function<void(VQNoteBase*)>& fn) {
  edit(id, [&](OdDbEntity* pEnt) {
    VQNoteBasePtr pNote = VQNoteBase::cast(pEnt);
    ASSERT_FALSE(pNote.isNull());
    fn(pNote.get());
  });
}

// The last grip (for every class one that moves the note), as the host moves it: by its app
// data where the note offers grip records, else by its index.
void moveLastGrip(OdDbEntity* pEnt, const OdGeVector3d& offset) {
  const OdDbGripDataPtrArray records = gripRecords(pEnt);
  if (!records.isEmpty()) {
    OdDbVoidPtrArray grips;
    grips.append(records.last()->appData());
    ASSERT_EQ(pEnt->moveGripPointsAt(grips, offset, 0), eOk);
  } else {
    const std::vector<OdGePoint3d> points = gripPositions(pEnt);
    ASSERT_FALSE(points.empty());
    OdIntArray indices;
    indices.append(static_cast<int>(points.size() - 1));
    ASSERT_EQ(pEnt->moveGripPointsAt(indices, offset), eOk);
  }
}

void setZoom(double unitsPerPixel) {
  ASSERT_TRUE(vqHostSetZoom(unitsPerPixel));
}

const std::vector<NoteChange>& noteChanges() {
  static const OdString kNoteLayer(VQNOTE_LAYER_NAME);
  static const std::vector<NoteChange> changes = {
      {"moved",
       [](const OdDbObjectId& id, OdDbDatabase*) {
         edit(id, [](OdDbEntity* p) { p->transformBy(OdGeMatrix3d::translation({7, -3, 0})); });
       },
       [](const OdDbObjectId& id, OdDbDatabase*) {
         edit(id, [](OdDbEntity* p) { p->transformBy(OdGeMatrix3d::translation({-7, 3, 0})); });
       },
       true},
      {"last grip dragged",
       [](const OdDbObjectId& id, OdDbDatabase*) {
         edit(id, [](OdDbEntity* p) { moveLastGrip(p, OdGeVector3d(-4, 9, 0)); });
       },
       [](const OdDbObjectId& id, OdDbDatabase*) {
         edit(id, [](OdDbEntity* p) { moveLastGrip(p, OdGeVector3d(4, -9, 0)); });
       },
       true},
      {"colour",
       [](const OdDbObjectId& id, OdDbDatabase*) {
         edit(id, [](OdDbEntity* p) { p->setColorIndex(3); });
       },
       [](const OdDbObjectId& id, OdDbDatabase*) {
         edit(id, [](OdDbEntity* p) { p->setColorIndex(256); });
       },
       false},
      {"layer",
       [](const OdDbObjectId& id, OdDbDatabase*) {
         edit(id, [](OdDbEntity* p) { ASSERT_EQ(p->setLayer(OdString(L"0")), eOk); });
       },
       [](const OdDbObjectId& id, OdDbDatabase*) {
         edit(id, [](OdDbEntity* p) { ASSERT_EQ(p->setLayer(kNoteLayer), eOk); });
       },
       false},
      {"line weight",
       [](const OdDbObjectId& id, OdDbDatabase*) {
         editNote(id, [](VQNoteBase* p) { p->SetLineWeight(p->GetLineWeight() + 4.0); });
       },
       [](const OdDbObjectId& id, OdDbDatabase*) {
         editNote(id, [](VQNoteBase* p) { p->SetLineWeight(p->GetLineWeight() - 4.0); });
       },
       false},
      {"background and its colour",
       [](const OdDbObjectId& id, OdDbDatabase*) {
         editNote(id, [](VQNoteBase* p) {
           p->SetDrawBackgroud(p->IsDrawBackgroud() ? 0 : 1);
           p->SetHatchColorIndex(static_cast<unsigned short>(p->GetHatchColorIndex() + 2));
         });
       },
       [](const OdDbObjectId& id, OdDbDatabase*) {
         editNote(id, [](VQNoteBase* p) {
           p->SetDrawBackgroud(p->IsDrawBackgroud() ? 0 : 1);
           p->SetHatchColorIndex(static_cast<unsigned short>(p->GetHatchColorIndex() - 2));
         });
       },
       false},
      {"text size and colour",
       [](const OdDbObjectId& id, OdDbDatabase*) {
         editNote(id, [](VQNoteBase* p) {
           p->SetTextSize(p->GetTextSize() * 2.0);
           p->SetTextColorIndex(static_cast<unsigned short>(p->GetTextColorIndex() + 1));
         });
       },
       [](const OdDbObjectId& id, OdDbDatabase*) {
         editNote(id, [](VQNoteBase* p) {
           p->SetTextSize(p->GetTextSize() / 2.0);
           p->SetTextColorIndex(static_cast<unsigned short>(p->GetTextColorIndex() - 1));
         });
       },
       false},
      {"read from a moved note's record",
       [](const OdDbObjectId& id, OdDbDatabase* db) {
         std::vector<unsigned char> record;
         edit(id, [&](OdDbEntity* p) {
           OdDbEntityPtr pCopy = OdDbEntity::cast(p->clone().get());
           ASSERT_FALSE(pCopy.isNull());
           pCopy->transformBy(OdGeMatrix3d::translation({0, 11, 0}));
           record = noteRecordOf(pCopy.get(), db);
         });
         edit(id, [&](OdDbEntity* p) { EXPECT_EQ(readNoteRecord(p, record, db), eOk); });
       },
       [](const OdDbObjectId& id, OdDbDatabase*) {
         edit(id, [](OdDbEntity* p) { p->transformBy(OdGeMatrix3d::translation({0, -11, 0})); });
       },
       true},
      // The note in the space that is not current keeps its pixel sizes through a zoom.
      {"paper space current, then a zoom",
       [](const OdDbObjectId&, OdDbDatabase* db) {
         ASSERT_EQ(db->setCurrentSpace(db->getPaperSpaceId()), eOk);
         setZoom(2.5);
       },
       [](const OdDbObjectId&, OdDbDatabase* db) {
         ASSERT_EQ(db->setCurrentSpace(db->getModelSpaceId()), eOk);
         setZoom(1.5);
       },
       false},
      // Drawn while it keeps its sizes, then current again in the same view: it follows it.
      {"drawn at a zoom while paper space is current, then model space current",
       [](const OdDbObjectId& id, OdDbDatabase* db) {
         ASSERT_EQ(db->setCurrentSpace(db->getPaperSpaceId()), eOk);
         setZoom(2.5);
         drawing(id);
         ASSERT_EQ(db->setCurrentSpace(db->getModelSpaceId()), eOk);
       },
       [](const OdDbObjectId&, OdDbDatabase*) { setZoom(1.5); }, false},
      // Drawn while it keeps its sizes; its extents taken while it follows the view recompute
      // the outline width it keeps (for the notes whose extents use it); drawn kept again.
      {"drawn at a zoom in paper space, extents in model space, paper space again",
       [](const OdDbObjectId& id, OdDbDatabase* db) {
         ASSERT_EQ(db->setCurrentSpace(db->getPaperSpaceId()), eOk);
         setZoom(2.5);
         drawing(id);
         ASSERT_EQ(db->setCurrentSpace(db->getModelSpaceId()), eOk);
         {
           OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject().get());
           ASSERT_FALSE(pEnt.isNull());
           OdDbExtents ext;
           pEnt->getGeomExtents(ext);
         }
         ASSERT_EQ(db->setCurrentSpace(db->getPaperSpaceId()), eOk);
       },
       [](const OdDbObjectId&, OdDbDatabase* db) {
         ASSERT_EQ(db->setCurrentSpace(db->getModelSpaceId()), eOk);
         setZoom(1.5);
       },
       false},
      {"the note in a block definition, then a zoom",
       [](const OdDbObjectId& id, OdDbDatabase* db) {
         const OdDbObjectId block = db->addBlock(L"KEPT");
         ASSERT_FALSE(block.isNull());
         edit(id, [&](OdDbEntity* p) { p->setOwnerId(block); });
         setZoom(0.5);
       },
       [](const OdDbObjectId& id, OdDbDatabase* db) {
         edit(id, [&](OdDbEntity* p) { p->setOwnerId(db->getModelSpaceId()); });
         setZoom(1.5);
       },
       false},
      {"a turned UCS",
       [](const OdDbObjectId&, OdDbDatabase* db) {
         ASSERT_TRUE(vqHostSetUcs(db, OdGePoint3d(30, -20, 0), OdGeVector3d(0.6, 0.8, 0),
                                  OdGeVector3d(-0.8, 0.6, 0)));
       },
       [](const OdDbObjectId&, OdDbDatabase* db) { vqHostSetWorldUcs(db); }, false},
      {"a UCS seen from below",
       [](const OdDbObjectId&, OdDbDatabase* db) {
         ASSERT_TRUE(
             vqHostSetUcs(db, OdGePoint3d(0, 0, 0), OdGeVector3d(-1, 0, 0), OdGeVector3d(0, 1, 0)));
       },
       [](const OdDbObjectId&, OdDbDatabase* db) { vqHostSetWorldUcs(db); }, false},
  };
  return changes;
}

// The note's drawing once it has been opened for write: nothing it kept can be used.
Drawing drawingAfresh(const OdDbObjectId& id) {
  { OdDbObjectPtr pWrite = id.openObject(OdDb::kForWrite); }
  return drawing(id);
}

class NoteKeptDrawingTest : public NoteFixture, public ::testing::WithParamInterface<NoteSample> {};

INSTANTIATE_TEST_SUITE_P(Classes, NoteKeptDrawingTest,
                         ::testing::ValuesIn(noteSamplesWithGeometry()),
                         [](const ::testing::TestParamInfo<NoteSample>& info) {
                           return std::string(info.param.className);
                         });

TEST_P(NoteKeptDrawingTest, DrawsAfterEachChangeAsANoteThatKeptNothing) {
  zoom(1.5);
  OdDbEntityPtr pNote = GetParam().make();
  ASSERT_FALSE(pNote.isNull());
  const OdDbObjectId id = add(pNote.get());
  pNote.release();
  for (const NoteChange& change : noteChanges()) {
    SCOPED_TRACE(change.name);
    const Drawing before = drawing(id);
    ASSERT_FALSE(before.empty());
    change.apply(id, db.get());
    if (HasFatalFailure()) return;
    const Drawing changed = drawing(id);
    EXPECT_TRUE(sameDrawing(drawingAfresh(id), changed));
    if (change.changesEveryDrawing) {
      EXPECT_FALSE(sameDrawing(before, changed)) << "the change shows in no drawing";
    }
    change.undo(id, db.get());
    if (HasFatalFailure()) return;
    const Drawing undone = drawing(id);
    EXPECT_TRUE(sameDrawing(drawingAfresh(id), undone)) << "taken back";
  }
}

// The traits a drawing reads from its context (colours and flags it puts back afterwards) are
// part of what it keeps: a context that starts from other traits gets the drawing made for them.
TEST_P(NoteKeptDrawingTest, DrawsIntoContextsWithOtherTraitsAsANoteThatKeptNothing) {
  OdDbEntityPtr pNote = GetParam().make();
  ASSERT_FALSE(pNote.isNull());
  const OdDbObjectId id = add(pNote.get());
  pNote.release();
  auto drawWith = [&](const OdGiTraitsData& start, bool afresh) {
    if (afresh) OdDbObjectPtr pWrite = id.openObject(OdDb::kForWrite);
    OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject().get());
    OdGiRecorder rec;
    rec.traits().setData(start);
    pEnt->worldDraw(rec.worldDraw());
    // Whatever the drawing left set belongs to it as well.
    OdGiRecord last;
    last.traits = rec.traits().data();
    Drawing d = rec.records();
    d.push_back(last);
    return d;
  };
  OdGiTraitsData plain;
  OdGiTraitsData other;
  other.color = 5;
  other.fillType = kOdGiFillAlways;
  other.lineWeight = OdDb::kLnWt050;
  other.drawFlags = 0x40;
  for (const OdGiTraitsData* start : {&plain, &other, &plain, &other}) {
    const Drawing kept = drawWith(*start, false);
    EXPECT_TRUE(sameDrawing(drawWith(*start, true), kept));
  }
}

// While nothing changes, the kept drawing is handed over as it is: nothing is built for it (a
// heap that refuses the next allocation is not asked), and it is the drawing made afresh.
TEST_P(NoteKeptDrawingTest, DrawsAgainWithoutBuildingAnything) {
  for (const bool inTheDrawing : {false, true}) {
    SCOPED_TRACE(inTheDrawing ? "in the drawing" : "in no drawing");
    OdDbEntityPtr pNote = GetParam().make();
    ASSERT_FALSE(pNote.isNull());
    if (inTheDrawing) {
      const OdDbObjectId id = add(pNote.get());
      pNote = OdDbEntity::cast(id.openObject().get());
    }
    OdGiRecorder first;
    first.draw(pNote.get());
    OdGiRecorder again;
    odrxFailNthAllocation(1);
    again.draw(pNote.get());
    const bool allocated = odrxAllocationFailed();
    odrxFailNthAllocation(0);
    EXPECT_FALSE(allocated) << "the second draw built something";
    EXPECT_TRUE(sameDrawing(first.records(), again.records()));
  }
}

// ---- every class's own setters ------------------------------------------------------------

// A setter of one class (a change of its sample row), applied to the sample of that class in
// the drawing.
struct SetterCase {
  std::string name;
  const char* className;
  std::function<void(OdDbEntity*)> set;
};
void PrintTo(const SetterCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<SetterCase> setterCases() {
  std::vector<SetterCase> cases;
  for (const NoteSample& s : noteSamples())
    for (const NoteSampleChange& c : s.changes)
      cases.push_back({std::string(s.className) + "_" + c.name, s.className, c.apply});
  return cases;
}

class NoteSetterTest : public NoteFixture, public ::testing::WithParamInterface<SetterCase> {};

INSTANTIATE_TEST_SUITE_P(Setters, NoteSetterTest, ::testing::ValuesIn(setterCases()),
                         [](const ::testing::TestParamInfo<SetterCase>& info) {
                           return info.param.name;
                         });

// Each setter changes the drawing, and the next draw shows the change as a note that kept
// nothing draws it.
TEST_P(NoteSetterTest, TheNextDrawShowsTheChange) {
  const NoteSample* row = noteSampleFor(GetParam().className);
  ASSERT_NE(row, nullptr);
  OdDbEntityPtr pNote = row->make();
  ASSERT_FALSE(pNote.isNull());
  const OdDbObjectId id = add(pNote.get());
  pNote.release();
  const Drawing before = drawing(id);
  edit(id, GetParam().set);
  if (HasFatalFailure()) return;
  const Drawing changed = drawing(id);
  EXPECT_FALSE(sameDrawing(before, changed)) << "the setter changed nothing drawn";
  EXPECT_TRUE(sameDrawing(drawingAfresh(id), changed));
}

}  // namespace
