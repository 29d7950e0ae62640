// Proxy graphics: what an entity draws, kept as bytes so that the entity can still be shown where
// its class is missing. Drawing files keep them with each entity record of a class that is not
// the platform's own (DbFiles.h), DXF files as the entity's group 92 (byte count) and 310
// (hexadecimal chunks) items; both hold the same bytes, in the binary command format that DXF
// readers decode.
//
// Layout, all values little-endian ("3d" is three doubles x, y, z):
//   uint32 byte count of the whole, uint32 command count
//   per command: uint32 byte count (the command's own 8 bytes included, a multiple of 4),
//                uint32 type, then its data:
//     2  circle       3d centre, double radius, 3d normal
//     4  arc          3d centre, double radius, 3d normal, 3d start vector, double sweep angle
//                     (radians), uint32 arc type (OdGiArcType)
//     6  polyline     uint32 point count n (1 or more), n times 3d
//     7  polygon      the same, a closed outline; filled when the fill command before it said so
//     14 colour       uint32 colour index (0..256)
//     20 fill         uint32 1 filled, 0 not; it holds for the next shape only
//     23 line weight  int32 (OdDb::LineWeight)
//     33 lwpolyline   the bit-coded lightweight polyline of DWG (its R2000 form): BS flags
//                     (1 normal, 16 bulges, 32 widths), [3BD normal], BL point count,
//                     [BL bulge count], [BL width count], 2RD first point, 2DD each next point
//                     (defaulting to the previous), BD bulges, 2BD start and end width pairs;
//                     the bits are padded with zeros to whole bytes
//     36 text         3d position, 3d normal, 3d direction, double height, width factor and
//                     oblique angle, the text in UTF-16 ending in two zero bytes
//     1000 label      the text that names the entity (a note's id), UTF-16 ending in two zero
//                     bytes; not drawn (readers skip types they do not know)
//   Every command is padded with zeros to a multiple of 4 bytes.
// Several loops of one region (polyPolygon) become one polygon that visits every loop from the
// first loop's first point and comes back the same way, which fills the same by the even-odd
// rule. A decoder refuses any count or size that does not fit the bytes it was given, and
// values that are not finite; commands of types it does not know are skipped by their size.
#pragma once

#include "DbFiler.h"
#include "Gi/GiBaseContext.h"
#include "OdString.h"

enum OdGiProxyCommand : OdUInt32 {
  kOdGiProxyCircle = 2,
  kOdGiProxyArc = 4,
  kOdGiProxyPolyline = 6,
  kOdGiProxyPolygon = 7,
  kOdGiProxyColor = 14,
  kOdGiProxyFill = 20,
  kOdGiProxyLineWeight = 23,
  kOdGiProxyLwPolyline = 33,
  kOdGiProxyText = 36,
  kOdGiProxyLabel = 1000
};

// A draw context that encodes every primitive it is given, with the colour, fill and line
// weight in force, as proxy graphics.
//
//   OdGiProxyGraphicsWriter w;
//   w.draw(pEntity);
//   const OdBinaryData bytes = w.bytes();
class OdGiProxyGraphicsWriter : public OdGiBaseContext {
 public:
  explicit OdGiProxyGraphicsWriter(const OdGiViewParams& view = OdGiViewParams());
  ~OdGiProxyGraphicsWriter() override;

  // The whole stream so far: empty when nothing was drawn or labelled.
  OdBinaryData bytes() const;
  // Adds the label command (at the point of the stream where it is called).
  void label(const OdString& text);
  OdUInt32 commandCount() const { return m_count; }

  void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) override;
  using OdGiBaseContext::circle;
  void circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                   const OdGeVector3d& startVector, double sweepAngle,
                   OdGiArcType arcType = kOdGiArcSimple) override;
  using OdGiBaseContext::circularArc;
  void polyline(OdInt32 nbPoints, const OdGePoint3d* pVertexList, const OdGeVector3d* pNormal = 0,
                OdGsMarker baseSubEntMarker = -1) override;
  void polygon(OdInt32 nbPoints, const OdGePoint3d* pVertexList) override;
  void polyPolygon(OdInt32 numLoops, const OdInt32* pLoopSizes,
                   const OdGePoint3d* pVertexList) override;
  void pline(const OdGiPolyline& polyline, OdUInt32 fromIndex = 0, OdUInt32 numSegs = 0) override;
  void text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
            double height, double width, double oblique, const OdString& msg) override;

 private:
  class Command;
  // Attribute commands for the traits that changed since the last shape (and the fill, which
  // holds for one shape only).
  void beginShape(bool fillable);
  void finish(Command& c);

  std::vector<OdUInt8> m_body;
  OdUInt32 m_count = 0;
  bool m_started = false;
  OdUInt16 m_color = 0;
  OdDb::LineWeight m_lineWeight = OdDb::kLnWtByLwDefault;
};

// Checks a whole stream: eOk, or eBadFileFormat with *pWhy saying which command broke and how.
// An empty stream is valid (nothing drawn).
OdResult odGiCheckProxyGraphics(const OdUInt8* data, size_t size, OdString* pWhy = nullptr);

// The label of a valid stream (empty when it has none or is not valid).
OdString odGiProxyGraphicsLabel(const OdUInt8* data, size_t size);

// Draws a stream that odGiCheckProxyGraphics accepted: every shape goes to geometry with the
// colour, fill and line weight the stream sets in traits. A stream that is not valid draws
// nothing and gives eBadFileFormat.
OdResult odGiDrawProxyGraphics(const OdUInt8* data, size_t size, OdGiGeometry& geometry,
                               OdGiSubEntityTraits& traits, OdString* pWhy = nullptr);
