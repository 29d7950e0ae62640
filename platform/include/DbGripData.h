// Grip records: what an entity hands the host for each of its grips (position, app data and
// the callbacks that draw and react to the grip). Records live on the platform heap and are
// owned through OdSharedPtr.
#pragma once

#include <cstddef>
#include <new>

#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdArray.h"
#include "OdHeap.h"
#include "OdaCommon.h"
#include "SharedPtr.h"

class OdDbGripData;
class OdDbObjectId;
class OdGiViewportDraw;
class OdGiWorldDraw;
class OdDbEntity;

namespace OdDbGripOperations {
enum DrawType { kWarmGrip = 0, kHoverGrip, kHotGrip, kDragImageGrip };
enum ReturnValue { eOk = 0, eFailure, eNoRedrawGrip, eGripHotToWarm, eGetNewGripPoints };
enum GripStatus { kGripStart = 0, kGripEnd, kGripAbort, kStretch, kMove, kRotate, kScale, kMirror };
}  // namespace OdDbGripOperations

// Draws the grip in a viewport; the default glyph is used when the callback is null.
typedef void (*GripViewportDrawPtr)(OdDbGripData* pThis, OdGiViewportDraw* pWd,
                                    const OdDbObjectId& entId, OdDbGripOperations::DrawType type,
                                    OdGePoint3d* imageGripPoint, int gripSize);
// Draws the grip in world coordinates; returns true when it drew, false to ask for the
// viewport form.
typedef bool (*GripWorldDrawPtr)(OdDbGripData* pThis, OdGiWorldDraw* pWd, const OdDbObjectId& entId,
                                 OdDbGripOperations::DrawType type, OdGePoint3d* imageGripPoint,
                                 double dGripSize);
// Called when a hot grip is clicked.
typedef OdDbGripOperations::ReturnValue (*GripOperationPtr)(OdDbGripData* pThis,
                                                            const OdDbObjectId& entId,
                                                            int contextFlags);
// Called when the grip's drag starts, ends or is aborted.
typedef void (*GripOpStatusPtr)(OdDbGripData* pThis, const OdDbObjectId& entId,
                                OdDbGripOperations::GripStatus status);
// Text shown when the cursor hovers over the grip.
typedef const OdChar* (*GripToolTipPtr)(OdDbGripData* pThis);

class OdDbGripData {
 public:
  OdDbGripData() = default;
  OdDbGripData(const OdGePoint3d& pt, void* appData) : m_gripPoint(pt), m_pAppData(appData) {}
  virtual ~OdDbGripData() = default;

  static void* operator new(size_t size) { return odrxAllocOrThrow(size); }
  static void operator delete(void* p) { odrxFree(p); }
  static void* operator new(size_t, void* p) { return p; }
  static void operator delete(void*, void*) {}

  const OdGePoint3d& gripPoint() const { return m_gripPoint; }
  void setGripPoint(const OdGePoint3d& pt) { m_gripPoint = pt; }
  void* appData() const { return m_pAppData; }
  void setAppData(void* appData) { m_pAppData = appData; }

  GripViewportDrawPtr viewportDraw() const { return m_pViewportDraw; }
  void setViewportDraw(GripViewportDrawPtr p) { m_pViewportDraw = p; }
  GripWorldDrawPtr worldDraw() const { return m_pWorldDraw; }
  void setWorldDraw(GripWorldDrawPtr p) { m_pWorldDraw = p; }
  GripOperationPtr hotGripFunc() const { return m_pHotGrip; }
  void setHotGripFunc(GripOperationPtr p) { m_pHotGrip = p; }
  GripOperationPtr hoverFunc() const { return m_pHover; }
  void setHoverFunc(GripOperationPtr p) { m_pHover = p; }
  GripOpStatusPtr gripOpStatFunc() const { return m_pOpStatus; }
  void setGripOpStatFunc(GripOpStatusPtr p) { m_pOpStatus = p; }
  GripToolTipPtr toolTipFunc() const { return m_pToolTip; }
  void setToolTipFunc(GripToolTipPtr p) { m_pToolTip = p; }

  // Behaviour bits that the host interprets; the platform only keeps them.
  unsigned bitFlags() const { return m_bitFlags; }
  void setBitFlags(unsigned flags) { m_bitFlags = flags; }
  // A grip whose point may be shared with another entity's grip.
  bool alternateBasePoint() const { return m_alternateBasePoint; }
  void setAlternateBasePoint(bool v) { m_alternateBasePoint = v; }

 private:
  static void* odrxAllocOrThrow(size_t size) {
    void* p = odrxAlloc(size);
    if (!p) throw std::bad_alloc();
    return p;
  }

  OdGePoint3d m_gripPoint;
  void* m_pAppData = nullptr;
  GripViewportDrawPtr m_pViewportDraw = nullptr;
  GripWorldDrawPtr m_pWorldDraw = nullptr;
  GripOperationPtr m_pHotGrip = nullptr;
  GripOperationPtr m_pHover = nullptr;
  GripOpStatusPtr m_pOpStatus = nullptr;
  GripToolTipPtr m_pToolTip = nullptr;
  unsigned m_bitFlags = 0;
  bool m_alternateBasePoint = false;
};

typedef OdSharedPtr<OdDbGripData> OdDbGripDataPtr;
typedef OdArray<OdDbGripDataPtr> OdDbGripDataPtrArray;
