// Picture and voice notes against the platform they are built on, measured in the same run:
//
//  - drawing: N notes of the current space drawn into a recording context, against the same
//    primitives held as plain platform entities (polylines, a circle or arcs, a hatch, a text:
//    what one draw of each note emitted) drawn into the same kind of context. A note computes
//    its icon from pixels through the host and builds its temporary entities at every draw.
//  - filing: notes with K files and K comments each, written to a DWG memory filer and read
//    back, against the same values written and read directly through the filer in the
//    record's order; K = 1, 16, 64 and 255, so that the time per file shows whether a file
//    costs the same in a short list as in a full one.
//
// Before anything is timed, each pair is checked to produce the same records (drawing) or the
// same bytes (filing). After the run the program prints each note measurement as a ratio to
// its baseline, and the filing time per file; times are only printed, never judged.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DbArc.h"
#include "DbCircle.h"
#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbHatch.h"
#include "DbPolyline.h"
#include "DbText.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "VQNotePictrue.h"
#include "VQNoteVoice.h"
#include "VqHost.h"
#include "bench_support.h"

namespace {

constexpr double kUnitsPerPixel = 2.0;
constexpr int kNotesFiled = 100;  // notes per filing pass

OdDbDatabasePtr g_db;

// A fresh host with one drawing and the module loaded through the platform's dynamic linker.
std::string startHost() {
  const std::string started =
      benchStartHost(g_db, kUnitsPerPixel, reinterpret_cast<void*>(&VQNotePictrue::desc));
  if (!started.empty()) return started;
  if (!VQNotePictrue::desc() || !VQNoteVoice::desc()) return "the module registered no classes";
  return std::string();
}

OdGePoint3d spot(int i) {
  return OdGePoint3d(-700.0 + (i * 37) % 1400, -500.0 + (i * 53) % 1000, 0.0);
}

OdDbEntityPtr addAndOpen(OdDbEntity* pEnt) {
  const OdDbObjectId id = g_db->addEntity(pEnt);
  return OdDbEntity::cast(id.openObject(OdDb::kForRead).get());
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
        pEnt = p;
        break;
      }
      case OdGiRecord::kCircle: {
        OdDbCirclePtr p = OdDbCircle::createObject();
        p->setCenter(r.center);
        p->setNormal(r.normal);
        p->setRadius(r.radius);
        pEnt = p;
        break;
      }
      case OdGiRecord::kCircularArc: {
        OdDbArcPtr p = OdDbArc::createObject();
        p->setCenter(r.center);
        p->setRadius(r.radius);
        const double start = std::atan2(r.startVector.y, r.startVector.x);
        p->setStartAngle(start);
        p->setEndAngle(start + r.sweepAngle);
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
                a.center.isEqualTo(b.center, OdGeTol(1e-9)) &&
                std::fabs(a.radius - b.radius) < 1e-9 && a.text == b.text;
    for (size_t k = 0; same && k < a.points.size(); ++k)
      same = a.points[k].isEqualTo(b.points[k], OdGeTol(1e-9));
    if (!same)
      return "primitive " + std::to_string(i) + " differs: " + a.describe() + " / " + b.describe();
  }
  return std::string();
}

template <class Note>
const DrawScene& drawScene(int n) {
  static std::map<int, std::unique_ptr<DrawScene>> scenes;
  std::unique_ptr<DrawScene>& s = scenes[n];
  if (!s) {
    s.reset(new DrawScene);
    for (int i = 0; i < n; ++i) {
      OdSmartPtr<Note> pNote = Note::createObject();
      pNote->SetPosition(spot(i));
      pNote->SetHatchColorIndex(static_cast<unsigned short>(1 + i % 250));
      pNote->AddFile(L"photos/a.jpg", L"a");
      s->notes.push_back(addAndOpen(pNote.get()));
      OdGiRecorder once;
      once.draw(s->notes.back().get());
      for (const OdDbEntityPtr& e : platformEntitiesOf(once)) s->entities.push_back(e);
    }
    s->error = compareDrawings(*s);
  }
  return *s;
}

void drawAll(benchmark::State& state, const DrawScene& scene,
             const std::vector<OdDbEntityPtr>& entities) {
  if (!scene.error.empty()) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  OdGiRecorder rec;
  for (auto _ : state) {
    rec.clear();
    for (const OdDbEntityPtr& p : entities) rec.draw(p.get());
    benchmark::DoNotOptimize(rec.size());
  }
  state.counters["primitives"] = static_cast<double>(rec.size());
}

void BM_DrawPictureNotes(benchmark::State& state) {
  const DrawScene& s = drawScene<VQNotePictrue>(static_cast<int>(state.range(0)));
  drawAll(state, s, s.notes);
}
void BM_DrawPictureEntities(benchmark::State& state) {
  const DrawScene& s = drawScene<VQNotePictrue>(static_cast<int>(state.range(0)));
  drawAll(state, s, s.entities);
}
void BM_DrawVoiceNotes(benchmark::State& state) {
  const DrawScene& s = drawScene<VQNoteVoice>(static_cast<int>(state.range(0)));
  drawAll(state, s, s.notes);
}
void BM_DrawVoiceEntities(benchmark::State& state) {
  const DrawScene& s = drawScene<VQNoteVoice>(static_cast<int>(state.range(0)));
  drawAll(state, s, s.entities);
}

// ---- filing -----------------------------------------------------------------------------

// The values of one picture or voice record in file order: the platform entity's common data,
// the note base block, the picture block and, for voice notes, the voice block.
struct PlainRecord {
  bool voice = false;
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
  OdUInt8 pictureVersion = 0;
  OdGePoint3d position;
  OdArray<OdString> files, comments;
  OdUInt8 voiceVersion = 0;
  OdUInt16 seconds = 0;

  static void writeList(OdDbDwgFiler* f, const OdArray<OdString>& list) {
    f->wrUInt8(static_cast<OdUInt8>(list.size()));
    for (const OdString& s : list) f->wrWideString(s.c_str());
  }
  static void readList(OdDbDwgFiler* f, OdArray<OdString>& list) {
    list.clear();
    const unsigned n = f->rdUInt8();
    list.reserve(n);
    for (unsigned i = 0; i < n; ++i) list.append(readString(f));
  }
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
    f->wrUInt8(pictureVersion);
    f->wrPoint3d(position);
    writeList(f, files);
    writeList(f, comments);
    if (!voice) return;
    f->wrUInt8(voiceVersion);
    f->wrUInt16(seconds);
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
    pictureVersion = f->rdUInt8();
    position = f->rdPoint3d();
    readList(f, files);
    readList(f, comments);
    if (voice) {
      voiceVersion = f->rdUInt8();
      seconds = f->rdUInt16();
    }
    return f->filerStatus();
  }
};

struct FileScene {
  std::vector<OdDbObjectPtr> notes;
  std::vector<PlainRecord> plain;
  OdBinaryData noteBytes, plainBytes;
  int files = 0;  // per note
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
std::string prepareFiling(FileScene& s, bool voice) {
  OdDbDwgMemoryFilerPtr f = newFiler();
  std::string error = writeNotes(s.notes, f.get());
  if (!error.empty()) return error;
  s.noteBytes = f->bytes();
  f->rewind();
  s.plain.assign(s.notes.size(), PlainRecord());
  for (PlainRecord& r : s.plain) {
    r.voice = voice;
    if (r.read(f.get()) != eOk) return "the note records do not have the expected layout";
  }
  if (f->bytesLeft()) return "the note records are longer than the expected layout";
  f->clear();
  for (const PlainRecord& r : s.plain) r.write(f.get());
  s.plainBytes = f->bytes();
  if (s.plainBytes.size() != s.noteBytes.size() ||
      !std::equal(s.plainBytes.begin(), s.plainBytes.end(), s.noteBytes.begin()))
    return "the plain records are not the notes' bytes";
  f->setBytes(s.noteBytes);
  error = readNotes(s.notes, f.get());
  if (!error.empty()) return error;
  for (size_t i = 0; i < s.notes.size(); ++i) {
    const VQNotePictrue* pNote = VQNotePictrue::cast(s.notes[i].get()).get();
    if (!pNote || pNote->GetAllFile().size() != static_cast<unsigned>(s.files))
      return "a note read back wrong";
  }
  return std::string();
}

template <class Note>
FileScene* makeFileScene(int files) {
  FileScene* s = new FileScene;
  s->files = files;
  for (int i = 0; i < kNotesFiled; ++i) {
    OdSmartPtr<Note> pNote = Note::createObject();
    pNote->SetID(OdString(L"N") + OdString(std::to_wstring(i).c_str()));
    pNote->SetPosition(spot(i));
    for (int k = 0; k < files; ++k) {
      OdString path, comment;
      path.format(L"photos/site-%03d/IMG_%04d.jpg", i, k);
      comment.format(L"comment %d", k);
      pNote->AddFile(path, CString(comment));
    }
    s->notes.push_back(OdDbObjectPtr(pNote.get()));
  }
  s->error = prepareFiling(*s, std::is_same<Note, VQNoteVoice>::value);
  return s;
}

FileScene& fileScene(int files, bool voice) {
  static std::map<std::pair<int, bool>, std::unique_ptr<FileScene>> scenes;
  std::unique_ptr<FileScene>& s = scenes[{files, voice}];
  if (!s) s.reset(voice ? makeFileScene<VQNoteVoice>(files) : makeFileScene<VQNotePictrue>(files));
  return *s;
}

void writeBench(benchmark::State& state, bool voice, bool byNotes) {
  const FileScene& s = fileScene(static_cast<int>(state.range(0)), voice);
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
  state.counters["bytes"] = static_cast<double>(f->length());
}

void readBench(benchmark::State& state, bool voice, bool byNotes) {
  FileScene& s = fileScene(static_cast<int>(state.range(0)), voice);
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

void BM_WritePictureNotes(benchmark::State& state) {
  writeBench(state, false, true);
}
void BM_WritePictureValues(benchmark::State& state) {
  writeBench(state, false, false);
}
void BM_ReadPictureNotes(benchmark::State& state) {
  readBench(state, false, true);
}
void BM_ReadPictureValues(benchmark::State& state) {
  readBench(state, false, false);
}
void BM_WriteVoiceNotes(benchmark::State& state) {
  writeBench(state, true, true);
}
void BM_WriteVoiceValues(benchmark::State& state) {
  writeBench(state, true, false);
}
void BM_ReadVoiceNotes(benchmark::State& state) {
  readBench(state, true, true);
}
void BM_ReadVoiceValues(benchmark::State& state) {
  readBench(state, true, false);
}

// The fastest of five repetitions: other work on the machine only ever adds time.
double fastest(const std::vector<double>& v) {
  return benchFastest(v);
}
#define REPEATED                          \
  Unit(benchmark::kMicrosecond)           \
      ->Repetitions(5)                    \
      ->ComputeStatistics("min", fastest) \
      ->ReportAggregatesOnly(true)
#define DRAW_BENCH(fn) BENCHMARK(fn)->Arg(100)->Arg(10000)->REPEATED
#define FILE_BENCH(fn) BENCHMARK(fn)->Arg(1)->Arg(16)->Arg(64)->Arg(255)->REPEATED
DRAW_BENCH(BM_DrawPictureNotes);
DRAW_BENCH(BM_DrawPictureEntities);
DRAW_BENCH(BM_DrawVoiceNotes);
DRAW_BENCH(BM_DrawVoiceEntities);
FILE_BENCH(BM_WritePictureNotes);
FILE_BENCH(BM_WritePictureValues);
FILE_BENCH(BM_ReadPictureNotes);
FILE_BENCH(BM_ReadPictureValues);
FILE_BENCH(BM_WriteVoiceNotes);
FILE_BENCH(BM_WriteVoiceValues);
FILE_BENCH(BM_ReadVoiceNotes);
FILE_BENCH(BM_ReadVoiceValues);

using RatioReporter = BenchRatioReporter;

struct Pair {
  const char* what;
  const char* note;
  const char* baseline;
};
const Pair kDrawPairs[] = {
    {"draw pictures", "BM_DrawPictureNotes", "BM_DrawPictureEntities"},
    {"draw voices", "BM_DrawVoiceNotes", "BM_DrawVoiceEntities"},
};
const Pair kFilePairs[] = {
    {"write pictures", "BM_WritePictureNotes", "BM_WritePictureValues"},
    {"read pictures", "BM_ReadPictureNotes", "BM_ReadPictureValues"},
    {"write voices", "BM_WriteVoiceNotes", "BM_WriteVoiceValues"},
    {"read voices", "BM_ReadVoiceNotes", "BM_ReadVoiceValues"},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  benchInterleave(argc, argv, args);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string error = startHost();
  if (!error.empty()) {
    std::fprintf(stderr, "attach_bench: %s\n", error.c_str());
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto ratio = [&](const Pair& p, int arg) {
    const double note = reporter.time(p.note, arg), base = reporter.time(p.baseline, arg);
    if (note <= 0 || base <= 0) {
      std::printf("  %-15s %-9d not measured (filtered out or skipped)\n", p.what, arg);
      return;
    }
    std::printf("  %-15s %-9d %7.2f x\n", p.what, arg, note / base);
  };
  std::printf(
      "\nNotes relative to the same primitives or values handled directly by the platform\n"
      "(drawing: stored entities, by number of notes; filing: the record's values through the\n"
      "filer, %d notes, by files per note):\n",
      kNotesFiled);
  for (const int n : {100, 10000})
    for (const Pair& p : kDrawPairs) ratio(p, n);
  for (const int k : {1, 16, 64, 255})
    for (const Pair& p : kFilePairs) ratio(p, k);

  // Per file: what K files add to a note with one file, over K - 1 (the note's own fields
  // drop out). Against K = 16, a file of a full list should cost about the same as a file of
  // a short one.
  std::printf("\nFiling time per added file, relative to the lists of 16 files:\n");
  for (const Pair& p : kFilePairs) {
    const double one = reporter.time(p.note, 1);
    const double at16 = (reporter.time(p.note, 16) - one) / 15;
    for (const int k : {64, 255}) {
      const double t = reporter.time(p.note, k);
      if (one <= 0 || at16 <= 0 || t <= 0) continue;
      std::printf("  %-15s K = %-5d %7.2f x\n", p.what, k, (t - one) / (k - 1) / at16);
    }
  }
  return 0;
}
