// Line, arrow and text notes against the platform they are built on, measured in the same run:
//
//  - drawing: N notes of the current space drawn into a recording context, against the same
//    geometry held as N plain platform polylines (one per line, shaft and head per arrow, with
//    the same widths) drawn into the same kind of context. A note makes its polylines afresh
//    at every draw and converts pixels to drawing units through the host; the baseline shows
//    what that costs over drawing stored polylines.
//  - filing: N note records written to a DWG memory filer and read back into the notes,
//    against the same values written and read directly through the filer, field by field in
//    the record's order.
//  - text notes: N two-line notes on a fill drawn against the same primitives stored (a solid
//    hatch of the frame and the placed platform texts), their filing against their values;
//    and one note of L lines for L = 10 to 10000, whose cost per line must not grow with L.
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
#include "DbHatch.h"
#include "DbPolyline.h"
#include "DbText.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "VQNoteArrow.h"
#include "VQNoteLine.h"
#include "VQNoteText.h"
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
  if (!VQNoteLine::desc() || !VQNoteArrow::desc()) return "the module registered no classes";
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

// ---- text notes -------------------------------------------------------------------------

// What a text note drew, stored: the fill as a solid hatch and every line as a platform text,
// each in the colour the note drew it in. The same primitives come out of both.
void storeDrawing(const OdDbEntity* pNote, std::vector<OdDbEntityPtr>& out) {
  OdGiRecorder rec;
  rec.draw(pNote);
  for (const OdGiRecord& r : rec.records()) {
    if (r.kind == OdGiRecord::kPolyPolygon) {
      OdDbHatchPtr h = OdDbHatch::createObject();
      OdGePoint2dArray loop;
      for (const OdGePoint3d& p : r.loop(0)) loop.append(flat(p));
      h->appendLoop(OdDbHatch::kPolyline, loop, OdGeDoubleArray());
      h->setPattern(OdDbHatch::kPreDefined, OD_T("SOLID"));
      h->setColorIndex(r.traits.color);
      out.push_back(addAndOpen(h.get()));
    } else if (r.kind == OdGiRecord::kText) {
      OdDbTextPtr t = OdDbText::createObject();
      t->setPosition(r.position);
      t->setRotation(std::atan2(r.direction.y, r.direction.x));
      t->setHeight(r.height);
      t->setTextString(r.text);
      t->setColorIndex(r.traits.color);
      out.push_back(addAndOpen(t.get()));
    }
  }
}

// Same primitives, places, heights, strings and colours, in the same order.
std::string compareTextDrawings(const DrawScene& scene) {
  OdGiRecorder byNotes, byStored;
  for (const OdDbEntityPtr& p : scene.notes) byNotes.draw(p.get());
  for (const OdDbEntityPtr& p : scene.polylines) byStored.draw(p.get());
  if (byNotes.size() != byStored.size() || byNotes.empty())
    return "the notes drew " + std::to_string(byNotes.size()) + " primitives, the stored ones " +
           std::to_string(byStored.size());
  for (size_t i = 0; i < byNotes.size(); ++i) {
    const OdGiRecord& a = byNotes[i];
    const OdGiRecord& b = byStored[i];
    bool same = a.kind == b.kind && a.traits.color == b.traits.color && a.text == b.text &&
                std::fabs(a.height - b.height) < 1e-9 &&
                a.position.isEqualTo(b.position, OdGeTol(1e-9)) &&
                a.direction.isEqualTo(b.direction, OdGeTol(1e-9, 1e-9)) &&
                a.points.size() == b.points.size();
    for (size_t k = 0; same && k < a.points.size(); ++k)
      same = a.points[k].isEqualTo(b.points[k], OdGeTol(1e-9));
    if (!same)
      return "primitive " + std::to_string(i) + " differs: " + a.describe() + " / " + b.describe();
  }
  return std::string();
}

VQNoteTextPtr textNote(int i, const OdString& text) {
  OdGePoint3d from, to;
  segment(i, from, to);
  VQNoteTextPtr p = VQNoteText::createObject();
  p->SetID(OdString(L"T") + OdString(std::to_wstring(i).c_str()));
  p->SetText(text);
  p->SetTextPosition(from);
  p->SetRotation(0.37 * i);
  p->SetTextSize(12.0 + i % 7);
  p->SetDrawBackgroud(1);
  p->SetHatchColorIndex(static_cast<unsigned short>(1 + i % 255));
  static_cast<VQNoteBase*>(p.get())->SetTextColorIndex(static_cast<unsigned short>(1 + i % 200));
  return p;
}

const DrawScene& textScene(int n) {
  static std::map<int, std::unique_ptr<DrawScene>> scenes;
  std::unique_ptr<DrawScene>& s = scenes[n];
  if (!s) {
    s.reset(new DrawScene);
    for (int i = 0; i < n; ++i) {
      VQNoteTextPtr p = textNote(i, OD_T("Check this wall\r\nsee detail 4"));
      s->notes.push_back(addAndOpen(p.get()));
      storeDrawing(s->notes.back().get(), s->polylines);
    }
    s->error = compareTextDrawings(*s);
  }
  return *s;
}

// One note of n lines, and its stored drawing.
const DrawScene& manyLinesScene(int n) {
  static std::map<int, std::unique_ptr<DrawScene>> scenes;
  std::unique_ptr<DrawScene>& s = scenes[n];
  if (!s) {
    s.reset(new DrawScene);
    std::wstring text;
    for (int i = 0; i < n; ++i) text += (i ? L"\r\n" : L"") + (L"line " + std::to_wstring(i));
    VQNoteTextPtr p = textNote(1, OdString(text.c_str()));
    s->notes.push_back(addAndOpen(p.get()));
    storeDrawing(s->notes.back().get(), s->polylines);
    s->error = compareTextDrawings(*s);
  }
  return *s;
}

void BM_DrawTextNotes(benchmark::State& state) {
  const DrawScene& s = textScene(static_cast<int>(state.range(0)));
  drawAll(state, s, s.notes);
}
void BM_DrawTextStored(benchmark::State& state) {
  const DrawScene& s = textScene(static_cast<int>(state.range(0)));
  drawAll(state, s, s.polylines);
}
void BM_DrawManyLinesNote(benchmark::State& state) {
  const DrawScene& s = manyLinesScene(static_cast<int>(state.range(0)));
  drawAll(state, s, s.notes);
}
void BM_DrawManyLinesStored(benchmark::State& state) {
  const DrawScene& s = manyLinesScene(static_cast<int>(state.range(0)));
  drawAll(state, s, s.polylines);
}

// ---- filing -----------------------------------------------------------------------------

// The values of one line or arrow record in file order: the platform entity's common data,
// then the note base, line and (for arrows) arrow blocks, each after its version byte.
struct PlainRecord {
  bool arrow = false;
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
    if (!arrow) return;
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
    if (arrow) {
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
std::string prepareFiling(FileScene& s, bool arrow) {
  OdDbDwgMemoryFilerPtr f = newFiler();
  std::string error = writeNotes(s.notes, f.get());
  if (!error.empty()) return error;
  s.noteBytes = f->bytes();
  f->rewind();
  s.plain.assign(s.notes.size(), PlainRecord());
  for (PlainRecord& r : s.plain) {
    r.arrow = arrow;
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
    const VQNoteLine* pLine = VQNoteLine::cast(s.notes[i].get()).get();
    if (!pLine || !pLine->GetEndPoint().isEqualTo(s.plain[i].endPoint))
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
  s->error = prepareFiling(*s, std::is_same<Note, VQNoteArrow>::value);
  return s;
}

// The notes and plain records are read into again by the reading benchmarks.
FileScene& fileScene(int n, bool arrow) {
  static std::map<std::pair<int, bool>, std::unique_ptr<FileScene>> scenes;
  std::unique_ptr<FileScene>& s = scenes[{n, arrow}];
  if (!s) s.reset(arrow ? makeFileScene<VQNoteArrow>(n) : makeFileScene<VQNoteLine>(n));
  return *s;
}

void writeBench(benchmark::State& state, bool arrow, bool byNotes) {
  const FileScene& s = fileScene(static_cast<int>(state.range(0)), arrow);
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

void readBench(benchmark::State& state, bool arrow, bool byNotes) {
  FileScene& s = fileScene(static_cast<int>(state.range(0)), arrow);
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
  writeBench(state, false, true);
}
void BM_WriteLineValues(benchmark::State& state) {
  writeBench(state, false, false);
}
void BM_ReadLineNotes(benchmark::State& state) {
  readBench(state, false, true);
}
void BM_ReadLineValues(benchmark::State& state) {
  readBench(state, false, false);
}
void BM_WriteArrowNotes(benchmark::State& state) {
  writeBench(state, true, true);
}
void BM_WriteArrowValues(benchmark::State& state) {
  writeBench(state, true, false);
}
void BM_ReadArrowNotes(benchmark::State& state) {
  readBench(state, true, true);
}
void BM_ReadArrowValues(benchmark::State& state) {
  readBench(state, true, false);
}

// The values of one text note record in file order: the platform entity's common data, the
// note base block and the text block, each after its version byte.
struct PlainTextRecord {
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
  OdGePoint3d position;
  OdString text;
  double rotation = 0;

  static OdString readString(OdDbDwgFiler* f) {
    OdChar* p = f->rdWideString();
    const OdString s = p ? OdString(p) : OdString();
    if (p) ::odrxFree(p);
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
    f->wrPoint3d(position);
    f->wrWideString(text.c_str());
    f->wrDouble(rotation);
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
    position = f->rdPoint3d();
    text = readString(f);
    rotation = f->rdDouble();
    return f->filerStatus();
  }
};

struct TextFileScene {
  std::vector<OdDbObjectPtr> notes;
  std::vector<PlainTextRecord> plain;
  OdBinaryData noteBytes, plainBytes;
  std::string error;
};

TextFileScene& textFileScene(int n) {
  static std::map<int, std::unique_ptr<TextFileScene>> scenes;
  std::unique_ptr<TextFileScene>& s = scenes[n];
  if (s) return *s;
  s.reset(new TextFileScene);
  for (int i = 0; i < n; ++i)
    s->notes.push_back(OdDbObjectPtr(textNote(i, OD_T("Check this wall\r\nsee detail 4")).get()));
  OdDbDwgMemoryFilerPtr f = newFiler();
  s->error = writeNotes(s->notes, f.get());
  if (!s->error.empty()) return *s;
  s->noteBytes = f->bytes();
  f->rewind();
  s->plain.assign(s->notes.size(), PlainTextRecord());
  for (PlainTextRecord& r : s->plain)
    if (r.read(f.get()) != eOk) s->error = "the note records do not have the expected layout";
  if (s->error.empty() && f->bytesLeft()) s->error = "the records are longer than expected";
  f->clear();
  for (const PlainTextRecord& r : s->plain) r.write(f.get());
  s->plainBytes = f->bytes();
  if (s->error.empty() &&
      (s->plainBytes.size() != s->noteBytes.size() ||
       !std::equal(s->plainBytes.begin(), s->plainBytes.end(), s->noteBytes.begin())))
    s->error = "the plain records are not the notes' bytes";
  if (s->error.empty()) {
    f->setBytes(s->noteBytes);
    s->error = readNotes(s->notes, f.get());
  }
  return *s;
}

void BM_WriteTextNotes(benchmark::State& state) {
  TextFileScene& s = textFileScene(static_cast<int>(state.range(0)));
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  OdDbDwgMemoryFilerPtr f = newFiler();
  f->setBytes(s.noteBytes);
  for (auto _ : state) {
    f->clear();
    writeNotes(s.notes, f.get());
    benchmark::DoNotOptimize(f->length());
  }
}
void BM_WriteTextValues(benchmark::State& state) {
  TextFileScene& s = textFileScene(static_cast<int>(state.range(0)));
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  OdDbDwgMemoryFilerPtr f = newFiler();
  f->setBytes(s.noteBytes);
  for (auto _ : state) {
    f->clear();
    for (const PlainTextRecord& r : s.plain) r.write(f.get());
    benchmark::DoNotOptimize(f->length());
  }
}
void BM_ReadTextNotes(benchmark::State& state) {
  TextFileScene& s = textFileScene(static_cast<int>(state.range(0)));
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  OdDbDwgMemoryFilerPtr f = newFiler();
  f->setBytes(s.noteBytes);
  for (auto _ : state) {
    f->rewind();
    readNotes(s.notes, f.get());
    benchmark::DoNotOptimize(f->position());
  }
  if (f->filerStatus() != eOk || f->bytesLeft()) state.SkipWithError("the records did not read");
}
void BM_ReadTextValues(benchmark::State& state) {
  TextFileScene& s = textFileScene(static_cast<int>(state.range(0)));
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  OdDbDwgMemoryFilerPtr f = newFiler();
  f->setBytes(s.plainBytes);
  for (auto _ : state) {
    f->rewind();
    for (PlainTextRecord& r : s.plain) r.read(f.get());
    benchmark::DoNotOptimize(f->position());
  }
  if (f->filerStatus() != eOk || f->bytesLeft()) state.SkipWithError("the records did not read");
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
NOTE_BENCH(BM_DrawTextNotes);
NOTE_BENCH(BM_DrawTextStored);
NOTE_BENCH(BM_WriteTextNotes);
NOTE_BENCH(BM_WriteTextValues);
NOTE_BENCH(BM_ReadTextNotes);
NOTE_BENCH(BM_ReadTextValues);
// One note of 10, 100, 1000 and 10000 lines: the cost per line is printed after the run.
#define LINES_BENCH(fn)                   \
  BENCHMARK(fn)                           \
      ->Arg(10)                           \
      ->Arg(100)                          \
      ->Arg(1000)                         \
      ->Arg(10000)                        \
      ->Unit(benchmark::kMicrosecond)     \
      ->Repetitions(5)                    \
      ->ComputeStatistics("min", fastest) \
      ->ReportAggregatesOnly(true)
LINES_BENCH(BM_DrawManyLinesNote);
LINES_BENCH(BM_DrawManyLinesStored);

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
    {"draw texts", "BM_DrawTextNotes", "BM_DrawTextStored"},
    {"write texts", "BM_WriteTextNotes", "BM_WriteTextValues"},
    {"read texts", "BM_ReadTextNotes", "BM_ReadTextValues"},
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
        std::printf("  %-13s N = %-6d  not measured (filtered out or skipped)\n", p.what, n);
        continue;
      }
      std::printf("  %-13s N = %-6d %7.2f x\n", p.what, n, note->second / base->second);
    }
  }

  // One text note of L lines: its drawing time per line, each size against the smallest, and
  // against the same lines drawn from stored texts.
  std::printf(
      "\nOne text note of L lines, cost per line (relative to L = 10) and against stored texts:\n");
  double perLine10 = 0;
  for (const int n : {10, 100, 1000, 10000}) {
    const std::string suffix = "/" + std::to_string(n);
    auto note = reporter.times.find("BM_DrawManyLinesNote" + suffix);
    auto base = reporter.times.find("BM_DrawManyLinesStored" + suffix);
    if (note == reporter.times.end() || base == reporter.times.end() || base->second <= 0) {
      std::printf("  L = %-5d not measured\n", n);
      continue;
    }
    const double perLine = note->second / n;
    if (n == 10) perLine10 = perLine;
    std::printf(
        "  L = %-5d %9.4f us per line  %5.2f x the per-line cost at L = 10  %5.2f x stored\n", n,
        perLine, perLine10 > 0 ? perLine / perLine10 : 0.0, note->second / base->second);
  }
  return 0;
}
