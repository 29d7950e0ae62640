// The interaction record, its flag readers, the grip-drag message filter and the recording of
// rotation-grip moves.
#include "NoteMsgFilter.h"

#include <cstddef>

#include "DbEntityName.h"
#include "DbObjectId.h"
#include "DbTransactionManager.h"
#include "Ge/GeContext.h"
#include "VQNoteBase.h"
#include "yxHost.h"

// The host reads the record directly, so its layout must not drift. The offsets after the
// matrix and the text follow from theirs; the widths and alignments are fixed here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
namespace {
typedef SMsgFilterCallbackData R;
constexpr std::size_t kAfterText = offsetof(R, gripNoteID) + sizeof(OdString);
constexpr std::size_t AlignUp(std::size_t n, std::size_t a) {
  return (n + a - 1) / a * a;
}
constexpr std::size_t kHost0 = AlignUp(kAfterText, 4);
static_assert(sizeof(bool) == 1, "8-bit flags");
static_assert(offsetof(R, gripPending) == 0, "gripPending comes first");
static_assert(sizeof(OdGeMatrix3d) == 16 * sizeof(double), "a plain 4x4 matrix");
static_assert(offsetof(R, gripMatrix) == 8, "matrix after the pending flag");
static_assert(offsetof(R, gripNoteID) == 8 + sizeof(OdGeMatrix3d), "text after the matrix");
static_assert(offsetof(R, hostValue0) == kHost0, "host value");
static_assert(offsetof(R, hostValue1) == kHost0 + 4, "host value");
static_assert(offsetof(R, leftButtonDown) == kHost0 + 8, "leftButtonDown");
static_assert(sizeof(R::hostBlock) == 16 && alignof(OdUInt16) == 2, "16-byte host block");
static_assert(offsetof(R, hostBlock) == kHost0 + 10, "host block, 2-byte aligned");
static_assert(offsetof(R, hostFlag) == kHost0 + 26, "host flag");
static_assert(offsetof(R, keepCursor) == kHost0 + 27, "keepCursor");
static_assert(offsetof(R, hostValues) == kHost0 + 28 && sizeof(R::hostValues) == 16, "4 values");
static_assert(offsetof(R, hostValue2) == kHost0 + 44, "host value");
static_assert(offsetof(R, noteSelectMode) == kHost0 + 48, "noteSelectMode");
static_assert(offsetof(R, hideNotes) == kHost0 + 49, "hideNotes");
static_assert(offsetof(R, hostValue3) == kHost0 + 52, "host value");
}  // namespace
#pragma GCC diagnostic pop

SMsgFilterCallbackData g_stuMsgCallbackData;

SMsgFilterCallbackData::SMsgFilterCallbackData()
    : gripPending(false),
      gripMatrix(),
      gripNoteID(),
      hostValue0(0),
      hostValue1(0),
      leftButtonDown(false),
      hostBlock{},
      hostFlag(0),
      keepCursor(false),
      hostValues{},
      hostValue2(-1),
      noteSelectMode(false),
      hideNotes(false),
      hostValue3(0) {}

SMsgFilterCallbackData::~SMsgFilterCallbackData() = default;

bool IM_IsNoteSelectMode() {
  return g_stuMsgCallbackData.noteSelectMode;
}

bool IM_IsHideNotes() {
  return g_stuMsgCallbackData.hideNotes;
}

void NoteRecordRotationGrip(const VQNoteBase* pNote, const OdGeMatrix3d& rotation) {
  if (!pNote) return;
  if (pNote->objectId().isNull()) g_stuMsgCallbackData.gripPending = true;
  g_stuMsgCallbackData.gripNoteID = pNote->GetID();
  g_stuMsgCallbackData.gripMatrix = rotation;
}

OdGeMatrix3d NoteRotationGripTurn(double currentAngle, const OdGeVector3d& offset,
                                  const OdGePoint3d& centre) {
  const double target = offset.isZeroLength(OdGeContext::gTol)
                            ? currentAngle
                            : OdGeVector3d::kXAxis.angleTo(offset, OdGeVector3d::kZAxis);
  return OdGeMatrix3d::rotation(target - currentAngle, OdGeVector3d::kZAxis, centre);
}

namespace {

// Applies the pending rotation to the first note of the pick-first set whose id matches, then
// makes the set the pick-first selection again and frees it.
void ApplyPendingRotation() {
  ads_name set = {0, 0};
  resbuf* pPickFirst = nullptr;
  yxedSSGetFirst(nullptr, &pPickFirst);
  if (pPickFirst) {
    if (pPickFirst->restype == RTPICKS) {
      set[0] = pPickFirst->resval.rlname[0];
      set[1] = pPickFirst->resval.rlname[1];
    }
    odutRelRb(pPickFirst);
  }

  ads_name entity = {0, 0};
  for (OdInt32 i = 0; yxedSSName(set, i, entity) == RTNORM; ++i) {
    OdDbObjectId id;
    if (oddbGetObjectId(id, entity) != eOk || id.isNull()) continue;
    // Erased notes are left alone; a note on a locked layer is turned all the same, since the
    // Escape has already cancelled the host's own edit of it.
    OdSmartPtr<VQNoteBase> pNote = VQNoteBase::cast(id.openObject(OdDb::kForWrite, false, true));
    if (pNote.isNull()) continue;
    if (pNote->GetID() == g_stuMsgCallbackData.gripNoteID) {
      pNote->transformBy(g_stuMsgCallbackData.gripMatrix);
      yxedSSSetFirst(set, entity);
      break;  // pNote closes as it goes out of scope
    }
  }

  odTransactionManagerPtr()->flushGraphics();
  yxedSSSetFirst(set, nullptr);
  yxedSSFree(set);
}

}  // namespace

int NoteMsgFilter(MSG* pMsg) {
  if (!pMsg) return 0;
  switch (pMsg->message) {
    case WM_LBUTTONDOWN:
      g_stuMsgCallbackData.gripPending = false;
      g_stuMsgCallbackData.leftButtonDown = true;
      return 0;
    case WM_LBUTTONUP:
      g_stuMsgCallbackData.leftButtonDown = false;
      if (!g_stuMsgCallbackData.gripPending) return 0;
      g_stuMsgCallbackData.gripPending = false;
      // The host's own grip edit of the copy is cancelled; the rotation goes to the note.
      pMsg->message = WM_CHAR;
      pMsg->wParam = VK_ESCAPE;
      ApplyPendingRotation();
      return 0;
    case WM_SETCURSOR: {
      CView* pView = yxedGetTarnDwgView();
      if (pView && pView->GetSafeHwnd() == pMsg->hwnd && g_stuMsgCallbackData.keepCursor) return 1;
      return 0;
    }
    default:
      return 0;
  }
}
