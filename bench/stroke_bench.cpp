// Freehand and cloud notes of 10^3 to 10^6 points against the platform they are built on,
// measured in the same run:
//
//  - drawing: the note (in the current space, open for read) drawn into a recording context,
//    against the same polyline held as a stored platform polyline drawn into the same kind of
//    context. The note builds its polyline afresh at every draw;
//  - moving and drawing: the note moved by a small translation (there and back in turns) and
//    drawn, against a polyline of the same geometry moved and drawn the same way: the cost of
//    a change, after which the note builds its polyline again;
//  - extents and grips: the note's extents and its four grip records, against the stored
//    polyline's extents (what both are computed from);
//  - filing: the note's record written to a DWG memory filer and read back into the note,
//    against the same values written and read directly through the filer in the record's order.
//
// Before anything is timed, each pair is checked to draw the same records or file the same
// bytes. After the run the program prints each note measurement as a ratio to its baseline,
// and each note measurement's cost per point at every size with the spread across the sizes
// (largest over smallest); times are only printed, never judged.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbExtents.h"
#include "DbFiler.h"
#include "DbPolyline.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "VQNoteCloudLine.h"
#include "VQNoteHandDrawLine.h"
#include "VqHost.h"
#include "bench_support.h"

namespace {

constexpr double kUnitsPerPixel = 2.0;
// The drawing length of the default line weight (1.3 pixels truncate to 1).
constexpr double kOutlineWidth = 1 * kUnitsPerPixel;
const int kSizes[] = {1000, 10000, 100000, 1000000};

// ---- start-up ---------------------------------------------------------------------------

OdDbDatabasePtr g_db;

// A fresh host with one drawing and the module loaded through the platform's dynamic linker.
std::string startHost() {
  const std::string started =
      benchStartHost(g_db, kUnitsPerPixel, reinterpret_cast<void*>(&VQNoteHandDrawLine::desc));
  if (!started.empty()) return started;
  if (!VQNoteHandDrawLine::desc() || !VQNoteCloudLine::desc())
    return "the module registered no stroke classes";
  return std::string();
}

// A mouse-drawn stroke of n points: small steps that wander and wind, as a hand does.
OdGePoint3dArray stroke(int n) {
  OdGePoint3dArray points;
  points.setPhysicalLength(static_cast<unsigned>(n));
  for (int i = 0; i < n; ++i) {
    const double t = i * 0.01;
    points.append(OdGePoint3d(i * 0.05 + 40 * std::sin(t), 30 * std::cos(1.3 * t) + 0.2 * (i % 7),
                              (i % 3) * 1.5));
  }
  return points;
}

// ---- the scenes ---------------------------------------------------------------------------

// One note of n points in the current space and the stored polyline of the same geometry,
// both held open for read while the program runs, as a viewer holds what it regenerates.
struct Scene {
  OdDbEntityPtr note;
  OdDbEntityPtr polyline;
  // The same pair in no database, so that they can be moved while the program runs.
  OdDbEntityPtr freeNote;
  OdDbEntityPtr freePolyline;
  std::string error;  // why the pair does not draw the same, empty when it does
};

OdDbEntityPtr addAndOpen(OdDbEntity* pEnt) {
  const OdDbObjectId id = g_db->addEntity(pEnt);
  return OdDbEntity::cast(id.openObject(OdDb::kForRead).get());
}

// The polyline the note should draw, built here from the points: x and y of every point, the
// outline width, closed, and for a cloud every vertex bulged the way the cloud turns outwards.
OdDbPolylinePtr expectedPolyline(const OdGePoint3dArray& points, bool cloud) {
  OdDbPolylinePtr p = OdDbPolyline::createObject();
  for (unsigned i = 0; i < points.size(); ++i)
    p->addVertexAt(i, OdGePoint2d(points[i].x, points[i].y));
  p->setClosed(true);
  p->setConstantWidth(kOutlineWidth);
  if (cloud) {
    OdDbExtents ext;
    p->getGeomExtents(ext);
    const OdGePoint3d c = ext.minPoint() + (ext.maxPoint() - ext.minPoint()) * 0.5;
    OdGePoint3d p0, p1;
    p->getPointAt(0, p0);
    p->getPointAt(1, p1);
    const OdGeVector3d a = p1 - p0, b = c - p0;
    const double bulge = a.x * b.y - a.y * b.x >= 0 ? 0.5206 : -0.5206;
    for (unsigned i = 0; i < points.size(); ++i) p->setBulgeAt(i, bulge);
  }
  return p;
}

std::string compareDrawings(const Scene& s) {
  OdGiRecorder byNote, byPolyline;
  byNote.draw(s.note.get());
  byPolyline.draw(s.polyline.get());
  if (byNote.size() != 1 || byPolyline.size() != 1) return "not one polyline each";
  const OdGiRecord& a = byNote[0];
  const OdGiRecord& b = byPolyline[0];
  if (a.points.size() != b.points.size() || a.closed != b.closed || a.bulges != b.bulges ||
      a.startWidths != b.startWidths || a.endWidths != b.endWidths)
    return "the note and the polyline draw differently";
  for (size_t k = 0; k < a.points.size(); ++k)
    if (!a.points[k].isEqualTo(b.points[k], OdGeTol(1e-9))) return "a vertex differs";
  return std::string();
}

const Scene& scene(int n, bool cloud) {
  static std::map<std::pair<int, bool>, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& s = scenes[{n, cloud}];
  if (!s) {
    s.reset(new Scene);
    const OdGePoint3dArray points = stroke(n);
    VQNoteHandDrawLinePtr pNote = cloud ? VQNoteHandDrawLinePtr(VQNoteCloudLine::createObject())
                                        : VQNoteHandDrawLine::createObject();
    pNote->SetPointList(points);
    pNote->SetClosed(true);
    s->note = addAndOpen(pNote.get());
    OdDbPolylinePtr pLine = expectedPolyline(points, cloud);
    s->polyline = addAndOpen(pLine.get());
    VQNoteHandDrawLinePtr pFree = cloud ? VQNoteHandDrawLinePtr(VQNoteCloudLine::createObject())
                                        : VQNoteHandDrawLine::createObject();
    pFree->SetPointList(points);
    pFree->SetClosed(true);
    s->freeNote = pFree;
    s->freePolyline = expectedPolyline(points, cloud);
    s->error = compareDrawings(*s);
  }
  return *s;
}

bool skipOnError(benchmark::State& state, const std::string& error) {
  if (error.empty()) return false;
  state.SkipWithError(error.c_str());
  return true;
}

void drawBench(benchmark::State& state, bool cloud, bool byNote) {
  const Scene& s = scene(static_cast<int>(state.range(0)), cloud);
  if (skipOnError(state, s.error)) return;
  const OdDbEntity* pEnt = byNote ? s.note.get() : s.polyline.get();
  OdGiRecorder rec;
  for (auto _ : state) {
    rec.clear();
    rec.draw(pEnt);
    benchmark::DoNotOptimize(rec.size());
  }
}

void moveAndDrawBench(benchmark::State& state, bool cloud, bool byNote) {
  const Scene& s = scene(static_cast<int>(state.range(0)), cloud);
  if (skipOnError(state, s.error)) return;
  OdDbEntity* pEnt = byNote ? s.freeNote.get() : s.freePolyline.get();
  const OdGeMatrix3d there = OdGeMatrix3d::translation(OdGeVector3d(0.25, -0.5, 0));
  const OdGeMatrix3d back = OdGeMatrix3d::translation(OdGeVector3d(-0.25, 0.5, 0));
  OdGiRecorder rec;
  bool out = false;
  for (auto _ : state) {
    pEnt->transformBy((out = !out) ? there : back);
    rec.clear();
    rec.draw(pEnt);
    benchmark::DoNotOptimize(rec.size());
  }
}

void extentsBench(benchmark::State& state, bool cloud, bool byNote) {
  const Scene& s = scene(static_cast<int>(state.range(0)), cloud);
  if (skipOnError(state, s.error)) return;
  const OdDbEntity* pEnt = byNote ? s.note.get() : s.polyline.get();
  for (auto _ : state) {
    OdDbExtents ext;
    benchmark::DoNotOptimize(pEnt->getGeomExtents(ext));
    benchmark::DoNotOptimize(ext);
  }
}

void gripBench(benchmark::State& state, bool cloud) {
  const Scene& s = scene(static_cast<int>(state.range(0)), cloud);
  if (skipOnError(state, s.error)) return;
  for (auto _ : state) {
    OdDbGripDataPtrArray grips;
    s.note->getGripPoints(grips, 1.0, 5, OdGeVector3d::kZAxis, 0);
    benchmark::DoNotOptimize(grips.size());
  }
}

void BM_DrawStroke(benchmark::State& st) {
  drawBench(st, false, true);
}
void BM_DrawStrokePolyline(benchmark::State& st) {
  drawBench(st, false, false);
}
void BM_DrawCloud(benchmark::State& st) {
  drawBench(st, true, true);
}
void BM_DrawCloudPolyline(benchmark::State& st) {
  drawBench(st, true, false);
}
void BM_MoveDrawStroke(benchmark::State& st) {
  moveAndDrawBench(st, false, true);
}
void BM_MoveDrawStrokePolyline(benchmark::State& st) {
  moveAndDrawBench(st, false, false);
}
void BM_MoveDrawCloud(benchmark::State& st) {
  moveAndDrawBench(st, true, true);
}
void BM_MoveDrawCloudPolyline(benchmark::State& st) {
  moveAndDrawBench(st, true, false);
}
void BM_ExtentsStroke(benchmark::State& st) {
  extentsBench(st, false, true);
}
void BM_ExtentsStrokePolyline(benchmark::State& st) {
  extentsBench(st, false, false);
}
void BM_ExtentsCloud(benchmark::State& st) {
  extentsBench(st, true, true);
}
void BM_ExtentsCloudPolyline(benchmark::State& st) {
  extentsBench(st, true, false);
}
void BM_GripsStroke(benchmark::State& st) {
  gripBench(st, false);
}
void BM_GripsCloud(benchmark::State& st) {
  gripBench(st, true);
}

// ---- filing -----------------------------------------------------------------------------

// The values of one stroke record in file order: the platform entity's common data, the note
// base block and the freehand block, each after its version byte.
struct PlainRecord {
  OdUInt8 entityVersion = 0;
  OdDbObjectId layer;
  OdUInt16 color = 0;
  OdUInt8 baseVersion = 0;
  OdString id;
  OdUInt16 textColorIndex = 0, hatchColorIndex = 0;
  double textSize = 0, lineWeight = 0;
  OdInt32 drawBackground = 0, versionInJson = 0;
  OdDbObjectId textStyle;
  double polylineWidth = 0;
  OdInt64 userId = 0;
  OdUInt8 strokeVersion = 0;
  OdInt32 closed = 0;
  std::vector<OdGePoint3d> points;

  void write(OdDbDwgFiler* f) const {
    f->wrUInt8(entityVersion);
    f->wrHardPointerId(layer);
    f->wrUInt16(color);
    f->wrUInt8(baseVersion);
    f->wrWideString(id.c_str());
    f->wrUInt16(textColorIndex);
    f->wrUInt16(hatchColorIndex);
    f->wrDouble(textSize);
    f->wrDouble(lineWeight);
    f->wrInt32(drawBackground);
    f->wrInt32(versionInJson);
    f->wrHardPointerId(textStyle);
    f->wrDouble(polylineWidth);
    f->wrInt64(userId);
    f->wrUInt8(strokeVersion);
    f->wrInt32(closed);
    f->wrUInt32(static_cast<OdUInt32>(points.size()));
    for (const OdGePoint3d& p : points) f->wrPoint3d(p);
  }

  OdResult read(OdDbDwgFiler* f) {
    entityVersion = f->rdUInt8();
    layer = f->rdHardPointerId();
    color = f->rdUInt16();
    baseVersion = f->rdUInt8();
    OdChar* pText = f->rdWideString();
    id = pText ? OdString(pText) : OdString();
    if (pText) ::odrxFree(pText);
    textColorIndex = f->rdUInt16();
    hatchColorIndex = f->rdUInt16();
    textSize = f->rdDouble();
    lineWeight = f->rdDouble();
    drawBackground = f->rdInt32();
    versionInJson = f->rdInt32();
    textStyle = f->rdHardPointerId();
    polylineWidth = f->rdDouble();
    userId = f->rdInt64();
    strokeVersion = f->rdUInt8();
    closed = f->rdInt32();
    const OdUInt32 n = f->rdUInt32();
    points.clear();
    for (OdUInt32 i = 0; i < n; ++i) points.push_back(f->rdPoint3d());
    return f->filerStatus();
  }
};

struct FileScene {
  VQNoteHandDrawLinePtr note;  // in no database, so always writable
  PlainRecord plain;
  OdBinaryData noteBytes, plainBytes;
  std::string error;
};

OdDbDwgMemoryFilerPtr newFiler() {
  return OdDbDwgMemoryFiler::createObject(g_db.get());
}

// The plain record takes its values from the note's own bytes; writing it again must give
// those bytes exactly, and the note must read back what it wrote.
std::string prepareFiling(FileScene& s) {
  OdDbDwgMemoryFilerPtr f = newFiler();
  if (static_cast<const OdDbObject*>(s.note.get())->dwgOutFields(f.get()) != eOk)
    return "the note was not written";
  s.noteBytes = f->bytes();
  f->rewind();
  if (s.plain.read(f.get()) != eOk || f->bytesLeft())
    return "the note record does not have the expected layout";
  f->clear();
  s.plain.write(f.get());
  s.plainBytes = f->bytes();
  if (s.plainBytes.size() != s.noteBytes.size() ||
      !std::equal(s.plainBytes.begin(), s.plainBytes.end(), s.noteBytes.begin()))
    return "the plain record is not the note's bytes";
  f->setBytes(s.noteBytes);
  if (s.note->dwgInFields(f.get()) != eOk || f->bytesLeft()) return "the note was not read";
  if (s.note->GetPointList().size() != s.plain.points.size()) return "the note read back wrong";
  return std::string();
}

FileScene& fileScene(int n) {
  static std::map<int, std::unique_ptr<FileScene>> scenes;
  std::unique_ptr<FileScene>& s = scenes[n];
  if (!s) {
    s.reset(new FileScene);
    s->note = VQNoteHandDrawLine::createObject();
    s->note->SetID(L"stroke");
    s->note->SetUserID(1000 + n);
    s->note->SetPointList(stroke(n));
    s->note->SetClosed(true);
    s->error = prepareFiling(*s);
  }
  return *s;
}

void writeBench(benchmark::State& state, bool byNote) {
  const FileScene& s = fileScene(static_cast<int>(state.range(0)));
  if (skipOnError(state, s.error)) return;
  // The filer starts with room for the record (clearing keeps the buffer's room), so the timed
  // passes measure the record rather than the buffer growing to hold it.
  OdDbDwgMemoryFilerPtr f = newFiler();
  f->setBytes(s.noteBytes);
  for (auto _ : state) {
    f->clear();
    if (byNote)
      static_cast<const OdDbObject*>(s.note.get())->dwgOutFields(f.get());
    else
      s.plain.write(f.get());
    benchmark::DoNotOptimize(f->length());
  }
}

void readBench(benchmark::State& state, bool byNote) {
  FileScene& s = fileScene(static_cast<int>(state.range(0)));
  if (skipOnError(state, s.error)) return;
  OdDbDwgMemoryFilerPtr f = newFiler();
  f->setBytes(byNote ? s.noteBytes : s.plainBytes);
  for (auto _ : state) {
    f->rewind();
    if (byNote)
      s.note->dwgInFields(f.get());
    else
      s.plain.read(f.get());
    benchmark::DoNotOptimize(f->position());
  }
  if (f->filerStatus() != eOk || f->bytesLeft()) state.SkipWithError("the record did not read");
}

void BM_WriteStroke(benchmark::State& st) {
  writeBench(st, true);
}
void BM_WriteStrokeValues(benchmark::State& st) {
  writeBench(st, false);
}
void BM_ReadStroke(benchmark::State& st) {
  readBench(st, true);
}
void BM_ReadStrokeValues(benchmark::State& st) {
  readBench(st, false);
}

// Five repetitions each; the ratios use the fastest: other work on the machine only ever adds
// time, so the minimum is the steadiest estimate of what the code costs.
double fastest(const std::vector<double>& v) {
  return benchFastest(v);
}
#define STROKE_BENCH(fn)                  \
  BENCHMARK(fn)                           \
      ->Arg(1000)                         \
      ->Arg(10000)                        \
      ->Arg(100000)                       \
      ->Arg(1000000)                      \
      ->Unit(benchmark::kMicrosecond)     \
      ->MinTime(0.2)                      \
      ->Repetitions(5)                    \
      ->ComputeStatistics("min", fastest) \
      ->ReportAggregatesOnly(true)
STROKE_BENCH(BM_DrawStroke);
STROKE_BENCH(BM_DrawStrokePolyline);
STROKE_BENCH(BM_DrawCloud);
STROKE_BENCH(BM_DrawCloudPolyline);
STROKE_BENCH(BM_MoveDrawStroke);
STROKE_BENCH(BM_MoveDrawStrokePolyline);
STROKE_BENCH(BM_MoveDrawCloud);
STROKE_BENCH(BM_MoveDrawCloudPolyline);
STROKE_BENCH(BM_ExtentsStroke);
STROKE_BENCH(BM_ExtentsStrokePolyline);
STROKE_BENCH(BM_ExtentsCloud);
STROKE_BENCH(BM_ExtentsCloudPolyline);
STROKE_BENCH(BM_GripsStroke);
STROKE_BENCH(BM_GripsCloud);
STROKE_BENCH(BM_WriteStroke);
STROKE_BENCH(BM_WriteStrokeValues);
STROKE_BENCH(BM_ReadStroke);
STROKE_BENCH(BM_ReadStrokeValues);

using RatioReporter = BenchRatioReporter;

struct Pair {
  const char* what;
  const char* note;
  const char* baseline;
};
const Pair kPairs[] = {
    {"draw stroke", "BM_DrawStroke", "BM_DrawStrokePolyline"},
    {"draw cloud", "BM_DrawCloud", "BM_DrawCloudPolyline"},
    {"move+draw stroke", "BM_MoveDrawStroke", "BM_MoveDrawStrokePolyline"},
    {"move+draw cloud", "BM_MoveDrawCloud", "BM_MoveDrawCloudPolyline"},
    {"extents stroke", "BM_ExtentsStroke", "BM_ExtentsStrokePolyline"},
    {"extents cloud", "BM_ExtentsCloud", "BM_ExtentsCloudPolyline"},
    {"grips stroke", "BM_GripsStroke", "BM_ExtentsStrokePolyline"},
    {"grips cloud", "BM_GripsCloud", "BM_ExtentsCloudPolyline"},
    {"write stroke", "BM_WriteStroke", "BM_WriteStrokeValues"},
    {"read stroke", "BM_ReadStroke", "BM_ReadStrokeValues"},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  benchInterleave(argc, argv, args);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string error = startHost();
  if (!error.empty()) {
    std::fprintf(stderr, "stroke_bench: %s\n", error.c_str());
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\nStroke notes relative to the same polyline or values handled directly by the platform\n"
      "(drawing, extents and grips: a stored polyline; filing: the record's values through the\n"
      "filer):\n");
  std::printf("  %-17s", "");
  for (int n : kSizes) std::printf(" %10d", n);
  std::printf("\n");
  for (const Pair& p : kPairs) {
    std::printf("  %-17s", p.what);
    for (int n : kSizes) {
      const double note = reporter.time(p.note, n), base = reporter.time(p.baseline, n);
      if (note <= 0 || base <= 0)
        std::printf(" %10s", "-");
      else
        std::printf(" %9.2fx", note / base);
    }
    std::printf("\n");
  }
  std::printf(
      "\nCost per point of each note measurement (nanoseconds) and its spread across the sizes\n"
      "(largest over smallest):\n");
  for (const Pair& p : kPairs) {
    std::printf("  %-17s", p.what);
    double lo = 1e300, hi = 0;
    bool all = true;
    for (int n : kSizes) {
      const double t = reporter.time(p.note, n);
      if (t <= 0) {
        std::printf(" %10s", "-");
        all = false;
        continue;
      }
      const double perPoint = t * 1000.0 / n;
      lo = std::min(lo, perPoint);
      hi = std::max(hi, perPoint);
      std::printf(" %10.2f", perPoint);
    }
    if (all)
      std::printf("   spread %.2fx\n", hi / lo);
    else
      std::printf("\n");
  }
  return 0;
}
