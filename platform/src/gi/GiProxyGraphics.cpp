// Proxy graphics: the encoding draw context and the checking decoder (layout in
// GiProxyGraphics.h).
#include "Gi/GiProxyGraphics.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Gi/GiPolyline.h"

namespace {

// Records drawing calls as a stream of sized commands, and checks or replays such a stream. Each
// shape method of the writer first lets beginShape() emit the traits that changed, then appends
// its own command to the shared body, and finish() pads it and fills in its size; bytes() puts the
// stream header in front. Decoder walks the commands in the same order, judging them only, or also
// drawing when it has a geometry. Field order in a writer method and in the matching decoder case
// must change together. Drawing runs a complete check first, so a faulty stream draws nothing.
const OdUInt32 kStreamHeader = 8;
// Size, then type, four bytes each. The size counts this header too, so it is never below 8 in a
// valid command.
const OdUInt32 kCommandHeader = 8;

// ---- bits of the lightweight polyline -----------------------------------------------------

// Bits most significant first within each byte, multi-byte values little-endian.
// Appends bits, first bit highest, to a byte vector: whole bytes go out as soon as they are
// complete, through a small accumulator (a polyline's vertices are written this way, and the
// graphics of every entity are written at each save).
class BitWriter {
 public:
  explicit BitWriter(std::vector<OdUInt8>& out) : m_out(out) {}
  // The low count bits of value (count at most 32).
  void bits(OdUInt32 value, int count) {
    // At most 7 bits are waiting when 32 more arrive, so 39 live bits fit the 64. Bits already
    // written may linger above them; the narrowing to a byte drops those.
    m_acc = (m_acc << count) | (OdUInt64(value) & ((OdUInt64(1) << count) - 1));
    m_pending += count;
    while (m_pending >= 8) {
      m_pending -= 8;
      m_out.push_back(OdUInt8(m_acc >> m_pending));
    }
  }
  void byte(OdUInt8 b) { bits(b, 8); }
  void rawDouble(double v) {
    OdUInt8 b[8];
    std::memcpy(b, &v, 8);
    // On a byte boundary the eight bytes can be copied whole; otherwise each one straddles two
    // output bytes and goes through the accumulator. The resulting bits are the same.
    if (m_pending == 0) {
      m_out.insert(m_out.end(), b, b + 8);
      return;
    }
    for (OdUInt8 x : b) byte(x);
  }
  // Uses only the full form, prefix 0 and then 16 bits with the low byte first. The reader also
  // accepts the shorter forms.
  void bitShort(OdInt16 v) {
    bits(0, 2);
    const OdUInt16 u = static_cast<OdUInt16>(v);
    byte(OdUInt8(u & 0xFF));
    byte(OdUInt8(u >> 8));
  }
  // Prefix 0 and four bytes, 34 bits in all, whatever the value.
  void bitLong(OdUInt32 v) {
    bits(0, 2);
    for (int i = 0; i < 4; ++i) byte(OdUInt8((v >> (8 * i)) & 0xFF));
  }
  void bitDouble(double v) {
    // Negative zero compares equal to 0.0, so the sign is tested as well and -0.0 is written in
    // full, which keeps its sign.
    if (v == 0.0 && !std::signbit(v)) {
      bits(2, 2);
    } else if (v == 1.0) {
      bits(1, 2);
    } else {
      bits(0, 2);
      rawDouble(v);
    }
  }
  // A double that defaults to the previous value: either "the same" or the whole value.
  void defaultDouble(double v, double def) {
    // Compares bit patterns rather than values: 0.0 and -0.0 count as different, so the reader
    // gets back exactly the double that was given.
    if (std::memcmp(&v, &def, sizeof v) == 0) {
      bits(0, 2);
    } else {
      bits(3, 2);
      rawDouble(v);
    }
  }
  // Writes the last, partly filled byte (its unused bits zero).
  void flush() {
    // Moves the waiting bits to the top of the byte: 3 bits are shifted up by 5. Without this call
    // the last bits would never reach the vector.
    if (m_pending) m_out.push_back(OdUInt8(m_acc << (8 - m_pending)));
    m_pending = 0;
  }

 private:
  // Borrowed from the caller, so the vector must outlive the writer.
  std::vector<OdUInt8>& m_out;
  OdUInt64 m_acc = 0;  // the bits not yet written are its low m_pending bits
  int m_pending = 0;
};

// Reads what BitWriter writes, plus the short forms it does not use. Failure is sticky: once m_ok
// is false it stays so, and callers can read several values and test ok() once afterwards.
class BitReader {
 public:
  BitReader(const OdUInt8* data, size_t size) : m_data(data), m_bits(size * 8) {}
  bool ok() const { return m_ok; }
  // The next count bits (at most 32), first bit highest, taken from the bytes that hold them
  // at once: drawing files check every entity's graphics when they load. Too few bits left:
  // 0, the reader at the end and no longer ok.
  OdUInt32 bits(int count) {
    // m_pos never passes m_bits, so the subtraction cannot wrap.
    if (m_bits - m_pos < static_cast<size_t>(count)) {
      m_pos = m_bits;
      m_ok = false;
      return 0;
    }
    // A zero count must leave here, since the index of the last bit below subtracts one.
    if (count <= 0) return 0;
    const size_t first = m_pos >> 3, last = (m_pos + static_cast<size_t>(count) - 1) >> 3;
    OdUInt64 window = 0;
    for (size_t i = first; i <= last; ++i) window = (window << 8) | m_data[i];
    // Bits of the window that lie below the wanted field. From position 6, 4 bits span bytes 0 and
    // 1: 16 - 6 - 4 = 6, so the window is shifted down by 6.
    const int below = static_cast<int>((last - first + 1) * 8 - (m_pos & 7)) - count;
    m_pos += static_cast<size_t>(count);
    return static_cast<OdUInt32>((window >> below) & ((OdUInt64(1) << count) - 1));
  }
  OdUInt8 byte() { return OdUInt8(bits(8)); }
  // n whole bytes from the bit position, each from the two bytes that hold it.
  void rawBytes(OdUInt8* out, size_t n) {
    // Reads all n bytes or none: when too few remain, the output is zeroed, so the caller never
    // sees uninitialised bytes.
    if (m_bits - m_pos < 8 * n) {
      std::memset(out, 0, n);
      m_pos = m_bits;
      m_ok = false;
      return;
    }
    const OdUInt8* p = m_data + (m_pos >> 3);
    const unsigned shift = static_cast<unsigned>(m_pos & 7);
    if (shift == 0) {
      std::memcpy(out, p, n);
    } else {
      // The last byte read is within the data: 8 * n bits from a position inside p[0].
      for (size_t i = 0; i < n; ++i) out[i] = OdUInt8((p[i] << shift) | (p[i + 1] >> (8 - shift)));
    }
    m_pos += 8 * n;
  }
  double rawDouble() {
    OdUInt8 b[8];
    rawBytes(b, 8);
    double v;
    std::memcpy(&v, b, 8);
    return v;
  }
  // Returns a wider type than the stored one. The full form is sign-extended, while the one-byte
  // form is unsigned, 0 to 255.
  OdInt32 bitShort() {
    switch (bits(2)) {
      case 0: {
        const OdUInt16 lo = byte();
        const OdUInt16 hi = byte();
        return static_cast<OdInt16>(OdUInt16(lo | (hi << 8)));
      }
      case 1:
        return byte();
      case 2:
        return 0;
      default:
        return 256;
    }
  }
  OdUInt32 bitLong() {
    switch (bits(2)) {
      case 0: {
        OdUInt32 v = 0;
        for (int i = 0; i < 4; ++i) v |= OdUInt32(byte()) << (8 * i);
        return v;
      }
      case 1:
        return byte();
      case 2:
        return 0;
      default:
        // Unlike in bitShort(), prefix 3 has no meaning here and makes the data invalid.
        m_ok = false;
        return 0;
    }
  }
  double bitDouble() {
    switch (bits(2)) {
      case 0:
        return rawDouble();
      case 1:
        return 1.0;
      case 2:
        return 0.0;
      default:
        m_ok = false;
        return 0.0;
    }
  }
  // The prefix tells how much of the previous value is replaced: nothing, four bytes, six bytes or
  // all eight.
  double defaultDouble(double def) {
    OdUInt8 b[8];
    std::memcpy(b, &def, 8);
    switch (bits(2)) {
      case 0:
        return def;
      case 1:
        // Bytes 0 to 3 are replaced and 4 to 7 stay, which on a little-endian machine keeps the
        // sign, the exponent and the top of the mantissa.
        for (int i = 0; i < 4; ++i) b[i] = byte();
        break;
      case 2:
        // Bytes 4 and 5 come first in the stream, ahead of bytes 0 to 3, so the order of these
        // reads matters.
        b[4] = byte();
        b[5] = byte();
        for (int i = 0; i < 4; ++i) b[i] = byte();
        break;
      default:
        return rawDouble();
    }
    double v;
    std::memcpy(&v, b, 8);
    return v;
  }
  // Lets a caller compare an announced count with the data that remains before reserving room for
  // it.
  size_t bitsLeft() const { return m_bits - m_pos; }

 private:
  const OdUInt8* m_data;
  size_t m_bits;
  size_t m_pos = 0;
  bool m_ok = true;
};

// The flags that the writer sets. lwpolyline() tests further bits by number.
enum LwFlags { kLwNormal = 1, kLwBulges = 16, kLwWidths = 32 };

// A lightweight polyline held in vectors, for drawing a decoded one.
class StoredPolyline : public OdGiPolyline {
 public:
  std::vector<OdGePoint2d> points;
  std::vector<double> bulges;
  // Filled in parallel and equal in length; hasWidth() indexes both by the length of the first.
  std::vector<double> startWidths, endWidths;
  OdGeVector3d normalVector = OdGeVector3d(0, 0, 1);
  bool closedFlag = false;

  unsigned int numVerts() const override { return static_cast<unsigned>(points.size()); }
  bool isClosed() const override { return closedFlag; }
  OdGeVector3d normal() const override { return normalVector; }
  double elevation() const override { return 0.0; }
  double thickness() const override { return 0.0; }
  double getConstantWidth() const override { return 0.0; }
  bool hasWidth() const override {
    for (size_t i = 0; i < startWidths.size(); ++i)
      if (startWidths[i] != 0.0 || endWidths[i] != 0.0) return true;
    return false;
  }
  bool hasBulges() const override {
    for (double b : bulges)
      if (b != 0.0) return true;
    return false;
  }
  void getPointAt(unsigned int index, OdGePoint2d& point) const override {
    // An index out of range throws here, whereas the bulge and width getters answer 0, because
    // those vectors may be empty or shorter than the points.
    point = points.at(index);
  }
  double getBulgeAt(unsigned int index) const override {
    return index < bulges.size() ? bulges[index] : 0.0;
  }
  void getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const override {
    startWidth = index < startWidths.size() ? startWidths[index] : 0.0;
    endWidth = index < endWidths.size() ? endWidths[index] : 0.0;
  }
};

}  // namespace

// ---- writing ----------------------------------------------------------------------------------

// One command, written straight into the stream's body after those before it; finish() fills in
// its size.
class OdGiProxyGraphicsWriter::Command {
 public:
  // The size starts as 0 and is filled in by finish(). Commands simply follow each other in the
  // body, so one must be finished before the next is constructed; that is why shapes call
  // beginShape() first.
  Command(std::vector<OdUInt8>& body, OdUInt32 type) : m_b(body), m_start(body.size()) {
    u32(0).u32(type);
  }
  Command& u32(OdUInt32 v) {
    for (int i = 0; i < 4; ++i) m_b.push_back(OdUInt8((v >> (8 * i)) & 0xFF));
    return *this;
  }
  Command& d(double v) {
    OdUInt8 b[8];
    std::memcpy(b, &v, 8);
    m_b.insert(m_b.end(), b, b + 8);
    return *this;
  }
  // The chained calls run from left to right, which fixes the order x, y, z in the stream.
  Command& p(const OdGePoint3d& v) { return d(v.x).d(v.y).d(v.z); }
  Command& v(const OdGeVector3d& v) { return d(v.x).d(v.y).d(v.z); }
  // The body, to append the command's further bytes to.
  std::vector<OdUInt8>& bytes() { return m_b; }
  size_t start() const { return m_start; }

 private:
  std::vector<OdUInt8>& m_b;
  // An offset rather than a pointer, because the vector may move its storage as the command grows.
  size_t m_start;  // where the command begins in the body
};

OdGiProxyGraphicsWriter::OdGiProxyGraphicsWriter(const OdGiViewParams& view)
    : OdGiBaseContext(view) {}
OdGiProxyGraphicsWriter::~OdGiProxyGraphicsWriter() = default;

OdBinaryData OdGiProxyGraphicsWriter::bytes() const {
  OdBinaryData out;
  // With nothing recorded the result is empty, not a bare header. The decoder accepts zero bytes
  // as a valid drawing.
  if (m_count == 0) return out;
  // Includes the header itself; the decoder compares this figure with the size it is handed.
  const OdUInt32 total = static_cast<OdUInt32>(m_body.size() + kStreamHeader);
  out.resize(total);
  OdUInt8* p = out.asArrayPtr();
  for (int i = 0; i < 4; ++i) {
    p[i] = OdUInt8((total >> (8 * i)) & 0xFF);
    p[4 + i] = OdUInt8((m_count >> (8 * i)) & 0xFF);
  }
  if (!m_body.empty()) std::memcpy(p + kStreamHeader, m_body.data(), m_body.size());
  return out;
}

void OdGiProxyGraphicsWriter::finish(Command& c) {
  std::vector<OdUInt8>& b = c.bytes();
  while ((b.size() - c.start()) % 4) b.push_back(0);
  // Taken after the padding, so the size is a multiple of 4, as the decoder demands. A label of
  // two characters holds 8 + 6 = 14 bytes and is padded to 16.
  const OdUInt32 n = static_cast<OdUInt32>(b.size() - c.start());
  for (int i = 0; i < 4; ++i) b[c.start() + i] = OdUInt8((n >> (8 * i)) & 0xFF);
  // Counts trait commands as well as shapes, since the decoder loops over every command.
  ++m_count;
}

void OdGiProxyGraphicsWriter::beginShape(bool fillable) {
  const OdGiTraitsData& t = traits().data();
  // Colour and line weight stay in force until changed, so they are written only when they differ
  // from the last ones written. m_started forces both out before the first shape, when m_color and
  // m_lineWeight do not yet describe the stream.
  if (!m_started || t.color != m_color) {
    Command c(m_body, kOdGiProxyColor);
    c.u32(t.color);
    finish(c);
    m_color = t.color;
  }
  if (!m_started || t.lineWeight != m_lineWeight) {
    Command c(m_body, kOdGiProxyLineWeight);
    // Negative line weights keep their bits: -1 is stored as 0xFFFFFFFF, and the decoder casts it
    // back to a signed value.
    c.u32(static_cast<OdUInt32>(static_cast<OdInt32>(t.lineWeight)));
    finish(c);
    m_lineWeight = t.lineWeight;
  }
  // Set only after both tests, because each of them relies on it for the first shape.
  m_started = true;
  // Readers reset the fill after every shape, so it is given again for each filled one.
  if (fillable && t.fillType == kOdGiFillAlways) {
    Command c(m_body, kOdGiProxyFill);
    c.u32(1);
    finish(c);
  }
}

void OdGiProxyGraphicsWriter::circle(const OdGePoint3d& center, double radius,
                                     const OdGeVector3d& normal) {
  beginShape(true);
  Command c(m_body, kOdGiProxyCircle);
  c.p(center).d(radius).v(normal);
  finish(c);
}

void OdGiProxyGraphicsWriter::circularArc(const OdGePoint3d& center, double radius,
                                          const OdGeVector3d& normal,
                                          const OdGeVector3d& startVector, double sweepAngle,
                                          OdGiArcType arcType) {
  // A simple arc is an open curve with no area, so it never gets a fill command.
  beginShape(arcType != kOdGiArcSimple);
  Command c(m_body, kOdGiProxyArc);
  c.p(center).d(radius).v(normal).v(startVector).d(sweepAngle).u32(OdUInt32(arcType));
  finish(c);
}

void OdGiProxyGraphicsWriter::polyline(OdInt32 nbPoints, const OdGePoint3d* pVertexList,
                                       const OdGeVector3d*, OdGsMarker) {
  // Leaves before beginShape(), so an empty polyline adds neither traits nor a command. The normal
  // and the marker are not recorded.
  if (nbPoints <= 0 || !pVertexList) return;
  beginShape(false);
  Command c(m_body, kOdGiProxyPolyline);
  c.u32(static_cast<OdUInt32>(nbPoints));
  for (OdInt32 i = 0; i < nbPoints; ++i) c.p(pVertexList[i]);
  finish(c);
}

void OdGiProxyGraphicsWriter::polygon(OdInt32 nbPoints, const OdGePoint3d* pVertexList) {
  if (nbPoints <= 0 || !pVertexList) return;
  // Same layout as a polyline; only the command type and the possible fill differ.
  beginShape(true);
  Command c(m_body, kOdGiProxyPolygon);
  c.u32(static_cast<OdUInt32>(nbPoints));
  for (OdInt32 i = 0; i < nbPoints; ++i) c.p(pVertexList[i]);
  finish(c);
}

void OdGiProxyGraphicsWriter::polyPolygon(OdInt32 numLoops, const OdInt32* pLoopSizes,
                                          const OdGePoint3d* pVertexList) {
  if (numLoops <= 0 || !pLoopSizes || !pVertexList) return;
  // One outline: each loop is entered from the first loop's first point and left the same way,
  // so the connecting edges are drawn twice in opposite directions and cancel out.
  std::vector<OdGePoint3d> outline;
  // Walks the packed vertices one loop at a time. Loops a0 a1 a2 and b0 b1 b2 become a0 a1 a2 a0
  // b0 b1 b2 b0 a0, where a0 to b0 and b0 to a0 are the cancelling pair.
  const OdGePoint3d* p = pVertexList;
  for (OdInt32 k = 0; k < numLoops; ++k) {
    const OdInt32 n = pLoopSizes[k];
    if (n <= 0) continue;
    outline.insert(outline.end(), p, p + n);
    outline.push_back(p[0]);
    if (k > 0) outline.push_back(pVertexList[0]);
    p += n;
  }
  // If all loops were empty the outline has no points, and polygon() returns without writing.
  polygon(static_cast<OdInt32>(outline.size()), outline.data());
}

void OdGiProxyGraphicsWriter::pline(const OdGiPolyline& pl, OdUInt32 fromIndex, OdUInt32 numSegs) {
  const unsigned n = pl.numVerts();
  if (n == 0) return;
  // The drawn range only: vertices fromIndex .. fromIndex + numSegs (wrapping when closed).
  const unsigned total = pl.isClosed() ? n : n - 1;
  if (n > 1 && fromIndex >= total) return;
  // Segments left from fromIndex up to the end of the polyline; a larger request is cut down to
  // this, and numSegs 0 means all of them. A closed polyline of 4 vertices from index 2 has 4 - 2
  // = 2 segments, hence 3 points: vertices 2, 3 and 0.
  const unsigned avail = n > 1 ? total - fromIndex : 0;
  const unsigned segs = numSegs == 0 || numSegs > avail ? avail : numSegs;
  // A closed polyline repeats its first vertex at the end: readers then agree on the closing
  // segment whatever they make of the closed flag.
  const unsigned count = n > 1 ? segs + 1 : 1;
  const auto index = [&](unsigned k) { return (fromIndex + k) % n; };

  // The flags come first in the command, so the range has to be scanned before anything is
  // written. Bulges and widths outside the drawn range do not count.
  bool bulges = false, widths = false;
  for (unsigned k = 0; k < count; ++k) {
    double s, e;
    pl.getWidthsAt(index(k), s, e);
    if (s != 0.0 || e != 0.0) widths = true;
    if (pl.getBulgeAt(index(k)) != 0.0) bulges = true;
  }
  const OdGeVector3d normal = pl.normal();
  // Exact comparison: any other normal is stored, and the decoder assumes (0, 0, 1) when the flag
  // is absent.
  const bool ownNormal = !(normal.x == 0.0 && normal.y == 0.0 && normal.z == 1.0);
  beginShape(false);
  Command c(m_body, kOdGiProxyLwPolyline);
  // Starts on a byte boundary, just after the command's header, and appends to the same body.
  BitWriter b(c.bytes());
  b.bitShort(static_cast<OdInt16>((ownNormal ? kLwNormal : 0) | (bulges ? kLwBulges : 0) |
                                  (widths ? kLwWidths : 0)));
  if (ownNormal) {
    b.bitDouble(normal.x);
    b.bitDouble(normal.y);
    b.bitDouble(normal.z);
  }
  // All counts stand ahead of the arrays, which lets the decoder weigh them against the remaining
  // data before it reads a point.
  b.bitLong(count);
  if (bulges) b.bitLong(count);
  if (widths) b.bitLong(count);
  OdGePoint2d prev;
  for (unsigned k = 0; k < count; ++k) {
    OdGePoint2d pt;
    pl.getPointAt(index(k), pt);
    // The first point has no predecessor and is written raw. Later ones cost 2 bits for each
    // coordinate that repeats, as on horizontal and vertical runs, and 66 otherwise.
    if (k == 0) {
      b.rawDouble(pt.x);
      b.rawDouble(pt.y);
    } else {
      b.defaultDouble(pt.x, prev.x);
      b.defaultDouble(pt.y, prev.y);
    }
    prev = pt;
  }
  if (bulges)
    for (unsigned k = 0; k < count; ++k) b.bitDouble(pl.getBulgeAt(index(k)));
  if (widths)
    for (unsigned k = 0; k < count; ++k) {
      double s, e;
      pl.getWidthsAt(index(k), s, e);
      b.bitDouble(s);
      b.bitDouble(e);
    }
  // Must come before finish(), which measures the body and pads it from a whole byte.
  b.flush();
  finish(c);
}

namespace {
void appendUtf16(std::vector<OdUInt8>& b, const OdString& text) {
  const auto unit = [&b](OdUInt32 u) {
    b.push_back(OdUInt8(u & 0xFF));
    b.push_back(OdUInt8(u >> 8));
  };
  for (const OdChar* s = text.c_str(); *s; ++s) {
    OdUInt32 ch = static_cast<OdUInt32>(*s);
    // Values beyond the Unicode range cannot be expressed in UTF-16 and become the replacement
    // character.
    if (ch == 0 || ch > 0x10FFFF) ch = 0xFFFD;
    if (ch >= 0x10000) {
      // Splits into a surrogate pair: 0x1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
      ch -= 0x10000;
      unit(0xD800 + (ch >> 10));
      unit(0xDC00 + (ch & 0x3FF));
    } else {
      unit(ch);
    }
  }
  // The terminator is what the decoder searches for; padding added later by finish() lies behind
  // it.
  unit(0);
}
}  // namespace

// Not a shape, so beginShape() is not called and no traits are written for it.
void OdGiProxyGraphicsWriter::label(const OdString& text) {
  Command c(m_body, kOdGiProxyLabel);
  appendUtf16(c.bytes(), text);
  finish(c);
}

void OdGiProxyGraphicsWriter::text(const OdGePoint3d& position, const OdGeVector3d& normal,
                                   const OdGeVector3d& direction, double height, double width,
                                   double oblique, const OdString& msg) {
  beginShape(false);
  Command c(m_body, kOdGiProxyText);
  c.p(position).v(normal).v(direction).d(height).d(width).d(oblique);
  appendUtf16(c.bytes(), msg);
  finish(c);
}

// ---- reading ----------------------------------------------------------------------------------

namespace {

// Walks a stream; with a geometry, draws it.
class Decoder {
 public:
  // Keeps only the pointer, so the data must stay alive while the decoder is used.
  Decoder(const OdUInt8* data, size_t size) : m_data(data), m_size(size) {}

  // Decodes every command: into the geometry and traits when given; otherwise only judged,
  // keeping nothing but the label when keepLabel.
  bool run(OdGiGeometry* pGeom, OdGiSubEntityTraits* pTraits, bool keepLabel = false) {
    m_pGeom = pGeom;
    m_pTraits = pTraits;
    m_keepLabel = keepLabel;
    if (m_size == 0) return true;
    if (!m_data) return fail(OD_T("no data"));
    if (m_size < kStreamHeader) return fail(OD_T("the graphics end inside their header"));
    const OdUInt32 total = u32At(0);
    const OdUInt32 count = u32At(4);
    if (total != m_size) {
      OdString w;
      w.format(OD_T("the graphics announce %u bytes but hold %u"), unsigned(total),
               unsigned(m_size));
      return fail(w);
    }
    // Every command takes at least 8 bytes, so a stream of 40 bytes can hold at most (40 - 8) / 8
    // = 4.
    if (count > (m_size - kStreamHeader) / kCommandHeader) {
      OdString w;
      w.format(OD_T("command count %u is more than the graphics can hold"), unsigned(count));
      return fail(w);
    }
    size_t at = kStreamHeader;
    for (OdUInt32 i = 0; i < count; ++i) {
      m_index = i;
      if (m_size - at < kCommandHeader) return failAt(OD_T("the graphics end inside it"));
      const OdUInt32 n = u32At(at);
      const OdUInt32 type = u32At(at + 4);
      // Compares with the bytes left instead of adding n to the position, so a huge n cannot
      // overflow. The lower bound also guarantees that the walk moves forward.
      if (n < kCommandHeader || n % 4 || n > m_size - at) {
        OdString w;
        w.format(OD_T("bad size %u (%u bytes left)"), unsigned(n), unsigned(m_size - at));
        return failAt(w);
      }
      // The payload readers work between m_p and m_end, so a command that is too short cannot take
      // bytes from the next one.
      m_p = m_data + at + kCommandHeader;
      m_end = m_data + at + n;
      if (!command(type)) return false;
      // Moves by the announced size, not by what was read, which steps over padding and over
      // payloads of unknown types.
      at += n;
    }
    if (at != m_size) return fail(OD_T("bytes after the last command"));
    return true;
  }
  const OdString& why() const { return m_why; }
  const OdString& label() const { return m_label; }

 private:
  // Returns false so that callers can record the reason and leave in one statement.
  bool fail(const OdString& w) {
    m_why = w;
    return false;
  }
  bool failAt(const OdString& w) {
    OdString t;
    t.format(OD_T("graphics command %u: %ls"), unsigned(m_index), w.c_str());
    return fail(t);
  }
  OdUInt32 u32At(size_t at) const {
    return OdUInt32(m_data[at]) | (OdUInt32(m_data[at + 1]) << 8) |
           (OdUInt32(m_data[at + 2]) << 16) | (OdUInt32(m_data[at + 3]) << 24);
  }
  bool need(size_t n) {
    // Only notes the shortage; the readers then return zeros, and checked() reports it once the
    // whole command has been read.
    if (size_t(m_end - m_p) < n) {
      m_short = true;
      return false;
    }
    return true;
  }
  OdUInt32 u32() {
    if (!need(4)) return 0;
    const OdUInt32 v = OdUInt32(m_p[0]) | (OdUInt32(m_p[1]) << 8) | (OdUInt32(m_p[2]) << 16) |
                       (OdUInt32(m_p[3]) << 24);
    m_p += 4;
    return v;
  }
  double d() {
    if (!need(8)) return 0.0;
    double v;
    std::memcpy(&v, m_p, 8);
    m_p += 8;
    // Noted here for every double, so the cases below need no tests of their own for NaN or
    // infinity.
    if (!std::isfinite(v)) m_notFinite = true;
    return v;
  }
  OdGePoint3d p() {
    // Separate initialisers run in order. Calls placed directly among the constructor's arguments
    // could be evaluated in any order and swap coordinates.
    const double x = d(), y = d(), z = d();
    return OdGePoint3d(x, y, z);
  }
  OdGeVector3d v() {
    const double x = d(), y = d(), z = d();
    return OdGeVector3d(x, y, z);
  }
  bool checked() {
    if (m_short) return failAt(OD_T("its data ends early"));
    if (m_notFinite) return failAt(OD_T("a value that is not a finite number"));
    return true;
  }

  // A fill command serves only the next shape: the flag is passed on and then cleared, so a shape
  // without its own fill command is set to no fill.
  void setFill() {
    if (m_pTraits) m_pTraits->setFillType(m_fill ? kOdGiFillAlways : kOdGiFillNever);
    m_fill = false;
  }

  bool command(OdUInt32 type) {
    switch (type) {
      case kOdGiProxyColor: {
        const OdUInt32 c = u32();
        if (!checked()) return false;
        // The accepted indexes run from 0 to 256 inclusive.
        if (c > 256) return failAt(OD_T("colour index out of range"));
        if (m_pTraits) m_pTraits->setColor(static_cast<OdUInt16>(c));
        return true;
      }
      case kOdGiProxyFill: {
        const OdUInt32 f = u32();
        if (!checked()) return false;
        m_fill = f != 0;
        return true;
      }
      case kOdGiProxyLineWeight: {
        const OdInt32 w = static_cast<OdInt32>(u32());
        if (!checked()) return false;
        if (w < OdDb::kLnWtByLwDefault || w > OdDb::kLnWt211)
          return failAt(OD_T("line weight out of range"));
        if (m_pTraits) m_pTraits->setLineWeight(static_cast<OdDb::LineWeight>(w));
        return true;
      }
      case kOdGiProxyCircle: {
        const OdGePoint3d c = p();
        const double r = d();
        const OdGeVector3d n = v();
        if (!checked()) return false;
        // NaN would slip through this comparison, but checked() has already turned it away. A zero
        // radius is accepted.
        if (r < 0) return failAt(OD_T("negative radius"));
        setFill();
        if (m_pGeom) m_pGeom->circle(c, r, n);
        return true;
      }
      case kOdGiProxyArc: {
        const OdGePoint3d c = p();
        const double r = d();
        const OdGeVector3d n = v();
        const OdGeVector3d s = v();
        const double sweep = d();
        const OdUInt32 kind = u32();
        if (!checked()) return false;
        if (r < 0) return failAt(OD_T("negative radius"));
        if (kind > kOdGiArcChord) return failAt(OD_T("unknown arc type"));
        setFill();
        if (m_pGeom) m_pGeom->circularArc(c, r, n, s, sweep, static_cast<OdGiArcType>(kind));
        return true;
      }
      case kOdGiProxyPolyline:
      case kOdGiProxyPolygon: {
        const OdUInt32 n = u32();
        if (!checked()) return false;
        // Each point takes three doubles, 24 bytes. Dividing avoids overflow in n * 24, and the
        // test precedes the resize, so a false count cannot demand a huge allocation.
        if (n == 0 || n > size_t(m_end - m_p) / 24) {
          OdString w;
          w.format(OD_T("point count %u does not fit its data"), unsigned(n));
          return failAt(w);
        }
        if (!m_pGeom) {
          // The points are read even when only judging, since reading is what detects a value that
          // is not finite.
          for (OdUInt32 i = 0; i < n; ++i) p();
          return checked();
        }
        m_points.resize(n);
        for (OdGePoint3d& pt : m_points) pt = p();
        if (!checked()) return false;
        setFill();
        if (type == kOdGiProxyPolygon)
          m_pGeom->polygon(static_cast<OdInt32>(n), m_points.data());
        else
          m_pGeom->polyline(static_cast<OdInt32>(n), m_points.data());
        return true;
      }
      case kOdGiProxyLwPolyline:
        return lwpolyline();
      case kOdGiProxyText: {
        const OdGePoint3d pos = p();
        const OdGeVector3d n = v();
        const OdGeVector3d dir = v();
        const double h = d(), w = d(), obl = d();
        if (!checked()) return false;
        OdString text;
        // Without a geometry the text is not built, but its terminator is still required.
        if (!utf16(m_pGeom ? &text : nullptr)) return failAt(OD_T("the text has no end"));
        setFill();
        if (m_pGeom) m_pGeom->text(pos, n, dir, h, w, obl, text);
        return true;
      }
      case kOdGiProxyLabel: {
        OdString text;
        if (!utf16(m_keepLabel ? &text : nullptr)) return failAt(OD_T("the label has no end"));
        // A later label replaces an earlier one, so the last in the stream is kept.
        if (m_keepLabel) m_label = text;
        return true;
      }
      default:
        // Other commands (extents, markers, matrices, ...) are skipped by their size.
        return true;
    }
  }

  // Reads UTF-16 text up to its two zero bytes, into out when given; false when it has no end.
  bool utf16(OdString* out) {
    std::wstring text;
    while (m_end - m_p >= 2) {
      OdUInt32 u = OdUInt32(m_p[0]) | (OdUInt32(m_p[1]) << 8);
      m_p += 2;
      if (u == 0) {
        if (out) *out = OdString(text.c_str());
        return true;
      }
      if (!out) continue;
      if (u >= 0xD800 && u < 0xDC00 && m_end - m_p >= 2) {
        const OdUInt32 lo = OdUInt32(m_p[0]) | (OdUInt32(m_p[1]) << 8);
        // Joined only when a low surrogate really follows; otherwise that unit stays unread and
        // takes its own turn in the loop.
        if (lo >= 0xDC00 && lo < 0xE000) {
          m_p += 2;
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        }
      }
      text += static_cast<wchar_t>(u);
    }
    return false;
  }

  // A check judges every value as it reads it and keeps none; a draw keeps them in the
  // decoder's polyline, whose room serves every polyline of the graphics. Faults are told in
  // the same order either way: data that ends early, then points, bulges, widths and normal.
  bool lwpolyline() {
    // Reads through its own position and leaves m_p alone; run() steps past the command by its
    // size.
    BitReader b(m_p, size_t(m_end - m_p));
    const bool keep = m_pGeom != nullptr;
    StoredPolyline& pl = m_polyline;
    // The polyline is reused from command to command, so an earlier normal must not carry over.
    pl.normalVector.set(0, 0, 1);
    const OdInt32 flags = b.bitShort();
    // The optional values follow the order 4, 8, 2, 1 of their flags, not numerical order. Each
    // must be read even when unused, or all later bits would be misplaced.
    if (flags & 4) b.bitDouble();  // constant width (the widths below carry it)
    if (flags & 8) b.bitDouble();  // elevation
    if (flags & 2) b.bitDouble();  // thickness
    if (flags & kLwNormal) {
      const double x = b.bitDouble(), y = b.bitDouble(), z = b.bitDouble();
      pl.normalVector.set(x, y, z);
    }
    const OdUInt32 n = b.bitLong();
    const OdUInt32 nb = (flags & kLwBulges) ? b.bitLong() : 0;
    const OdUInt32 nw = (flags & kLwWidths) ? b.bitLong() : 0;
    // Tested before the counts are used, because a failed read returns 0.
    if (!b.ok()) return failAt(OD_T("the polyline's data ends early"));
    // Each point takes at least 4 bits, each bulge 2, each width pair 4.
    const size_t left = b.bitsLeft();
    // Done before any resize, so the vectors stay in proportion to the data. With 100 bits left,
    // at most 25 points, 50 bulges or 25 width pairs pass.
    if (n == 0 || n > left / 4 || nb > left / 2 || nw > left / 4) {
      OdString w;
      w.format(OD_T("polyline counts %u, %u, %u do not fit its data"), unsigned(n), unsigned(nb),
               unsigned(nw));
      return failAt(w);
    }
    const auto finite = [](double v) { return std::isfinite(v); };
    bool pointsFinite = true, bulgesFinite = true, widthsValid = true;
    // Shrinking to zero keeps the vector's capacity, so later polylines can reuse it.
    pl.points.resize(keep ? n : 0);
    OdGePoint2d last;
    for (OdUInt32 i = 0; i < n; ++i) {
      if (i == 0) {
        const double x = b.rawDouble(), y = b.rawDouble();
        last.set(x, y);
      } else {
        const double x = b.defaultDouble(last.x);
        const double y = b.defaultDouble(last.y);
        last.set(x, y);
      }
      // Stops at once when data runs out. The bulge and width loops run on, reading zeros, and are
      // covered by the single test after them.
      if (!b.ok()) return failAt(OD_T("the polyline's data ends early"));
      pointsFinite = pointsFinite && finite(last.x) && finite(last.y);
      if (keep) pl.points[i] = last;
    }
    pl.bulges.resize(keep ? nb : 0);
    for (OdUInt32 i = 0; i < nb; ++i) {
      const double v = b.bitDouble();
      bulgesFinite = bulgesFinite && finite(v);
      if (keep) pl.bulges[i] = v;
    }
    pl.startWidths.resize(keep ? nw : 0);
    pl.endWidths.resize(keep ? nw : 0);
    for (OdUInt32 i = 0; i < nw; ++i) {
      const double s = b.bitDouble(), e = b.bitDouble();
      // Remembered rather than reported here, so that data ending early is always named first.
      widthsValid = widthsValid && finite(s) && finite(e) && s >= 0 && e >= 0;
      if (keep) {
        pl.startWidths[i] = s;
        pl.endWidths[i] = e;
      }
    }
    if (!b.ok()) return failAt(OD_T("the polyline's data ends early"));
    if (!pointsFinite) return failAt(OD_T("a point that is not finite"));
    if (!bulgesFinite) return failAt(OD_T("a bulge that is not finite"));
    if (!widthsValid) return failAt(OD_T("a width that is not a finite positive number"));
    // BitReader does not note such values as d() does, so the normal is tested here. It need not
    // be of unit length, only not zero.
    if (!finite(pl.normalVector.x) || !finite(pl.normalVector.y) || !finite(pl.normalVector.z) ||
        pl.normalVector.length() == 0.0)
      return failAt(OD_T("a normal that is not a direction"));
    pl.closedFlag = (flags & 512) != 0;  // DWG's closed flag, from other writers
    setFill();
    if (m_pGeom) m_pGeom->pline(pl);
    return true;
  }

  const OdUInt8* m_data;
  size_t m_size;
  OdGiGeometry* m_pGeom = nullptr;
  OdGiSubEntityTraits* m_pTraits = nullptr;
  const OdUInt8* m_p = nullptr;
  const OdUInt8* m_end = nullptr;
  OdUInt32 m_index = 0;
  // This flag and the next are never cleared, and a fault ends the walk, so each Decoder serves
  // one run.
  bool m_short = false;
  bool m_notFinite = false;
  // Set by a fill command and used up by setFill().
  bool m_fill = false;
  bool m_keepLabel = false;
  StoredPolyline m_polyline;          // the lightweight polyline being drawn
  std::vector<OdGePoint3d> m_points;  // the points of the polyline or polygon being drawn
  OdString m_why;
  OdString m_label;
};

}  // namespace

OdResult odGiCheckProxyGraphics(const OdUInt8* data, size_t size, OdString* pWhy) {
  Decoder dec(data, size);
  if (dec.run(nullptr, nullptr)) return eOk;
  // Written only on failure; on success the caller's string is left as it was.
  if (pWhy) *pWhy = dec.why();
  return eBadFileFormat;
}

OdString odGiProxyGraphicsLabel(const OdUInt8* data, size_t size) {
  Decoder dec(data, size);
  // The whole stream must be valid: a label found ahead of a later fault is not returned.
  return dec.run(nullptr, nullptr, true) ? dec.label() : OdString();
}

OdResult odGiDrawProxyGraphics(const OdUInt8* data, size_t size, OdGiGeometry& geometry,
                               OdGiSubEntityTraits& traits, OdString* pWhy) {
  // A first pass without a geometry, because the drawing pass issues shapes as it goes and could
  // not take back those drawn before a fault.
  const OdResult res = odGiCheckProxyGraphics(data, size, pWhy);
  if (res != eOk) return res;
  Decoder dec(data, size);
  // The result needs no test: the same bytes have just passed the same checks.
  dec.run(&geometry, &traits);
  return eOk;
}
