// A world-draw context that draws through another one with a transformation applied to every
// primitive: how a block reference draws the entities of its block (internal).
//
// Circles, arcs, bulges and widths stay exact under transformations that keep angles in their
// plane (moves, turns, mirrors, uniform scales); under others they are flattened within the
// outer context's deviation. Texts move, turn and stretch with the transformation.
//
// Traits go to the outer context, with the block's rules: colour 0 (by block) becomes the
// reference's colour, layer "0" becomes the reference's layer, line type and line weight by
// block become the reference's.
#pragma once

#include "Ge/GeMatrix3d.h"
#include "Gi/GiSubEntityTraits.h"
#include "Gi/GiWorldDraw.h"

struct OdGiByBlock {
  OdUInt16 color = 7;  // resolved: never 0 or 256
  bool hasTrueColor = false;
  OdUInt32 trueColor = 0;
  OdDbStub* layer = nullptr;   // the reference's layer
  OdDbStub* layer0 = nullptr;  // layer "0" of the database
  // The reference's line type (resolved: never by block) and line weight (never by layer or
  // by block), and the database's "ByBlock" line type record.
  OdDbStub* lineType = nullptr;
  OdDbStub* lineTypeByBlock = nullptr;
  OdDb::LineWeight lineWeight = OdDb::kLnWtByLwDefault;
};

class OdGiXformDraw : public OdGiWorldDraw {
 public:
  OdGiXformDraw(OdGiWorldDraw* pOuter, const OdGeMatrix3d& xfm, const OdGiByBlock& byBlock);
  ~OdGiXformDraw() override;
  OdGiXformDraw(const OdGiXformDraw&) = delete;
  OdGiXformDraw& operator=(const OdGiXformDraw&) = delete;

  OdGiWorldGeometry& geometry() const override;
  OdGiGeometry& rawGeometry() const override;
  OdGiSubEntityTraits& subEntityTraits() const override;
  // The traits as an OdGiDrawableTraits, for setAttributes.
  OdGiDrawableTraits& drawableTraits() const;
  OdGiRegenType regenType() const override { return m_pOuter->regenType(); }
  bool regenAbort() const override { return m_pOuter->regenAbort(); }
  bool isDragging() const override { return m_pOuter->isDragging(); }
  // The outer deviation in this context's units.
  double deviation(const OdGiDeviationType type, const OdGePoint3d& p) const override;
  OdUInt32 numberOfIsolines() const override { return m_pOuter->numberOfIsolines(); }

 private:
  class Geometry;
  class Traits;
  OdGiWorldDraw* m_pOuter;
  Geometry* m_pGeom;
  Traits* m_pTraits;
  double m_scale;  // smallest scale of the transformation, for deviations
};
