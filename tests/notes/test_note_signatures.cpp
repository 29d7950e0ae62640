// The shapes of operations that callers rely on: the point form of the grip query takes the
// point array and two integer arrays (object-snap modes and geometry identifiers), which a
// note that does not fill them leaves as the caller had them; the freehand and cloud notes'
// CreateEntity hands the caller a polyline it owns, as the rectangle's and ellipse's do.
#include <gtest/gtest.h>

#include <type_traits>

#include "DbPolyline.h"
#include "OdHeap.h"
#include "RxObjectImpl.h"
#include "VQNoteCloudLine.h"
#include "VQNoteEllipse.h"
#include "VQNoteHandDrawLine.h"
#include "VQNoteLeader.h"
#include "VQNoteRect.h"
#include "note_fixture.h"

namespace {

class HandDrawProbe : public VQNoteHandDrawLine {
 public:
  using VQNoteHandDrawLine::CreateEntity;
};
class RectProbe : public VQNoteRect {
 public:
  using VQNoteRect::CreateEntity;
};

static_assert(std::is_same<decltype(std::declval<const HandDrawProbe&>().CreateEntity()),
                           OdDbPolyline*>::value,
              "the freehand note's CreateEntity returns a polyline the caller owns");
static_assert(std::is_same<decltype(std::declval<const VQNoteCloudLine&>().CreateEntity()),
                           OdDbPolyline*>::value,
              "the cloud note's CreateEntity returns a polyline the caller owns");
static_assert(
    std::is_same<decltype(std::declval<const RectProbe&>().CreateEntity()), OdDbEntity*>::value,
    "the rectangle note's CreateEntity returns an entity the caller owns");
static_assert(
    std::is_same<decltype(std::declval<const VQNoteEllipse&>().CreateEntity()), OdDbEntity*>::value,
    "the ellipse note's CreateEntity returns an entity the caller owns");

class NoteSignatureTest : public NoteFixture {};

TEST_F(NoteSignatureTest, TheLeadersGripPointsLeaveTheIntegerArraysAsTheyWere) {
  VQNoteLeaderPtr p = VQNoteLeader::createObject();
  p->SetText(L"Check");
  p->SetTextSize(10.0);
  p->SetTextPosition(OdGePoint3d(20, 10, 0));
  p->SetLeaderPoint(OdGePoint3d(0, 0, 0));
  OdGePoint3dArray points;
  OdIntArray osnapModes, geomIds;
  osnapModes.append(7);
  geomIds.append(-3);
  geomIds.append(11);
  ASSERT_EQ(p->getGripPoints(points, osnapModes, geomIds), eOk);
  ASSERT_EQ(points.size(), 7u);
  EXPECT_EQ(points[VQNoteLeader::kLeaderGripPoint], OdGePoint3d(0, 0, 0));
  ASSERT_EQ(osnapModes.size(), 1u);
  EXPECT_EQ(osnapModes[0], 7);
  ASSERT_EQ(geomIds.size(), 2u);
  EXPECT_EQ(geomIds[0], -3);
  EXPECT_EQ(geomIds[1], 11);
}

// The polyline is the caller's alone: it outlives the note, and releasing it frees it.
TEST_F(NoteSignatureTest, TheStrokePolylineIsTheCallersToDestroy) {
  OdGePoint3dArray stroke;
  stroke.append(OdGePoint3d(0, 0, 0));
  stroke.append(OdGePoint3d(10, 0, 0));
  stroke.append(OdGePoint3d(10, 10, 0));
  stroke.append(OdGePoint3d(0, 10, 0));
  struct Row {
    const char* name;
    bool cloud;
  };
  for (const Row& row : {Row{"freehand", false}, Row{"cloud", true}}) {
    SCOPED_TRACE(row.name);
    const long before = odrxLiveBlockCount();
    OdDbPolyline* pLine = nullptr;
    {
      OdSmartPtr<HandDrawProbe> pHand = OdRxObjectImpl<HandDrawProbe>::createObject();
      VQNoteCloudLinePtr pCloud = VQNoteCloudLine::createObject();
      pHand->SetPointList(stroke);
      pCloud->SetPointList(stroke);
      pLine = row.cloud ? pCloud->CreateEntity() : pHand->CreateEntity();
    }
    ASSERT_NE(pLine, nullptr);
    EXPECT_EQ(pLine->numVerts(), 4u);
    EXPECT_EQ(pLine->getBulgeAt(0), row.cloud ? VQNoteCloudLine::kScallopBulge : 0.0);
    EXPECT_GT(odrxLiveBlockCount(), before) << "the notes are gone, the polyline is not";
    pLine->release();
    EXPECT_EQ(odrxLiveBlockCount(), before);
  }
}

}  // namespace
