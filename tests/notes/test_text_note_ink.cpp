// What a person sees of a text note lies inside its frame: text notes of several sizes and
// rotations, Latin and CJK, are rendered to SVG, the SVG is turned into pixels by rsvg and by
// headless Chromium, and no ink may lie outside the note's frame (taken from its grips, which
// come from the platform text's extents). Each frame must also be filled by its text, so a
// text drawn too small or elsewhere fails as well. With VQ_KEEP_INK_FILES set, the SVG and the
// two pictures stay in the test's temporary folder for a look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Gi/GiSvg.h"
#include "VQNoteText.h"
#include "note_fixture.h"
#include "png_reader.h"

namespace {

const double kPi = 3.14159265358979323846;
const OdChar kCjk[] = {0x4E2D, 0x6587, 0x6CE8, 0x91CA, 13, 10, 0x5BA1, 0x6838, 0x610F, 0x89C1, 0};
const OdChar kMixed[] = {L'M', L'i', L'x', L' ', 0x4E2D, L' ', L'W', L'|', 0};

struct InkCase {
  OdString text;
  double size;
  double rotation;
};

// Six notes in a grid of cells 320 drawing units wide, each frame centred in its cell.
const double kCell = 320.0;
const double kUnitsPerPixel = 0.75;
const int kColumns = 3, kRows = 2;

std::vector<InkCase> inkCases() {
  return {
      {L"Check this wall", 10.0, 0.0},         {L"Table 180 x 100\r\nkeep 90 cm free", 22.0, 0.35},
      {L"gjpqy \u00c5\u00c9 fig.", 30.0, 1.1}, {OdString(kCjk), 26.0, 5.5},
      {L"Wardrobe here?", 6.0, kPi / 2},       {OdString(kMixed), 40.0, kPi},
  };
}

// A frame in pixels: corner BL and the unit vectors along and across, with its size.
struct PixelFrame {
  double x0, y0, ux, uy, vx, vy, w, h;
  // Coordinates of a pixel centre in the frame (along, across), in pixels.
  void local(double px, double py, double& u, double& v) const {
    u = (px - x0) * ux + (py - y0) * uy;
    v = (px - x0) * vx + (py - y0) * vy;
  }
};

bool haveProgram(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

class TextInkTest : public NoteFixture {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    if (HasFatalFailure()) return;
    view.widthPx = static_cast<int>(kColumns * kCell / kUnitsPerPixel);
    view.heightPx = static_cast<int>(kRows * kCell / kUnitsPerPixel);
    view.unitsPerPixel = kUnitsPerPixel;
    view.centerX = kColumns * kCell / 2;
    view.centerY = kRows * kCell / 2;
    OdGiSvgWriter svg(view);
    const std::vector<InkCase> cases = inkCases();
    for (size_t i = 0; i < cases.size(); ++i) {
      VQNoteTextPtr p = VQNoteText::createObject();
      p->SetText(cases[i].text);
      p->SetTextSize(cases[i].size);
      p->SetRotation(cases[i].rotation);
      static_cast<VQNoteBase*>(p.get())->SetTextColorIndex(7);
      // Centre the frame in the cell.
      std::vector<OdGePoint3d> g = gripPositions(p.get());
      const OdGePoint3d cell((i % kColumns + 0.5) * kCell, (i / kColumns + 0.5) * kCell, 0);
      p->SetTextPosition(p->GetTextPosition() + (cell - g[VQNoteText::kGripMove]));
      g = gripPositions(p.get());
      frames.push_back(pixelFrame(g[VQNoteText::kGripBottomLeft], g[VQNoteText::kGripBottomRight],
                                  g[VQNoteText::kGripTopLeft]));
      ASSERT_LT(g[VQNoteText::kGripBottomLeft].distanceTo(g[VQNoteText::kGripTopRight]),
                kCell * 0.9)
          << "case " << i << " does not fit its cell";
      svg.draw(p.get());
    }
    dir = ::testing::TempDir() + "vqnote_ink_" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    ASSERT_TRUE(svg.writeFile(dir + "/texts.svg"));
  }
  void TearDown() override {
    if (!dir.empty() && !std::getenv("VQ_KEEP_INK_FILES"))
      std::system(("rm -rf '" + dir + "'").c_str());
    NoteFixture::TearDown();
  }

  PixelFrame pixelFrame(const OdGePoint3d& bl, const OdGePoint3d& br, const OdGePoint3d& tl) const {
    const OdGePoint2d a = view.worldToPixel(bl), b = view.worldToPixel(br),
                      c = view.worldToPixel(tl);
    PixelFrame f;
    f.x0 = a.x, f.y0 = a.y;
    f.w = std::hypot(b.x - a.x, b.y - a.y);
    f.h = std::hypot(c.x - a.x, c.y - a.y);
    f.ux = (b.x - a.x) / f.w, f.uy = (b.y - a.y) / f.w;
    f.vx = (c.x - a.x) / f.h, f.vy = (c.y - a.y) / f.h;
    return f;
  }

  // Every dark pixel lies within a frame (antialiasing may spill 1.5 pixels), and every frame's
  // text reaches across most of it.
  void checkInk(const std::string& png) {
    PngImage img;
    std::string error;
    ASSERT_TRUE(readPng(png, img, error)) << error;
    ASSERT_EQ(img.width, view.widthPx);
    ASSERT_EQ(img.height, view.heightPx);
    const double spill = 1.5;
    std::vector<double> u0(frames.size(), 1e9), u1(frames.size(), -1e9);
    std::vector<double> v0(frames.size(), 1e9), v1(frames.size(), -1e9);
    std::vector<int> inkCount(frames.size(), 0);
    int outside = 0;
    std::string firstOutside;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        const std::uint8_t* p = img.at(x, y);
        if (std::min(p[0], std::min(p[1], p[2])) >= 200) continue;  // background
        bool inside = false;
        for (size_t k = 0; k < frames.size() && !inside; ++k) {
          double u, v;
          frames[k].local(x + 0.5, y + 0.5, u, v);
          if (u >= -spill && u <= frames[k].w + spill && v >= -spill && v <= frames[k].h + spill) {
            inside = true;
            ++inkCount[k];
            u0[k] = std::min(u0[k], u), u1[k] = std::max(u1[k], u);
            v0[k] = std::min(v0[k], v), v1[k] = std::max(v1[k], v);
          }
        }
        if (!inside && outside++ == 0) firstOutside = std::to_string(x) + "," + std::to_string(y);
      }
    }
    EXPECT_EQ(outside, 0) << "ink outside every frame, first at pixel " << firstOutside << " of "
                          << png;
    for (size_t k = 0; k < frames.size(); ++k) {
      SCOPED_TRACE("case " + std::to_string(k));
      ASSERT_GT(inkCount[k], 20) << "no text drawn in the frame";
      EXPECT_GT(u1[k] - u0[k], 0.8 * frames[k].w) << "the text does not run along its frame";
      EXPECT_GT(v1[k] - v0[k], 0.5 * frames[k].h) << "the text does not fill its frame's height";
    }
  }

  OdGiViewParams view;
  std::vector<PixelFrame> frames;
  std::string dir;
};

TEST_F(TextInkTest, RsvgDrawsEveryTextInsideItsFrame) {
  if (!haveProgram("rsvg-convert")) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  const std::string png = dir + "/rsvg.png";
  ASSERT_EQ(std::system(("rsvg-convert -o '" + png + "' '" + dir + "/texts.svg'").c_str()), 0);
  checkInk(png);
}

TEST_F(TextInkTest, ChromiumDrawsEveryTextInsideItsFrame) {
  const char* browser = haveProgram("chromium")           ? "chromium"
                        : haveProgram("chromium-browser") ? "chromium-browser"
                                                          : nullptr;
  if (!browser) GTEST_SKIP() << "chromium is not installed";
  const std::string png = dir + "/chromium.png";
  const std::string cmd =
      std::string(browser) +
      " --headless --no-sandbox --disable-gpu --hide-scrollbars"
      " --force-device-scale-factor=1 --user-data-dir='" +
      dir + "/profile' --screenshot='" + png + "' --window-size=" + std::to_string(view.widthPx) +
      "," + std::to_string(view.heightPx) + " 'file://" + dir + "/texts.svg' > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  checkInk(png);
}

}  // namespace
