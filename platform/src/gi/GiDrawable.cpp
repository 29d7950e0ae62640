// Runtime class and default hooks of drawables.
#include "Gi/GiDrawable.h"

#include "RxInit.h"

ODRX_NO_CONS_DEFINE_MEMBERS(OdGiDrawable, OdRxObject)
ODRX_REGISTER_PLATFORM_CLASS(OdGiDrawable);

// The default leaves the traits untouched, so a drawable without an override keeps whatever the
// caller set in them.
OdUInt32 OdGiDrawable::subSetAttributes(OdGiDrawableTraits*) const {
  return kDrawableNone;
}

bool OdGiDrawable::subWorldDraw(OdGiWorldDraw*) const {
  return false;
}

void OdGiDrawable::subViewportDraw(OdGiViewportDraw*) const {}
