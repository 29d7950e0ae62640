// Leader notes against the platform they are built on, measured in the same run:
//
//  - drawing: N leaders of the current space (half with the text on each side, a two-line
//    text, a fill on every other one) drawn into a recording context, against the same
//    primitives held as plain platform entities (the leader line and the frame as polylines
//    with their widths, the fill as a hatch, the lines as texts: what one draw of each note
//    emitted) drawn into the same kind of context. A leader decides its side through the host,
//    lays its lines out and builds its temporary entities at every draw.
//  - filing: N leader records written to a DWG memory filer and read back into the notes,
//    against the same values written and read directly through the filer in the record's
//    order.
//
// Before anything is timed, each pair is checked to produce the same records (drawing) or the
// same bytes (filing). After the run the program prints each note measurement as a ratio to
// its baseline; times are only printed, never judged.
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
#include "DbFiler.h"
#include "DbHatch.h"
#include "DbPolyline.h"
#include "DbText.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "VQNoteLeader.h"
#include "VqHost.h"

namespace {

constexpr double kUnitsPerPixel = 2.0;

std::string narrow(const OdString& text) {
  std::string out;
  for (OdChar ch : text.str()) out += (ch >= 0 && ch < 128) ? static_cast<char>(ch) : '?';
  return out;
}

OdDbDatabasePtr g_db;

// A fresh host with one drawing and the module loaded through the platform's dynamic linker,
// as the viewer loads it. Returns an error text, empty on success.
std::string startHost() {
  vqHostReset();
  g_db = vqHostNewDatabase();
  if (!vqHostSetZoom(kUnitsPerPixel)) return "the host refused the zoom";
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&VQNoteLeader::desc), &info) || !info.dli_fname)
    return "cannot find the module library";
  try {
    if (odrxDynamicLinker()->loadModule(OdString(info.dli_fname)).isNull())
      return "the module did not load";
  } catch (const OdError& err) {
    return "cannot load the module: " + narrow(err.description());
  }
  if (!VQNoteLeader::desc()) return "the module registered no leader class";
  return std::string();
}

OdDbEntityPtr addAndOpen(OdDbEntity* pEnt) {
  const OdDbObjectId id = g_db->addEntity(pEnt);
  return OdDbEntity::cast(id.openObject(OdDb::kForRead).get());
}

// The i-th leader: spread over the view, the text right of the anchor for even i and left of
// it for odd i, a fill on every other pair.
VQNoteLeaderPtr leader(int i) {
  VQNoteLeaderPtr p = VQNoteLeader::createObject();
  const OdGePoint3d anchor(-700.0 + (i * 37) % 1400, -500.0 + (i * 53) % 1000, 0.0);
  p->SetID(OdString(L"L") + OdString(std::to_wstring(i).c_str()));
  p->SetText(L"Check\r\nthis wall");
  p->SetTextSize(20.0);
  p->SetRotation(0.1 * (i % 7));
  p->SetTextPosition(anchor);
  p->SetLeaderPoint(anchor + OdGeVector3d(i % 2 ? 60 : -60, -40, 0));
  p->SetDrawBackgroud(i % 4 < 2 ? 1 : 0);
  p->SetHatchColorIndex(51);
  p->SetTextColorIndex(5);
  p->setColorIndex(static_cast<OdUInt16>(1 + i % 250));
  return p;
}

// ---- drawing ----------------------------------------------------------------------------

// Plain platform entities that draw what the records show, in the records' colour.
std::vector<OdDbEntityPtr> platformEntitiesOf(const OdGiRecorder& rec) {
  std::vector<OdDbEntityPtr> out;
  for (const OdGiRecord& r : rec.records()) {
    OdDbEntityPtr pEnt;
    switch (r.kind) {
      case OdGiRecord::kPline: {
        OdDbPolylinePtr p = OdDbPolyline::createObject();
        for (unsigned i = 0; i < r.points2d.size(); ++i)
          p->addVertexAt(i, r.points2d[i], r.bulges[i], -1.0, -1.0, 0);
        p->setClosed(r.closed);
        p->setConstantWidth(r.constantWidth);
        pEnt = p;
        break;
      }
      case OdGiRecord::kPolyPolygon: {
        OdDbHatchPtr p = OdDbHatch::createObject();
        for (size_t k = 0; k < r.loopSizes.size(); ++k) {
          OdGePoint2dArray vertices;
          OdArray<double> bulges;
          for (const OdGePoint3d& q : r.loop(static_cast<int>(k))) {
            vertices.append(OdGePoint2d(q.x, q.y));
            bulges.append(0.0);
          }
          p->appendLoop(OdDbHatch::kPolyline, vertices, bulges);
        }
        p->setPattern(OdDbHatch::kPreDefined, OD_T("SOLID"));
        pEnt = p;
        break;
      }
      case OdGiRecord::kText: {
        OdDbTextPtr p = OdDbText::createObject();
        p->setPosition(r.position);
        p->setHeight(r.height);
        p->setRotation(std::atan2(r.direction.y, r.direction.x));
        p->setTextString(r.text);
        pEnt = p;
        break;
      }
      default:
        return {};
    }
    pEnt->setColorIndex(r.traits.color);
    out.push_back(addAndOpen(pEnt.get()));
  }
  return out;
}

struct DrawScene {
  std::vector<OdDbEntityPtr> notes;
  std::vector<OdDbEntityPtr> entities;
  std::string error;
};

std::string compareDrawings(const DrawScene& scene) {
  OdGiRecorder byNotes, byEntities;
  for (const OdDbEntityPtr& p : scene.notes) byNotes.draw(p.get());
  for (const OdDbEntityPtr& p : scene.entities) byEntities.draw(p.get());
  if (byNotes.size() != byEntities.size() || byNotes.empty())
    return "the notes drew " + std::to_string(byNotes.size()) + " primitives, the entities " +
           std::to_string(byEntities.size());
  for (size_t i = 0; i < byNotes.size(); ++i) {
    const OdGiRecord& a = byNotes[i];
    const OdGiRecord& b = byEntities[i];
    bool same = a.kind == b.kind && a.points.size() == b.points.size() &&
                a.loopSizes == b.loopSizes && a.traits.color == b.traits.color &&
                std::fabs(a.constantWidth - b.constantWidth) < 1e-9 && a.text == b.text &&
                a.position.isEqualTo(b.position, OdGeTol(1e-9));
    for (size_t k = 0; same && k < a.points.size(); ++k)
      same = a.points[k].isEqualTo(b.points[k], OdGeTol(1e-9));
    if (!same)
      return "primitive " + std::to_string(i) + " differs: " + a.describe() + " / " + b.describe();
  }
  return std::string();
}

const DrawScene& drawScene(int n) {
  static std::map<int, std::unique_ptr<DrawScene>> scenes;
  std::unique_ptr<DrawScene>& s = scenes[n];
  if (!s) {
    s.reset(new DrawScene);
    for (int i = 0; i < n; ++i) {
      VQNoteLeaderPtr pNote = leader(i);
      s->notes.push_back(addAndOpen(pNote.get()));
      OdGiRecorder once;
      once.draw(s->notes.back().get());
      for (const OdDbEntityPtr& e : platformEntitiesOf(once)) s->entities.push_back(e);
    }
    s->error = compareDrawings(*s);
  }
  return *s;
}

void drawAll(benchmark::State& state, std::vector<OdDbEntityPtr> DrawScene::*which) {
  const DrawScene& scene = drawScene(static_cast<int>(state.range(0)));
  if (!scene.error.empty()) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  OdGiRecorder rec;
  for (auto _ : state) {
    rec.clear();
    for (const OdDbEntityPtr& p : scene.*which) rec.draw(p.get());
    benchmark::DoNotOptimize(rec.size());
  }
  state.counters["primitives"] = static_cast<double>(rec.size());
}

void BM_DrawLeaderNotes(benchmark::State& state) {
  drawAll(state, &DrawScene::notes);
}
void BM_DrawLeaderEntities(benchmark::State& state) {
  drawAll(state, &DrawScene::entities);
}

// ---- filing -----------------------------------------------------------------------------

// The values of one leader record in file order: the platform entity's common data, the note
// base block, the text block and the leader block.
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
  OdUInt8 textVersion = 0;
  OdGePoint3d textPosition;
  OdString text;
  double rotation = 0;
  OdUInt8 leaderVersion = 0;
  OdGePoint3d leaderPoint;

  static OdString readString(OdDbDwgFiler* f) {
    OdChar* pText = f->rdWideString();
    OdString s = pText ? OdString(pText) : OdString();
    if (pText) ::odrxFree(pText);
    return s;
  }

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
    f->wrUInt8(textVersion);
    f->wrPoint3d(textPosition);
    f->wrWideString(text.c_str());
    f->wrDouble(rotation);
    f->wrUInt8(leaderVersion);
    f->wrPoint3d(leaderPoint);
  }

  OdResult read(OdDbDwgFiler* f) {
    entityVersion = f->rdUInt8();
    layer = f->rdHardPointerId();
    color = f->rdUInt16();
    baseVersion = f->rdUInt8();
    id = readString(f);
    textColorIndex = f->rdUInt16();
    hatchColorIndex = f->rdUInt16();
    textSize = f->rdDouble();
    lineWeight = f->rdDouble();
    drawBackground = f->rdInt32();
    versionInJson = f->rdInt32();
    textStyle = f->rdHardPointerId();
    polylineWidth = f->rdDouble();
    userId = f->rdInt64();
    textVersion = f->rdUInt8();
    textPosition = f->rdPoint3d();
    text = readString(f);
    rotation = f->rdDouble();
    leaderVersion = f->rdUInt8();
    leaderPoint = f->rdPoint3d();
    return f->filerStatus();
  }
};

struct FileScene {
  std::vector<OdDbObjectPtr> notes;
  std::vector<PlainRecord> plain;
  OdBinaryData noteBytes, plainBytes;
  std::string error;
};

OdDbDwgMemoryFilerPtr newFiler() {
  return OdDbDwgMemoryFiler::createObject(g_db.get());
}

std::string writeNotes(const std::vector<OdDbObjectPtr>& notes, OdDbDwgMemoryFiler* f) {
  for (const OdDbObjectPtr& p : notes) {
    const OdResult res = static_cast<const OdDbObject*>(p.get())->dwgOutFields(f);
    if (res != eOk) return "a note was not written: " + std::to_string(res);
  }
  return std::string();
}

std::string readNotes(const std::vector<OdDbObjectPtr>& notes, OdDbDwgMemoryFiler* f) {
  for (const OdDbObjectPtr& p : notes) {
    const OdResult res = p->dwgInFields(f);
    if (res != eOk) return "a note was not read: " + std::to_string(res);
  }
  return f->bytesLeft() ? "bytes left after the notes" : std::string();
}

// The plain records take their values from the notes' own bytes; writing them again must give
// those bytes exactly, and the notes must read back what they wrote.
std::string prepareFiling(FileScene& s) {
  OdDbDwgMemoryFilerPtr f = newFiler();
  std::string error = writeNotes(s.notes, f.get());
  if (!error.empty()) return error;
  s.noteBytes = f->bytes();
  f->rewind();
  s.plain.assign(s.notes.size(), PlainRecord());
  for (PlainRecord& r : s.plain)
    if (r.read(f.get()) != eOk) return "the note records do not have the expected layout";
  if (f->bytesLeft()) return "the note records are longer than the expected layout";
  f->clear();
  for (const PlainRecord& r : s.plain) r.write(f.get());
  s.plainBytes = f->bytes();
  if (s.plainBytes.size() != s.noteBytes.size() ||
      !std::equal(s.plainBytes.begin(), s.plainBytes.end(), s.noteBytes.begin()))
    return "the plain records are not the notes' bytes";
  f->setBytes(s.noteBytes);
  return readNotes(s.notes, f.get());
}

FileScene& fileScene(int n) {
  static std::map<int, std::unique_ptr<FileScene>> scenes;
  std::unique_ptr<FileScene>& s = scenes[n];
  if (!s) {
    s.reset(new FileScene);
    for (int i = 0; i < n; ++i) s->notes.push_back(OdDbObjectPtr(leader(i).get()));
    s->error = prepareFiling(*s);
  }
  return *s;
}

void writeBench(benchmark::State& state, bool byNotes) {
  const FileScene& s = fileScene(static_cast<int>(state.range(0)));
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  OdDbDwgMemoryFilerPtr f = newFiler();
  f->setBytes(s.noteBytes);  // room for all the records
  for (auto _ : state) {
    f->clear();
    if (byNotes) {
      writeNotes(s.notes, f.get());
    } else {
      for (const PlainRecord& r : s.plain) r.write(f.get());
    }
    benchmark::DoNotOptimize(f->length());
  }
}

void readBench(benchmark::State& state, bool byNotes) {
  FileScene& s = fileScene(static_cast<int>(state.range(0)));
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  OdDbDwgMemoryFilerPtr f = newFiler();
  f->setBytes(byNotes ? s.noteBytes : s.plainBytes);
  for (auto _ : state) {
    f->rewind();
    if (byNotes) {
      readNotes(s.notes, f.get());
    } else {
      for (PlainRecord& r : s.plain) r.read(f.get());
    }
    benchmark::DoNotOptimize(f->position());
  }
  if (f->filerStatus() != eOk || f->bytesLeft()) state.SkipWithError("the records did not read");
}

void BM_WriteLeaderNotes(benchmark::State& state) {
  writeBench(state, true);
}
void BM_WriteLeaderValues(benchmark::State& state) {
  writeBench(state, false);
}
void BM_ReadLeaderNotes(benchmark::State& state) {
  readBench(state, true);
}
void BM_ReadLeaderValues(benchmark::State& state) {
  readBench(state, false);
}

// The fastest of five repetitions: other work on the machine only ever adds time.
double fastest(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}
#define REPEATED                          \
  Unit(benchmark::kMicrosecond)           \
      ->Repetitions(5)                    \
      ->ComputeStatistics("min", fastest) \
      ->ReportAggregatesOnly(true)
#define SIZES Arg(100)->Arg(1000)
BENCHMARK(BM_DrawLeaderNotes)->SIZES->REPEATED;
BENCHMARK(BM_DrawLeaderEntities)->SIZES->REPEATED;
BENCHMARK(BM_WriteLeaderNotes)->SIZES->REPEATED;
BENCHMARK(BM_WriteLeaderValues)->SIZES->REPEATED;
BENCHMARK(BM_ReadLeaderNotes)->SIZES->REPEATED;
BENCHMARK(BM_ReadLeaderValues)->SIZES->REPEATED;

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
        times[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
    }
  }
  double time(const std::string& name, int arg) const {
    auto it = times.find(name + "/" + std::to_string(arg));
    return it == times.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> times;
};

struct Pair {
  const char* what;
  const char* note;
  const char* baseline;
};
const Pair kPairs[] = {
    {"draw leaders", "BM_DrawLeaderNotes", "BM_DrawLeaderEntities"},
    {"write leaders", "BM_WriteLeaderNotes", "BM_WriteLeaderValues"},
    {"read leaders", "BM_ReadLeaderNotes", "BM_ReadLeaderValues"},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string error = startHost();
  if (!error.empty()) {
    std::fprintf(stderr, "leader_bench: %s\n", error.c_str());
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\nLeaders relative to the same primitives or values handled directly by the platform\n"
      "(drawing: stored entities; filing: the record's values through the filer), by number\n"
      "of notes:\n");
  for (const int n : {100, 1000}) {
    for (const Pair& p : kPairs) {
      const double note = reporter.time(p.note, n), base = reporter.time(p.baseline, n);
      if (note <= 0 || base <= 0) {
        std::printf("  %-14s %-6d not measured (filtered out or skipped)\n", p.what, n);
        continue;
      }
      std::printf("  %-14s %-6d %7.2f x\n", p.what, n, note / base);
    }
  }
  g_db.release();
  return 0;
}
