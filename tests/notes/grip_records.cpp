// The grip record checks.
#include "grip_records.h"

#include <gtest/gtest.h>

#include <string>

#include "NoteGripData.h"
#include "NoteMsgFilter.h"
#include "note_fixture.h"

OdDbGripDataPtrArray gripRecordsForAnyView(const OdDbEntity* pEnt) {
  OdDbGripDataPtrArray grips;
  // An ASSERT cannot be used in a function that returns a value, so a refusal is recorded as a
  // failure and the array still goes back to the caller.
  EXPECT_EQ(pEnt->getGripPoints(grips, 123.0, 9, OdGeVector3d(1, 1, 1), 0xff), eOk);
  return grips;
}

void expectGripRecords(const OdDbGripDataPtrArray& grips,
                       const std::vector<ExpectedGrip>& expected) {
  // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only this
  // function, so the calling test runs on.
  ASSERT_EQ(grips.size(), expected.size());
  for (unsigned i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("grip " + std::to_string(i));
    const NoteGripData* pGrip = dynamic_cast<const NoteGripData*>(grips[i].get());
    ASSERT_NE(pGrip, nullptr) << "the module's grip record type";
    // The application data is the index itself stored in a pointer, not an address, so it is cast
    // back to an integer and never dereferenced.
    EXPECT_EQ(reinterpret_cast<OdIntPtr>(pGrip->appData()), static_cast<OdIntPtr>(i));
    EXPECT_TRUE(pointsNear(expected[i].point, pGrip->gripPoint()));
    EXPECT_EQ(pGrip->glyphKind, expected[i].glyphKind);
    switch (expected[i].glyphKind) {
      case kNoteGlyphCircle:
        EXPECT_EQ(pGrip->viewportDraw(), &DrawGripCircle);
        break;
      case kNoteGlyphSquareAndEdges:
        EXPECT_EQ(pGrip->viewportDraw(), &DrawGripSquareAndEdges);
        break;
      default:
        EXPECT_EQ(pGrip->viewportDraw(), nullptr) << "the platform's default grip";
    }
    // Only a square-and-edges glyph has edges.
    const bool withEdges = expected[i].glyphKind == kNoteGlyphSquareAndEdges;
    // Edges given for another glyph kind are ignored and zero is required. The size check also
    // keeps k within the expected edges in the loop below.
    ASSERT_EQ(pGrip->edgeVectors.size(), withEdges ? expected[i].edges.size() : 0u);
    for (unsigned k = 0; k < pGrip->edgeVectors.size(); ++k)
      EXPECT_TRUE(pGrip->edgeVectors[k].isEqualTo(expected[i].edges[k])) << "edge " << k;
  }
}

OdDbVoidPtrArray gripNumbers(const std::vector<int>& numbers) {
  OdDbVoidPtrArray result;
  // Widening to pointer size comes before the cast. Number 0 becomes a null pointer, which is
  // still a valid grip number here.
  for (int n : numbers) result.push_back(reinterpret_cast<void*>(static_cast<OdIntPtr>(n)));
  return result;
}

OdGeMatrix3d leaveAStaleTurnRecord() {
  const OdGeMatrix3d stale = OdGeMatrix3d::translation(OdGeVector3d(7, 7, 7));
  // The pending flag is not touched, so the check for an unturned note relies on it being false
  // already, as the fixture's reset leaves it.
  g_stuMsgCallbackData.gripMatrix = stale;
  g_stuMsgCallbackData.gripNoteID = L"other";
  return stale;
}

void expectTurnRecord(bool turned, const OdString& noteId, const OdGeMatrix3d& turn,
                      const OdGeMatrix3d& stale) {
  if (turned) {
    EXPECT_TRUE(g_stuMsgCallbackData.gripPending) << "a copy in no database waits for the release";
    EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, noteId);
    // The matrices are compared by what they do to one point off the origin and off the axes,
    // which allows for rounding in their entries.
    const OdGePoint3d probe(1, 2, 3);
    EXPECT_TRUE(pointsNear(turn * probe, g_stuMsgCallbackData.gripMatrix * probe, 1e-9));
  } else {
    EXPECT_FALSE(g_stuMsgCallbackData.gripPending) << "only the rotation grip records";
    EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"other"));
    EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(stale));
  }
}

void expectThePendingFlagKept(bool turns, const OdString& noteId,
                              const std::function<void()>& move) {
  // Both starting values are needed: with only false, a move that clears the flag would pass, and
  // with only true, one that sets it would.
  for (bool pendingBefore : {false, true}) {
    SCOPED_TRACE(pendingBefore ? "a turn pending before" : "nothing pending before");
    g_stuMsgCallbackData.gripPending = pendingBefore;
    // Reset on each pass, because a turning move has overwritten the id in the first one.
    g_stuMsgCallbackData.gripNoteID = L"other";
    move();
    EXPECT_EQ(g_stuMsgCallbackData.gripPending, pendingBefore);
    EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, turns ? noteId : OdString(L"other"));
  }
}
