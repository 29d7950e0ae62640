// vqnote render: the view options, grips, and drawings opened without the module.
#include <gtest/gtest.h>

#include <cmath>

#include "note_samples.h"
#include "vqnote_runner.h"

namespace {

using vqtest::readSvg;
using vqtest::RunResult;
using vqtest::sharedDemoDir;
using vqtest::SvgSummary;
using vqtest::TempDir;
using vqtest::vqnote;

std::string demoDrawing() {
  return sharedDemoDir() + "/demo.vqd";
}

// The caller's options follow the fixed arguments. Each call writes over r.svg, but the summary is
// returned by value, so two renders can be compared. A failed run is recorded here, and callers
// assert parsed before they use the numbers.
SvgSummary render(const TempDir& dir, std::vector<std::string> options) {
  std::vector<std::string> args = {"render", demoDrawing(), "-o", dir.file("r.svg")};
  args.insert(args.end(), options.begin(), options.end());
  const RunResult r = vqnote(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return readSvg(dir.file("r.svg"));
}

TEST(Render, DefaultsToAnEightHundredBySixHundredFit) {
  TempDir dir;
  const SvgSummary svg = render(dir, {});
  ASSERT_TRUE(svg.parsed) << svg.parseError;
  EXPECT_EQ(svg.width, 800);
  EXPECT_EQ(svg.height, 600);
  const SvgSummary demo = readSvg(sharedDemoDir() + "/demo.svg");
  // The demo's first render is the fitted view too.
  EXPECT_EQ(svg.world, demo.world);
  EXPECT_EQ(svg.notes.size(), demo.notes.size());
}

TEST(Render, SizeZoomAndCentreSetTheView) {
  TempDir dir;
  const SvgSummary fit = render(dir, {"--size", "400x300"});
  ASSERT_TRUE(fit.parsed);
  EXPECT_EQ(fit.width, 400);
  EXPECT_EQ(fit.height, 300);
  const SvgSummary zoomed = render(dir, {"--size", "400x300", "--zoom", "3", "--center", "100,50"});
  ASSERT_TRUE(zoomed.parsed);
  ASSERT_EQ(fit.world.size(), 6u);
  ASSERT_EQ(zoomed.world.size(), 6u);
  // world holds the six numbers of an SVG matrix a b c d e f: pixel x = s * x + e and pixel y = f
  // - s * y. The y scale is negative because SVG's y runs down and the drawing's runs up. With s =
  // 2, e = 0 and f = 250 the point (100, 50) lands on (200, 150).
  const double s = zoomed.world[0];
  // Zoom multiplies the fitted scale, which is why both renders use the same size.
  EXPECT_NEAR(s, 3 * fit.world[0], 1e-9);
  EXPECT_NEAR(zoomed.world[3], -s, 1e-12);
  // The centre (100, 50) lands on the middle pixel (200, 150).
  EXPECT_NEAR(zoomed.world[4] + s * 100, 200, 1e-6);
  EXPECT_NEAR(zoomed.world[5] - s * 50, 150, 1e-6);
}

TEST(Render, UcsAngleTurnsTheIcon) {
  TempDir dir;
  const SvgSummary svg = render(dir, {"--ucs-angle", "-45"});
  ASSERT_TRUE(svg.parsed);
  // The angle is compared with its sign, so an icon turned the wrong way fails too.
  EXPECT_NEAR(svg.ucsAxisAngleDeg, -45.0, 1e-6);
}

TEST(Render, GripsDrawEveryNotesGlyphsInItsGroup) {
  TempDir dir;
  const SvgSummary plain = render(dir, {});
  const SvgSummary grips = render(dir, {"--grips"});
  ASSERT_TRUE(plain.parsed && grips.parsed);
  ASSERT_EQ(plain.notes.size(), grips.notes.size());
  // The counts were asserted equal above, and the same index is taken to mean the same note in
  // both renders.
  for (size_t i = 0; i < grips.notes.size(); ++i) {
    SCOPED_TRACE(grips.notes[i].id);
    EXPECT_EQ(plain.notes[i].gripGlyphs, 0);
    EXPECT_EQ(grips.notes[i].shapes, plain.notes[i].shapes);
    // As many as the class's sample row says, where it says; at least one otherwise.
    const NoteSample* row = noteSampleFor(grips.notes[i].cssClass);
    ASSERT_NE(row, nullptr) << grips.notes[i].cssClass;
    if (row->kind.gripGlyphs > 0)
      EXPECT_EQ(grips.notes[i].gripGlyphs, row->kind.gripGlyphs);
    else
      EXPECT_GT(grips.notes[i].gripGlyphs, 0);
  }
}

// Grip glyphs keep their size on screen: zoomed in by 2, they are half as large in drawing units.
TEST(Render, GripGlyphsKeepTheirScreenSize) {
  TempDir dir;
  const std::string plain = dir.file("a.svg"), zoomed = dir.file("b.svg");
  ASSERT_EQ(vqnote({"render", demoDrawing(), "-o", plain, "--grips"}).exitCode, 0);
  ASSERT_EQ(vqnote({"render", demoDrawing(), "-o", zoomed, "--grips", "--zoom", "2"}).exitCode, 0);
  // Reads the r of the first circle, or gives -1 without one. The pattern is 4 characters long,
  // hence r + 4, and its leading blank avoids attributes that merely end in r. stod stops at the
  // closing quote.
  auto radius = [](const std::string& svg) {
    const size_t at = svg.find("<circle");
    if (at == std::string::npos) return -1.0;
    const size_t r = svg.find(" r=\"", at);
    return std::stod(svg.substr(r + 4));
  };
  const double r1 = radius(vqtest::readFile(plain)), r2 = radius(vqtest::readFile(zoomed));
  ASSERT_GT(r1, 0) << "the rotation grip is drawn as a circle";
  EXPECT_NEAR(r2, r1 / 2, 1e-9);
}

TEST(Render, WithoutTheModuleNotesAreProxiesDrawnFromTheirGraphics) {
  TempDir dir;
  const SvgSummary withModule = render(dir, {});
  const SvgSummary proxies = render(dir, {"--no-module"});
  ASSERT_TRUE(withModule.parsed && proxies.parsed);
  ASSERT_EQ(proxies.notes.size(), withModule.notes.size());
  for (size_t i = 0; i < proxies.notes.size(); ++i) {
    EXPECT_EQ(proxies.notes[i].id, withModule.notes[i].id);
    // The proxy keeps its note's class and gains a second one, so the two can be told apart by
    // class.
    EXPECT_EQ(proxies.notes[i].cssClass, withModule.notes[i].cssClass + " proxy");
    // Asks for at least one shape on each side and no more, so the two counts may differ.
    EXPECT_GT(withModule.notes[i].shapes, 0) << withModule.notes[i].id;
    EXPECT_GT(proxies.notes[i].shapes, 0)
        << "a proxy draws its saved graphics: " << proxies.notes[i].id;
  }
  // The drawing under the notes is the same.
  EXPECT_EQ(proxies.drawingStrokeWidths, withModule.drawingStrokeWidths);
}

// The status line goes to standard error, so standard output stays for what the command makes.
TEST(Render, ReportsWhatItWroteOnStandardError) {
  TempDir dir;
  const RunResult r = vqnote({"render", demoDrawing(), "-o", dir.file("r.svg")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("wrote " + dir.file("r.svg")), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
}

}  // namespace
