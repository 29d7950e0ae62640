// The common machinery of the platform's own draw contexts (the recorder and the SVG writer):
// the traits state, the view, and a world-draw and a viewport-draw context that hand every
// primitive to one set of virtual functions.
//
//   MyContext ctx(view);
//   ctx.draw(pEntity);                 // setAttributes, worldDraw, then viewportDraw if needed
//   pEntity->worldDraw(ctx.worldDraw());   // or drive a context directly
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint2d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "Gi/GiCommonDraw.h"
#include "Gi/GiDrawable.h"
#include "Gi/GiGeometry.h"
#include "Gi/GiSubEntityTraits.h"
#include "Gi/GiViewport.h"
#include "Gi/GiViewportDraw.h"
#include "Gi/GiWorldDraw.h"
#include "OdaCommon.h"

// A copy of every trait value, as in force when a primitive was emitted.
struct OdGiTraitsData {
  OdUInt16 color = 7;
  bool hasTrueColor = false;
  OdUInt32 trueColor = 0;  // 0xRRGGBB, when hasTrueColor
  OdDbStub* layer = nullptr;
  OdDbStub* lineType = nullptr;
  OdGiFillType fillType = kOdGiFillNever;
  OdDb::LineWeight lineWeight = OdDb::kLnWtByLwDefault;
  double lineTypeScale = 1.0;
  double thickness = 0.0;
  OdGsMarker selectionMarker = -1;
  OdUInt32 drawFlags = 0;

  bool operator==(const OdGiTraitsData& o) const;
  bool operator!=(const OdGiTraitsData& o) const { return !(*this == o); }
};

// Traits that simply hold their values.
class OdGiTraitsState : public OdGiDrawableTraits {
 public:
  void setColor(OdUInt16 color) override {
    m_data.color = color;
    m_data.hasTrueColor = false;
  }
  OdUInt16 color() const override { return m_data.color; }
  void setTrueColor(OdUInt32 rgb) override {
    m_data.trueColor = rgb & 0xFFFFFF;
    m_data.hasTrueColor = true;
  }
  bool hasTrueColor() const override { return m_data.hasTrueColor; }
  OdUInt32 trueColor() const override { return m_data.trueColor; }
  void setLayer(OdDbStub* layerId) override { m_data.layer = layerId; }
  OdDbStub* layer() const override { return m_data.layer; }
  void setLineType(OdDbStub* lineTypeId) override { m_data.lineType = lineTypeId; }
  OdDbStub* lineType() const override { return m_data.lineType; }
  void setFillType(OdGiFillType fillType) override { m_data.fillType = fillType; }
  OdGiFillType fillType() const override { return m_data.fillType; }
  void setLineWeight(OdDb::LineWeight lineWeight) override { m_data.lineWeight = lineWeight; }
  OdDb::LineWeight lineWeight() const override { return m_data.lineWeight; }
  void setLineTypeScale(double scale) override { m_data.lineTypeScale = scale; }
  double lineTypeScale() const override { return m_data.lineTypeScale; }
  void setThickness(double thickness) override { m_data.thickness = thickness; }
  double thickness() const override { return m_data.thickness; }
  void setSelectionMarker(OdGsMarker marker) override { m_data.selectionMarker = marker; }
  OdGsMarker selectionMarker() const override { return m_data.selectionMarker; }
  void setDrawFlags(OdUInt32 drawFlags) override { m_data.drawFlags = drawFlags; }
  OdUInt32 drawFlags() const override { return m_data.drawFlags; }

  const OdGiTraitsData& data() const { return m_data; }
  void setData(const OdGiTraitsData& data) { m_data = data; }
  void reset() { m_data = OdGiTraitsData(); }

 private:
  OdGiTraitsData m_data;
};

// A plan view: the view centre in world x/y, the zoom in drawing units per pixel, the size in
// pixels. Pixel (0, 0) is the top-left corner, pixel y grows downwards, world y upwards.
struct OdGiViewParams {
  double centerX = 0.0;
  double centerY = 0.0;
  double unitsPerPixel = 1.0;
  int widthPx = 800;
  int heightPx = 600;
  OdGeVector3d viewDirection = OdGeVector3d(0, 0, 1);

  OdGePoint2d worldToPixel(const OdGePoint3d& p) const;
  OdGePoint3d pixelToWorld(double px, double py) const;
};

// What a primitive is drawn with once its traits are resolved against its drawing: its line
// weight (hundredths of a millimetre, or kLnWtByLwDefault for the default weight) and its dash
// pattern in drawing units (positive a dash, negative a gap, zero a dot; empty for a solid
// line).
struct OdGiLineStyle {
  OdDb::LineWeight lineWeight = OdDb::kLnWtByLwDefault;
  std::vector<double> dashes;
};
typedef std::function<void(const OdGiTraitsData& traits, OdGiLineStyle& style)>
    OdGiLineStyleResolver;

class OdGiBaseContext : public OdGiGeometry {
 public:
  explicit OdGiBaseContext(const OdGiViewParams& view = OdGiViewParams());
  ~OdGiBaseContext() override;
  OdGiBaseContext(const OdGiBaseContext&) = delete;
  OdGiBaseContext& operator=(const OdGiBaseContext&) = delete;

  OdGiWorldDraw* worldDraw();
  OdGiViewportDraw* viewportDraw();

  // The traits in force now.
  OdGiTraitsState& traits() { return m_traits; }
  const OdGiTraitsState& traits() const { return m_traits; }

  const OdGiViewParams& view() const { return m_view; }
  void setView(const OdGiViewParams& view);

  // Draws a drawable as a viewer does: the traits start from their defaults, setAttributes
  // fills them, worldDraw runs, and viewportDraw too when worldDraw answered false. The traits
  // in force before are restored afterwards. Returns the flags setAttributes answered.
  OdUInt32 draw(const OdGiDrawable* pDrawable);

  // Resolves the line type and line weight of the traits (by layer, by block, patterns) for
  // the primitives that come through the world-draw and viewport-draw contexts. Lines, arcs,
  // circles and polylines without width whose style has dashes reach the context's
  // primitives as one polyline per dash (the pattern runs on along the whole primitive);
  // without a resolver every line is solid and lineStyle() gives the traits' weight.
  void setLineStyleResolver(OdGiLineStyleResolver resolver);
  // The style of the traits in force now.
  const OdGiLineStyle& lineStyle() const;

  // Whether the primitive being emitted comes through the viewport-draw context.
  bool emittingFromViewport() const { return m_fromViewport; }

  // Three-point forms, reduced to the centre forms.
  void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) override = 0;
  void circle(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) override;
  void circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                   const OdGeVector3d& startVector, double sweepAngle,
                   OdGiArcType arcType = kOdGiArcSimple) override = 0;
  void circularArc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                   OdGiArcType arcType = kOdGiArcSimple) override;

  // Device-coordinate primitives, turned into world coordinates of the view.
  void polylineDc(OdInt32 nbPoints, const OdGePoint3d* pVertexList);
  void polygonDc(OdInt32 nbPoints, const OdGePoint3d* pVertexList);

 private:
  template <class Geometry, bool kFromViewport>
  class ForwardingGeom;
  class WorldGeom;
  class ViewportGeom;
  template <class Draw, class Geometry>
  class DrawCtx;
  class WorldDrawCtx;
  class ViewportDrawCtx;
  class Viewport;
  friend class WorldGeom;
  friend class ViewportGeom;

  // Emits the curve through the points as its dashes; false (nothing emitted) when the style
  // of the traits is solid.
  bool drawDashed(const std::vector<OdGePoint3d>& points);
  bool dashedStyle() const;
  std::vector<OdGePoint3d> arcPoints(const OdGePoint3d& c, double r, const OdGeVector3d& n,
                                     const OdGeVector3d& start, double sweep) const;

  OdGiViewParams m_view;
  OdGiTraitsState m_traits;
  OdGiLineStyleResolver m_styleResolver;
  mutable OdGiLineStyle m_style;
  mutable OdGiTraitsData m_styleOf;  // the traits m_style was resolved for
  mutable bool m_styleValid = false;
  bool m_fromViewport = false;
  OdUInt32 m_sequence = 0;
  std::unique_ptr<WorldGeom> m_worldGeom;
  std::unique_ptr<ViewportGeom> m_viewportGeom;
  std::unique_ptr<Viewport> m_viewport;
  std::unique_ptr<WorldDrawCtx> m_worldDraw;
  std::unique_ptr<ViewportDrawCtx> m_viewportDraw;
};
