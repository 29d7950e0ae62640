// Sub-entity traits: the attributes (colour, layer, fill, line weight, ...) in force for the
// geometry a drawable emits. A drawable may change them while it draws; every primitive takes
// the values current when it is emitted.
#pragma once

#include <cstdint>

#include "OdaCommon.h"

class OdDbStub;

// Selection markers of sub-entities; -1 is "none".
typedef std::intptr_t OdGsMarker;

enum OdGiFillType { kOdGiFillAlways = 1, kOdGiFillNever = 2 };

namespace OdDb {
// Line weights in hundredths of a millimetre, and the three symbolic values.
enum LineWeight {
  kLnWt000 = 0,
  kLnWt005 = 5,
  kLnWt009 = 9,
  kLnWt013 = 13,
  kLnWt015 = 15,
  kLnWt018 = 18,
  kLnWt020 = 20,
  kLnWt025 = 25,
  kLnWt030 = 30,
  kLnWt035 = 35,
  kLnWt040 = 40,
  kLnWt050 = 50,
  kLnWt053 = 53,
  kLnWt060 = 60,
  kLnWt070 = 70,
  kLnWt080 = 80,
  kLnWt090 = 90,
  kLnWt100 = 100,
  kLnWt106 = 106,
  kLnWt120 = 120,
  kLnWt140 = 140,
  kLnWt158 = 158,
  kLnWt200 = 200,
  kLnWt211 = 211,
  kLnWtByLayer = -1,
  kLnWtByBlock = -2,
  kLnWtByLwDefault = -3
};
}  // namespace OdDb

// Colour indexes with a meaning of their own.
enum OdGiColorIndex : OdUInt16 { kOdGiColorByBlock = 0, kOdGiColorByLayer = 256 };

class OdGiSubEntityTraits {
 public:
  virtual ~OdGiSubEntityTraits() = default;

  // Colour index: 1..255 a colour of the standard palette, 0 by block, 256 by layer.
  virtual void setColor(OdUInt16 color) = 0;
  virtual OdUInt16 color() const = 0;
  // A true colour (0xRRGGBB) shown instead of the colour index while it is set; setColor
  // clears it. Traits that keep no true colour ignore it and show the index.
  virtual void setTrueColor(OdUInt32 rgb) { (void)rgb; }
  virtual bool hasTrueColor() const { return false; }
  virtual OdUInt32 trueColor() const { return 0; }

  virtual void setLayer(OdDbStub* layerId) = 0;
  virtual OdDbStub* layer() const = 0;

  virtual void setLineType(OdDbStub* lineTypeId) = 0;
  virtual OdDbStub* lineType() const = 0;

  // Whether closed shapes (polygons, circles, shells) are filled.
  virtual void setFillType(OdGiFillType fillType) = 0;
  virtual OdGiFillType fillType() const = 0;

  virtual void setLineWeight(OdDb::LineWeight lineWeight) = 0;
  virtual OdDb::LineWeight lineWeight() const = 0;

  virtual void setLineTypeScale(double lineTypeScale) = 0;
  virtual double lineTypeScale() const = 0;

  virtual void setThickness(double thickness) = 0;
  virtual double thickness() const = 0;

  virtual void setSelectionMarker(OdGsMarker marker) = 0;
  virtual OdGsMarker selectionMarker() const = 0;

  // Free drawing flags (32 bits) that a viewer may interpret; 0 by default.
  virtual void setDrawFlags(OdUInt32 drawFlags) = 0;
  virtual OdUInt32 drawFlags() const = 0;
};

// The traits a drawable fills in setAttributes().
class OdGiDrawableTraits : public OdGiSubEntityTraits {};
