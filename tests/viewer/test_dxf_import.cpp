// DXF import: what each entity type becomes, colours and layers, blocks, and damaged or hostile
// files refused or bounded with the line at fault.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "DbArc.h"
#include "DbBlockReference.h"
#include "DbCircle.h"
#include "DbEllipse.h"
#include "DbHatch.h"
#include "DbLayerTableRecord.h"
#include "DbLine.h"
#include "DbMText.h"
#include "DbPoint.h"
#include "DbPolyline.h"
#include "DbProxyEntity.h"
#include "DbRay.h"
#include "DbSolid.h"
#include "DbSpline.h"
#include "DbText.h"
#include "DbTrace.h"
#include "DbXline.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "OdFont.h"
#include "RxInit.h"
#include "VqDxfImport.h"

namespace {

// The checks below compare angles in radians, while the DXF text and arc groups give degrees, so a
// rotation of 90 in group 50 is expected as kPi / 2. The ELLIPSE case is the exception: its groups
// 41 and 42 are already radians.
const double kPi = 3.14159265358979323846;

// DXF text from alternating group codes and values.
std::string dxfText(std::initializer_list<const char*> items) {
  std::string out;
  for (const char* item : items) {
    // Each item takes one line, so a list needs an even number of items to keep codes and values
    // paired. A missing item would shift all that follows, and the line numbers that the refusal
    // cases expect count these lines.
    out += item;
    out += "\n";
  }
  return out;
}

// A file with one ENTITIES section holding the given items.
std::string withEntities(const std::string& entities, const std::string& before = std::string()) {
  return before + dxfText({"0", "SECTION", "2", "ENTITIES"}) + entities +
         dxfText({"0", "ENDSEC", "0", "EOF"});
}

// The outcome of one import. A test keeps it in a local variable while it looks at entities, since
// they belong to the drawing that `db` holds.
struct Imported {
  OdDbDatabasePtr db;
  VqDxfImportReport report;
  // Opens the model space entities anew at each call and returns them in the order of their ids,
  // which the tests rely on when they index the result. The casts are not checked here, so a
  // caller that needs a certain entity tests it for null.
  std::vector<OdDbEntityPtr> model() const {
    std::vector<OdDbEntityPtr> out;
    for (const OdDbObjectId& id : db->entityIds(db->getModelSpaceId()))
      out.push_back(OdDbEntity::cast(id.openObject().get()));
    return out;
  }
};

// Initializes the runtime itself, so a test can run alone or in any order. An OdError from the
// importer passes through: refusal() catches it, and in a test that expects success it ends that
// test as a failure.
Imported import(const std::string& text, const VqDxfLimits& limits = VqDxfLimits()) {
  odrxInitialize();
  Imported r;
  // The text comes from memory, so "test.dxf" names no file on disk. It is the label that the
  // importer puts at the head of its messages, and ImportRefuses checks for it there.
  r.db = vqImportDxf(text, OD_T("test.dxf"), &r.report, limits);
  return r;
}

// The message of the refusal of a text, or "" when it was imported.
std::string refusal(const std::string& text, const VqDxfLimits& limits = VqDxfLimits()) {
  // Only OdError is caught. An exception of another type leaves this function and fails the
  // calling test, so a damaged file has to be refused in the importer's own way.
  try {
    import(text, limits);
  } catch (const OdError& e) {
    // The code is checked with EXPECT, so a wrong code is recorded as a failure and the message is
    // still returned for the caller to compare.
    EXPECT_EQ(e.code(), eBadFileFormat) << e.what();
    return e.what();
  }
  return std::string();
}

// ---- one entity of each type ------------------------------------------------------------------

struct EntityCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique among the cases.
  const char* name;
  // The groups of the entity alone; the test body wraps them in a section with withEntities().
  std::string items;
  // Gets the first imported entity, already known not to be null. It returns void because the
  // ASSERT macros need that; a failing ASSERT leaves only this function, not the test body.
  std::function<void(const OdDbEntity*)> check;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const EntityCase& c, std::ostream* os) {
  *os << c.name;
}

class ImportEntity : public ::testing::TestWithParam<EntityCase> {};

TEST_P(ImportEntity, BecomesThePlatformEntity) {
  const Imported r = import(withEntities(GetParam().items));
  // Checked first and fatally, so that an entity the importer skipped shows up with its type and
  // count rather than as an empty model space.
  ASSERT_EQ(r.report.skippedCount(), 0) << r.report.skippedLine();
  const std::vector<OdDbEntityPtr> ents = r.model();
  // At least one entity is enough, because only the first is handed to the check.
  ASSERT_GE(ents.size(), 1u);
  ASSERT_FALSE(ents[0].isNull());
  GetParam().check(ents[0].get());
}

// Passes when the 3D distance is strictly below `eps`. A failure is reported at the line inside
// this function, so the message prints both points to help find the comparison that failed.
void near(const OdGePoint3d& a, const OdGePoint3d& b, double eps = 1e-9) {
  EXPECT_LT(a.distanceTo(b), eps) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                  << ", " << b.y << ", " << b.z << ")";
}

// One row for each kind of entity. Groups that a row leaves out, such as most layers and Z
// coordinates, fall back to their defaults, so these rows cover those defaults too.
INSTANTIATE_TEST_SUITE_P(
    Types, ImportEntity,
    ::testing::Values(
        EntityCase{"Line",
                   dxfText({"0", "LINE", "8", "0", "10", "1", "20", "2", "30", "0", "11", "4", "21",
                            "6", "31", "0"}),
                   [](const OdDbEntity* e) {
                     // The smart pointer that cast() returns is gone after this statement. The raw
                     // pointer stays usable because the vector in the test body holds the entity
                     // until the check returns.
                     const OdDbLine* l = OdDbLine::cast(e).get();
                     ASSERT_NE(l, nullptr);
                     near(l->startPoint(), {1, 2, 0});
                     near(l->endPoint(), {4, 6, 0});
                   }},
        EntityCase{"Point", dxfText({"0", "POINT", "10", "3", "20", "4"}),
                   [](const OdDbEntity* e) {
                     ASSERT_NE(OdDbPoint::cast(e).get(), nullptr);
                     near(OdDbPoint::cast(e)->position(), {3, 4, 0});
                   }},
        EntityCase{"Circle", dxfText({"0", "CIRCLE", "10", "5", "20", "5", "40", "2.5"}),
                   [](const OdDbEntity* e) {
                     ASSERT_NE(OdDbCircle::cast(e).get(), nullptr);
                     EXPECT_DOUBLE_EQ(OdDbCircle::cast(e)->radius(), 2.5);
                   }},
        // An arc with the extrusion turned down: its centre is in the mirrored plane.
        EntityCase{"ArcMirrored",
                   dxfText({"0", "ARC", "10", "5", "20", "1", "40", "1", "50", "0", "51", "90",
                            "210", "0", "220", "0", "230", "-1"}),
                   [](const OdDbEntity* e) {
                     const OdDbArc* a = OdDbArc::cast(e).get();
                     ASSERT_NE(a, nullptr);
                     // With the normal (0, 0, -1) the arbitrary axis rule of DXF gives the plane
                     // an X axis of (-1, 0, 0) and leaves Y as it is, so the centre (5, 1) of the
                     // file is (-5, 1) in world coordinates.
                     near(a->center(), {-5, 1, 0});
                     OdGePoint3d start;
                     ASSERT_EQ(a->getStartPoint(start), eOk);
                     // The start angle 0 is measured in the same mirrored plane: (5 + 1, 1) there
                     // becomes (-6, 1) in the world. An import that moved the centre but kept the
                     // angles in the world's plane would give (-4, 1).
                     near(start, {-6, 1, 0});
                   }},
        EntityCase{"EllipticalArc",
                   dxfText({"0", "ELLIPSE", "10", "0", "20", "0", "11", "4", "21", "0", "40", "0.5",
                            "41", "0", "42", "1.5707963267948966"}),
                   [](const OdDbEntity* e) {
                     const OdDbEllipse* el = OdDbEllipse::cast(e).get();
                     ASSERT_NE(el, nullptr);
                     EXPECT_DOUBLE_EQ(el->radiusRatio(), 0.5);
                     OdGePoint3d end;
                     ASSERT_EQ(el->getEndPoint(end), eOk);
                     // The major half axis is 4 along X and the ratio 0.5 makes the minor one 2.
                     // The end parameter is a quarter turn, so the end point is (4 cos 90, 2 sin
                     // 90) = (0, 2).
                     near(end, {0, 2, 0});
                   }},
        EntityCase{
            "LightweightPolylineWithBulgesAndWidths",
            dxfText({"0",  "LWPOLYLINE", "90", "3", "70", "1",  "10", "0", "20", "0",  "40", "1",
                     "41", "2",          "42", "1", "10", "10", "20", "0", "10", "10", "20", "10"}),
            [](const OdDbEntity* e) {
              const OdDbPolyline* p = OdDbPolyline::cast(e).get();
              ASSERT_NE(p, nullptr);
              ASSERT_EQ(p->numVerts(), 3u);
              EXPECT_TRUE(p->isClosed());
              // Groups 40, 41 and 42 apply to the vertex whose group 10 came before them, here the
              // first. A bulge is the tangent of a quarter of the arc's angle, so 1 stands for a
              // half circle.
              EXPECT_DOUBLE_EQ(p->getBulgeAt(0), 1.0);
              double w0, w1;
              p->getWidthsAt(0, w0, w1);
              EXPECT_DOUBLE_EQ(w0, 1.0);
              EXPECT_DOUBLE_EQ(w1, 2.0);
            }},
        EntityCase{"OldStylePolyline",
                   dxfText({"0",  "POLYLINE", "66", "1",      "70", "1", "40", "0.5",
                            "41", "0.5",      "0",  "VERTEX", "10", "0", "20", "0",
                            "42", "-0.5",     "0",  "VERTEX", "10", "5", "20", "0",
                            "0",  "VERTEX",   "10", "5",      "20", "5", "0",  "SEQEND"}),
                   [](const OdDbEntity* e) {
                     const OdDbPolyline* p = OdDbPolyline::cast(e).get();
                     ASSERT_NE(p, nullptr);
                     // The three VERTEX records up to SEQEND end up as vertices of one polyline
                     // and not as entities of their own.
                     ASSERT_EQ(p->numVerts(), 3u);
                     EXPECT_TRUE(p->isClosed());
                     EXPECT_DOUBLE_EQ(p->getBulgeAt(0), -0.5);
                     double w0, w1;
                     p->getWidthsAt(1, w0, w1);
                     // The second vertex has no widths of its own. It takes the default of 0.5
                     // that groups 40 and 41 set on the POLYLINE record.
                     EXPECT_DOUBLE_EQ(w0, 0.5);
                   }},
        EntityCase{"Solid",
                   dxfText({"0", "SOLID", "10", "0", "20", "0", "11", "1", "21", "0", "12", "0",
                            "22", "1", "13", "1", "23", "1"}),
                   [](const OdDbEntity* e) {
                     ASSERT_NE(OdDbSolid::cast(e).get(), nullptr);
                     EXPECT_EQ(OdDbSolid::cast(e)->outline().size(), 4u);
                   }},
        EntityCase{"Trace",
                   dxfText({"0", "TRACE", "10", "0", "20", "0", "11", "1", "21", "0", "12", "0",
                            "22", "1", "13", "1", "23", "1"}),
                   [](const OdDbEntity* e) { EXPECT_NE(OdDbTrace::cast(e).get(), nullptr); }},
        // Centred text: the alignment point stays, the height becomes the font size.
        EntityCase{"TextCentred",
                   dxfText({"0", "TEXT", "10", "0", "20", "0", "11", "50", "21", "10", "40", "2",
                            "1", "90%%d", "50", "90", "72", "1"}),
                   [](const OdDbEntity* e) {
                     const OdDbText* t = OdDbText::cast(e).get();
                     ASSERT_NE(t, nullptr);
                     // The code %%d in the file stands for the degree sign, U+00B0.
                     EXPECT_EQ(t->textString(), OdString(L"90\x00B0"));
                     EXPECT_EQ(t->horizontalMode(), OdDb::kTextCenter);
                     // Text that is not left-aligned on its baseline is placed by groups 11 and
                     // 21. The point (0, 0) in groups 10 and 20 must not win over them.
                     near(t->alignmentPoint(), {50, 10, 0});
                     // Group 40 is the height of the capitals, while height() is the font size.
                     // The size times the cap height ratio has to give the 2 of the file again.
                     EXPECT_NEAR(t->height() * OdFont::kCapHeightRatio, 2.0, 1e-12);
                     EXPECT_NEAR(t->rotation(), kPi / 2, 1e-12);
                   }},
        // Top-aligned text hangs its capitals below the alignment point.
        EntityCase{"TextTopLeft",
                   dxfText({"0", "TEXT", "10", "0", "20", "0", "11", "0", "21", "10", "40", "2",
                            "1", "Top", "72", "0", "73", "3"}),
                   [](const OdDbEntity* e) {
                     const OdDbText* t = OdDbText::cast(e).get();
                     ASSERT_NE(t, nullptr);
                     // Group 73 = 3 aligns the top of the capitals with y = 10. They are 2 high,
                     // so the baseline, which position() gives, lies at 10 - 2 = 8.
                     near(t->position(), {0, 8, 0});
                   }},
        EntityCase{"MText", dxfText({"0",  "MTEXT",
                                     "10", "1",
                                     "20", "2",
                                     "40", "2.5",
                                     "41", "30",
                                     "71", "5",
                                     "3",  "{\\fArial;first part",
                                     "1",  " and rest}\\Pline two",
                                     "11", "0",
                                     "21", "1"}),
                   [](const OdDbEntity* e) {
                     const OdDbMText* t = OdDbMText::cast(e).get();
                     ASSERT_NE(t, nullptr);
                     // Long text is split into group 3 pieces followed by a last group 1. The
                     // brace opened in the first piece closes in the second, so the pieces must be
                     // joined before the format codes are read. The font code and the braces then
                     // drop out, and \P becomes a line break.
                     EXPECT_EQ(t->text(), OdString(OD_T("first part and rest\nline two")));
                     EXPECT_EQ(t->attachment(), OdDbMText::kMiddleCenter);
                     // The direction in groups 11 and 21 is (0, 1), straight up, which is a
                     // quarter turn.
                     EXPECT_NEAR(t->rotation(), kPi / 2, 1e-12);
                     EXPECT_DOUBLE_EQ(t->width(), 30.0);
                   }},
        // Without a direction the rotation counts, in degrees as the writers of MTEXT use it.
        EntityCase{"MTextTurnedByItsRotation",
                   dxfText({"0", "MTEXT", "10", "0", "20", "0", "40", "1", "1", "up", "50", "90"}),
                   [](const OdDbEntity* e) {
                     const OdDbMText* t = OdDbMText::cast(e).get();
                     ASSERT_NE(t, nullptr);
                     EXPECT_NEAR(t->rotation(), kPi / 2, 1e-12);
                   }},
        EntityCase{"Spline",
                   dxfText({"0",  "SPLINE", "70", "8", "71", "2", "72", "6", "73", "3", "74", "0",
                            "40", "0",      "40", "0", "40", "0", "40", "1", "40", "1", "40", "1",
                            "10", "0",      "20", "0", "10", "1", "20", "2", "10", "2", "20", "0"}),
                   [](const OdDbEntity* e) {
                     const OdDbSpline* s = OdDbSpline::cast(e).get();
                     ASSERT_NE(s, nullptr);
                     EXPECT_EQ(s->degree(), 2);
                     OdGePoint3d mid;
                     ASSERT_EQ(s->getPointAtParam(0.5, mid), eOk);
                     // Three control points with the knots 0, 0, 0, 1, 1, 1 make a single
                     // quadratic Bezier curve. At 0.5 the weights are 1/4, 1/2 and 1/4, so x = 1/2
                     // * 1 + 1/4 * 2 = 1 and y = 1/2 * 2 = 1.
                     near(mid, {1, 1, 0});
                   }},
        EntityCase{
            "SolidHatchWithEdges",
            dxfText({"0",   "HATCH", "2",  "SOLID", "70", "1",  "91", "1",  "92", "1",  "93",
                     "2",   "72",    "1",  "10",    "0",  "20", "0",  "11", "10", "21", "0",
                     "72",  "2",     "10", "5",     "20", "0",  "40", "5",  "50", "0",  "51",
                     "180", "73",    "1",  "97",    "0",  "75", "0",  "76", "1",  "98", "0"}),
            [](const OdDbEntity* e) {
              const OdDbHatch* h = OdDbHatch::cast(e).get();
              ASSERT_NE(h, nullptr);
              EXPECT_TRUE(h->isSolidFill());
              ASSERT_EQ(h->numLoops(), 1);
              // The line from (0, 0) to (10, 0) and the arc of radius 5 about (5, 0) enclose a
              // half disc of about 39.27. Chords cut a little off that, hence the wide tolerance.
              EXPECT_NEAR(h->area(), kPi * 25 / 2, 0.05);  // the arc drawn as chords
            }},
        EntityCase{
            "PatternHatchWithPolylineBoundary",
            dxfText({"0",  "HATCH", "2",  "ANSI31", "70", "0", "91", "1",  "92", "2", "72", "0",
                     "73", "1",     "93", "3",      "10", "0", "20", "0",  "10", "4", "20", "0",
                     "10", "0",     "20", "3",      "97", "0", "75", "0",  "76", "1", "52", "0",
                     "41", "1",     "77", "0",      "78", "1", "53", "45", "43", "0", "44", "0",
                     "45", "-1",    "46", "1",      "79", "0", "98", "0"}),
            [](const OdDbEntity* e) {
              const OdDbHatch* h = OdDbHatch::cast(e).get();
              ASSERT_NE(h, nullptr);
              EXPECT_FALSE(h->isSolidFill());
              EXPECT_EQ(h->patternName(), OdString(OD_T("ANSI31")));
              // The boundary is the right triangle (0, 0), (4, 0), (0, 3), so its area is 4 * 3 /
              // 2 = 6. It has straight sides only, so the tolerance can be tight.
              EXPECT_NEAR(h->area(), 6.0, 1e-9);
            }}),
    [](const ::testing::TestParamInfo<EntityCase>& i) { return std::string(i.param.name); });

const std::string kTablesForReaders =
    dxfText({"0", "SECTION", "2",  "TABLES", "0",  "TABLE", "2", "LAYER",  "0", "LAYER",
             "2", "Walls",   "62", "1",      "70", "0",     "0", "ENDTAB", "0", "ENDSEC"});

// ---- entities read by the platform's own readers ---------------------------------------------

// LINE, POINT, SOLID and TRACE are read by the platform entities' DXF readers: a file of 2000 or
// later (with subclass markers and handles) and an R12 file (without) give the same entity, on
// its layer and in its colour, with no thickness, and a zero extrusion is the z axis.
TEST(ImportByPlatformReaders, WithOrWithoutSubclassMarkersTheSameEntity) {
  struct Row {
    const char* name;
    std::string r12, r2000;
    std::function<void(const OdDbEntity*)> check;
  };
  const std::vector<Row> rows = {
      {"SolidTriangleMirrored",
       dxfText({"0",  "SOLID", "8",   "Walls", "62",  "3",  "39",  "5",  "10",
                "1",  "20",    "0",   "11",    "2",   "21", "0",   "12", "1",
                "22", "1",     "210", "0",     "220", "0",  "230", "-1"}),
       dxfText({"0",  "SOLID", "5",   "2A",        "330", "1F", "100", "AcDbEntity", "8",   "Walls",
                "62", "3",     "100", "AcDbTrace", "39",  "5",  "10",  "1",          "20",  "0",
                "30", "0",     "11",  "2",         "21",  "0",  "31",  "0",          "12",  "1",
                "22", "1",     "32",  "0",         "210", "0",  "220", "0",          "230", "-1"}),
       [](const OdDbEntity* e) {
         const OdDbSolid* s = OdDbSolid::cast(e).get();
         ASSERT_NE(s, nullptr);
         OdGePoint3d p[4];
         for (int k = 0; k < 4; ++k) ASSERT_EQ(s->getPointAt(k, p[k]), eOk);
         // The plane of a turned-down extrusion is mirrored in x; the missing fourth corner
         // repeats the third.
         near(p[0], {-1, 0, 0});
         near(p[1], {-2, 0, 0});
         near(p[2], {-1, 1, 0});
         near(p[3], p[2]);
         EXPECT_EQ(s->outline().size(), 3u);
         EXPECT_EQ(s->thickness(), 0.0);
         EXPECT_EQ(e->layer(), OdString(OD_T("Walls")));
         EXPECT_EQ(e->colorIndex(), 3);
       }},
      {"TraceFourCorners",
       dxfText({"0", "TRACE", "10", "0", "20", "0", "11", "1", "21", "0", "12", "0", "22", "1",
                "13", "1", "23", "1"}),
       dxfText({"0",  "TRACE", "100", "AcDbEntity", "8",  "0", "100", "AcDbTrace",
                "10", "0",     "20",  "0",          "11", "1", "21",  "0",
                "12", "0",     "22",  "1",          "13", "1", "23",  "1"}),
       [](const OdDbEntity* e) {
         ASSERT_NE(OdDbTrace::cast(e).get(), nullptr);
         EXPECT_EQ(OdDbSolid::cast(e)->outline().size(), 4u);
       }},
      {"LineWithZeroExtrusion",
       dxfText({"0", "LINE", "39", "2",  "10", "1",   "20", "2",   "30", "3",   "11",
                "4", "21",   "5",  "31", "6",  "210", "0",  "220", "0",  "230", "0"}),
       dxfText({"0",  "LINE", "100", "AcDbEntity", "8",   "0", "100", "AcDbLine", "39", "2",
                "10", "1",    "20",  "2",          "30",  "3", "11",  "4",        "21", "5",
                "31", "6",    "210", "0",          "220", "0", "230", "0"}),
       [](const OdDbEntity* e) {
         const OdDbLine* l = OdDbLine::cast(e).get();
         ASSERT_NE(l, nullptr);
         near(l->startPoint(), {1, 2, 3});
         near(l->endPoint(), {4, 5, 6});
         EXPECT_TRUE(l->normal().isEqualTo(OdGeVector3d::kZAxis));
         EXPECT_EQ(l->thickness(), 0.0);
       }},
      {"PointInPaperSpace", dxfText({"0", "POINT", "67", "1", "10", "3", "20", "4", "30", "5"}),
       dxfText({"0", "POINT", "100", "AcDbEntity", "67", "1", "8", "0", "100", "AcDbPoint", "10",
                "3", "20", "4", "30", "5"}),
       [](const OdDbEntity* e) {
         ASSERT_NE(OdDbPoint::cast(e).get(), nullptr);
         near(OdDbPoint::cast(e)->position(), {3, 4, 5});
       }},
  };
  for (const Row& row : rows) {
    for (const std::string* items : {&row.r12, &row.r2000}) {
      SCOPED_TRACE(std::string(row.name) + (items == &row.r12 ? " (R12)" : " (2000)"));
      const Imported r = import(withEntities(*items, kTablesForReaders));
      ASSERT_EQ(r.report.importedCount(), 1) << r.report.skippedLine();
      const bool paper = std::string(row.name) == "PointInPaperSpace";
      const OdDbObjectIdArray ids =
          r.db->entityIds(paper ? r.db->getPaperSpaceId() : r.db->getModelSpaceId());
      ASSERT_EQ(ids.size(), 1u);
      OdDbEntityPtr e = OdDbEntity::cast(ids[0].openObject().get());
      row.check(e.get());
    }
  }
}

// A value that is not a number refuses the file with its line, as in every other entity.
TEST(ImportByPlatformReaders, ANumberThatIsNotRefusesTheFile) {
  for (const char* type : {"LINE", "POINT", "SOLID", "TRACE"}) {
    SCOPED_TRACE(type);
    const std::string why = refusal(
        withEntities(dxfText({"0", type, "100", "AcDbEntity", "8", "0", "10", "1", "20", "two"})));
    EXPECT_NE(why.find(std::string("group 20 of ") + type + " is not a number (\"two\") (line 13)"),
              std::string::npos)
        << why;
  }
}

// ---- layers, colours, blocks ------------------------------------------------------------------

const std::string kTables =
    dxfText({"0",      "SECTION", "2",     "TABLES", "0",  "TABLE", "2",      "LAYER", "0",
             "LAYER",  "2",       "Walls", "62",     "1",  "70",    "0",      "0",     "LAYER",
             "2",      "Hidden",  "62",    "-3",     "70", "0",     "0",      "LAYER", "2",
             "Frozen", "62",      "4",     "70",     "5",  "0",     "ENDTAB", "0",     "ENDSEC"});

// The layer table packs its flags. A negative colour turns the layer off, so -3 means colour 3 and
// off. In group 70 the bit 1 is frozen and the bit 4 is locked, so 5 sets both.
TEST(ImportLayers, KeepColourAndTheOffFrozenAndLockedFlags) {
  const Imported r = import(withEntities("", kTables));
  struct Row {
    const wchar_t* name;
    OdUInt16 color;
    bool off, frozen, locked;
  };
  for (const Row& row :
       {Row{L"Walls", 1, false, false, false}, Row{L"Hidden", 3, true, false, false},
        Row{L"Frozen", 4, false, true, true}}) {
    SCOPED_TRACE(OdString(row.name).toUtf8());
    const OdDbObjectId id = r.db->getLayerId(row.name);
    // Fatal, because the next step opens the object behind this id and reads it.
    ASSERT_FALSE(id.isNull());
    OdDbLayerTableRecordPtr l = OdDbLayerTableRecord::cast(id.openObject().get());
    EXPECT_EQ(l->colorIndex(), row.color);
    EXPECT_EQ(l->isOff(), row.off);
    EXPECT_EQ(l->isFrozen(), row.frozen);
    EXPECT_EQ(l->isLocked(), row.locked);
  }
}

// Four lines, one for each way to give a colour: no group 62 at all, 62 = 0, 62 = 5, and a true
// colour in group 420.
TEST(ImportColours, ByLayerByBlockIndexAndTrueColour) {
  const Imported r = import(withEntities(
      dxfText({"0",   "LINE",     "8",  "Walls", "10", "0",     "20", "0",    "11", "1",
               "21",  "0",        "0",  "LINE",  "8",  "Walls", "62", "0",    "10", "0",
               "20",  "0",        "11", "1",     "21", "0",     "0",  "LINE", "62", "5",
               "10",  "0",        "20", "0",     "11", "1",     "21", "0",    "0",  "LINE",
               "420", "16744448", "10", "0",     "20", "0",     "11", "1",    "21", "0"}),
      kTables));
  const std::vector<OdDbEntityPtr> e = r.model();
  ASSERT_EQ(e.size(), 4u);
  // 256 is the index for "by layer", the default without group 62. The effective colour below is
  // then looked up on the layer Walls, which has 1.
  EXPECT_EQ(e[0]->colorIndex(), 256);
  EXPECT_EQ(e[0]->layer(), OdString(OD_T("Walls")));
  EXPECT_EQ(e[0]->effectiveColorIndex(), 1);
  // 0 is the index for "by block"; it has to survive the import as it is and not turn into the
  // layer's colour.
  EXPECT_EQ(e[1]->colorIndex(), 0);
  EXPECT_EQ(e[2]->colorIndex(), 5);
  EXPECT_TRUE(e[3]->hasTrueColor());
  // Group 420 packs red, green and blue into one decimal number: 16744448 is 0xFF8000.
  EXPECT_EQ(e[3]->trueColor(), 0xFF8000u);
  // The nearest palette colour stands in for files that keep no true colour.
  EXPECT_NE(e[3]->colorIndex(), 256);
}

// The base point (10, 10) is also the start of the block's line, so a base point that is ignored
// shows as an offset of 10 in both axes. The line's colour is 0, by block, so that it takes the
// colour of the INSERT.
const std::string kBlockB =
    dxfText({"0",  "SECTION", "2",  "BLOCKS", "0",    "BLOCK", "2", "B",      "70", "0",     "10",
             "10", "20",      "10", "0",      "LINE", "8",     "0", "62",     "0",  "10",    "10",
             "20", "10",      "11", "11",     "21",   "10",    "0", "ENDBLK", "0",  "ENDSEC"});

TEST(ImportBlocks, BasePointBecomesTheOriginAndInsertsPlaceTheBlock) {
  const Imported r = import(withEntities(dxfText({"0", "INSERT", "2", "B", "10", "100", "20", "0",
                                                  "41", "2", "42", "2", "50", "90", "62", "3"}),
                                         kBlockB));
  const OdDbObjectId block = r.db->getBlockId(OD_T("B"));
  ASSERT_FALSE(block.isNull());
  const OdDbObjectIdArray inBlock = r.db->entityIds(block);
  ASSERT_EQ(inBlock.size(), 1u);
  OdDbLinePtr l = OdDbLine::cast(inBlock[0].openObject().get());
  // The importer takes the base point off the geometry: the line from (10, 10) to (11, 10) is
  // stored as (0, 0) to (1, 0).
  near(l->startPoint(), {0, 0, 0});
  const std::vector<OdDbEntityPtr> e = r.model();
  ASSERT_EQ(e.size(), 1u);
  OdGiRecorder rec;
  rec.draw(e[0].get());
  ASSERT_EQ(rec.size(), 1u);
  near(rec[0].points[0], {100, 0, 0});
  // The end (1, 0) is scaled by 2 to (2, 0), turned by 90 degrees to (0, 2) and then moved by
  // (100, 0). Moving before scaling or turning would give another point.
  near(rec[0].points[1], {100, 2, 0});
  EXPECT_EQ(rec[0].traits.color, 3) << "by block";
}

TEST(ImportBlocks, AnInsertBeforeItsBlockKeepsItsAttributes) {
  // The INSERT comes in a block defined before B; its attribute follows it.
  const std::string blocks =
      dxfText({"0",  "SECTION",   "2",  "BLOCKS", "0",  "BLOCK", "2",  "A",      "10", "0",
               "20", "0",         "0",  "INSERT", "2",  "B",     "66", "1",      "10", "0",
               "20", "0",         "0",  "ATTRIB", "10", "1",     "20", "1",      "40", "1",
               "1",  "tag value", "2",  "TAG",    "70", "0",     "0",  "SEQEND", "0",  "ENDBLK",
               "0",  "BLOCK",     "2",  "B",      "10", "0",     "20", "0",      "0",  "CIRCLE",
               "10", "0",         "20", "0",      "40", "1",     "0",  "ENDBLK", "0",  "ENDSEC"});
  const Imported r =
      import(withEntities(dxfText({"0", "INSERT", "2", "A", "10", "0", "20", "0"}), blocks));
  EXPECT_EQ(r.report.imported.at("ATTRIB"), 1);
  const OdDbObjectIdArray inA = r.db->entityIds(r.db->getBlockId(OD_T("A")));
  ASSERT_EQ(inA.size(), 1u);
  OdDbBlockReferencePtr inner = OdDbBlockReference::cast(inA[0].openObject().get());
  ASSERT_FALSE(inner.isNull());
  ASSERT_EQ(inner->numAttributes(), 1u);
  EXPECT_EQ(inner->attributeAt(0)->tag(), OD_T("TAG"));
  EXPECT_EQ(inner->attributeAt(0)->textString(), OD_T("tag value"));
  OdGiRecorder rec;
  rec.draw(r.model()[0].get());
  EXPECT_EQ(rec.count(OdGiRecord::kCircle), 1u);
  EXPECT_EQ(rec.count(OdGiRecord::kText), 1u);
}

TEST(ImportReport, NamesWhatIsSkippedByTypeInOneLine) {
  const Imported r = import(
      withEntities(dxfText({"0",  "MLINE", "8",  "0", "0",  "MLINE", "0",  "IMAGE", "0",  "LINE",
                            "60", "1",     "10", "0", "20", "0",     "11", "1",     "21", "1"})));
  EXPECT_EQ(r.report.skippedLine(), "skipped 2 MLINE, 1 IMAGE, 1 LINE (invisible)");
  EXPECT_EQ(r.report.importedCount(), 0);
}

// The header is one record: its variables follow the section's name, and some have groups 2 of
// their own (an R12 file's $UCSNAME is often empty).
TEST(ImportSections, TheNameIsTheFirstGroupTwo) {
  for (const char* last : {"", "STANDARD", "ENTITIES"}) {
    SCOPED_TRACE(last);
    const std::string header = dxfText({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1",
                                        "AC1009", "9", "$UCSNAME", "2", last, "0", "ENDSEC"});
    const Imported r = import(withEntities(dxfText({"0", "POINT", "10", "1", "20", "2"}), header));
    EXPECT_EQ(r.report.importedCount(), 1);
  }
}

TEST(ImportText, OldFilesInAWindowsCodePageBecomeUnicode) {
  std::string header = dxfText(
      {"0", "SECTION", "2", "HEADER", "9", "$DWGCODEPAGE", "3", "ANSI_1251", "0", "ENDSEC"});
  const Imported r = import(withEntities(
      dxfText({"0", "TEXT", "10", "0", "20", "0", "40", "1", "1", "\xCF\xF0\xE8\xE2\xE5\xF2"}),
      header));
  OdDbTextPtr t = OdDbText::cast(r.model()[0].get());
  ASSERT_FALSE(t.isNull());
  // The text bytes are not valid UTF-8 and have to be read by the code page that the header names.
  // In Windows-1251 the capitals start at 0xC0 for U+0410, so 0xCF becomes U+041F.
  EXPECT_EQ(t->textString(), OdString(L"\x041F\x0440\x0438\x0432\x0435\x0442"));
}

// ---- damaged and hostile files ----------------------------------------------------------------

struct HostileCase {
  const char* name;
  // The whole file, unlike EntityCase::items, since several cases damage the sections themselves.
  std::string text;
  const char* expected;  // a part of the refusal
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class ImportRefuses : public ::testing::TestWithParam<HostileCase> {};

TEST_P(ImportRefuses, WithOneLineNamingWhere) {
  const std::string why = refusal(GetParam().text);
  // A text that was imported gives an empty message, which fails here as well as in the prefix
  // check below.
  EXPECT_NE(why.find(GetParam().expected), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  // rfind() from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(why.rfind("test.dxf: not a readable DXF file: ", 0), 0u) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportRefuses,
    ::testing::Values(
        HostileCase{"Empty", "", "holds no DXF data"},
        HostileCase{"GroupCodeNotANumber", "0\nSECTION\nx\nENTITIES\n", "(line 3)"},
        HostileCase{"TruncatedInsideASection",
                    dxfText({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "1"}),
                    "ends inside the ENTITIES section"},
        HostileCase{"TruncatedBeforeEof", dxfText({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC"}),
                    "ends before its EOF marker"},
        HostileCase{"NumberThatIsNot",
                    withEntities(dxfText({"0", "CIRCLE", "10", "1e999", "20", "0", "40", "1"})),
                    "group 10 of CIRCLE is not a number (\"1e999\") (line 7)"},
        HostileCase{
            "HugeVertexCount",
            withEntities(dxfText({"0", "LWPOLYLINE", "90", "2000000000", "10", "0", "20", "0"})),
            "LWPOLYLINE declares 2000000000 vertices, more than"},
        HostileCase{"VertexCountBeyondTheData",
                    withEntities(dxfText({"0", "LWPOLYLINE", "90", "500", "10", "0", "20", "0"})),
                    "declares 500 vertices, but only"},
        HostileCase{"HugeHatchLoopCount",
                    withEntities(dxfText({"0", "HATCH", "2", "SOLID", "70", "1", "91", "99999999",
                                          "92", "2"})),
                    "HATCH declares 99999999 boundary paths, more than"},
        HostileCase{"HatchEdgeCountBeyondTheData",
                    withEntities(dxfText({"0", "HATCH", "2", "SOLID", "70", "1", "91", "1", "92",
                                          "1", "93", "40000", "72", "1"})),
                    "declares 40000 boundary edges, but only"},
        HostileCase{"HatchEdgeOfUnknownType",
                    withEntities(dxfText({"0", "HATCH", "91", "1", "92", "1", "93", "1", "72", "9",
                                          "10", "0", "20", "0"})),
                    "edge of unknown type 9 (line 13)"},
        HostileCase{"HugeInsertArray",
                    withEntities(dxfText({"0", "INSERT", "2", "B", "10", "0", "20", "0", "70",
                                          "30000", "71", "30000"})),
                    "INSERT array of 30000 x 30000 copies"},
        HostileCase{"BlockWithoutEnd",
                    dxfText({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B", "0", "LINE",
                             "0", "ENDSEC", "0", "EOF"}),
                    "a BLOCK without ENDBLK"},
        HostileCase{"BinaryDxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), "binary DXF"},
        HostileCase{"NotASection", dxfText({"0", "LINE", "0", "EOF"}),
                    "expected a SECTION, found \"LINE\" (line 1)"},
        // Text that is not UTF-8 is read in the code page the header names; here the file ends
        // before the code page's name.
        HostileCase{
            "CutShortInTheCodePage",
            dxfText({"999", "\xFF", "0", "SECTION", "2", "HEADER", "9", "$DWGCODEPAGE", "3"}),
            "its value is missing (line 9)"}),
    [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

TEST(ImportLimits, FileSizeAndItemCountAreBounded) {
  VqDxfLimits small;
  small.maxBytes = 60;
  const std::string file = withEntities(dxfText(
      {"0", "POINT", "10", "0", "20", "0", "0", "POINT", "10", "1", "20", "1", "0", "POINT"}));
  // Makes sure that the file really is beyond the limit set above, in case its contents are
  // edited.
  ASSERT_GT(file.size(), 60u);
  EXPECT_NE(refusal(file, small).find("more than the 60"), std::string::npos);
  VqDxfLimits few;
  few.maxItems = 5;
  // The file has just three entities, so an item is a smaller unit than an entity.
  EXPECT_NE(refusal(file, few).find("more than 5 items"), std::string::npos);
  // With the default limits the same text imports, so the two refusals above come from the limits
  // alone. The last POINT has no coordinates and is accepted too.
  EXPECT_EQ(refusal(file), "");
}

// Every prefix of a real file is refused or read: never a crash, and never a silent success
// for a file cut inside a section.
TEST(ImportLimits, EveryTruncationIsRefusedOrReadWhole) {
  const std::string file = withEntities(
      dxfText({"0",  "LWPOLYLINE", "90", "2",     "10", "0", "20", "0", "10", "1", "20", "1",
               "0",  "HATCH",      "2",  "SOLID", "70", "1", "91", "1", "92", "2", "72", "0",
               "93", "3",          "10", "0",     "20", "0", "10", "1", "20", "0", "10", "0",
               "20", "1",          "0",  "TEXT",  "10", "0", "20", "0", "40", "1", "1",  "t"}),
      kBlockB);
  for (size_t len = 0; len < file.size(); ++len) {
    // refusal() also checks the error code, so each prefix must end in a proper refusal or in an
    // import.
    const std::string why = refusal(file.substr(0, len));
    // Cut anywhere but inside the final "EOF" line itself, the file is incomplete.
    if (len + 4 < file.size()) {
      // The last line "EOF" and its line break are 4 bytes. Prefixes up to size - 5 must be
      // refused; for the last four lengths either outcome passes.
      EXPECT_FALSE(why.empty()) << "length " << len;
    }
  }
}

// A block that inserts itself, and a chain of blocks each inserting the next twice, 64 deep:
// both import, and drawing them ends in bounded time.
TEST(ImportLimits, SelfInsertingAndDeeplyNestedBlocksDrawBounded) {
  const std::string self = dxfText(
      {"0", "SECTION", "2",  "BLOCKS", "0",  "BLOCK", "2",  "S",      "10", "0",     "20", "0",
       "0", "LINE",    "10", "0",      "20", "0",     "11", "1",      "21", "0",     "0",  "INSERT",
       "2", "S",       "10", "1",      "20", "0",     "0",  "ENDBLK", "0",  "ENDSEC"});
  // Without a bound the drawing would double at each level: N0 draws one line, N1 two, and so on,
  // about 2^64 lines over the 64 blocks.
  std::string chain = dxfText({"0", "SECTION", "2", "BLOCKS"});
  const int depth = 64;
  for (int i = 0; i < depth; ++i) {
    const std::string name = "N" + std::to_string(i), next = "N" + std::to_string(i + 1);
    chain += dxfText({"0", "BLOCK", "2", name.c_str(), "10", "0", "20", "0", "0", "LINE", "10", "0",
                      "20", "0", "11", "1", "21", "0"});
    // The last block inserts nothing, as there is no block after it. The chain thus ends in a
    // plain line and holds no reference to an undefined name.
    if (i + 1 < depth)
      for (int k = 0; k < 2; ++k)
        chain += dxfText({"0", "INSERT", "2", next.c_str(), "10", "0", "20", "0"});
    chain += dxfText({"0", "ENDBLK"});
  }
  chain += dxfText({"0", "ENDSEC"});
  for (const auto& blocks : {std::make_pair(self, "S"), std::make_pair(chain, "N0")}) {
    SCOPED_TRACE(blocks.second);
    const Imported r = import(withEntities(
        dxfText({"0", "INSERT", "2", blocks.second, "10", "0", "20", "0"}), blocks.first));
    ASSERT_EQ(r.model().size(), 1u);
    // The clock starts after the import, so the time covers the drawing and the extents, both of
    // which have to cope with the nesting.
    const auto start = std::chrono::steady_clock::now();
    OdGiRecorder rec;
    rec.draw(r.model()[0].get());
    OdDbExtents ext;
    EXPECT_EQ(r.model()[0]->getGeomExtents(ext), eOk);
    // The lower bound keeps the test from passing when nothing at all is drawn.
    EXPECT_GE(rec.size(), 1u);
    EXPECT_LE(rec.size(), static_cast<size_t>(OdDbBlockReference::kMaxDrawnEntities));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              60.0);
  }
}

// Notes of a class that is not registered (as in a drawing opened without the note module)
// come in as proxies that remember their class.
TEST(ImportClasses, UnregisteredCustomClassesBecomeProxies) {
  // In a CLASS record group 1 is the name that entities use in the file, group 2 the class name
  // and group 3 the application. The entity below refers to group 1, in capitals.
  const std::string classes = dxfText({"0",   "SECTION",
                                       "2",   "CLASSES",
                                       "0",   "CLASS",
                                       "1",   "VQNOTESOMETHING",
                                       "2",   "VQNoteSomething",
                                       "3",   "VQNoteDbObject",
                                       "90",  "1",
                                       "91",  "1",
                                       "280", "0",
                                       "281", "1",
                                       "0",   "ENDSEC"});
  const Imported r =
      import(withEntities(dxfText({"0", "VQNOTESOMETHING", "5", "2A", "100", "AcDbEntity", "8", "0",
                                   "100", "VQNoteBase", "100", "VQNoteSomething"}),
                          classes));
  ASSERT_EQ(r.model().size(), 1u);
  const OdDbProxyEntity* p = dynamic_cast<const OdDbProxyEntity*>(r.model()[0].get());
  // The dynamic cast gives null when the entity came in as anything but a proxy. It is fatal here
  // because the checks below read through the pointer.
  ASSERT_NE(p, nullptr);
  // The proxy keeps the class name of group 2, found through the CLASS record, and not the name in
  // capitals that stands on the entity.
  EXPECT_EQ(p->originalClassName(), OdString(OD_T("VQNoteSomething")));
  EXPECT_EQ(p->classInfo().appName, OdString(OD_T("VQNoteDbObject")));
}

}  // namespace

// Construction lines and rays become the platform's, with their base point and direction (a
// direction of any length is made a unit one).
TEST(ImportXlineRay, KeepBasePointAndDirection) {
  const Imported r = import(withEntities(
      dxfText({"0",  "XLINE", "100", "AcDbEntity", "8",  "C", "100", "AcDbXline", "10", "1",
               "20", "2",     "30",  "0",          "11", "0", "21",  "3",         "31", "0",
               "0",  "RAY",   "10",  "5",          "20", "6", "11",  "1",         "21", "0"})));
  const std::vector<OdDbEntityPtr> ents = r.model();
  ASSERT_EQ(ents.size(), 2u);
  OdDbXlinePtr x = OdDbXline::cast(ents[0].get());
  OdDbRayPtr ray = OdDbRay::cast(ents[1].get());
  ASSERT_FALSE(x.isNull());
  ASSERT_FALSE(ray.isNull());
  EXPECT_EQ(x->basePoint(), OdGePoint3d(1, 2, 0));
  EXPECT_EQ(x->unitDir(), OdGeVector3d(0, 1, 0));
  EXPECT_EQ(x->layer(), OD_T("C"));
  EXPECT_EQ(ray->basePoint(), OdGePoint3d(5, 6, 0));
  EXPECT_EQ(r.report.imported.at("RAY"), 1);
}
