// Line, arrow, rectangle and ellipse notes against the platform they are built on, measured in
// the same run:
//
//  - drawing: N notes of the current space drawn into a recording context, against the same
//    geometry held as N plain platform polylines (one per line, shaft and head per arrow, the
//    closed outline per rectangle or ellipse, with the same widths) drawn into the same kind of
//    context. A note makes its polylines afresh
//    at every draw and converts pixels to drawing units through the host; the baseline shows
//    what that costs over drawing stored polylines.
//  - filing: N note records written to a DWG memory filer and read back into the notes,
//    against the same values written and read directly through the filer, field by field in
//    the record's order.
//
// Before anything is timed, each pair is checked to produce the same records (drawing) or the
// same bytes (filing), so a ratio compares like with like. After the run the program prints
// each note measurement as a ratio to its baseline; times are only printed, never judged.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbPolyline.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "VQNoteArrow.h"
#include "VQNoteEllipse.h"
#include "VQNoteLine.h"
#include "VQNoteRect.h"
#include "VqHost.h"

namespace {

constexpr double kUnitsPerPixel = 2.0;
// Drawing lengths of the default line weight (1.3 pixels) and arrow size (22.5 pixels): pixel
// counts are truncated before they are converted.
constexpr double kOutlineWidth = 1 * kUnitsPerPixel;
constexpr double kHeadSize = 22 * kUnitsPerPixel;

std::string narrow(const OdString& text) {
  std::string out;
  for (OdChar ch : text.str()) out += (ch >= 0 && ch < 128) ? static_cast<char>(ch) : '?';
  return out;
}

// ---- start-up ---------------------------------------------------------------------------

OdDbDatabasePtr g_db;

// A fresh host with one drawing and the module loaded through the platform's dynamic linker,
// as the viewer loads it. Returns an error text, empty on success.
std::string startHost() {
  vqHostReset();
  g_db = vqHostNewDatabase();
  if (!vqHostSetZoom(kUnitsPerPixel)) return "the host refused the zoom";
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&VQNoteLine::desc), &info) || !info.dli_fname)
    return "cannot find the module library";
  try {
    if (odrxDynamicLinker()->loadModule(OdString(info.dli_fname)).isNull())
      return "the module did not load";
  } catch (const OdError& err) {
    return "cannot load the module: " + narrow(err.description());
  }
  if (!VQNoteLine::desc() || !VQNoteArrow::desc() || !VQNoteRect::desc() || !VQNoteEllipse::desc())
    return "the module registered no classes";
  return std::string();
}

// The i-th of n segments: spread over the view, of varied length and direction, with a z of
// its own (the drawing flattens it).
void segment(int i, OdGePoint3d& from, OdGePoint3d& to) {
  const double a = 0.37 * i;
  from = OdGePoint3d(-700.0 + (i * 37) % 1400, -500.0 + (i * 53) % 1000, (i % 3) * 1.5);
  const double len = 60.0 + (i * 17) % 240;
  to = from + OdGeVector3d(std::cos(a), std::sin(a), 0.0) * len;
}

OdGePoint2d flat(const OdGePoint3d& p) {
  return OdGePoint2d(p.x, p.y);
}

OdDbPolylinePtr polyline(const OdGePoint3d& from, const OdGePoint3d& to) {
  OdDbPolylinePtr p = OdDbPolyline::createObject();
  p->addVertexAt(0, flat(from));
  p->addVertexAt(1, flat(to));
  return p;
}

// ---- drawing ----------------------------------------------------------------------------

// N notes of one class and the polylines of the same geometry, all in the current space and
// held open for read for as long as the program runs, as a viewer holds what it regenerates.
struct DrawScene {
  std::vector<OdDbEntityPtr> notes;
  std::vector<OdDbEntityPtr> polylines;
  std::string error;  // why the pair does not draw the same, empty when it does
};

OdDbEntityPtr addAndOpen(OdDbEntity* pEnt) {
  const OdDbObjectId id = g_db->addEntity(pEnt);
  return OdDbEntity::cast(id.openObject(OdDb::kForRead).get());
}

// Same primitives, points, widths and colour, in the same order.
std::string compareDrawings(const DrawScene& scene) {
  OdGiRecorder byNotes, byPolylines;
  for (const OdDbEntityPtr& p : scene.notes) byNotes.draw(p.get());
  for (const OdDbEntityPtr& p : scene.polylines) byPolylines.draw(p.get());
  if (byNotes.size() != byPolylines.size() || byNotes.empty())
    return "the notes drew " + std::to_string(byNotes.size()) + " primitives, the polylines " +
           std::to_string(byPolylines.size());
  for (size_t i = 0; i < byNotes.size(); ++i) {
    const OdGiRecord& a = byNotes[i];
    const OdGiRecord& b = byPolylines[i];
    bool same = a.kind == b.kind && a.points.size() == b.points.size() &&
                a.startWidths == b.startWidths && a.endWidths == b.endWidths &&
                a.traits.color == b.traits.color;
    for (size_t k = 0; same && k < a.points.size(); ++k)
      same = a.points[k].isEqualTo(b.points[k], OdGeTol(1e-9));
    if (!same)
      return "primitive " + std::to_string(i) + " differs: " + a.describe() + " / " + b.describe();
  }
  return std::string();
}

const DrawScene& lineScene(int n) {
  static std::map<int, std::unique_ptr<DrawScene>> scenes;
  std::unique_ptr<DrawScene>& s = scenes[n];
  if (!s) {
    s.reset(new DrawScene);
    for (int i = 0; i < n; ++i) {
      OdGePoint3d from, to;
      segment(i, from, to);
      VQNoteLinePtr pNote = VQNoteLine::createObject();
      pNote->SetStartPoint(from);
      pNote->SetEndPoint(to);
      s->notes.push_back(addAndOpen(pNote.get()));
      OdDbPolylinePtr pLine = polyline(from, to);
      pLine->setConstantWidth(kOutlineWidth);
      s->polylines.push_back(addAndOpen(pLine.get()));
    }
    s->error = compareDrawings(*s);
  }
  return *s;
}

const DrawScene& arrowScene(int n) {
  static std::map<int, std::unique_ptr<DrawScene>> scenes;
  std::unique_ptr<DrawScene>& s = scenes[n];
  if (!s) {
    s.reset(new DrawScene);
    for (int i = 0; i < n; ++i) {
      OdGePoint3d from, to;
      segment(i, from, to);
      VQNoteArrowPtr pNote = VQNoteArrow::createObject();
      pNote->SetStartPoint(from);
      pNote->SetEndPoint(to);
      s->notes.push_back(addAndOpen(pNote.get()));
      const OdGePoint3d headBase = to - (to - from).normal() * kHeadSize;
      OdDbPolylinePtr pShaft = polyline(from, headBase);
      pShaft->setConstantWidth(kOutlineWidth);
      s->polylines.push_back(addAndOpen(pShaft.get()));
      OdDbPolylinePtr pHead = polyline(headBase, to);
      pHead->setWidthsAt(0, kHeadSize, 0.0);
      s->polylines.push_back(addAndOpen(pHead.get()));
    }
    s->error = compareDrawings(*s);
  }
  return *s;
}

// The i-th of n turned frames, spread over the view, of varied size and angle, with a z of its
// own: the corners as the markup sets them (angle first) and the frame's angle.
void frame(int i, OdGePoint3d& topLeft, OdGePoint3d& bottomRight, double& angle) {
  angle = 0.23 * i;
  const OdGePoint3d centre(-700.0 + (i * 37) % 1400, -500.0 + (i * 53) % 1000, (i % 3) * 1.5);
  const OdGeVector3d u(std::cos(angle), std::sin(angle), 0.0), v(-u.y, u.x, 0.0);
  const double halfWidth = 30.0 + (i * 17) % 120, halfHeight = 15.0 + (i * 29) % 80;
  topLeft = centre - u * halfWidth + v * halfHeight;
  bottomRight = centre + u * halfWidth - v * halfHeight;
}

// The box notes' outline as a stored polyline: the note's own outline, copied vertex by vertex
// into a polyline of the database with the same width and closed flag.
OdDbPolylinePtr storedOutline(const VQNoteRect* pNote) {
  OdGiRecorder rec;
  rec.draw(pNote);
  OdDbPolylinePtr p = OdDbPolyline::createObject();
  if (rec.size() != 1 || rec[0].kind != OdGiRecord::kPline) return p;
  const OdGiRecord& r = rec[0];
  for (unsigned k = 0; k < r.points2d.size(); ++k) p->addVertexAt(k, r.points2d[k]);
  p->setConstantWidth(r.constantWidth);
  p->setClosed(r.closed);
  return p;
}

template <class Note>
const DrawScene& boxScene(int n) {
  static std::map<int, std::unique_ptr<DrawScene>> scenes;
  std::unique_ptr<DrawScene>& s = scenes[n];
  if (!s) {
    s.reset(new DrawScene);
    for (int i = 0; i < n; ++i) {
      OdGePoint3d topLeft, bottomRight;
      double angle;
      frame(i, topLeft, bottomRight, angle);
      OdSmartPtr<Note> pNote = Note::createObject();
      pNote->SetRotation(angle);
      pNote->SetPoint(topLeft, bottomRight);
      OdDbPolylinePtr pLine = storedOutline(pNote.get());
      s->notes.push_back(addAndOpen(pNote.get()));
      s->polylines.push_back(addAndOpen(pLine.get()));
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

void BM_DrawLineNotes(benchmark::State& state) {
  const DrawScene& s = lineScene(static_cast<int>(state.range(0)));
  drawAll(state, s, s.notes);
}
void BM_DrawLinePolylines(benchmark::State& state) {
  const DrawScene& s = lineScene(static_cast<int>(state.range(0)));
  drawAll(state, s, s.polylines);
}
void BM_DrawArrowNotes(benchmark::State& state) {
  const DrawScene& s = arrowScene(static_cast<int>(state.range(0)));
  drawAll(state, s, s.notes);
}
void BM_DrawArrowPolylines(benchmark::State& state) {
  const DrawScene& s = arrowScene(static_cast<int>(state.range(0)));
  drawAll(state, s, s.polylines);
}
void BM_DrawRectNotes(benchmark::State& state) {
  const DrawScene& s = boxScene<VQNoteRect>(static_cast<int>(state.range(0)));
  drawAll(state, s, s.notes);
}
void BM_DrawRectPolylines(benchmark::State& state) {
  const DrawScene& s = boxScene<VQNoteRect>(static_cast<int>(state.range(0)));
  drawAll(state, s, s.polylines);
}
void BM_DrawEllipseNotes(benchmark::State& state) {
  const DrawScene& s = boxScene<VQNoteEllipse>(static_cast<int>(state.range(0)));
  drawAll(state, s, s.notes);
}
void BM_DrawEllipsePolylines(benchmark::State& state) {
  const DrawScene& s = boxScene<VQNoteEllipse>(static_cast<int>(state.range(0)));
  drawAll(state, s, s.polylines);
}

// ---- filing -----------------------------------------------------------------------------

// The record kinds the filing benchmarks measure.
enum RecordKind { kLineRecord, kArrowRecord, kRectRecord, kEllipseRecord };

// The values of one record in file order: the platform entity's common data, then the note
// base block and the class blocks, each after its version byte: the line block (and for arrows
// the arrow block), or the rectangle block (ellipses have no block of their own), which holds
// the same two points as the line block followed by the angle.
struct PlainRecord {
  RecordKind kind = kLineRecord;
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
  OdUInt8 lineVersion = 0;
  OdGePoint3d startPoint, endPoint;
  OdUInt8 arrowVersion = 0;
  double arrowSize = 0, arrowHeadSize = 0;
  double rotation = 0;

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
    f->wrUInt8(lineVersion);
    f->wrPoint3d(startPoint);
    f->wrPoint3d(endPoint);
    if (kind == kRectRecord || kind == kEllipseRecord) f->wrDouble(rotation);
    if (kind != kArrowRecord) return;
    f->wrUInt8(arrowVersion);
    f->wrDouble(arrowSize);
    f->wrDouble(arrowHeadSize);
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
    lineVersion = f->rdUInt8();
    startPoint = f->rdPoint3d();
    endPoint = f->rdPoint3d();
    if (kind == kRectRecord || kind == kEllipseRecord) rotation = f->rdDouble();
    if (kind == kArrowRecord) {
      arrowVersion = f->rdUInt8();
      arrowSize = f->rdDouble();
      arrowHeadSize = f->rdDouble();
    }
    return f->filerStatus();
  }
};

// N notes of one class (in no database, so they are always writable), the plain records of
// the same values, and each side's bytes of all N records.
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
std::string prepareFiling(FileScene& s, RecordKind kind) {
  OdDbDwgMemoryFilerPtr f = newFiler();
  std::string error = writeNotes(s.notes, f.get());
  if (!error.empty()) return error;
  s.noteBytes = f->bytes();
  f->rewind();
  s.plain.assign(s.notes.size(), PlainRecord());
  for (PlainRecord& r : s.plain) {
    r.kind = kind;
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
    OdGePoint3d end;
    if (kind == kRectRecord || kind == kEllipseRecord) {
      VQNoteRectPtr pRect = VQNoteRect::cast(s.notes[i].get());
      OdGePoint3d start;
      if (!pRect.isNull()) pRect->GetPoint(start, end);
    } else if (const VQNoteLine* pLine = VQNoteLine::cast(s.notes[i].get()).get()) {
      end = pLine->GetEndPoint();
    }
    if (!end.isEqualTo(s.plain[i].endPoint) || end == OdGePoint3d::kOrigin)
      return "a note read back wrong";
  }
  return std::string();
}

template <class Note>
FileScene* makeFileScene(int n) {
  FileScene* s = new FileScene;
  for (int i = 0; i < n; ++i) {
    OdGePoint3d from, to;
    segment(i, from, to);
    OdSmartPtr<Note> pNote = Note::createObject();
    pNote->SetID(OdString(L"N") + OdString(std::to_wstring(i).c_str()));
    pNote->SetUserID(1000 + i);
    pNote->SetHatchColorIndex(static_cast<unsigned short>(1 + i % 255));
    pNote->SetStartPoint(from);
    pNote->SetEndPoint(to);
    s->notes.push_back(OdDbObjectPtr(pNote.get()));
  }
  s->error = prepareFiling(*s, std::is_same<Note, VQNoteArrow>::value ? kArrowRecord : kLineRecord);
  return s;
}

template <class Note>
FileScene* makeBoxFileScene(int n) {
  FileScene* s = new FileScene;
  for (int i = 0; i < n; ++i) {
    OdGePoint3d topLeft, bottomRight;
    double angle;
    frame(i, topLeft, bottomRight, angle);
    OdSmartPtr<Note> pNote = Note::createObject();
    pNote->SetID(OdString(L"N") + OdString(std::to_wstring(i).c_str()));
    pNote->SetUserID(1000 + i);
    pNote->SetHatchColorIndex(static_cast<unsigned short>(1 + i % 255));
    pNote->SetRotation(angle);
    pNote->SetPoint(topLeft, bottomRight);
    s->notes.push_back(OdDbObjectPtr(pNote.get()));
  }
  s->error =
      prepareFiling(*s, std::is_same<Note, VQNoteEllipse>::value ? kEllipseRecord : kRectRecord);
  return s;
}

// The notes and plain records are read into again by the reading benchmarks.
FileScene& fileScene(int n, RecordKind kind) {
  static std::map<std::pair<int, RecordKind>, std::unique_ptr<FileScene>> scenes;
  std::unique_ptr<FileScene>& s = scenes[{n, kind}];
  if (!s) {
    switch (kind) {
      case kLineRecord:
        s.reset(makeFileScene<VQNoteLine>(n));
        break;
      case kArrowRecord:
        s.reset(makeFileScene<VQNoteArrow>(n));
        break;
      case kRectRecord:
        s.reset(makeBoxFileScene<VQNoteRect>(n));
        break;
      case kEllipseRecord:
        s.reset(makeBoxFileScene<VQNoteEllipse>(n));
        break;
    }
  }
  return *s;
}

void writeBench(benchmark::State& state, RecordKind kind, bool byNotes) {
  const FileScene& s = fileScene(static_cast<int>(state.range(0)), kind);
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  // The filer starts with room for all the records (clearing keeps the buffer's room), so the
  // timed passes measure the records rather than the buffer growing to hold them.
  OdDbDwgMemoryFilerPtr f = newFiler();
  f->setBytes(s.noteBytes);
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

void readBench(benchmark::State& state, RecordKind kind, bool byNotes) {
  FileScene& s = fileScene(static_cast<int>(state.range(0)), kind);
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

void BM_WriteLineNotes(benchmark::State& state) {
  writeBench(state, kLineRecord, true);
}
void BM_WriteLineValues(benchmark::State& state) {
  writeBench(state, kLineRecord, false);
}
void BM_ReadLineNotes(benchmark::State& state) {
  readBench(state, kLineRecord, true);
}
void BM_ReadLineValues(benchmark::State& state) {
  readBench(state, kLineRecord, false);
}
void BM_WriteArrowNotes(benchmark::State& state) {
  writeBench(state, kArrowRecord, true);
}
void BM_WriteArrowValues(benchmark::State& state) {
  writeBench(state, kArrowRecord, false);
}
void BM_ReadArrowNotes(benchmark::State& state) {
  readBench(state, kArrowRecord, true);
}
void BM_ReadArrowValues(benchmark::State& state) {
  readBench(state, kArrowRecord, false);
}

void BM_WriteRectNotes(benchmark::State& state) {
  writeBench(state, kRectRecord, true);
}
void BM_WriteRectValues(benchmark::State& state) {
  writeBench(state, kRectRecord, false);
}
void BM_ReadRectNotes(benchmark::State& state) {
  readBench(state, kRectRecord, true);
}
void BM_ReadRectValues(benchmark::State& state) {
  readBench(state, kRectRecord, false);
}
void BM_WriteEllipseNotes(benchmark::State& state) {
  writeBench(state, kEllipseRecord, true);
}
void BM_WriteEllipseValues(benchmark::State& state) {
  writeBench(state, kEllipseRecord, false);
}
void BM_ReadEllipseNotes(benchmark::State& state) {
  readBench(state, kEllipseRecord, true);
}
void BM_ReadEllipseValues(benchmark::State& state) {
  readBench(state, kEllipseRecord, false);
}

// Five repetitions each. The ratios use the fastest repetition: other work on the machine
// only ever adds time, so the minimum is the steadiest estimate of what the code costs.
double fastest(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}
#define NOTE_BENCH(fn)                    \
  BENCHMARK(fn)                           \
      ->Arg(100)                          \
      ->Arg(10000)                        \
      ->Unit(benchmark::kMicrosecond)     \
      ->Repetitions(5)                    \
      ->ComputeStatistics("min", fastest) \
      ->ReportAggregatesOnly(true)
NOTE_BENCH(BM_DrawLineNotes);
NOTE_BENCH(BM_DrawLinePolylines);
NOTE_BENCH(BM_DrawArrowNotes);
NOTE_BENCH(BM_DrawArrowPolylines);
NOTE_BENCH(BM_WriteLineNotes);
NOTE_BENCH(BM_WriteLineValues);
NOTE_BENCH(BM_ReadLineNotes);
NOTE_BENCH(BM_ReadLineValues);
NOTE_BENCH(BM_WriteArrowNotes);
NOTE_BENCH(BM_WriteArrowValues);
NOTE_BENCH(BM_ReadArrowNotes);
NOTE_BENCH(BM_ReadArrowValues);
NOTE_BENCH(BM_DrawRectNotes);
NOTE_BENCH(BM_DrawRectPolylines);
NOTE_BENCH(BM_DrawEllipseNotes);
NOTE_BENCH(BM_DrawEllipsePolylines);
NOTE_BENCH(BM_WriteRectNotes);
NOTE_BENCH(BM_WriteRectValues);
NOTE_BENCH(BM_ReadRectNotes);
NOTE_BENCH(BM_ReadRectValues);
NOTE_BENCH(BM_WriteEllipseNotes);
NOTE_BENCH(BM_WriteEllipseValues);
NOTE_BENCH(BM_ReadEllipseNotes);
NOTE_BENCH(BM_ReadEllipseValues);

// The console output, plus the times kept for the ratios: the fastest of the repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
        times[key(r)] = r.GetAdjustedRealTime();
    }
  }
  // "BM_DrawLineNotes/100", whatever the repetitions.
  static std::string key(const Run& r) { return r.run_name.function_name + "/" + r.run_name.args; }
  std::map<std::string, double> times;
};

// Each note measurement and the baseline it is divided by, as "<note>/<N>" -> "<baseline>/<N>".
struct Pair {
  const char* what;
  const char* note;
  const char* baseline;
};
const Pair kPairs[] = {
    {"draw lines", "BM_DrawLineNotes", "BM_DrawLinePolylines"},
    {"draw arrows", "BM_DrawArrowNotes", "BM_DrawArrowPolylines"},
    {"write lines", "BM_WriteLineNotes", "BM_WriteLineValues"},
    {"read lines", "BM_ReadLineNotes", "BM_ReadLineValues"},
    {"write arrows", "BM_WriteArrowNotes", "BM_WriteArrowValues"},
    {"read arrows", "BM_ReadArrowNotes", "BM_ReadArrowValues"},
    {"draw rects", "BM_DrawRectNotes", "BM_DrawRectPolylines"},
    {"draw ellipses", "BM_DrawEllipseNotes", "BM_DrawEllipsePolylines"},
    {"write rects", "BM_WriteRectNotes", "BM_WriteRectValues"},
    {"read rects", "BM_ReadRectNotes", "BM_ReadRectValues"},
    {"write ellipses", "BM_WriteEllipseNotes", "BM_WriteEllipseValues"},
    {"read ellipses", "BM_ReadEllipseNotes", "BM_ReadEllipseValues"},
};

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of all benchmarks run in a shuffled order, so that a spell of other work on
  // the machine does not fall on one side of a pair; the command line can turn it off.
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
    std::fprintf(stderr, "note_bench: %s\n", error.c_str());
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\nNotes relative to the same geometry or values handled directly by the platform\n"
      "(drawing: stored polylines; filing: the record's values through the filer):\n");
  for (const int n : {100, 10000}) {
    for (const Pair& p : kPairs) {
      const std::string suffix = "/" + std::to_string(n);
      auto note = reporter.times.find(p.note + suffix);
      auto base = reporter.times.find(p.baseline + suffix);
      if (note == reporter.times.end() || base == reporter.times.end() || base->second <= 0) {
        std::printf("  %-14s N = %-6d  not measured (filtered out or skipped)\n", p.what, n);
        continue;
      }
      std::printf("  %-14s N = %-6d %7.2f x\n", p.what, n, note->second / base->second);
    }
  }
  return 0;
}
