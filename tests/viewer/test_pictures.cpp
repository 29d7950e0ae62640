// PNG and PDF renders: chosen by the output's extension or --format, the size asked for, and
// the same picture as the SVG render, compared pixel by pixel with independent renderers of
// the SVG and the PDF (headless Chromium, poppler's pdftoppm).
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "vqnote_runner.h"

namespace {

using vqtest::RunResult;
using vqtest::TempDir;
using vqtest::vqnote;

// Pixels are stored row by row from the top left, so `dark` holds width * height entries. A
// default Picture is 0 by 0 with no pixels, which is also what readPng returns for a file it
// cannot load.
struct Picture {
  int width = 0, height = 0;
  std::vector<bool> dark;  // pixels clearly darker than the white background
  // Does no range check, so the caller must keep x and y inside the picture. In a picture 640
  // wide, (5, 2) is entry 2 * 640 + 5 = 1285.
  bool dark_at(int x, int y) const { return dark[static_cast<size_t>(y) * width + x]; }
};

Picture readPng(const std::string& path) {
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    // Rows may be padded, so the step from one row to the next is the stride and not width * 4.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const unsigned char* px = data + y * stride + 4 * x;  // B G R A, premultiplied
        // Without an alpha channel the fourth byte has no defined meaning, so the pixel counts as
        // opaque.
        const int a = alpha ? px[3] : 255;
        // Composited over white.
        auto over = [a](int c) { return c + (255 - a); };
        // Weighted brightness from 0 to 255. A fully transparent pixel becomes 255 in each channel
        // and so is not dark; pure red gives 255 * 3 / 10 = 76 and is dark.
        const int lum = (over(px[2]) * 3 + over(px[1]) * 6 + over(px[0])) / 10;
        p.dark.push_back(lum < 160);
      }
  }
  cairo_surface_destroy(s);
  return p;
}

// The share of a's dark pixels that have a dark pixel of b within `reach` pixels.
double coveredShare(const Picture& a, const Picture& b, int reach) {
  long total = 0, covered = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (!a.dark_at(x, y)) continue;
      ++total;
      bool found = false;
      // Searches a square around the pixel, 5 by 5 for a reach of 2, and stops at the first hit.
      // The slack absorbs small differences in antialiasing and rounding between renderers.
      for (int dy = -reach; dy <= reach && !found; ++dy)
        for (int dx = -reach; dx <= reach && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          // The bounds tests must come before dark_at, since the square reaches outside b near its
          // edges.
          found = u >= 0 && v >= 0 && u < b.width && v < b.height && b.dark_at(u, v);
        }
      covered += found;
    }
  // With no dark pixels in a, the result is 0 and not 1, so two blank or unreadable pictures do
  // not pass as equal.
  return total ? static_cast<double>(covered) / total : 0.0;
}

// Compares both ways because one direction only shows that a's marks are in b; marks that only b
// has show up in the second call. A failed ASSERT leaves this function but not the calling test.
void expectSamePicture(const Picture& a, const Picture& b) {
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  EXPECT_GE(coveredShare(a, b, 2), 0.97);
  EXPECT_GE(coveredShare(b, a, 2), 0.97);
}

// The shell's `command -v` exits with 0 only if it finds the program.
bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

std::string demoDrawing() {
  return vqtest::sharedDemoDir() + "/demo.vqd";
}

TEST(Pictures, PngIsTheSizeAskedForAndShowsTheDrawing) {
  TempDir dir;
  const RunResult r =
      vqnote({"render", demoDrawing(), "-o", dir.file("a.png"), "--size", "640x480"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Picture p = readPng(dir.file("a.png"));
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 480);
  long dark = 0;
  for (bool d : p.dark) dark += d;
  EXPECT_GT(dark, 1000) << "the walls and notes are drawn";
}

TEST(Pictures, FormatOptionWinsOverTheExtensionAndStandardOutputWorks) {
  TempDir dir;
  ASSERT_EQ(vqnote({"render", demoDrawing(), "-o", dir.file("a.pic"), "--format", "png"}).exitCode,
            0);
  // A PNG file starts with one non-text byte, followed by the letters PNG.
  EXPECT_EQ(vqtest::readFile(dir.file("a.pic")).substr(1, 3), "PNG");
  const RunResult pdf = vqnote({"render", demoDrawing(), "-o", "-", "--format", "pdf", "-q"});
  ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
  // Searching backwards from position 0 can match only at the very start of the output.
  EXPECT_EQ(pdf.out.rfind("%PDF-", 0), 0u);
  // Neither a format nor an extension is given here, and the output must equal the .svg file's,
  // byte for byte.
  const RunResult svg = vqnote({"render", demoDrawing(), "-o", "-", "-q"});
  ASSERT_EQ(vqnote({"render", demoDrawing(), "-o", dir.file("a.svg")}).exitCode, 0);
  EXPECT_EQ(svg.out, vqtest::readFile(dir.file("a.svg")));
  const RunResult bad = vqnote({"render", demoDrawing(), "-o", dir.file("a.txt")});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_FALSE(vqtest::fileExists(dir.file("a.txt")));
}

TEST(Pictures, PdfAndPngShowTheSamePicture) {
  if (!have("/usr/bin/pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  TempDir dir;
  // The same sheet of paper: a PNG of it at 144 dpi, and the PDF's page drawn at 144 dpi.
  // 10 x 7.5 inches: whole points, so that both have the same pixels.
  const std::vector<std::string> paper = {"--grips", "--paper", "254x190.5mm"};
  // At 144 dpi the sheet is 10 * 144 = 1440 by 7.5 * 144 = 1080 pixels, the size that pdftoppm
  // must also produce.
  std::vector<std::string> png = {"render", demoDrawing(), "-o", dir.file("a.png"), "--dpi", "144"};
  std::vector<std::string> pdf = {"render",          demoDrawing(),   "-o",
                                  dir.file("a.pdf"), "--annotations", "none"};
  png.insert(png.end(), paper.begin(), paper.end());
  pdf.insert(pdf.end(), paper.begin(), paper.end());
  ASSERT_EQ(vqnote(png).exitCode, 0);
  ASSERT_EQ(vqnote(pdf).exitCode, 0);
  // With -singlefile, pdftoppm adds no page number to the name, so the output root `page` becomes
  // page.png.
  const RunResult page =
      vqtest::runProgram("/usr/bin/pdftoppm",
                         {"-png", "-r", "144", "-singlefile", dir.file("a.pdf"), dir.file("page")});
  ASSERT_EQ(page.exitCode, 0) << page.err;
  expectSamePicture(readPng(dir.file("a.png")), readPng(dir.file("page.png")));
}

TEST(Pictures, PngShowsWhatABrowserShowsOfTheSvg) {
  const char* chromium = "/usr/bin/chromium";
  if (!have(chromium)) GTEST_SKIP() << "chromium is not installed";
  TempDir dir;
  ASSERT_EQ(vqnote({"render", demoDrawing(), "-o", dir.file("a.svg"), "--grips"}).exitCode, 0);
  ASSERT_EQ(vqnote({"render", demoDrawing(), "-o", dir.file("a.png"), "--grips"}).exitCode, 0);
  // The window must match the size `render` uses when no --size is given, because
  // expectSamePicture demands equal dimensions. The profile lies in the temporary directory, apart
  // from any the user has.
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--no-first-run",
                                   "--user-data-dir=" + dir.file("profile"),
                                   "--window-size=800,600",
                                   "--screenshot=" + dir.file("browser.png"),
                                   "file://" + dir.file("a.svg")};
  // Chromium refuses to start as root with its sandbox on, as happens in many containers.
  if (geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
  const RunResult shot = vqtest::runProgram(chromium, args);
  ASSERT_EQ(shot.exitCode, 0) << shot.err;
  expectSamePicture(readPng(dir.file("a.png")), readPng(dir.file("browser.png")));
}

}  // namespace
