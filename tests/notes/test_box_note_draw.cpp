// What the rectangle and ellipse notes draw: a closed outline with the outline width, z
// dropped, optionally over a solid fill in the hatch colour; at two zoom levels the width keeps
// its screen size while the shape keeps its drawing size; and the same fill under the outline in
// an SVG rendering.
#include <gtest/gtest.h>

#include <string>

#include "Gi/GiSvg.h"
#include "box_note_support.h"
#include "case_name.h"

namespace {

using namespace boxtest;

unsigned outlineVertices(const BoxKind& kind) {
  return std::string(kind.name) == "Rect" ? 4u : 65u;
}

// A turned frame away from the origin.
VQNoteRectPtr sampleBox(const BoxKind& kind, double z = 0) {
  return makeBox(kind, OdGePoint3d(-40, 70, z), OdGePoint3d(90, -15, z), 0.3);
}

class BoxDrawTest : public NoteFixture,
                    public ::testing::WithParamInterface<std::tuple<BoxKind, double>> {
 protected:
  const BoxKind& kind() const { return std::get<0>(GetParam()); }
  double upp() const { return std::get<1>(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(KindsAndZooms, BoxDrawTest, everyPair(boxKinds(), {1.0, 2.0}), CaseName());

TEST_P(BoxDrawTest, WithoutBackgroundOnlyTheClosedOutline) {
  zoom(upp());
  VQNoteRectPtr pNote = sampleBox(kind());
  OdGiRecorder rec;
  rec.traits().setColor(4);
  const OdGiTraitsData traitsBefore = rec.traits().data();
  bool result = true;
  drawInto(pNote.get(), rec, &result);
  EXPECT_FALSE(result) << "the note draws with no viewport-dependent part";
  ASSERT_EQ(rec.size(), 1u) << rec.describe();
  const OdGiRecord& pl = rec[0];
  ASSERT_EQ(pl.kind, OdGiRecord::kPline);
  EXPECT_TRUE(pl.closed);
  ASSERT_EQ(pl.points.size(), outlineVertices(kind()));
  // The default 1.3 pixels: one pixel wide on screen.
  for (size_t i = 0; i < pl.startWidths.size(); ++i) {
    EXPECT_DOUBLE_EQ(pl.startWidths[i], upp()) << i;
    EXPECT_DOUBLE_EQ(pl.endWidths[i], upp()) << i;
  }
  EXPECT_EQ(pl.traits, traitsBefore) << "the outline draws with the caller's traits";
  EXPECT_EQ(rec.traits().data(), traitsBefore);
}

TEST_P(BoxDrawTest, OutlineWidthFollowsTheLineWeightInWholePixels) {
  zoom(upp());
  VQNoteRectPtr pNote = sampleBox(kind());
  pNote->SetLineWeight(4.7);
  OdGiRecorder rec;
  drawInto(pNote.get(), rec);
  ASSERT_EQ(rec.count(OdGiRecord::kPline), 1u);
  EXPECT_DOUBLE_EQ(rec.ofKind(OdGiRecord::kPline)[0]->startWidths[0], 4 * upp());
}

TEST_P(BoxDrawTest, BackgroundFillInTheHatchColourLiesUnderTheOutline) {
  zoom(upp());
  VQNoteRectPtr pNote = sampleBox(kind());
  pNote->SetDrawBackgroud(1);
  pNote->SetHatchColorIndex(51);
  OdGiRecorder rec;
  rec.traits().setColor(4);
  drawInto(pNote.get(), rec);
  ASSERT_EQ(rec.size(), 2u) << rec.describe();
  const OdGiRecord& fill = rec[0];
  const OdGiRecord& outline = rec[1];
  ASSERT_EQ(fill.kind, OdGiRecord::kPolyPolygon) << "the fill comes first";
  ASSERT_EQ(outline.kind, OdGiRecord::kPline);
  EXPECT_EQ(fill.traits.color, 51);
  EXPECT_EQ(fill.traits.fillType, kOdGiFillAlways);
  EXPECT_EQ(outline.traits.color, 4) << "the caller's colour is back for the outline";
  EXPECT_EQ(rec.traits().color(), 4);
  // One loop through the outline's vertices: the rectangle's four, the ellipse's first 64 (its
  // last vertex lies on its first, so the loop gets no closing vertex of its own).
  ASSERT_EQ(fill.loopSizes.size(), 1u);
  const std::vector<OdGePoint3d> loop = fill.loop(0);
  const size_t n = outline.points.size();
  ASSERT_EQ(loop.size(), n == 4 ? 4u : 64u);
  for (size_t i = 0; i < loop.size(); ++i) EXPECT_TRUE(pointsNear(outline.points[i], loop[i])) << i;
  if (n == 65) {
    EXPECT_TRUE(pointsNear(outline.points.front(), outline.points.back(), 1e-9));
  }
}

TEST_P(BoxDrawTest, CornersWithZDrawExactlyAsWithoutZ) {
  zoom(upp());
  VQNoteRectPtr pFlat = sampleBox(kind(), 0);
  VQNoteRectPtr pHigh = sampleBox(kind(), 7.5);
  pFlat->SetDrawBackgroud(1);
  pHigh->SetDrawBackgroud(1);
  OdGiRecorder flat, high;
  drawInto(pFlat.get(), flat);
  drawInto(pHigh.get(), high);
  ASSERT_EQ(flat.size(), 2u);
  EXPECT_EQ(flat.describe(), high.describe());
  EXPECT_DOUBLE_EQ(flat[1].elevation, 0.0);
}

// The same note drawn at zoom 1 and zoom 2: the width stays three pixels (twice the drawing
// units at zoom 2), the outline's vertices do not move.
class BoxZoomTest : public NoteFixture {};

TEST_F(BoxZoomTest, WidthKeepsItsScreenSizeAndTheShapeItsDrawingSize) {
  for (const BoxKind& kind : boxKinds()) {
    SCOPED_TRACE(kind.name);
    zoom(1.0);
    VQNoteRectPtr pNote = sampleBox(kind);
    pNote->SetLineWeight(3.0);
    OdGiRecorder one, two;
    drawInto(pNote.get(), one);
    zoom(2.0);
    drawInto(pNote.get(), two);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].startWidths[0], 3.0);
    EXPECT_DOUBLE_EQ(two[0].startWidths[0], 6.0) << "three pixels at two units per pixel";
    ASSERT_EQ(one[0].points.size(), two[0].points.size());
    for (size_t i = 0; i < one[0].points.size(); ++i)
      EXPECT_TRUE(pointsNear(one[0].points[i], two[0].points[i], 0)) << i;
    // The rotation grip stays 20 pixels outside: 20 units, then 40.
    const std::vector<OdGePoint3d> grips = gripPositions(pNote.get());
    ASSERT_EQ(grips.size(), 6u);
    EXPECT_NEAR(grips[4].distanceTo(grips[2] + (grips[3] - grips[2]) / 2), 40.0, 1e-9);
  }
}

// ---- SVG ----------------------------------------------------------------------------------

using BoxSvgTest = NoteCaseTest<BoxKind>;

INSTANTIATE_TEST_SUITE_P(Kinds, BoxSvgTest, ::testing::ValuesIn(boxKinds()), CaseName());

// The paths of the note's group, in document order.
std::vector<std::string> pathsOf(const std::string& doc, const std::string& groupId) {
  std::vector<std::string> out;
  const size_t group = doc.find("<g id=\"" + groupId + "\"");
  if (group == std::string::npos) return out;
  const size_t end = doc.find("</g>", group);
  for (size_t at = doc.find("<path", group); at != std::string::npos && at < end;
       at = doc.find("<path", at + 1))
    out.push_back(doc.substr(at, doc.find('>', at) - at + 1));
  return out;
}

std::string attribute(const std::string& element, const std::string& name) {
  const size_t at = element.find(" " + name + "=\"");
  if (at == std::string::npos) return std::string();
  const size_t from = at + name.size() + 3;
  return element.substr(from, element.find('"', from) - from);
}

TEST_P(BoxSvgTest, FillPathUnderTheOutlinePath) {
  VQNoteRectPtr pNote = sampleBox(GetParam());
  pNote->setColorIndex(1);
  pNote->SetDrawBackgroud(1);
  pNote->SetHatchColorIndex(51);
  OdGiSvgWriter svg;
  svg.beginGroup(OD_T("box"), OD_T("VQNoteBox"));
  svg.draw(pNote.get());
  svg.endGroup();
  const std::vector<std::string> paths = pathsOf(svg.document(), "box");
  ASSERT_EQ(paths.size(), 2u) << svg.document();
  // First the region in the hatch colour without a stroke, then the red outline unfilled.
  EXPECT_EQ(attribute(paths[0], "fill"),
            OdGiSvgWriter::rgbToHex(OdGiSvgWriter::colorIndexToRgb(51)));
  EXPECT_EQ(attribute(paths[0], "stroke"), "none");
  EXPECT_EQ(attribute(paths[1], "fill"), "none");
  EXPECT_EQ(attribute(paths[1], "stroke"), "#ff0000");
  // Both start at the outline's first vertex.
  const std::string d0 = attribute(paths[0], "d"), d1 = attribute(paths[1], "d");
  EXPECT_EQ(d0.substr(0, d0.find(' ')), d1.substr(0, d1.find(' ')));

  // Without the switch, only the outline.
  pNote->SetDrawBackgroud(0);
  OdGiSvgWriter plain;
  plain.beginGroup(OD_T("box"), OD_T("VQNoteBox"));
  plain.draw(pNote.get());
  plain.endGroup();
  const std::vector<std::string> only = pathsOf(plain.document(), "box");
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(attribute(only[0], "fill"), "none");
}

}  // namespace
