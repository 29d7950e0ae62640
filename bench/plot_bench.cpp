// PNG and PDF pages through the platform's cairo draw context against the same lines drawn
// straight onto cairo: 10^5 lines over a plan, on an 800x600 picture and on an A3 PDF page.
// Prints the fastest of a few runs of each and the ratio; nothing here is judged.
//
//   plot_bench [--lines N] [--reps R]
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DbLine.h"
#include "Gi/GiCairo.h"
#include "RxInit.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double fastest(int reps, const std::function<void()>& fn) {
  double best = 1e300;
  for (int i = 0; i < reps; ++i) {
    const double t0 = now();
    fn();
    best = std::min(best, now() - t0);
  }
  return best;
}

cairo_status_t discard(void*, const unsigned char*, unsigned int) {
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  int n = 100000, reps = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--lines")) n = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[i + 1]);
  }
  odrxInitialize();
  // Lines of a plan 1000 x 600 units: short strokes in a grid, as walls and fittings are.
  std::vector<OdDbLinePtr> lines;
  std::vector<OdGePoint3d> ends;
  std::srand(7);
  for (int i = 0; i < n; ++i) {
    const double x = std::rand() % 1000, y = std::rand() % 600;
    const OdGePoint3d a(x, y, 0), b(x + std::rand() % 40 - 20, y + std::rand() % 40 - 20, 0);
    OdDbLinePtr l = OdDbLine::createObject();
    l->setStartPoint(a);
    l->setEndPoint(b);
    lines.push_back(l);
    ends.push_back(a);
    ends.push_back(b);
  }
  OdGiViewParams view;
  view.centerX = 500;
  view.centerY = 300;
  view.unitsPerPixel = 1000.0 / 720;
  view.widthPx = 800;
  view.heightPx = 600;
  const double s = 1.0 / view.unitsPerPixel;

  struct Target {
    const char* name;
    std::function<cairo_surface_t*()> make;
  } targets[] = {
      {"PNG 800x600", [] { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600); }},
      {"PDF page", [] { return cairo_pdf_surface_create_for_stream(&discard, nullptr, 800, 600); }},
  };
  std::printf("%d lines, fastest of %d runs\n", n, reps);
  for (const Target& t : targets) {
    const double context = fastest(reps, [&] {
      cairo_surface_t* surface = t.make();
      cairo_t* cr = cairo_create(surface);
      {
        OdGiCairoContext ctx(cr, view);
        for (const OdDbLinePtr& l : lines) ctx.draw(l.get());
      }
      cairo_destroy(cr);
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
    });
    const double direct = fastest(reps, [&] {
      cairo_surface_t* surface = t.make();
      cairo_t* cr = cairo_create(surface);
      cairo_matrix_t m;
      cairo_matrix_init(&m, s, 0, 0, -s, 400 - 500 * s, 300 + 300 * s);
      cairo_transform(cr, &m);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, view.unitsPerPixel);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      for (size_t i = 0; i < ends.size(); i += 2) {
        cairo_move_to(cr, ends[i].x, ends[i].y);
        cairo_line_to(cr, ends[i + 1].x, ends[i + 1].y);
        cairo_stroke(cr);
      }
      cairo_destroy(cr);
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
    });
    std::printf("  %-12s context %8.1f ms   cairo directly %8.1f ms   ratio %.2fx\n", t.name,
                context * 1e3, direct * 1e3, context / direct);
  }
  return 0;
}
