// How the work on a drawing of notes grows with the number of notes: one drawing of N notes
// (every class of the sample table with geometry, in turn, spread over a grid), and for each
// operation the time per note (the fastest of a few repetitions, and of as many more as take
// half a second together), plus what the drawing holds
// and the process's peak memory.
//
//   scale_bench --size N [--reps R] [--dir DIR] [--only OP,OP...] [--min-time S]
//
// --only runs just the named operations after the build (and the save or DXF write that a
// load or DXF read needs), so that a profiler sees one operation.
//
// prints one "name value" line per figure. scripts/scale.py runs it once per size (each size
// in a process of its own, so that the peak memory is that size's) and prints the table with
// the growth of every per-note time from the smallest size on. Times are only printed, never
// judged; nothing here is a test.
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiles.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiPolyline.h"
#include "Gi/GiSvg.h"
#include "GripEngine.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "VQNoteBase.h"
#include "VqHost.h"
#include "note_samples.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Repetitions go on past the asked number until they have taken g_minSeconds together, so
// that a small drawing, whose one run is over in a few milliseconds, is timed as reliably as a
// big one (a short run is too easily caught by other work on the machine or a slow clock).
double g_minSeconds = 0.5;  // --min-time (0 for exactly --reps, as under a profiler)

// The fastest of at least reps runs of fn, in seconds: what fn answers it took (the part of
// its work that is timed).
double fastest(int reps, const std::function<double()>& fn) {
  double best = 1e300, total = 0;
  for (int i = 0; i < reps || total < g_minSeconds; ++i) {
    const double t = fn();
    best = std::min(best, t);
    total += t;
  }
  return best;
}

// How long fn takes.
double timed(const std::function<void()>& fn) {
  const double t0 = now();
  fn();
  return now() - t0;
}

// A figure of /proc/self/status in bytes ("VmHWM", "VmRSS").
long statusBytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
      return std::atol(line.c_str() + n + 1) * 1024;
  return 0;
}

// Starts a new peak: freed memory goes back to the system and the peak resident size is
// brought down to the current one, so that the next peak is one operation's.
void resetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Bytes of the heap in use.
long heapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<long>(mi.uordblks + mi.hblkhd);
}

std::string narrow(const OdString& text) {
  return text.toUtf8();
}

bool loadModule() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&VQNoteBase::desc), &info) || !info.dli_fname) return false;
  try {
    return !odrxDynamicLinker()->loadModule(OdString(info.dli_fname)).isNull();
  } catch (const OdError& err) {
    std::fprintf(stderr, "scale_bench: %s\n", narrow(err.description()).c_str());
    return false;
  }
}

constexpr double kPitch = 100.0;

// The i-th note: the next sample moved to its grid cell.
OdDbEntityPtr noteAt(int i, int side) {
  static const std::vector<NoteSample> rows = noteSamplesWithGeometry();
  OdDbEntityPtr p = rows[static_cast<size_t>(i) % rows.size()].make();
  OdGeMatrix3d move;
  move.setToTranslation(OdGeVector3d((i % side) * kPitch, (i / side) * kPitch, 0));
  p->transformBy(move);
  return p;
}

// Reads every value of every primitive (as a display list would) and keeps only a sum.
class ReadingContext : public OdGiBaseContext {
 public:
  double sum = 0;
  void circle(const OdGePoint3d& c, double r, const OdGeVector3d&) override { sum += c.x + r; }
  using OdGiBaseContext::circle;
  void circularArc(const OdGePoint3d& c, double r, const OdGeVector3d&, const OdGeVector3d&,
                   double sweep, OdGiArcType) override {
    sum += c.x + r + sweep;
  }
  using OdGiBaseContext::circularArc;
  void polyline(OdInt32 n, const OdGePoint3d* p, const OdGeVector3d*, OdGsMarker) override {
    for (OdInt32 i = 0; i < n; ++i) sum += p[i].x + p[i].y;
  }
  void polygon(OdInt32 n, const OdGePoint3d* p) override {
    for (OdInt32 i = 0; i < n; ++i) sum += p[i].x + p[i].y;
  }
  void polyPolygon(OdInt32 loops, const OdInt32* sizes, const OdGePoint3d* p) override {
    OdInt32 k = 0;
    for (OdInt32 l = 0; l < loops; ++l)
      for (OdInt32 i = 0; i < sizes[l]; ++i, ++k) sum += p[k].x + p[k].y;
  }
  void pline(const OdGiPolyline& pl, OdUInt32, OdUInt32) override {
    for (unsigned i = 0; i < pl.numVerts(); ++i) {
      OdGePoint2d p;
      pl.getPointAt(i, p);
      double s = 0, e = 0;
      pl.getWidthsAt(i, s, e);
      sum += p.x + p.y + pl.getBulgeAt(i) + s + e;
    }
  }
  void text(const OdGePoint3d& pos, const OdGeVector3d&, const OdGeVector3d&, double h, double,
            double, const OdString& msg) override {
    sum += pos.x + h + msg.getLength();
  }
};

// As vqnote's render walks the current space.
void drawAll(OdGiBaseContext& ctx, OdDbDatabase* pDb) {
  const OdDbObjectIdArray ids = pDb->entityIds(pDb->getModelSpaceId());
  for (size_t i = 0; i < ids.size(); ++i) {
    OdDbObjectId::prefetchAhead(ids.getPtr(), ids.size(), i);
    OdDbEntityPtr p = OdDbEntity::cast(ids[i].openObject().get());
    if (!p.isNull()) ctx.draw(p.get());
  }
}

// Where the first grip of an entity lies in a view (the grip engine's first grip of it).
OdGePoint3d firstGrip(const OdDbObjectId& id, const VqHostView& view) {
  OdDbEntityPtr p = OdDbEntity::cast(id.openObject().get());
  OdDbGripDataPtrArray records;
  if (p.isNull() || p->getGripPoints(records, view.unitsPerPixel, 5, view.direction, 0) != eOk)
    std::abort();
  for (const OdDbGripDataPtr& r : records)
    if (!r.isNull()) return r->gripPoint();
  std::abort();
}

struct Options {
  int size = 1000;
  int reps = 3;
  std::string dir = "/tmp";
  std::string only;  // comma-separated operations; empty: all
};

Options g_options;

bool wanted(const std::string& name) {
  if (g_options.only.empty()) return true;
  const std::string list = "," + g_options.only + ",";
  return list.find("," + name + ",") != std::string::npos;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    if (a == "--size")
      o.size = std::atoi(argv[++i]);
    else if (a == "--reps")
      o.reps = std::atoi(argv[++i]);
    else if (a == "--dir")
      o.dir = argv[++i];
    else if (a == "--only")
      o.only = argv[++i];
    else if (a == "--min-time")
      g_minSeconds = std::atof(argv[++i]);
    else
      return false;
  }
  return o.size > 0 && o.reps > 0;
}

void figure(const char* name, double value) {
  std::printf("%s %.9g\n", name, value);
  std::fflush(stdout);
}

// The per-note time of an operation and the process's peak resident size while it ran, over
// the resident size before the drawing was built, per note: "<op>" and "<op>_peak".
long g_rssStart = 0;
double g_perNote = 1.0;
// The time is what fn answers (operationTimedBy), or all of fn (operation).
void operationTimedBy(const std::string& name, int reps, const std::function<double()>& fn) {
  if (!wanted(name)) return;
  resetPeak();
  figure(name.c_str(), fastest(reps, fn) * g_perNote);
  figure((name + "_peak").c_str(),
         static_cast<double>(statusBytes("VmHWM") - g_rssStart) * g_perNote);
}

void operation(const std::string& name, int reps, const std::function<void()>& fn) {
  operationTimedBy(name, reps, [&] { return timed(fn); });
}

}  // namespace

int main(int argc, char** argv) {
  Options& o = g_options;
  if (!parse(argc, argv, o)) {
    std::fprintf(
        stderr,
        "usage: scale_bench --size N [--reps R] [--dir DIR] [--only OP,...] [--min-time S]\n");
    return 2;
  }
  // The loads read what the saves wrote.
  if (!o.only.empty() && wanted("load")) o.only += ",save";
  if (!o.only.empty() && wanted("dxf_read")) o.only += ",dxf_write";
  vqHostReset();
  if (!loadModule()) return 1;
  const int n = o.size;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const double perNote = 1.0 / n;
  // Build: made, placed and added to the model space, each repetition into a drawing of its
  // own; all but the last are released again (timed too), the last is the one worked on.
  OdDbDatabasePtr db;
  long rssStart = 0, held = 0, heapBefore = 0;
  double tBuild = 1e300, tReleaseBuilt = 1e300, total = 0;
  for (int rep = 0; rep < o.reps || total < g_minSeconds; ++rep) {
    if (!db.isNull()) {
      vqHostCloseDatabase();
      const double t0 = now();
      db.release();
      tReleaseBuilt = std::min(tReleaseBuilt, now() - t0);
      malloc_trim(0);
    }
    db = vqHostNewDatabase();
    rssStart = statusBytes("VmRSS");
    const long heapStart = heapInUse();
    heapBefore = heapStart;
    const double t0 = now();
    for (int i = 0; i < n; ++i) db->addEntity(noteAt(i, side).get(), db->getModelSpaceId());
    const double t = now() - t0;
    tBuild = std::min(tBuild, t);
    total += t;
    held = heapInUse() - heapStart;
  }
  figure("notes", n);
  figure("build", tBuild * perNote);
  figure("held_bytes_per_note", static_cast<double>(held) * perNote);

  // The view: centred on the grid at the same scale whatever the size (a grid cell is 200
  // pixels), so that every note draws the same primitives and has the same grips at every size
  // and the per-note times compare like with like. Nothing here culls what lies outside.
  VqHostView view;
  view.centre = OdGePoint3d(side * kPitch / 2, side * kPitch / 2, 0);
  view.unitsPerPixel = kPitch / 200.0;
  vqHostSetView(view);

  g_rssStart = rssStart;
  g_perNote = perNote;
  // The first draw, which keeps nothing from before: once only, so one sample.
  if (wanted("draw")) {
    ReadingContext ctx;
    figure("first_draw", timed([&] { drawAll(ctx, db.get()); }) * perNote);
  }
  operation("draw", o.reps, [&] {
    ReadingContext ctx;
    drawAll(ctx, db.get());
  });
  // Once drawn, notes keep what they drew for the next draw: the drawing then holds more.
  if (wanted("draw"))
    figure("held_drawn_bytes_per_note", static_cast<double>(heapInUse() - heapBefore) * perNote);

  OdGiViewParams svgView;
  svgView.centerX = view.centre.x;
  svgView.centerY = view.centre.y;
  svgView.unitsPerPixel = view.unitsPerPixel;
  // As vqnote renders to an SVG file: streamed through the safe saver as it is drawn.
  const std::string svgPath = o.dir + "/scale_bench_" + std::to_string(n) + ".svg";
  size_t svgBytes = 0;
  operation("svg", o.reps, [&] {
    svgBytes = 0;
    const OdResult res = odSaveFile(OdString(svgPath.c_str()), [&](const OdSaveAppend& append) {
      OdGiSvgWriter svg(svgView);
      svg.streamTo([&](const char* data, size_t size) {
        svgBytes += size;
        append(data, size);
      });
      drawAll(svg, db.get());
      svg.finish();
    });
    if (res != eOk) std::abort();
  });
  if (wanted("svg")) {
    figure("svg_bytes_per_note", static_cast<double>(svgBytes) * perNote);
    // As many bytes written to a new file by the same saver, in chunks of the writer's size.
    const std::vector<char> chunk(OdGiSvgWriter::kStreamChunk, 'x');
    operation("svg_copy", o.reps, [&] {
      const OdResult res = odSaveFile(OdString(svgPath.c_str()), [&](const OdSaveAppend& append) {
        for (size_t left = svgBytes; left > 0;) {
          const size_t n = std::min(left, chunk.size());
          append(chunk.data(), n);
          left -= n;
        }
      });
      if (res != eOk) std::abort();
    });
  }
  // Each file goes once nothing reads it any more: at a million notes the files take gigabytes,
  // and what the system has not yet written of one would slow the writing of the next.
  std::remove(svgPath.c_str());

  const std::string vqd = o.dir + "/scale_bench_" + std::to_string(n) + ".vqd";
  const std::string dxf = o.dir + "/scale_bench_" + std::to_string(n) + ".dxf";
  operation("save", o.reps, [&] {
    if (odSaveDatabase(db.get(), OdString(vqd.c_str())) != eOk) std::abort();
  });
  // The bytes alone: the saved file's bytes written to a new file by the same safe saver, and
  // read back whole, so that save and load compare with what their files cost at the least.
  if (wanted("save")) {
    std::vector<char> bytes;
    {
      std::ifstream in(vqd, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string copy = vqd + ".copy";
    operation("save_copy", o.reps, [&] {
      if (odSaveFile(OdString(copy.c_str()), bytes.data(), bytes.size()) != eOk) std::abort();
    });
    operation("load_read", o.reps, [&] {
      std::ifstream in(copy, std::ios::binary);
      in.seekg(0, std::ios::end);
      std::vector<char> back(static_cast<size_t>(in.tellg()));
      in.seekg(0);
      in.read(back.data(), static_cast<std::streamsize>(back.size()));
      if (back.size() != bytes.size()) std::abort();
    });
    std::remove(copy.c_str());
  }
  operation("dxf_write", o.reps, [&] {
    if (odSaveDxf(db.get(), OdString(dxf.c_str())) != eOk) std::abort();
  });

  // A crossing selection of the whole drawing.
  const double lo[3] = {-kPitch, -kPitch, 0}, hi[3] = {(side + 1) * kPitch, (side + 1) * kPitch, 0};
  OdInt32 selected = 0;
  operation("selection", o.reps, [&] {
    ads_name ss;
    if (yxedSSGet(L"C", lo, hi, nullptr, ss) != RTNORM) std::abort();
    yxedSSLength(ss, &selected);
    yxedSSFree(ss);
  });
  if (wanted("selection")) figure("selected", selected);

  // Every note selected, then a grip of the first one dragged a few pixels and released: the
  // selection, the grips and the release's filter all see the whole selection.
  {
    const OdDbObjectIdArray ids = db->entityIds(db->getModelSpaceId());
    OdArray<OdDbObjectId> all;
    for (const OdDbObjectId& id : ids) all.push_back(id);
    operation("grip_drag", o.reps, [&] {
      // The view is centred on the first note's first grip before the selection, so that the
      // grips are collected once, in the view of the drag.
      VqHostView v = view;
      v.centre = firstGrip(all[0], v);
      vqHostSetView(v);
      GripEngine engine;
      engine.select(all);
      if (engine.grips().empty() || !engine.grips()[0].point.isEqualTo(v.centre)) std::abort();
      const CPoint c(v.widthPx / 2, v.heightPx / 2);
      if (engine.dragGrip(0, {CPoint(c.x + 3, c.y), CPoint(c.x + 6, c.y + 2)}) ==
          GripEngine::Outcome::kNone)
        std::abort();
      engine.clearSelection();
    });
  }

  // The built drawing released; then loading from both files, each load of a drawing alone
  // in the process, and releasing what was loaded, timed on its own.
  vqHostCloseDatabase();
  {
    const double t0 = now();
    db.release();
    tReleaseBuilt = std::min(tReleaseBuilt, now() - t0);
    figure("release_built", tReleaseBuilt * perNote);
  }
  double tRelease = 1e300;
  operationTimedBy("load", o.reps, [&] {
    OdDbDatabasePtr loaded;
    const double tLoad = timed([&] { loaded = odLoadDatabase(OdString(vqd.c_str())); });
    tRelease = std::min(tRelease, timed([&] { loaded.release(); }));  // a figure of its own
    return tLoad;
  });
  if (wanted("load")) figure("release", tRelease * perNote);
  // A loaded drawing holds more than a built one (the graphics it was loaded with, kept for
  // saving it again as it was): what it holds, from one more load, for the peaks to go by.
  const auto heldByLoaded = [&](const char* name, const std::function<OdDbDatabasePtr()>& load) {
    const long before = heapInUse();
    OdDbDatabasePtr loaded = load();
    if (loaded.isNull()) std::abort();
    figure(name, static_cast<double>(heapInUse() - before) * perNote);
  };
  if (wanted("load"))
    heldByLoaded("held_load_bytes_per_note", [&] { return odLoadDatabase(OdString(vqd.c_str())); });
  std::remove(vqd.c_str());
  operationTimedBy("dxf_read", o.reps, [&] {
    OdDbDatabasePtr loaded;
    const double t = timed([&] { loaded = odLoadDxf(OdString(dxf.c_str())); });
    if (loaded.isNull()) std::abort();
    return t;  // its release is not part of reading
  });
  if (wanted("dxf_read"))
    heldByLoaded("held_dxf_read_bytes_per_note", [&] { return odLoadDxf(OdString(dxf.c_str())); });
  std::remove(dxf.c_str());
  return 0;
}
