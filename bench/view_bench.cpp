// What a view of a big drawing costs with the spatial index: on drawings it makes (the demo's
// size, 10^5 and 10^6 entities with 10^4 notes among them), saved and loaded again, it times
//   load          reading the drawing file (what opening it for `vqnote list` costs)
//   index_build   the first query of the model space: measuring every entity, one sort
//   frame_cold    the first frame of a view zoomed in on a few notes (index built inside)
//   frame         the same frame again (median of repetitions)
//   pick          a crossing selection with the pick box on a note (median)
//   unculled      the frame drawing every entity, as frames were drawn before the index
// and prints each as a ratio: index_build and frame_cold against load of the same drawing,
// frame and pick against the same step on the demo drawing, measured in this run. Nothing is
// judged; nothing here is a test.
//
//   view_bench [--sizes 100000,1000000] [--reps R] [--dir DIR] [--keep 1]
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DbCircle.h"
#include "DbDatabase.h"
#include "DbFiles.h"
#include "DbLine.h"
#include "DbSpatialIndex.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiSvg.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "VQNoteBase.h"
#include "VqHost.h"
#include "note_samples.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double timed(const std::function<void()>& fn) {
  const double t0 = now();
  fn();
  return now() - t0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool loadModule() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&VQNoteBase::desc), &info) || !info.dli_fname) return false;
  try {
    return !odrxDynamicLinker()->loadModule(OdString(info.dli_fname)).isNull();
  } catch (const OdError&) {
    return false;
  }
}

constexpr double kPitch = 100.0;
bool g_keep = false;  // --keep: leave the drawing files in DIR (to time vqnote on them)

// A drawing of `entities` entities: `notes` notes of every class on a grid, the rest lines
// and circles on a grid of their own from the same corner.
void build(OdDbDatabase* db, int entities, int notes) {
  static const std::vector<NoteSample> rows = noteSamplesWithGeometry();
  const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(notes))));
  // Classes that cannot be moved (they keep the platform's "not applicable") are left out, so
  // that every note lies in its own cell.
  for (int i = 0, row = 0; i < notes; ++row) {
    OdDbEntityPtr p = rows[static_cast<size_t>(row) % rows.size()].make();
    OdGeMatrix3d move;
    move.setToTranslation(OdGeVector3d((i % side) * kPitch, (i / side) * kPitch, 0));
    if (p->transformBy(move) != eOk) continue;
    db->addEntity(p.get());
    ++i;
  }
  const int rest = entities - notes;
  const int gside = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(rest))));
  // At the same density at every size, so that a view holds as much whatever the drawing's
  // size: the bigger drawings reach further out.
  const double step = 30.0;
  for (int i = 0; i < rest; ++i) {
    const OdGePoint3d p((i % gside) * step, (i / gside) * step, 0);
    if (i % 2) {
      OdDbLinePtr l = OdDbLine::createObject();
      l->setStartPoint(p);
      l->setEndPoint(p + OdGeVector3d(step * 0.7, step * 0.3, 0));
      db->addEntity(l.get());
    } else {
      OdDbCirclePtr c = OdDbCircle::createObject();
      c->setCenter(p);
      c->setRadius(step * 0.3);
      db->addEntity(c.get());
    }
  }
}

struct Figures {
  double load = 0, build = 0, frameCold = 0, frame = 0, pick = 0;
  double frameAll = 0;  // the same frame drawing every entity (no culling), as before the index
  size_t items = 0, entities = 0;
};

// The view on the first few notes of the grid: 800 x 600 pixels at one unit per pixel.
OdGiViewParams zoomedIn() {
  OdGiViewParams v;
  v.centerX = 150;
  v.centerY = 100;
  v.unitsPerPixel = 0.5;
  v.widthPx = 800;
  v.heightPx = 600;
  return v;
}

size_t drawFrame(OdDbDatabase* db, const OdGiViewParams& view,
                 const VqViewWalkOptions& options = {}) {
  OdGiSvgWriter svg(view);
  const std::vector<VqViewItem> items =
      vqHostEntitiesInView(db, db->getModelSpaceId(), view, options);
  for (const VqViewItem& item : items) {
    OdDbObjectPtr obj = item.id.openObject();
    OdDbEntityPtr ent = OdDbEntity::cast(obj.get());
    if (ent.isNull()) continue;
    if (item.dot)
      vqHostDrawDot(svg, ent.get(), item.dotAt);
    else
      svg.draw(ent.get());
  }
  return svg.document().size() > 0 ? items.size() : 0;
}

Figures measure(int entities, int notes, int reps, const std::string& dir) {
  Figures f;
  const std::string path = dir + "/view_bench_" + std::to_string(entities) + ".vqd";
  {
    OdDbDatabasePtr db = vqHostNewDatabase();
    build(db.get(), entities, notes);
    if (odSaveDatabase(db.get(), OdString(path.c_str())) != eOk) std::abort();
    vqHostCloseDatabase();
  }
  OdDbDatabasePtr db;
  f.load = timed([&] { db = odLoadDatabase(OdString(path.c_str())); });
  vqHostSetCurrentDatabase(db.get());
  f.entities = db->entityIds(db->getModelSpaceId()).size();
  const OdGiViewParams view = zoomedIn();
  VqHostView hv;
  hv.centre = OdGePoint3d(view.centerX, view.centerY, 0);
  hv.unitsPerPixel = view.unitsPerPixel;
  vqHostSetView(hv);
  // Cold: the first frame builds the index.
  f.frameCold = timed([&] { f.items = drawFrame(db.get(), view); });
  // The index build alone, on a second load of the same file.
  {
    OdDbDatabasePtr again = odLoadDatabase(OdString(path.c_str()));
    f.build = timed([&] { OdDbSpatialIndex::build(again.get(), again->getModelSpaceId()); });
  }
  std::vector<double> frames, picks;
  for (int r = 0; r < reps; ++r) frames.push_back(timed([&] { drawFrame(db.get(), view); }));
  for (int r = 0; r < reps; ++r) {
    // The pick box (3 pixels) on the second note.
    const double x = kPitch + 10, y = 10, h = 3 * view.unitsPerPixel;
    const double a[3] = {x - h, y - h, 0}, b[3] = {x + h, y + h, 0};
    picks.push_back(timed([&] {
      ads_name ss = {0, 0};
      if (yxedSSGet(L"C", a, b, nullptr, ss) == RTNORM) yxedSSFree(ss);
    }));
  }
  {
    VqViewWalkOptions all;
    all.cull = false;
    std::vector<double> alls;
    for (int r = 0; r < std::min(reps, 3); ++r)
      alls.push_back(timed([&] { drawFrame(db.get(), view, all); }));
    f.frameAll = median(alls);
  }
  f.frame = median(frames);
  f.pick = median(picks);
  vqHostCloseDatabase();
  if (!g_keep) std::remove(path.c_str());
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {100000, 1000000};
  int reps = 21;
  std::string dir = "/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--sizes")) {
      sizes.clear();
      for (const char* p = argv[i + 1]; *p;) {
        sizes.push_back(std::atoi(p));
        while (*p && *p != ',') ++p;
        if (*p) ++p;
      }
    } else if (!std::strcmp(argv[i], "--reps")) {
      reps = std::max(1, std::atoi(argv[i + 1]));
    } else if (!std::strcmp(argv[i], "--keep")) {
      g_keep = std::atoi(argv[i + 1]) != 0;
    } else if (!std::strcmp(argv[i], "--dir")) {
      dir = argv[i + 1];
    }
  }
  vqHostReset();
  if (!loadModule()) return 1;
  measure(20, 15, 1, dir);  // the process's first drawing costs (fonts, caches) go here
  const Figures demo = measure(20, 15, reps, dir);
  std::printf("%-10s %8s %12s %16s %12s %12s %14s\n", "entities", "in_view", "build/load",
              "frame_cold/load", "frame/demo", "pick/demo", "unculled/demo");
  auto row = [&](const Figures& f) {
    std::printf("%-10zu %8zu %12.3f %16.3f %12.2f %12.2f %14.1f\n", f.entities, f.items,
                f.build / f.load, f.frameCold / f.load, f.frame / demo.frame, f.pick / demo.pick,
                f.frameAll / demo.frameAll);
  };
  row(demo);
  for (int n : sizes) row(measure(n, std::min(n, 10000), reps, dir));
  return 0;
}
