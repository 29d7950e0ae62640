// Drawables: objects that can present themselves to the graphics system.
//
// A viewer draws a drawable in three steps: setAttributes() lets it fill the traits it is drawn
// with (colour, layer, ...) and answer flags about itself; worldDraw() emits the geometry that
// does not depend on a view; when worldDraw() answers false, viewportDraw() is called for every
// view and emits what does depend on it. The public calls are non-virtual; classes override the
// protected sub... hooks.
#pragma once

#include "OdaCommon.h"
#include "RxObject.h"

class OdGiDrawableTraits;
class OdGiWorldDraw;
class OdGiViewportDraw;
class OdDbStub;

class OdGiDrawable : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdGiDrawable);

  // Flags answered by setAttributes().
  enum SetAttributesFlags {
    kDrawableNone = 0,
    kDrawableIsAnEntity = 1,
    kDrawableUsesNesting = 2,
    kDrawableIsCompoundObject = 4,
    kDrawableViewIndependentViewportDraw = 8,
    kDrawableIsInvisible = 16,
    kDrawableHasAttributes = 32,
    kDrawableRegenTypeDependantGeometry = 64,
    kDrawableIsDimension = 128,
    kDrawableRegenDraw = 0x100,  // regenerate at every draw; cached geometry must not be reused
    kDrawableStandardDisplaySingleLOD = 0x200,
    kDrawableShadedDisplaySingleLOD = 0x400,
    kDrawableViewDependentViewportDraw = 0x800,
    kDrawableBlockDependentViewportDraw = 0x1000
  };

  OdUInt32 setAttributes(OdGiDrawableTraits* pTraits) const { return subSetAttributes(pTraits); }
  bool worldDraw(OdGiWorldDraw* pWd) const { return subWorldDraw(pWd); }
  void viewportDraw(OdGiViewportDraw* pVd) const { subViewportDraw(pVd); }

  // Whether the drawable lives in a database; id() is its stub there (null otherwise).
  virtual bool isPersistent() const { return false; }
  virtual OdDbStub* id() const { return 0; }

 protected:
  OdGiDrawable() = default;

  virtual OdUInt32 subSetAttributes(OdGiDrawableTraits* pTraits) const;
  // True when the drawable is complete without viewportDraw().
  virtual bool subWorldDraw(OdGiWorldDraw* pWd) const;
  virtual void subViewportDraw(OdGiViewportDraw* pVd) const;
};

typedef OdSmartPtr<OdGiDrawable> OdGiDrawablePtr;
