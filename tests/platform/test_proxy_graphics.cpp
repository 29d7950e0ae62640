// Proxy graphics: the encoding draw context against the decoder, damaged streams, and drawing
// files that keep the graphics of proxies byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiles.h"
#include "DbProxyEntity.h"
#include "Gi/GiPolyline.h"
#include "Gi/GiProxyGraphics.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"

namespace {

// Runs one drawing function against two contexts: a writer that turns the calls into bytes and a
// recorder that lists them as records. Decoding the bytes into a second recorder must give the
// same records. A fixed sample stream is then cut short or edited at known offsets, and it must be
// refused with a reason that fits the damage. The later tests put such streams into a proxy entity
// and follow them through saving, reading and DXF export. An edited drawing file needs its
// trailing checksum renewed before it is read.
typedef std::vector<OdUInt8> Bytes;

// A lightweight polyline given by its vertices.
class TestPline : public OdGiPolyline {
 public:
  // The bulge and both widths belong to the segment that leaves the vertex. The tests fill this
  // struct by position, so the order of the fields must stay.
  struct Vertex {
    double x, y, bulge, startWidth, endWidth;
  };
  TestPline(std::vector<Vertex> v, bool closed) : m_v(std::move(v)), m_closed(closed) {}
  unsigned int numVerts() const override { return static_cast<unsigned>(m_v.size()); }
  bool isClosed() const override { return m_closed; }
  OdGeVector3d normal() const override { return OdGeVector3d(0, 0, 1); }
  double elevation() const override { return 0.0; }
  double thickness() const override { return 0.0; }
  // Zero here together with hasWidth() returning true means that the widths have to be fetched
  // vertex by vertex.
  double getConstantWidth() const override { return 0.0; }
  bool hasWidth() const override { return true; }
  bool hasBulges() const override { return true; }
  // There is no range check: i must be below numVerts().
  void getPointAt(unsigned int i, OdGePoint2d& p) const override { p.set(m_v[i].x, m_v[i].y); }
  double getBulgeAt(unsigned int i) const override { return m_v[i].bulge; }
  void getWidthsAt(unsigned int i, double& s, double& e) const override {
    s = m_v[i].startWidth;
    e = m_v[i].endWidth;
  }

 private:
  std::vector<Vertex> m_v;
  bool m_closed;
};

// Draws the same primitives into a context; the traits are set through the context's own.
typedef std::function<void(OdGiBaseContext&)> Drawing;

Bytes encode(const Drawing& draw) {
  OdGiProxyGraphicsWriter w;
  draw(w);
  // One local array supplies both begin and end, so the two iterators belong to the same buffer,
  // and the result no longer depends on the writer.
  const OdBinaryData b = w.bytes();
  return Bytes(b.begin(), b.end());
}

// Decodes into a recorder whose traits start from the defaults.
std::vector<OdGiRecord> decode(const Bytes& bytes) {
  // The recorder is the target and also owns the traits the decoder sets, so a colour read from
  // the bytes shows in the records drawn after it.
  OdGiRecorder rec;
  OdString why;
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failure the
  // records are still returned, and the callers' own ASSERT on their number stops the test.
  EXPECT_EQ(odGiDrawProxyGraphics(bytes.data(), bytes.size(), rec, rec.traits(), &why), eOk)
      << why.toUtf8();
  return rec.records();
}

// Gives the expected records by skipping the bytes altogether: the same calls go straight to a
// recorder.
std::vector<OdGiRecord> direct(const Drawing& draw) {
  OdGiRecorder rec;
  draw(rec);
  return rec.records();
}

// The first corner is not repeated at the end. As a polyline these points are three sides of the
// square; as a polygon the fourth side is implied.
const OdGePoint3d kSquare[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

// One drawing under a readable name, which also becomes part of the test's name.
struct CodecCase {
  const char* name;
  Drawing draw;
};

const CodecCase kCodecCases[] = {
    {"circle in a colour",
     [](OdGiBaseContext& c) {
       c.traits().setColor(3);
       c.circle(OdGePoint3d(1.5, -2, 0), 4.25, OdGeVector3d(0, 0, 1));
     }},
    {"filled circle and an unfilled one after it",
     [](OdGiBaseContext& c) {
       c.traits().setFillType(kOdGiFillAlways);
       c.circle(OdGePoint3d(0, 0, 0), 1, OdGeVector3d(0, 0, 1));
       // Turning the fill off again must reach the stream too. If only the first change were
       // written, the second circle would come back filled.
       c.traits().setFillType(kOdGiFillNever);
       c.circle(OdGePoint3d(5, 0, 0), 1, OdGeVector3d(0, 0, 1));
     }},
    {"arc sector, filled",
     [](OdGiBaseContext& c) {
       c.traits().setFillType(kOdGiFillAlways);
       // The sweep is negative, so a codec that loses the sign or swaps the ends of the arc is
       // noticed.
       c.circularArc(OdGePoint3d(2, 3, 0), 5, OdGeVector3d(0, 0, 1), OdGeVector3d(0, 1, 0), -1.25,
                     kOdGiArcSector);
     }},
    {"polyline with a line weight",
     [](OdGiBaseContext& c) {
       c.traits().setLineWeight(OdDb::kLnWt050);
       c.polyline(4, kSquare);
     }},
    {"filled polygon, colours by layer and by block",
     [](OdGiBaseContext& c) {
       c.traits().setColor(kOdGiColorByLayer);
       c.traits().setFillType(kOdGiFillAlways);
       c.polygon(4, kSquare);
       c.traits().setColor(kOdGiColorByBlock);
       c.traits().setFillType(kOdGiFillNever);
       // Uses the first three corners only, a triangle, so this record differs from the one before
       // in its points as well as in its traits.
       c.polygon(3, kSquare);
     }},
    {"text outside the basic plane of Unicode",
     [](OdGiBaseContext& c) {
       c.traits().setColor(5);
       // The direction has length 1 (0.36 + 0.64), so it stays the same even if it is normalised
       // on the way. The last character needs two units in UTF-16, which tests more than one unit
       // per character.
       c.text(OdGePoint3d(1, 2, 0), OdGeVector3d(0, 0, 1), OdGeVector3d(0.6, 0.8, 0), 2.5, 0.8, 0.1,
              OdString(L"Tisch é 注 😀"));
     }},
    {"empty text",
     [](OdGiBaseContext& c) {
       // A text of no characters must still arrive as one record and not vanish.
       c.text(OdGePoint3d(0, 0, 0), OdGeVector3d(0, 0, 1), OdGeVector3d(1, 0, 0), 1, 1, 0,
              OdString());
     }},
};

class ProxyGraphicsCodec : public ::testing::TestWithParam<CodecCase> {};
// The name function turns each case's description into a name GoogleTest accepts, which may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Primitives, ProxyGraphicsCodec, ::testing::ValuesIn(kCodecCases),
                         [](const ::testing::TestParamInfo<CodecCase>& info) {
                           std::string n;
                           // Each other character becomes one underscore, so "arc sector, filled"
                           // gives "arc_sector__filled". Two descriptions that differ only in
                           // punctuation would collide, and names must be unique. The cast keeps
                           // isalnum from getting a negative value.
                           for (const char* p = info.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// What was drawn into the writer comes out of the decoder as the same primitives with the same
// colour, fill and line weight.
TEST_P(ProxyGraphicsCodec, DecodesToWhatWasDrawn) {
  const Bytes bytes = encode(GetParam().draw);
  ASSERT_FALSE(bytes.empty());
  // Commands are padded to whole 32-bit words, even after a text of odd length.
  ASSERT_EQ(bytes.size() % 4, 0u);
  const std::vector<OdGiRecord> want = direct(GetParam().draw);
  const std::vector<OdGiRecord> got = decode(bytes);
  // Fatal, because the loop below indexes want by the positions of got.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // Adds the expected record to the messages of the failures in this round, since the bare
    // values would not tell which primitive was wrong.
    SCOPED_TRACE(want[i].describe());
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].traits.color, want[i].traits.color);
    EXPECT_EQ(got[i].traits.fillType, want[i].traits.fillType);
    EXPECT_EQ(got[i].traits.lineWeight, want[i].traits.lineWeight);
    EXPECT_EQ(got[i].center, want[i].center);
    // Doubles are compared exactly on purpose: the stream has to carry their bits, not an
    // approximation. Fields that a kind of record does not use have to agree as well.
    EXPECT_EQ(got[i].radius, want[i].radius);
    EXPECT_EQ(got[i].startVector, want[i].startVector);
    EXPECT_EQ(got[i].sweepAngle, want[i].sweepAngle);
    EXPECT_EQ(got[i].arcType, want[i].arcType);
    EXPECT_EQ(got[i].points, want[i].points);
    EXPECT_EQ(got[i].position, want[i].position);
    EXPECT_EQ(got[i].direction, want[i].direction);
    EXPECT_EQ(got[i].height, want[i].height);
    EXPECT_EQ(got[i].widthFactor, want[i].widthFactor);
    EXPECT_EQ(got[i].oblique, want[i].oblique);
    EXPECT_EQ(got[i].text, want[i].text);
  }
}

// A closed polyline with arcs and widths comes back open, its first vertex repeated at the end,
// with every bulge and width; a drawn range keeps only its vertices.
TEST(ProxyGraphics, LightweightPolylinesKeepBulgesAndWidths) {
  // Three vertices with different bulges and widths, so that a value shifted to a neighbouring
  // vertex shows up.
  const TestPline pl({{0, 0, 0.5, 1, 2}, {10, 0, 0, 2, 2}, {10, 5, -0.25, 0, 3}}, true);
  const Bytes whole = encode([&](OdGiBaseContext& c) { c.pline(pl); });
  std::vector<OdGiRecord> got = decode(whole);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].kind, OdGiRecord::kPline);
  // Closing is expressed by the extra vertex, so the flag must be off; with both, the outline
  // would be closed twice.
  EXPECT_FALSE(got[0].closed);
  ASSERT_EQ(got[0].points2d.size(), 4u);
  EXPECT_EQ(got[0].points2d[3], OdGePoint2d(0, 0));
  EXPECT_EQ(got[0].points2d[2], OdGePoint2d(10, 5));
  // The repeated vertex brings its own bulge and widths along: 0.5 at index 0 appears again at
  // index 3, just as the widths 1 and 2 do below.
  EXPECT_EQ(got[0].bulges, (std::vector<double>{0.5, 0, -0.25, 0.5}));
  EXPECT_EQ(got[0].startWidths, (std::vector<double>{1, 2, 0, 1}));
  EXPECT_EQ(got[0].endWidths, (std::vector<double>{2, 2, 3, 2}));

  // The arguments are the first vertex and the number of segments. One segment from vertex 1 needs
  // vertices 1 and 2, hence two points.
  const Bytes part = encode([&](OdGiBaseContext& c) { c.pline(pl, 1, 1); });
  got = decode(part);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].points2d.size(), 2u);
  EXPECT_EQ(got[0].points2d[0], OdGePoint2d(10, 0));
  EXPECT_EQ(got[0].points2d[1], OdGePoint2d(10, 5));
}

// Vertices are packed as bits: whatever bit a polyline's data ends on, its last values (whose
// low bits are not zero here) come back exactly.
TEST(ProxyGraphics, PolylineValuesComeBackExactlyWhateverBitTheyEndOn) {
  // Each added vertex changes the number of bits used, so the data ends at different places within
  // a byte. A single vertex is a legal polyline here as well.
  for (int n = 1; n <= 9; ++n) {
    std::vector<TestPline::Vertex> v;
    for (int i = 0; i < n; ++i) {
      // For i = 0 this is about 0.4333: x is 0.4333, y is 1.3, the bulge and start width are 0 and
      // the end width is 0.0394. For i = 1 and 2 x is 7.0 both times, which gives the repeated
      // coordinate.
      const double a = 0.1 * (i + 1) + 1.0 / 3.0;
      // Repeated coordinates and zero widths take two bits each, the rest 66.
      v.push_back({i % 3 == 0 ? a : 7.0, a * 3, i % 2 ? -a / 7 : 0.0, i % 4 ? a / 9 : 0.0, a / 11});
    }
    const TestPline pl(v, false);
    const std::vector<OdGiRecord> got = decode(encode([&](OdGiBaseContext& c) { c.pline(pl); }));
    ASSERT_EQ(got.size(), 1u) << n;
    ASSERT_EQ(got[0].points2d.size(), v.size()) << n;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(got[0].points2d[i], OdGePoint2d(v[i].x, v[i].y)) << n << " " << i;
      EXPECT_EQ(got[0].bulges[i], v[i].bulge) << n << " " << i;
      EXPECT_EQ(got[0].startWidths[i], v[i].startWidth) << n << " " << i;
      EXPECT_EQ(got[0].endWidths[i], v[i].endWidth) << n << " " << i;
    }
  }
}

// Several loops become one outline that the even-odd rule fills as the loops.
TEST(ProxyGraphics, APolyPolygonBecomesOneOutlineThroughEveryLoop) {
  const OdGePoint3d pts[7] = {{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0},
                              {3, 3, 0}, {6, 3, 0}, {6, 6, 0}};
  // The sizes split pts in order: the first four points are the outer square, the last three the
  // triangle inside it. Their sum must be the number of points.
  const OdInt32 sizes[2] = {4, 3};
  const std::vector<OdGiRecord> got =
      decode(encode([&](OdGiBaseContext& c) { c.polyPolygon(2, sizes, pts); }));
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].kind, OdGiRecord::kPolygon);
  // Ten points: the square closed by its first corner, the triangle closed by its own, then back
  // to the start. The link between pts[0] and pts[4] is walked once each way, so it cancels out
  // under the even-odd rule.
  const std::vector<OdGePoint3d> want = {pts[0], pts[1], pts[2], pts[3], pts[0],
                                         pts[4], pts[5], pts[6], pts[4], pts[0]};
  EXPECT_EQ(got[0].points, want);
}

// A writer that got no calls gives zero bytes and not a bare header, and the check accepts a null
// pointer with length 0 as a sound, empty stream.
TEST(ProxyGraphics, NothingDrawnIsNoBytesAndDrawsNothing) {
  OdGiProxyGraphicsWriter w;
  EXPECT_TRUE(w.bytes().isEmpty());
  EXPECT_EQ(odGiCheckProxyGraphics(nullptr, 0), eOk);
}

// ---- damaged streams ----------------------------------------------------------------------

void setU32(Bytes& b, size_t at, OdUInt32 v) {
  // Lowest byte first whatever the machine: 0x40000000 is stored as 00 00 00 40. The caller makes
  // sure that at + 4 lies within the buffer.
  for (int i = 0; i < 4; ++i) b[at + i] = OdUInt8(v >> (8 * i));
}

// A stream that mixes plain commands, bit-packed polyline data and text. The damage test below
// computes offsets from the order of these calls: the colour and then the polyline must stay
// first.
Bytes sample() {
  const TestPline pl({{0, 0, 0.5, 1, 2}, {10, 0, 0, 2, 2}}, false);
  return encode([&](OdGiBaseContext& c) {
    c.traits().setColor(1);
    c.polyline(4, kSquare);
    c.pline(pl);
    c.text(OdGePoint3d(0, 0, 0), OdGeVector3d(0, 0, 1), OdGeVector3d(1, 0, 0), 1, 1, 0,
           OdString(L"abc"));
  });
}

TEST(ProxyGraphics, EveryTruncationIsRefused) {
  const Bytes good = sample();
  ASSERT_EQ(odGiCheckProxyGraphics(good.data(), good.size()), eOk);
  // Starts at 1, since a stream of no bytes is valid, and stops before the full size, which was
  // just accepted.
  for (size_t n = 1; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
    // Also with the total corrected, so that only the commands are short.
    for (bool fixTotal : {false, true}) {
      // The total is the first 32-bit word, so it can only be rewritten once four bytes are there.
      // Below that both rounds test the same bytes.
      if (fixTotal && n >= 4) setU32(cut, 0, static_cast<OdUInt32>(n));
      OdString why;
      EXPECT_EQ(odGiCheckProxyGraphics(cut.data(), cut.size(), &why), eBadFileFormat)
          << n << (fixTotal ? " (total corrected)" : "");
      EXPECT_FALSE(why.isEmpty());
    }
  }
}

TEST(ProxyGraphics, DamagedCountsAndValuesAreRefusedAndDrawNothing) {
  const Bytes good = sample();
  // Offsets: stream header 8; colour 12 bytes, line weight 12, then the polyline command.
  const size_t polylineAt = 8 + 12 + 12;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The words are a piece of the expected reason. They show that the damage was found by the check
  // meant for it and not by another one further on.
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
    const char* words;
  };
  // The edits rely on the layout of a command: its size comes first, a polyline's point count 8
  // bytes in and the first coordinate 12 bytes in. 110 leaves a remainder of 2 when divided by 4,
  // while 0x7FFFFFF0 is a multiple of 4, so only the comparison with the end can catch it. At 24
  // bytes a point, 0x10000000 points would need more than 6 GB, so the count must be compared with
  // the command's size first.
  const Case cases[] = {
      {"total that is not the size", [](Bytes& b) { setU32(b, 0, OdUInt32(b.size() + 4)); },
       "announce"},
      {"huge command count", [](Bytes& b) { setU32(b, 4, 0x40000000u); }, "command count"},
      {"command size not a multiple of 4", [=](Bytes& b) { setU32(b, polylineAt, 110); },
       "bad size"},
      {"command size past the end", [=](Bytes& b) { setU32(b, polylineAt, 0x7FFFFFF0u); },
       "bad size"},
      {"huge point count", [=](Bytes& b) { setU32(b, polylineAt + 8, 0x10000000u); },
       "point count"},
      {"no points", [=](Bytes& b) { setU32(b, polylineAt + 8, 0); }, "point count"},
      {"a coordinate that is not a number",
       [=](Bytes& b) { std::memcpy(&b[polylineAt + 12], &nan, 8); }, "finite"},
      {"colour out of range", [](Bytes& b) { setU32(b, 8 + 8, 300); }, "colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a sound copy, so that damages do not add up.
    Bytes b = good;
    c.edit(b);
    OdString why;
    EXPECT_EQ(odGiCheckProxyGraphics(b.data(), b.size(), &why), eBadFileFormat);
    // find returns -1 when the words are missing.
    EXPECT_NE(why.find(OdString::fromUtf8(c.words)), -1) << why.toUtf8();
    // The draw call gets the same bytes without a check before it, so it has to find the damage
    // itself, before its first primitive.
    OdGiRecorder rec;
    EXPECT_EQ(odGiDrawProxyGraphics(b.data(), b.size(), rec, rec.traits()), eBadFileFormat);
    EXPECT_TRUE(rec.empty()) << "a damaged stream draws nothing, not a part";
  }
}

// Faulty values of a lightweight polyline, alone and together: checking tells the first fault
// in the order points, bulges, widths, and drawing a faulty one draws nothing.
TEST(ProxyGraphics, FaultyPolylineValuesAreToldInOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  using V = TestPline::Vertex;
  struct Case {
    const char* name;
    std::vector<V> vertices;
    const char* words;  // null: the polyline is sound
  };
  // The last two rows fix the order. With a negative width at the first vertex and an infinite
  // bulge at the second, the bulge is told. With a bad bulge and width at the first vertex and a
  // bad point at the second, the point is told. So all points are checked before any bulge, and
  // all bulges before any width.
  const Case cases[] = {
      {"sound", {{0, 0, 0.5, 1, 2}, {10, 0, 0, 2, 2}, {10, 5, -1, 0, 0}}, nullptr},
      {"a later point not a number", {{0, 0, 0, 0, 0}, {nan, 1, 0, 0, 0}}, "a point"},
      {"an infinite first point", {{inf, 0, 0, 0, 0}, {1, 1, 0, 0, 0}}, "a point"},
      {"a bulge not a number", {{0, 0, 0, 0, 0}, {1, 1, nan, 0, 0}}, "a bulge"},
      {"a negative start width", {{0, 0, 0, -1, 0}, {1, 1, 0, 0, 0}}, "a width"},
      {"an infinite end width", {{0, 0, 0, 0, 0}, {1, 1, 0, 0, inf}}, "a width"},
      {"bad widths and bulges", {{0, 0, 0, -1, 0}, {1, 1, inf, 0, 0}}, "a bulge"},
      {"a bad point before everything else", {{0, 0, nan, -1, 0}, {1, nan, 0, 0, 0}}, "a point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestPline pl(c.vertices, false);
    // The writer does not judge the values it is given, which is what lets it produce the faulty
    // streams here.
    const Bytes b = encode([&](OdGiBaseContext& ctx) { ctx.pline(pl); });
    OdString why;
    OdGiRecorder rec;
    // The sound polyline is the counterproof: without it, a check that refuses every polyline
    // would pass this test.
    if (!c.words) {
      EXPECT_EQ(odGiCheckProxyGraphics(b.data(), b.size(), &why), eOk) << why.toUtf8();
      ASSERT_EQ(odGiDrawProxyGraphics(b.data(), b.size(), rec, rec.traits()), eOk);
      EXPECT_FALSE(rec.empty());
      continue;
    }
    EXPECT_EQ(odGiCheckProxyGraphics(b.data(), b.size(), &why), eBadFileFormat);
    EXPECT_NE(why.find(OdString::fromUtf8(c.words)), -1) << why.toUtf8();
    EXPECT_EQ(odGiDrawProxyGraphics(b.data(), b.size(), rec, rec.traits()), eBadFileFormat);
    EXPECT_TRUE(rec.empty());
  }
}

// ---- drawing files ------------------------------------------------------------------------

OdDbProxyClassInfo goneClass() {
  // The names return in later assertions: GoneShape in error descriptions and exploded entities,
  // GONESHAPE as the entity's name in DXF.
  OdDbProxyClassInfo info;
  info.className = OD_T("GoneShape");
  info.dxfName = OD_T("GONESHAPE");
  info.appName = OD_T("GoneApp");
  info.proxyFlags = 1;
  return info;
}

// A drawing with one proxy of a class nobody registered, carrying graphics.
OdDbDatabasePtr drawingWithProxy(const Bytes& graphics) {
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  OdDbProxyEntityPtr pProxy = OdDbProxyEntity::createObject();
  pProxy->setClassInfo(goneClass());
  OdBinaryData g;
  g.resize(static_cast<unsigned>(graphics.size()));
  // An empty vector may give a null data pointer, which memcpy must not get even for a length of
  // 0. The proxy then simply carries empty graphics.
  if (!graphics.empty()) std::memcpy(g.asArrayPtr(), graphics.data(), graphics.size());
  pProxy->setProxyGraphics(g);
  pDb->addEntity(pProxy, pDb->getModelSpaceId());
  return pDb;
}

// Gives the whole file in memory. A failure to write is reported here, and the caller goes on with
// whatever was written.
Bytes save(OdDbDatabase* pDb) {
  Bytes out;
  OdString why;
  EXPECT_EQ(odWriteDatabase(pDb, out, &why), eOk) << why.toUtf8();
  return out;
}

void fixChecksum(Bytes& b) {
  // The last four bytes hold the CRC-32 of everything before them. This must be the last edit, and
  // it uses the current size, so it also works after bytes were erased.
  setU32(b, b.size() - 4, odCrc32(b.data(), b.size() - 4));
}

// Gives the offset of needle only if it occurs exactly once. None and several both give npos,
// because an edit at an uncertain place could damage something else than the graphics.
size_t findOnce(const Bytes& hay, const Bytes& needle) {
  size_t found = std::string::npos;
  // Adding on the left avoids a subtraction that would wrap around when needle is longer than hay.
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<long>(i))) {
      if (found != std::string::npos) return std::string::npos;
      found = i;
    }
  return found;
}

TEST(ProxyGraphicsFiles, AProxyKeepsItsGraphicsByteForByteAndDrawsThem) {
  const Bytes graphics = sample();
  const Bytes first = save(drawingWithProxy(graphics));
  ASSERT_FALSE(first.empty());
  // Bytes 10 and 11 are the minor version, low byte first: 1 here, 0 for the file without graphics
  // below.
  EXPECT_EQ(first[10] | (first[11] << 8), 1) << "a file with graphics is format 1.1";

  OdDbDatabasePtr pDb = odReadDatabase(first.data(), first.size());
  const OdDbObjectIdArray ids = pDb->entityIds(pDb->getModelSpaceId());
  ASSERT_EQ(ids.length(), 1u);
  OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(ids[0].openObject().get());
  ASSERT_FALSE(pProxy.isNull());
  EXPECT_EQ(Bytes(pProxy->proxyGraphics().begin(), pProxy->proxyGraphics().end()), graphics);
  OdGiRecorder rec;
  rec.draw(pProxy.get());
  EXPECT_EQ(rec.count(OdGiRecord::kPolyline), 1u);
  EXPECT_EQ(rec.count(OdGiRecord::kPline), 1u);
  EXPECT_EQ(rec.count(OdGiRecord::kText), 1u);
  // The polyline is the first record, and the colour set before it in sample() must apply to it.
  EXPECT_EQ(rec[0].traits.color, 1);
  pProxy.release();
  // This holds only if saving depends on nothing but the content: reading and writing again may
  // not renumber, reorder or stamp anything.
  EXPECT_EQ(save(pDb), first) << "written back byte for byte";

  // Without graphics the file keeps the 1.0 layout.
  const Bytes none = save(drawingWithProxy(Bytes()));
  EXPECT_EQ(none[10] | (none[11] << 8), 0);
}

TEST(ProxyGraphicsFiles, DamagedOrTruncatedGraphicsAreRefusedLikeAnyDamage) {
  const Bytes graphics = sample();
  const Bytes good = save(drawingWithProxy(graphics));
  const size_t at = findOnce(good, graphics);
  ASSERT_NE(at, std::string::npos);
  // The length of the graphics is the 32-bit word just before them.
  const size_t sizeAt = at - 4;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
    const char* words;
  };
  // In "one byte short" the length and the data shrink together, so the file's own record stays
  // consistent and only the total inside the graphics betrays the loss. The version case changes
  // just the minor number and leaves the graphics in place.
  const Case cases[] = {
      {"graphics size past the end", [=](Bytes& b) { setU32(b, sizeAt, 0x7FFFFFF0u); },
       "bytes announced"},
      {"graphics size zero", [=](Bytes& b) { setU32(b, sizeAt, 0); }, "bytes announced"},
      {"graphics one byte short",
       [=](Bytes& b) {
         setU32(b, sizeAt, OdUInt32(graphics.size() - 1));
         b.erase(b.begin() + static_cast<long>(at + graphics.size() - 1));
       },
       "graphics"},
      {"graphics with a huge command count", [=](Bytes& b) { setU32(b, at + 4, 0x40000000u); },
       "command count"},
      {"graphics flag in a 1.0 file", [](Bytes& b) { b[10] = 0; }, "cannot have them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = good;
    c.edit(b);
    // Without this the refusal could come from the checksum and would say nothing about the
    // graphics.
    fixChecksum(b);
    try {
      odReadDatabase(b.data(), b.size(), OD_T("edited.vqd"));
      // Reached only if no exception came; not fatal, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eBadFileFormat);
      EXPECT_NE(e.description().find(OdString::fromUtf8(c.words)), -1) << e.description().toUtf8();
      // The description must name the class too, so that a user can tell which object is damaged.
      EXPECT_NE(e.description().find(OD_T("GoneShape")), -1) << e.description().toUtf8();
    }
  }
}

}  // namespace

namespace {

// The values of one group code in DXF text, in order, from the item "0 start" (of the first
// section or entity of that name) on.
std::vector<std::string> groupValues(const std::string& text, int code, const char* start) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    // The last line may lack a line break; it then ends with the text.
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = nl + 1;
  }
  std::vector<std::string> values;
  bool started = false;
  // DXF is pairs of lines, a code and its value. A single line left over at the end is ignored.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const int c = std::atoi(lines[i].c_str());
    // Once started it runs to the end of the text. With code 0 and start "ENTITIES", the pairs 0
    // SECTION, 2 ENTITIES, 0 LINE give just LINE. The starting pair itself counts if its code is
    // the wanted one.
    if (!started && (c == 0 || c == 2) && lines[i + 1] == start) started = true;
    if (started && c == code) values.push_back(lines[i + 1]);
  }
  return values;
}

// Joins the chunks in order, two digits a byte: "0AFF" gives 10 and 255. An odd last digit is
// dropped, and a character that is not hexadecimal makes stoi throw, which fails the test.
Bytes fromHex(const std::vector<std::string>& chunks) {
  Bytes out;
  for (const std::string& c : chunks)
    for (size_t i = 0; i + 1 < c.size(); i += 2)
      out.push_back(static_cast<OdUInt8>(std::stoi(c.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(ProxyGraphicsDxf, AnEntityCarriesItsGraphicsAsGroups92And310) {
  Bytes graphics;
  {
    OdGiProxyGraphicsWriter w;
    w.label(OdString(L"note-\u00e9"));
    // The segment narrows from width 2 to 0, so exploding it has to give a filled shape besides
    // the polyline.
    const TestPline pl({{0, 0, 0, 2, 0}, {10, 0, 0, 0, 0}}, false);
    w.traits().setColor(1);
    w.pline(pl);
    w.text(OdGePoint3d(1, 2, 0), OdGeVector3d(0, 0, 1), OdGeVector3d(1, 0, 0), 2.5, 1, 0,
           OdString(L"Tisch"));
    w.traits().setFillType(kOdGiFillAlways);
    w.polygon(4, kSquare);
    const OdBinaryData b = w.bytes();
    graphics.assign(b.begin(), b.end());
  }
  EXPECT_EQ(odGiProxyGraphicsLabel(graphics.data(), graphics.size()), OdString(L"note-\u00e9"));
  OdDbDatabasePtr pDb = drawingWithProxy(graphics);
  std::string text;
  OdString why;
  ASSERT_EQ(odWriteDxf(pDb, text, &why), eOk) << why.toUtf8();
  const std::vector<std::string> counts = groupValues(text, 92, "GONESHAPE");
  ASSERT_FALSE(counts.empty());
  // Group 92 is the number of bytes, not of hexadecimal digits, which is twice as large.
  EXPECT_EQ(std::atoi(counts[0].c_str()), static_cast<int>(graphics.size()));
  // The graphics' chunks come before the entity's record (its own 310 chunks after 93).
  const std::vector<std::string> chunks =
      groupValues(text.substr(0, text.find("VQObjectRecord")), 310, "GONESHAPE");
  // 254 digits are 127 bytes, the most one group 310 line may hold.
  for (const std::string& c : chunks) EXPECT_LE(c.size(), 254u);
  EXPECT_EQ(fromHex(chunks), graphics) << "the DXF holds the graphics byte for byte";

  // A complete DXF for other readers: the extents, the line types layers name, a viewport.
  for (const char* name : {"$EXTMIN", "$EXTMAX", "$INSUNITS", "Continuous", "*Active", "VPORT",
                           "LTYPE", "APPID", "VQPROXY"})
    EXPECT_NE(text.find(name), std::string::npos) << name;

  // Exploded: the standard entities of the graphics, with the class, label and handle.
  OdDxfWriteOptions options;
  options.explode = true;
  ASSERT_EQ(odWriteDxf(pDb, text, &why, options), eOk) << why.toUtf8();
  // The second call replaces the text of the first, and the exploded form no longer holds the
  // proxy under its own name.
  EXPECT_EQ(text.find("GONESHAPE"), std::string::npos);
  const std::vector<std::string> types = groupValues(text, 0, "ENTITIES");
  EXPECT_EQ(std::count(types.begin(), types.end(), "LWPOLYLINE"), 1);
  EXPECT_EQ(std::count(types.begin(), types.end(), "TEXT"), 1);
  // The filled square, and the wide segment as a fill as well.
  EXPECT_EQ(std::count(types.begin(), types.end(), "HATCH"), 2);
  const std::vector<std::string> apps = groupValues(text, 1001, "ENTITIES");
  // One application name for each entity: one polyline, one text and two hatches make four.
  EXPECT_EQ(apps, std::vector<std::string>(4, "VQPROXY"));
  const std::vector<std::string> strings = groupValues(text, 1000, "ENTITIES");
  // Two strings for each of the four entities, the class name and then the label, which DXF holds
  // as UTF-8.
  ASSERT_EQ(strings.size(), 8u);
  EXPECT_EQ(strings[0], "GoneShape");
  EXPECT_EQ(strings[1], "note-\xc3\xa9");
  // Group 40 is the start width of a polyline vertex but also the height of a text, so the width
  // is searched for among the values and not expected at a fixed index.
  const std::vector<std::string> widths = groupValues(text, 40, "ENTITIES");
  EXPECT_NE(std::find(widths.begin(), widths.end(), "2.0"), widths.end());
}

}  // namespace
