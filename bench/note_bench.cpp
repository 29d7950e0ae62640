// Every note class of the sample table against the platform it is built on, measured in the
// same run. Each row of the table is benchmarked without code of its own:
//
//  - drawing: N copies of the row's sample (turned and moved so that they spread over the view)
//    in the current space, drawn again and again ("notes": from what the notes kept of their
//    first draw) and drawn for the first time ("first": fresh copies in a drawing of their own
//    before every pass, untimed), into two contexts: the recording context the tests use, and a
//    reading context that only reads every value of every primitive (as a display list would)
//    and allocates nothing. The baselines are derived from what the notes drew: "entities"
//    holds one stored platform entity per primitive (a polyline for each polyline primitive,
//    with the note's colour and layer; a one-primitive drawable for any other kind), "direct"
//    one drawable per note that hands its recorded primitives to the context as they are.
//  - filing: N copies written to a DWG memory filer and read back, against the same filer
//    calls replayed directly (recorded from the notes' own writing and reading), against the
//    same bytes serialised inline into a plain buffer from the recorded values (a switch per
//    value), and, for writing, against "direct": one hand-written writer per record layout
//    that appends the bytes of each note's values straight into a buffer.
//
// Before anything is timed, each side is checked to draw the same records (every field and
// trait) or to give the same bytes and values, so a ratio compares like with like. After the
// run the program prints each note measurement as a ratio to its baselines; times are only
// printed, never judged.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbPolyline.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiPolyline.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "RxObjectImpl.h"
#include "VQNoteBase.h"
#include "VqHost.h"
#include "bench_support.h"
#include "note_samples.h"

namespace {

constexpr double kUnitsPerPixel = 2.0;
const int kSizes[] = {100, 10000};

// ---- start-up ---------------------------------------------------------------------------

OdDbDatabasePtr g_db;

// A fresh host with one drawing and the module loaded through the platform's dynamic linker,
// as the viewer loads it. Returns an error text, empty on success.
std::string startHost() {
  const std::string started =
      benchStartHost(g_db, kUnitsPerPixel, reinterpret_cast<void*>(&VQNoteBase::desc));
  if (!started.empty()) return started;
  for (const NoteSample& s : noteSamples())
    if (!odrxFindClass(OdString(s.className)))
      return std::string("the module did not register ") + s.className;
  return std::string();
}

// The i-th copy's placement: turned about the z axis and moved, so that the copies spread over
// the view with varied directions.
OdGeMatrix3d placement(int i) {
  OdGeMatrix3d turn, move;
  turn.setToRotation(0.37 * i, OdGeVector3d::kZAxis, OdGePoint3d::kOrigin);
  move.setToTranslation(OdGeVector3d(-700.0 + (i * 37) % 1400, -500.0 + (i * 53) % 1000, 0.0));
  return move * turn;
}

// N copies of a row's sample, in no database.
std::string makeCopies(const NoteSample& s, int n, std::vector<OdDbEntityPtr>& out) {
  for (int i = 0; i < n; ++i) {
    OdDbEntityPtr p = s.make();
    if (p.isNull()) return "the sample was not made";
    // A class without geometry of its own (the base) has nothing to place, and one that does
    // not follow transformations (the attachments' icons) stays where its sample is.
    if (s.gripCount > 0) p->transformBy(placement(i));
    out.push_back(p);
  }
  return std::string();
}

OdDbEntityPtr addAndOpen(OdDbEntity* pEnt) {
  const OdDbObjectId id = g_db->addEntity(pEnt);
  return OdDbEntity::cast(id.openObject(OdDb::kForRead).get());
}

// ---- drawing: records compared field by field ---------------------------------------------

bool samePoint(const OdGePoint3d& a, const OdGePoint3d& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool sameVector(const OdGeVector3d& a, const OdGeVector3d& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Every field the recorder keeps, compared exactly.
bool sameRecord(const OdGiRecord& a, const OdGiRecord& b) {
  if (a.kind != b.kind || a.traits != b.traits || a.fromViewportDraw != b.fromViewportDraw)
    return false;
  if (a.points.size() != b.points.size() || a.points2d.size() != b.points2d.size()) return false;
  for (size_t i = 0; i < a.points.size(); ++i)
    if (!samePoint(a.points[i], b.points[i])) return false;
  for (size_t i = 0; i < a.points2d.size(); ++i)
    if (a.points2d[i].x != b.points2d[i].x || a.points2d[i].y != b.points2d[i].y) return false;
  return samePoint(a.center, b.center) && a.radius == b.radius && sameVector(a.normal, b.normal) &&
         sameVector(a.startVector, b.startVector) && a.sweepAngle == b.sweepAngle &&
         a.arcType == b.arcType && a.loopSizes == b.loopSizes && a.hasNormal == b.hasNormal &&
         a.baseSubEntMarker == b.baseSubEntMarker && a.bulges == b.bulges &&
         a.startWidths == b.startWidths && a.endWidths == b.endWidths && a.closed == b.closed &&
         a.constantWidth == b.constantWidth && a.elevation == b.elevation &&
         a.thickness == b.thickness && a.fromIndex == b.fromIndex && a.numSegs == b.numSegs &&
         samePoint(a.position, b.position) && sameVector(a.direction, b.direction) &&
         a.height == b.height && a.widthFactor == b.widthFactor && a.oblique == b.oblique &&
         a.text == b.text;
}

template <class Drawables>
std::vector<OdGiRecord> recordAll(const Drawables& drawables) {
  OdGiRecorder rec;
  for (const auto& p : drawables) rec.draw(p.get());
  return rec.records();
}

std::string compareRecords(const std::vector<OdGiRecord>& a, const std::vector<OdGiRecord>& b) {
  if (a.size() != b.size())
    return std::to_string(a.size()) + " primitives against " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (!sameRecord(a[i], b[i]))
      return "primitive " + std::to_string(i) + " differs: " + a[i].describe() + " / " +
             b[i].describe();
  return std::string();
}

// ---- drawing: the baselines --------------------------------------------------------------

// A recorded polyline primitive seen as the polyline interface, over the record's own arrays.
class RecordedPline : public OdGiPolyline {
 public:
  explicit RecordedPline(const OdGiRecord& r) : m_r(r) {}
  unsigned int numVerts() const override { return static_cast<unsigned>(m_r.points2d.size()); }
  bool isClosed() const override { return m_r.closed; }
  OdGeVector3d normal() const override { return m_r.normal; }
  double elevation() const override { return m_r.elevation; }
  double thickness() const override { return m_r.thickness; }
  double getConstantWidth() const override { return m_r.constantWidth; }
  bool hasWidth() const override {
    for (size_t i = 0; i < m_r.startWidths.size(); ++i)
      if (m_r.startWidths[i] != 0.0 || m_r.endWidths[i] != 0.0) return true;
    return false;
  }
  bool hasBulges() const override {
    for (double b : m_r.bulges)
      if (b != 0.0) return true;
    return false;
  }
  void getPointAt(unsigned int i, OdGePoint2d& point) const override { point = m_r.points2d[i]; }
  double getBulgeAt(unsigned int i) const override { return m_r.bulges[i]; }
  void getWidthsAt(unsigned int i, double& startWidth, double& endWidth) const override {
    startWidth = m_r.startWidths[i];
    endWidth = m_r.endWidths[i];
  }

 private:
  const OdGiRecord& m_r;
};

void setTraits(OdGiSubEntityTraits& t, const OdGiTraitsData& d) {
  t.setColor(d.color);
  t.setLayer(d.layer);
  t.setLineType(d.lineType);
  t.setFillType(d.fillType);
  t.setLineWeight(d.lineWeight);
  t.setLineTypeScale(d.lineTypeScale);
  t.setThickness(d.thickness);
  t.setSelectionMarker(d.selectionMarker);
  t.setDrawFlags(d.drawFlags);
}

// Hands one record to a geometry as the primitive it was.
template <class Geometry>
void emit(Geometry& g, const OdGiRecord& r, const std::vector<OdInt32>& loopSizes) {
  const OdInt32 n = static_cast<OdInt32>(r.points.size());
  switch (r.kind) {
    case OdGiRecord::kCircle:
      g.circle(r.center, r.radius, r.normal);
      break;
    case OdGiRecord::kCircularArc:
      g.circularArc(r.center, r.radius, r.normal, r.startVector, r.sweepAngle, r.arcType);
      break;
    case OdGiRecord::kPolyline:
      g.polyline(n, r.points.data(), r.hasNormal ? &r.normal : nullptr, r.baseSubEntMarker);
      break;
    case OdGiRecord::kPolygon:
      g.polygon(n, r.points.data());
      break;
    case OdGiRecord::kPolyPolygon:
      g.polyPolygon(static_cast<OdInt32>(loopSizes.size()), loopSizes.data(), r.points.data());
      break;
    case OdGiRecord::kPline:
      g.pline(RecordedPline(r), r.fromIndex, r.numSegs);
      break;
    case OdGiRecord::kText:
      g.text(r.position, r.normal, r.direction, r.height, r.widthFactor, r.oblique, r.text);
      break;
  }
}

// Hands recorded primitives over directly: the traits of each (set when they change) and the
// primitive, through the world-draw or the viewport-draw context it came through.
class Replay : public OdGiDrawable {
 public:
  void add(const OdGiRecord& r) {
    m_records.push_back(r);
    m_loopSizes.emplace_back(r.loopSizes.begin(), r.loopSizes.end());
    if (r.fromViewportDraw) m_hasViewport = true;
  }

 protected:
  OdUInt32 subSetAttributes(OdGiDrawableTraits*) const override { return kDrawableIsAnEntity; }
  bool subWorldDraw(OdGiWorldDraw* pWd) const override {
    play(pWd->subEntityTraits(), pWd->geometry(), false);
    return !m_hasViewport;
  }
  void subViewportDraw(OdGiViewportDraw* pVd) const override {
    play(pVd->subEntityTraits(), pVd->geometry(), true);
  }

 private:
  template <class Geometry>
  void play(OdGiSubEntityTraits& traits, Geometry& g, bool viewport) const {
    const OdGiTraitsData* pLast = nullptr;
    for (size_t i = 0; i < m_records.size(); ++i) {
      const OdGiRecord& r = m_records[i];
      if (r.fromViewportDraw != viewport) continue;
      if (!pLast || *pLast != r.traits) setTraits(traits, r.traits);
      pLast = &r.traits;
      emit(g, r, m_loopSizes[i]);
    }
  }
  std::vector<OdGiRecord> m_records;
  std::vector<std::vector<OdInt32>> m_loopSizes;
  bool m_hasViewport = false;
};

OdGiDrawablePtr newReplay() {
  return OdGiDrawablePtr(OdRxObjectImpl<Replay>::createObject().get());
}

// A stored platform polyline that draws the record, with the note's colour and layer.
OdGiDrawablePtr storedPolyline(const OdGiRecord& r, const OdDbEntity* pNote) {
  OdDbPolylinePtr p = OdDbPolyline::createObject();
  p->setConstantWidth(r.constantWidth);
  for (unsigned i = 0; i < r.points2d.size(); ++i)
    p->addVertexAt(i, r.points2d[i], r.bulges[i], r.startWidths[i], r.endWidths[i]);
  if (p->setNormal(r.normal) != eOk) return OdGiDrawablePtr();
  p->setElevation(r.elevation);
  p->setThickness(r.thickness);
  p->setClosed(r.closed);
  p->setColorIndex(pNote->colorIndex());
  if (!pNote->layerId().isNull()) p->setLayer(pNote->layerId());
  return OdGiDrawablePtr(addAndOpen(p.get()).get());
}

// ---- drawing: the contexts -----------------------------------------------------------------

// A context that reads every value of every primitive and keeps only a checksum: what a
// display list that copies into storage of its own pays, without the cost of that storage.
class ReadingContext : public OdGiBaseContext {
 public:
  double sum = 0.0;
  size_t primitives = 0;

  void circle(const OdGePoint3d& c, double r, const OdGeVector3d& n) override {
    take();
    add(c);
    sum += r + n.x + n.y + n.z;
  }
  using OdGiBaseContext::circle;
  void circularArc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& s,
                   double sweep, OdGiArcType type) override {
    take();
    add(c);
    sum += r + n.x + n.y + n.z + s.x + s.y + s.z + sweep + type;
  }
  using OdGiBaseContext::circularArc;
  void polyline(OdInt32 n, const OdGePoint3d* p, const OdGeVector3d* pNormal,
                OdGsMarker marker) override {
    take();
    for (OdInt32 i = 0; i < n; ++i) add(p[i]);
    if (pNormal) sum += pNormal->x + pNormal->y + pNormal->z;
    sum += static_cast<double>(marker);
  }
  void polygon(OdInt32 n, const OdGePoint3d* p) override {
    take();
    for (OdInt32 i = 0; i < n; ++i) add(p[i]);
  }
  void polyPolygon(OdInt32 loops, const OdInt32* sizes, const OdGePoint3d* p) override {
    take();
    OdInt32 k = 0;
    for (OdInt32 l = 0; l < loops; ++l)
      for (OdInt32 i = 0; i < sizes[l]; ++i) add(p[k++]);
  }
  void pline(const OdGiPolyline& pl, OdUInt32 fromIndex, OdUInt32 numSegs) override {
    take();
    const unsigned n = pl.numVerts();
    const OdGeVector3d nrm = pl.normal();
    sum += nrm.x + nrm.y + nrm.z + pl.elevation() + pl.thickness() + pl.getConstantWidth() +
           (pl.isClosed() ? 1 : 0) + fromIndex + numSegs;
    for (unsigned i = 0; i < n; ++i) {
      OdGePoint2d p;
      pl.getPointAt(i, p);
      double sw = 0, ew = 0;
      pl.getWidthsAt(i, sw, ew);
      sum += p.x + p.y + pl.getBulgeAt(i) + sw + ew;
    }
  }
  void text(const OdGePoint3d& pos, const OdGeVector3d& n, const OdGeVector3d& dir, double h,
            double w, double ob, const OdString& msg) override {
    take();
    add(pos);
    sum += n.x + n.y + n.z + dir.x + dir.y + dir.z + h + w + ob + msg.getLength();
  }

 private:
  void add(const OdGePoint3d& p) { sum += p.x + p.y + p.z; }
  // The traits in force: the colour, layer and fill every display list keeps per primitive.
  void take() {
    const OdGiTraitsData& t = traits().data();
    sum += t.color + t.fillType + t.lineWeight + static_cast<double>(t.selectionMarker);
    sum += static_cast<double>(reinterpret_cast<OdIntPtr>(t.layer) & 0xFF);
    ++primitives;
  }
};

// ---- drawing: scenes and benchmarks -------------------------------------------------------

// N copies of one row in the current space, held open for read for as long as the program
// runs (as a viewer holds what it regenerates), and the two baselines built from what the
// notes drew.
struct DrawScene {
  std::vector<OdDbEntityPtr> notes;
  std::vector<OdGiDrawablePtr> entities;  // one stored entity per primitive
  std::vector<OdGiDrawablePtr> direct;    // one replay per note
  size_t primitives = 0;
  std::string error;  // why the sides do not draw the same, empty when they do
};

std::string buildDrawScene(const NoteSample& row, int n, DrawScene& s) {
  std::vector<OdDbEntityPtr> copies;
  std::string error = makeCopies(row, n, copies);
  if (!error.empty()) return error;
  for (const OdDbEntityPtr& p : copies) s.notes.push_back(addAndOpen(p.get()));
  std::vector<OdGiRecord> drawn;
  for (const OdDbEntityPtr& pNote : s.notes) {
    OdGiRecorder rec;
    rec.draw(pNote.get());
    if (rec.empty()) return "a note drew nothing";
    OdGiDrawablePtr pDirect = newReplay();
    for (const OdGiRecord& r : rec.records()) {
      static_cast<Replay*>(pDirect.get())->add(r);
      drawn.push_back(r);
      // A polyline primitive becomes a stored polyline when that draws the same record (the
      // same traits above all); anything else is handed over by a one-primitive replay.
      OdGiDrawablePtr pEntity;
      if (r.kind == OdGiRecord::kPline && !r.fromViewportDraw) {
        pEntity = storedPolyline(r, pNote.get());
        if (!pEntity.isNull()) {
          OdGiRecorder check;
          check.draw(pEntity.get());
          if (check.size() != 1 || !sameRecord(check[0], r)) pEntity = OdGiDrawablePtr();
        }
      }
      if (pEntity.isNull()) {
        pEntity = newReplay();
        static_cast<Replay*>(pEntity.get())->add(r);
      }
      s.entities.push_back(pEntity);
    }
    s.direct.push_back(pDirect);
  }
  s.primitives = drawn.size();
  // Drawn again as a whole, each side must give the notes' records exactly.
  error = compareRecords(recordAll(s.notes), drawn);
  if (!error.empty()) return "the notes do not draw the same twice: " + error;
  error = compareRecords(recordAll(s.entities), drawn);
  if (!error.empty()) return "the stored entities: " + error;
  error = compareRecords(recordAll(s.direct), drawn);
  if (!error.empty()) return "the direct primitives: " + error;
  return std::string();
}

const DrawScene& drawScene(const NoteSample& row, int n) {
  static std::map<std::pair<std::string, int>, std::unique_ptr<DrawScene>> scenes;
  std::unique_ptr<DrawScene>& s = scenes[{row.className, n}];
  if (!s) {
    s.reset(new DrawScene);
    s->error = buildDrawScene(row, n, *s);
  }
  return *s;
}

enum class DrawSide { kNotes, kNotesFirst, kEntities, kDirect };
enum class Context { kRecorder, kReader };

void drawBench(benchmark::State& state, const NoteSample* row, DrawSide side, Context ctx) {
  const DrawScene& s = drawScene(*row, static_cast<int>(state.range(0)));
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  auto run = [&](auto& context, const auto& drawables) {
    for (auto _ : state) {
      context.clear();
      for (const auto& p : drawables) context.draw(p.get());
      benchmark::DoNotOptimize(context.size());
    }
    if (context.size() != s.primitives) state.SkipWithError("another number of primitives");
  };
  // The first draw: before each pass, untimed, the same copies are made afresh in a drawing of
  // their own (the current one while they draw), so that nothing of an earlier draw is kept.
  auto runFirst = [&](auto& context) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
      state.PauseTiming();
      std::vector<OdDbEntityPtr> notes;
      OdDbDatabasePtr pDb = vqHostNewDatabase();
      {
        std::vector<OdDbEntityPtr> copies;
        if (!makeCopies(*row, n, copies).empty()) state.SkipWithError("the copies were not made");
        for (const OdDbEntityPtr& p : copies) {
          const OdDbObjectId id = pDb->addEntity(p.get());
          notes.push_back(OdDbEntity::cast(id.openObject(OdDb::kForRead).get()));
        }
      }
      context.clear();
      state.ResumeTiming();
      for (const auto& p : notes) context.draw(p.get());
      benchmark::DoNotOptimize(context.size());
      state.PauseTiming();
      notes.clear();
      vqHostSetCurrentDatabase(g_db.get());
      pDb.release();
      state.ResumeTiming();
    }
    if (context.size() != s.primitives) state.SkipWithError("another number of primitives");
  };
  struct Reader : ReadingContext {
    void clear() { primitives = 0; }
    size_t size() const { return primitives; }
  };
  if (ctx == Context::kRecorder) {
    OdGiRecorder rec;
    if (side == DrawSide::kNotes) run(rec, s.notes);
    if (side == DrawSide::kNotesFirst) runFirst(rec);
    if (side == DrawSide::kEntities) run(rec, s.entities);
    if (side == DrawSide::kDirect) run(rec, s.direct);
  } else {
    Reader reader;
    if (side == DrawSide::kNotes) run(reader, s.notes);
    if (side == DrawSide::kNotesFirst) runFirst(reader);
    if (side == DrawSide::kEntities) run(reader, s.entities);
    if (side == DrawSide::kDirect) run(reader, s.direct);
  }
  state.counters["primitives"] = static_cast<double>(s.primitives);
}

// ---- filing: the filer calls of the notes ---------------------------------------------------

// One call on a DWG filer and its value.
struct FilerCall {
  enum Op {
    kBool,
    kInt8,
    kUInt8,
    kInt16,
    kUInt16,
    kInt32,
    kLong,
    kUInt32,
    kInt64,
    kDouble,
    kPoint2d,
    kPoint3d,
    kVector3d,
    kString,
    kWideString,
    kBytes,
    kSoftPointerId,
    kHardPointerId,
    kSoftOwnershipId,
    kHardOwnershipId
  };
  Op op = kBool;
  OdInt64 i = 0;
  double d[3] = {0, 0, 0};
  OdString s;
  std::vector<OdUInt8> bytes;
  OdDbObjectId id;

  bool sameValue(const FilerCall& o) const {
    return op == o.op && i == o.i && std::memcmp(d, o.d, sizeof d) == 0 && s == o.s &&
           bytes == o.bytes && id == o.id;
  }
};

// A filer that hands every call on to a memory filer and records it with its value.
class RecordingFiler : public OdDbDwgFiler {
 public:
  RecordingFiler(OdDbDwgMemoryFiler* pTarget, std::vector<FilerCall>* pLog)
      : m_f(pTarget), m_log(pLog) {}

  FilerType filerType() const override { return m_f->filerType(); }
  OdResult filerStatus() const override { return m_f->filerStatus(); }
  void resetFilerStatus() override { m_f->resetFilerStatus(); }
  OdDbDatabase* database() const override { return m_f->database(); }

 protected:
  // It opens no windows: every value reaches these.

#define REC_INT(Type, Name, Op)                     \
  Type doRd##Name() override {                      \
    const Type v = m_f->rd##Name();                 \
    log(FilerCall::Op).i = static_cast<OdInt64>(v); \
    return v;                                       \
  }
  REC_INT(bool, Bool, kBool)
  REC_INT(OdInt8, Int8, kInt8)
  REC_INT(OdUInt8, UInt8, kUInt8)
  REC_INT(OdInt16, Int16, kInt16)
  REC_INT(OdUInt16, UInt16, kUInt16)
  REC_INT(OdInt32, Int32, kInt32)
  REC_INT(OdInt32, Long, kLong)
  REC_INT(OdUInt32, UInt32, kUInt32)
  REC_INT(OdInt64, Int64, kInt64)
#undef REC_INT
  double doRdDouble() override {
    const double v = m_f->rdDouble();
    log(FilerCall::kDouble).d[0] = v;
    return v;
  }
  OdGePoint2d doRdPoint2d() override {
    const OdGePoint2d v = m_f->rdPoint2d();
    FilerCall& c = log(FilerCall::kPoint2d);
    c.d[0] = v.x;
    c.d[1] = v.y;
    return v;
  }
  OdGePoint3d doRdPoint3d() override {
    const OdGePoint3d v = m_f->rdPoint3d();
    set3(log(FilerCall::kPoint3d), v.x, v.y, v.z);
    return v;
  }
  OdGeVector3d doRdVector3d() override {
    const OdGeVector3d v = m_f->rdVector3d();
    set3(log(FilerCall::kVector3d), v.x, v.y, v.z);
    return v;
  }
  OdString doRdString() override {
    const OdString v = m_f->rdString();
    log(FilerCall::kString).s = v;
    return v;
  }
  OdChar* doRdWideString() override {
    OdChar* p = m_f->rdWideString();
    log(FilerCall::kWideString).s = p ? OdString(p) : OdString();
    return p;
  }
  void doRdBytes(void* buffer, OdUInt32 n) override {
    m_f->rdBytes(buffer, n);
    const OdUInt8* p = static_cast<const OdUInt8*>(buffer);
    log(FilerCall::kBytes).bytes.assign(p, p + n);
  }
  OdDbObjectId doRdSoftPointerId() override {
    return logId(FilerCall::kSoftPointerId, m_f->rdSoftPointerId());
  }
  OdDbObjectId doRdHardPointerId() override {
    return logId(FilerCall::kHardPointerId, m_f->rdHardPointerId());
  }
  OdDbObjectId doRdSoftOwnershipId() override {
    return logId(FilerCall::kSoftOwnershipId, m_f->rdSoftOwnershipId());
  }
  OdDbObjectId doRdHardOwnershipId() override {
    return logId(FilerCall::kHardOwnershipId, m_f->rdHardOwnershipId());
  }

#define REC_WR_INT(Type, Name, Op)                  \
  void doWr##Name(Type v) override {                \
    log(FilerCall::Op).i = static_cast<OdInt64>(v); \
    m_f->wr##Name(v);                               \
  }
  REC_WR_INT(bool, Bool, kBool)
  REC_WR_INT(OdInt8, Int8, kInt8)
  REC_WR_INT(OdUInt8, UInt8, kUInt8)
  REC_WR_INT(OdInt16, Int16, kInt16)
  REC_WR_INT(OdUInt16, UInt16, kUInt16)
  REC_WR_INT(OdInt32, Int32, kInt32)
  REC_WR_INT(OdUInt32, UInt32, kUInt32)
  REC_WR_INT(OdInt64, Int64, kInt64)
#undef REC_WR_INT
  void doWrDouble(double v) override {
    log(FilerCall::kDouble).d[0] = v;
    m_f->wrDouble(v);
  }
  void doWrPoint2d(const OdGePoint2d& v) override {
    FilerCall& c = log(FilerCall::kPoint2d);
    c.d[0] = v.x;
    c.d[1] = v.y;
    m_f->wrPoint2d(v);
  }
  void doWrPoint3d(const OdGePoint3d& v) override {
    set3(log(FilerCall::kPoint3d), v.x, v.y, v.z);
    m_f->wrPoint3d(v);
  }
  void doWrVector3d(const OdGeVector3d& v) override {
    set3(log(FilerCall::kVector3d), v.x, v.y, v.z);
    m_f->wrVector3d(v);
  }
  void doWrString(const OdString& v) override {
    log(FilerCall::kString).s = v;
    m_f->wrString(v);
  }
  void doWrWideString(const OdChar* v) override {
    log(FilerCall::kWideString).s = v ? OdString(v) : OdString();
    m_f->wrWideString(v);
  }
  void doWrBytes(const void* buffer, OdUInt32 n) override {
    const OdUInt8* p = static_cast<const OdUInt8*>(buffer);
    log(FilerCall::kBytes).bytes.assign(p, p + n);
    m_f->wrBytes(buffer, n);
  }
  void doWrSoftPointerId(const OdDbObjectId& id) override {
    log(FilerCall::kSoftPointerId).id = id;
    m_f->wrSoftPointerId(id);
  }
  void doWrHardPointerId(const OdDbObjectId& id) override {
    log(FilerCall::kHardPointerId).id = id;
    m_f->wrHardPointerId(id);
  }
  void doWrSoftOwnershipId(const OdDbObjectId& id) override {
    log(FilerCall::kSoftOwnershipId).id = id;
    m_f->wrSoftOwnershipId(id);
  }
  void doWrHardOwnershipId(const OdDbObjectId& id) override {
    log(FilerCall::kHardOwnershipId).id = id;
    m_f->wrHardOwnershipId(id);
  }

 private:
  FilerCall& log(FilerCall::Op op) {
    m_log->emplace_back();
    m_log->back().op = op;
    return m_log->back();
  }
  OdDbObjectId logId(FilerCall::Op op, const OdDbObjectId& id) {
    log(op).id = id;
    return id;
  }
  static void set3(FilerCall& c, double x, double y, double z) {
    c.d[0] = x;
    c.d[1] = y;
    c.d[2] = z;
  }
  OdDbDwgMemoryFiler* m_f;
  std::vector<FilerCall>* m_log;
};

// The calls replayed on a filer: writing each value, or reading each into its call.
void replayWrite(const std::vector<FilerCall>& calls, OdDbDwgFiler* f) {
  for (const FilerCall& c : calls) {
    switch (c.op) {
      case FilerCall::kBool:
        f->wrBool(c.i != 0);
        break;
      case FilerCall::kInt8:
        f->wrInt8(static_cast<OdInt8>(c.i));
        break;
      case FilerCall::kUInt8:
        f->wrUInt8(static_cast<OdUInt8>(c.i));
        break;
      case FilerCall::kInt16:
        f->wrInt16(static_cast<OdInt16>(c.i));
        break;
      case FilerCall::kUInt16:
        f->wrUInt16(static_cast<OdUInt16>(c.i));
        break;
      case FilerCall::kInt32:
      case FilerCall::kLong:
        f->wrInt32(static_cast<OdInt32>(c.i));
        break;
      case FilerCall::kUInt32:
        f->wrUInt32(static_cast<OdUInt32>(c.i));
        break;
      case FilerCall::kInt64:
        f->wrInt64(c.i);
        break;
      case FilerCall::kDouble:
        f->wrDouble(c.d[0]);
        break;
      case FilerCall::kPoint2d:
        f->wrPoint2d(OdGePoint2d(c.d[0], c.d[1]));
        break;
      case FilerCall::kPoint3d:
        f->wrPoint3d(OdGePoint3d(c.d[0], c.d[1], c.d[2]));
        break;
      case FilerCall::kVector3d:
        f->wrVector3d(OdGeVector3d(c.d[0], c.d[1], c.d[2]));
        break;
      case FilerCall::kString:
        f->wrString(c.s);
        break;
      case FilerCall::kWideString:
        f->wrWideString(c.s.c_str());
        break;
      case FilerCall::kBytes:
        f->wrBytes(c.bytes.data(), static_cast<OdUInt32>(c.bytes.size()));
        break;
      case FilerCall::kSoftPointerId:
        f->wrSoftPointerId(c.id);
        break;
      case FilerCall::kHardPointerId:
        f->wrHardPointerId(c.id);
        break;
      case FilerCall::kSoftOwnershipId:
        f->wrSoftOwnershipId(c.id);
        break;
      case FilerCall::kHardOwnershipId:
        f->wrHardOwnershipId(c.id);
        break;
    }
  }
}

void replayRead(std::vector<FilerCall>& calls, OdDbDwgFiler* f) {
  for (FilerCall& c : calls) {
    switch (c.op) {
      case FilerCall::kBool:
        c.i = f->rdBool();
        break;
      case FilerCall::kInt8:
        c.i = f->rdInt8();
        break;
      case FilerCall::kUInt8:
        c.i = f->rdUInt8();
        break;
      case FilerCall::kInt16:
        c.i = f->rdInt16();
        break;
      case FilerCall::kUInt16:
        c.i = f->rdUInt16();
        break;
      case FilerCall::kInt32:
        c.i = f->rdInt32();
        break;
      case FilerCall::kLong:
        c.i = f->rdLong();
        break;
      case FilerCall::kUInt32:
        c.i = f->rdUInt32();
        break;
      case FilerCall::kInt64:
        c.i = f->rdInt64();
        break;
      case FilerCall::kDouble:
        c.d[0] = f->rdDouble();
        break;
      case FilerCall::kPoint2d: {
        const OdGePoint2d p = f->rdPoint2d();
        c.d[0] = p.x;
        c.d[1] = p.y;
        break;
      }
      case FilerCall::kPoint3d: {
        const OdGePoint3d p = f->rdPoint3d();
        c.d[0] = p.x;
        c.d[1] = p.y;
        c.d[2] = p.z;
        break;
      }
      case FilerCall::kVector3d: {
        const OdGeVector3d v = f->rdVector3d();
        c.d[0] = v.x;
        c.d[1] = v.y;
        c.d[2] = v.z;
        break;
      }
      case FilerCall::kString:
        c.s = f->rdString();
        break;
      case FilerCall::kWideString: {
        // As a note reads a text: the filer's buffer into the field, then freed.
        OdChar* p = f->rdWideString();
        c.s = p ? OdString(p) : OdString();
        if (p) ::odrxFree(p);
        break;
      }
      case FilerCall::kBytes:
        f->rdBytes(c.bytes.data(), static_cast<OdUInt32>(c.bytes.size()));
        break;
      case FilerCall::kSoftPointerId:
        c.id = f->rdSoftPointerId();
        break;
      case FilerCall::kHardPointerId:
        c.id = f->rdHardPointerId();
        break;
      case FilerCall::kSoftOwnershipId:
        c.id = f->rdSoftOwnershipId();
        break;
      case FilerCall::kHardOwnershipId:
        c.id = f->rdHardOwnershipId();
        break;
    }
  }
}

// ---- filing: inline serialisation of the same values ----------------------------------------

// The memory filer's encoding written straight into a buffer of known size: little-endian
// values (the machine's own order, checked against the filer's bytes before timing), texts as
// a count of UTF-16 units and the units, IDs as their handle.
class InlineWriter {
 public:
  explicit InlineWriter(OdUInt8* p) : m_p(p) {}
  OdUInt8* end() const { return m_p; }
  template <class T>
  void raw(T v) {
    std::memcpy(m_p, &v, sizeof v);
    m_p += sizeof v;
  }
  void text(const OdString& s) {
    OdUInt8* pCount = m_p;
    m_p += 4;
    OdUInt32 units = 0;
    for (OdChar ch : s.str()) {
      OdUInt32 c = static_cast<OdUInt32>(ch);
      if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
      if (c >= 0x10000) {
        c -= 0x10000;
        raw(static_cast<OdUInt16>(0xD800 + (c >> 10)));
        raw(static_cast<OdUInt16>(0xDC00 + (c & 0x3FF)));
        units += 2;
      } else {
        raw(static_cast<OdUInt16>(c));
        ++units;
      }
    }
    std::memcpy(pCount, &units, 4);
  }

 private:
  OdUInt8* m_p;
};

size_t inlineWrite(const std::vector<FilerCall>& calls, OdUInt8* out) {
  InlineWriter w(out);
  for (const FilerCall& c : calls) {
    switch (c.op) {
      case FilerCall::kBool:
      case FilerCall::kInt8:
      case FilerCall::kUInt8:
        w.raw(static_cast<OdUInt8>(c.i));
        break;
      case FilerCall::kInt16:
      case FilerCall::kUInt16:
        w.raw(static_cast<OdUInt16>(c.i));
        break;
      case FilerCall::kInt32:
      case FilerCall::kLong:
      case FilerCall::kUInt32:
        w.raw(static_cast<OdUInt32>(c.i));
        break;
      case FilerCall::kInt64:
        w.raw(c.i);
        break;
      case FilerCall::kDouble:
        w.raw(c.d[0]);
        break;
      case FilerCall::kPoint2d:
        w.raw(c.d[0]);
        w.raw(c.d[1]);
        break;
      case FilerCall::kPoint3d:
      case FilerCall::kVector3d:
        w.raw(c.d[0]);
        w.raw(c.d[1]);
        w.raw(c.d[2]);
        break;
      case FilerCall::kString:
      case FilerCall::kWideString:
        w.text(c.s);
        break;
      case FilerCall::kBytes:
        for (OdUInt8 b : c.bytes) w.raw(b);
        break;
      case FilerCall::kSoftPointerId:
      case FilerCall::kHardPointerId:
      case FilerCall::kSoftOwnershipId:
      case FilerCall::kHardOwnershipId:
        w.raw(static_cast<OdInt64>(c.id.handle()));
        break;
    }
  }
  return static_cast<size_t>(w.end() - out);
}

// Reads the same values back from the buffer, the IDs resolved in the database as the memory
// filer resolves them. The buffer is known to hold them (checked before timing).
class InlineReader {
 public:
  explicit InlineReader(const OdUInt8* p) : m_p(p) {}
  const OdUInt8* at() const { return m_p; }
  template <class T>
  T raw() {
    T v;
    std::memcpy(&v, m_p, sizeof v);
    m_p += sizeof v;
    return v;
  }
  void text(OdString& s, std::wstring& scratch) {
    const OdUInt32 units = raw<OdUInt32>();
    scratch.clear();
    for (OdUInt32 k = 0; k < units; ++k) {
      const OdUInt32 u = raw<OdUInt16>();
      if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
        OdUInt16 next;
        std::memcpy(&next, m_p, 2);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          m_p += 2;
          ++k;
          scratch += static_cast<OdChar>(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
          continue;
        }
      }
      scratch += (u >= 0xD800 && u <= 0xDFFF) ? OdChar(0xFFFD) : static_cast<OdChar>(u);
    }
    s = OdString(scratch);
  }
  OdDbObjectId id(const std::vector<OdDbObjectId>& known) {
    const OdDbHandle h = static_cast<OdDbHandle>(raw<OdInt64>());
    if (h == 0) return OdDbObjectId::kNull;
    const OdDbObjectId found = static_cast<const OdDbDatabase*>(g_db.get())->getOdDbObjectId(h);
    if (!found.isNull()) return found;
    for (const OdDbObjectId& k : known)
      if (k.handle() == h) return k;
    return OdDbObjectId::kNull;
  }

 private:
  const OdUInt8* m_p;
};

size_t inlineRead(std::vector<FilerCall>& calls, const OdUInt8* in,
                  const std::vector<OdDbObjectId>& known, std::wstring& scratch) {
  InlineReader r(in);
  for (FilerCall& c : calls) {
    switch (c.op) {
      case FilerCall::kBool:
        c.i = r.raw<OdUInt8>() == 1;
        break;
      case FilerCall::kInt8:
        c.i = r.raw<OdInt8>();
        break;
      case FilerCall::kUInt8:
        c.i = r.raw<OdUInt8>();
        break;
      case FilerCall::kInt16:
        c.i = r.raw<OdInt16>();
        break;
      case FilerCall::kUInt16:
        c.i = r.raw<OdUInt16>();
        break;
      case FilerCall::kInt32:
      case FilerCall::kLong:
        c.i = r.raw<OdInt32>();
        break;
      case FilerCall::kUInt32:
        c.i = r.raw<OdUInt32>();
        break;
      case FilerCall::kInt64:
        c.i = r.raw<OdInt64>();
        break;
      case FilerCall::kDouble:
        c.d[0] = r.raw<double>();
        break;
      case FilerCall::kPoint2d:
        c.d[0] = r.raw<double>();
        c.d[1] = r.raw<double>();
        break;
      case FilerCall::kPoint3d:
      case FilerCall::kVector3d:
        c.d[0] = r.raw<double>();
        c.d[1] = r.raw<double>();
        c.d[2] = r.raw<double>();
        break;
      case FilerCall::kString:
      case FilerCall::kWideString:
        r.text(c.s, scratch);
        break;
      case FilerCall::kBytes:
        for (OdUInt8& b : c.bytes) b = r.raw<OdUInt8>();
        break;
      case FilerCall::kSoftPointerId:
      case FilerCall::kHardPointerId:
      case FilerCall::kSoftOwnershipId:
      case FilerCall::kHardOwnershipId:
        c.id = r.id(known);
        break;
    }
  }
  return static_cast<size_t>(r.at() - in);
}

// ---- filing: the same bytes written directly ---------------------------------------------

// A note's record as plain values, taken once from what the note wrote, and a writer per class
// that appends the record's bytes for them straight into a buffer: the layout is code, as in a
// hand-written serialiser, with no list of calls and no switch per value. Values of the class
// blocks are kept by kind in file order; each writer takes them in the order its layout needs.
struct DirectRecord {
  OdUInt8 entityVersion = 0;
  OdInt64 layer = 0;
  OdUInt16 color = 0;
  OdUInt8 baseVersion = 0;
  OdString id;
  OdUInt16 textColor = 0, hatchColor = 0;
  double textSize = 0, lineWeight = 0;
  OdInt32 background = 0, jsonVersion = 0;
  OdInt64 textStyle = 0;
  double outlineWidth = 0;
  OdInt64 user = 0;
  std::vector<OdUInt8> bytes;    // version bytes and list counts
  std::vector<OdUInt16> halves;  // 16-bit values
  std::vector<OdUInt32> words;   // 32-bit values (flags, point counts)
  std::vector<double> reals;     // doubles, points as their coordinates
  std::vector<OdString> texts;
  void (*writeBlocks)(const DirectRecord&, OdUInt8*&) = nullptr;
};

template <class T>
inline void directPut(OdUInt8*& out, T v) {
  std::memcpy(out, &v, sizeof v);
  out += sizeof v;
}
inline void directText(OdUInt8*& out, const OdString& s) {
  const std::wstring& w = s.str();
  OdUInt32 units = 0;
  OdUInt8* pCount = out;
  out += 4;
  for (wchar_t ch : w) {
    OdUInt32 c = static_cast<OdUInt32>(ch);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      directPut(out, static_cast<OdUInt16>(0xD800 + (c >> 10)));
      directPut(out, static_cast<OdUInt16>(0xDC00 + (c & 0x3FF)));
      units += 2;
    } else {
      directPut(out, static_cast<OdUInt16>(c));
      ++units;
    }
  }
  std::memcpy(pCount, &units, 4);
}
inline void directPoint(OdUInt8*& out, const double* p) {
  std::memcpy(out, p, 24);
  out += 24;
}

// The platform entity's record and the base block, which every note writes.
inline void directHead(const DirectRecord& r, OdUInt8*& out) {
  directPut(out, r.entityVersion);
  directPut(out, r.layer);
  directPut(out, r.color);
  directPut(out, r.baseVersion);
  directText(out, r.id);
  directPut(out, r.textColor);
  directPut(out, r.hatchColor);
  directPut(out, r.textSize);
  directPut(out, r.lineWeight);
  directPut(out, r.background);
  directPut(out, r.jsonVersion);
  directPut(out, r.textStyle);
  directPut(out, r.outlineWidth);
  directPut(out, r.user);
}

// The class blocks after the base block, one function per layout.
void directBase(const DirectRecord&, OdUInt8*&) {}
void directLine(const DirectRecord& r, OdUInt8*& out) {
  directPut(out, r.bytes[0]);
  directPoint(out, &r.reals[0]);
  directPoint(out, &r.reals[3]);
}
void directArrow(const DirectRecord& r, OdUInt8*& out) {
  directLine(r, out);
  directPut(out, r.bytes[1]);
  directPut(out, r.reals[6]);
  directPut(out, r.reals[7]);
}
void directRect(const DirectRecord& r, OdUInt8*& out) {
  directPut(out, r.bytes[0]);
  directPoint(out, &r.reals[0]);
  directPoint(out, &r.reals[3]);
  directPut(out, r.reals[6]);
}
void directStroke(const DirectRecord& r, OdUInt8*& out) {
  directPut(out, r.bytes[0]);
  directPut(out, r.words[0]);
  const OdUInt32 n = r.words[1];
  directPut(out, n);
  std::memcpy(out, r.reals.data(), 24 * size_t(n));
  out += 24 * size_t(n);
}
void directText(const DirectRecord& r, OdUInt8*& out) {
  directPut(out, r.bytes[0]);
  directPoint(out, &r.reals[0]);
  directText(out, r.texts[0]);
  directPut(out, r.reals[3]);
}
void directLeader(const DirectRecord& r, OdUInt8*& out) {
  directText(r, out);
  directPut(out, r.bytes[1]);
  directPoint(out, &r.reals[4]);
}
void directPicture(const DirectRecord& r, OdUInt8*& out) {
  directPut(out, r.bytes[0]);
  directPoint(out, &r.reals[0]);
  size_t t = 0;
  for (int list = 0; list < 2; ++list) {
    const OdUInt8 n = r.bytes[1 + static_cast<size_t>(list)];
    directPut(out, n);
    for (unsigned i = 0; i < n; ++i) directText(out, r.texts[t++]);
  }
}
void directVoice(const DirectRecord& r, OdUInt8*& out) {
  directPicture(r, out);
  directPut(out, r.bytes[3]);
  directPut(out, r.halves[0]);
}

// The writer of a class's blocks, by class name; null for a class without one here.
void (*directWriter(const std::string& cls))(const DirectRecord&, OdUInt8*&) {
  static const std::map<std::string, void (*)(const DirectRecord&, OdUInt8*&)> writers = {
      {"VQNoteBase", directBase},        {"VQNoteLine", directLine},
      {"VQNoteArrow", directArrow},      {"VQNoteRect", directRect},
      {"VQNoteEllipse", directRect},     {"VQNoteHandDrawLine", directStroke},
      {"VQNoteCloudLine", directStroke}, {"VQNoteText", directText},
      {"VQNoteLeader", directLeader},    {"VQNotePictrue", directPicture},
      {"VQNoteVoice", directVoice}};
  auto it = writers.find(cls);
  return it == writers.end() ? nullptr : it->second;
}

// The records of the notes from their calls: each note's calls start with the entity's version
// byte, so the calls are cut where the next note's record begins (counted by the base block's
// 14 fixed values and the class's own).
std::string directRecords(const std::vector<FilerCall>& calls, size_t notes, const std::string& cls,
                          std::vector<DirectRecord>& out) {
  auto writer = directWriter(cls);
  if (!writer) return "no direct writer for " + cls;
  if (notes == 0 || calls.size() % notes != 0) return "the notes wrote records of other sizes";
  const size_t per = calls.size() / notes;
  for (size_t k = 0; k < notes; ++k) {
    const FilerCall* c = &calls[k * per];
    if (per < 14) return "a record shorter than the base block";
    DirectRecord r;
    r.entityVersion = static_cast<OdUInt8>(c[0].i);
    r.layer = static_cast<OdInt64>(c[1].id.handle());
    r.color = static_cast<OdUInt16>(c[2].i);
    r.baseVersion = static_cast<OdUInt8>(c[3].i);
    r.id = c[4].s;
    r.textColor = static_cast<OdUInt16>(c[5].i);
    r.hatchColor = static_cast<OdUInt16>(c[6].i);
    r.textSize = c[7].d[0];
    r.lineWeight = c[8].d[0];
    r.background = static_cast<OdInt32>(c[9].i);
    r.jsonVersion = static_cast<OdInt32>(c[10].i);
    r.textStyle = static_cast<OdInt64>(c[11].id.handle());
    r.outlineWidth = c[12].d[0];
    r.user = c[13].i;
    for (size_t i = 14; i < per; ++i) {
      switch (c[i].op) {
        case FilerCall::kUInt8:
          r.bytes.push_back(static_cast<OdUInt8>(c[i].i));
          break;
        case FilerCall::kUInt16:
          r.halves.push_back(static_cast<OdUInt16>(c[i].i));
          break;
        case FilerCall::kInt32:
        case FilerCall::kUInt32:
          r.words.push_back(static_cast<OdUInt32>(c[i].i));
          break;
        case FilerCall::kDouble:
          r.reals.push_back(c[i].d[0]);
          break;
        case FilerCall::kPoint3d:
          r.reals.insert(r.reals.end(), c[i].d, c[i].d + 3);
          break;
        case FilerCall::kWideString:
        case FilerCall::kString:
          r.texts.push_back(c[i].s);
          break;
        default:
          return "a value of a kind the direct writers do not take";
      }
    }
    r.writeBlocks = writer;
    out.push_back(std::move(r));
  }
  return std::string();
}

size_t directWrite(const std::vector<DirectRecord>& records, OdUInt8* buffer) {
  OdUInt8* out = buffer;
  for (const DirectRecord& r : records) {
    directHead(r, out);
    r.writeBlocks(r, out);
  }
  return static_cast<size_t>(out - buffer);
}

// ---- filing: scenes and benchmarks ----------------------------------------------------------

// N copies of one row (in no database, so they are always writable), the filer calls their
// writing and reading made, and the bytes of all N records.
struct FileScene {
  std::vector<OdDbEntityPtr> notes;
  std::vector<FilerCall> writes, reads;
  std::vector<OdDbObjectId> ids;  // the IDs written, for reading without the database
  OdBinaryData noteBytes;
  std::vector<DirectRecord> direct;  // empty when the class has no direct writer
  std::string error;
};

OdDbDwgMemoryFilerPtr newFiler() {
  return OdDbDwgMemoryFiler::createObject(g_db.get());
}

std::string writeNotes(const std::vector<OdDbEntityPtr>& notes, OdDbDwgFiler* f) {
  for (const OdDbEntityPtr& p : notes) {
    const OdResult res = static_cast<const OdDbObject*>(p.get())->dwgOutFields(f);
    if (res != eOk) return "a note was not written: " + std::to_string(res);
  }
  return std::string();
}

std::string readNotes(const std::vector<OdDbEntityPtr>& notes, OdDbDwgFiler* f) {
  for (const OdDbEntityPtr& p : notes) {
    const OdResult res = p->dwgInFields(f);
    if (res != eOk) return "a note was not read: " + std::to_string(res);
  }
  return std::string();
}

bool sameBytes(const OdUInt8* a, size_t na, const OdBinaryData& b) {
  return na == b.size() && std::equal(a, a + na, b.begin());
}

std::string compareCalls(const std::vector<FilerCall>& a, const std::vector<FilerCall>& b) {
  if (a.size() != b.size())
    return std::to_string(a.size()) + " values against " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (!a[i].sameValue(b[i])) return "value " + std::to_string(i) + " differs";
  return std::string();
}

// The notes write through a recording filer; their calls replayed, and the same values
// serialised inline, must give their bytes exactly. The notes then read their bytes back
// through a recording filer: that must read every byte, make the notes write the same bytes
// again, and read the values they wrote; replaying the reads and reading inline must too.
std::string buildFileScene(const NoteSample& row, int n, FileScene& s) {
  std::string error = makeCopies(row, n, s.notes);
  if (!error.empty()) return error;
  OdDbDwgMemoryFilerPtr f = newFiler();
  {
    OdStaticRxObject<RecordingFiler> rec(f.get(), &s.writes);
    error = writeNotes(s.notes, &rec);
    if (!error.empty()) return error;
  }
  s.noteBytes = f->bytes();
  for (const FilerCall& c : s.writes)
    if (!c.id.isNull() && c.id.database() != g_db.get()) s.ids.push_back(c.id);

  f->clear();
  replayWrite(s.writes, f.get());
  if (!sameBytes(f->bytes().getPtr(), f->length(), s.noteBytes))
    return "the replayed calls do not give the notes' bytes";
  std::vector<OdUInt8> buffer(s.noteBytes.size() + 16);
  if (!sameBytes(buffer.data(), inlineWrite(s.writes, buffer.data()), s.noteBytes))
    return "the inline serialisation does not give the notes' bytes";
  error = directRecords(s.writes, s.notes.size(), row.className, s.direct);
  if (!error.empty()) return error;
  if (!sameBytes(buffer.data(), directWrite(s.direct, buffer.data()), s.noteBytes))
    return "the direct writers do not give the notes' bytes";

  f->setBytes(s.noteBytes);
  {
    OdStaticRxObject<RecordingFiler> rec(f.get(), &s.reads);
    error = readNotes(s.notes, &rec);
    if (!error.empty()) return error;
  }
  if (f->bytesLeft() != 0) return "the notes left bytes unread";
  error = compareCalls(s.reads, s.writes);
  if (!error.empty()) return "the notes read other values than they wrote: " + error;
  f->clear();
  error = writeNotes(s.notes, f.get());
  if (!error.empty()) return error;
  if (!sameBytes(f->bytes().getPtr(), f->length(), s.noteBytes)) return "the notes read back wrong";

  std::vector<FilerCall> values = s.reads;
  f->setBytes(s.noteBytes);
  replayRead(values, f.get());
  if (f->filerStatus() != eOk || f->bytesLeft() != 0) return "the replayed reads failed";
  error = compareCalls(values, s.writes);
  if (!error.empty()) return "the replayed reads: " + error;
  values = s.reads;
  std::wstring scratch;
  if (inlineRead(values, s.noteBytes.getPtr(), s.ids, scratch) != s.noteBytes.size())
    return "the inline reading did not end at the end of the bytes";
  error = compareCalls(values, s.writes);
  if (!error.empty()) return "the inline reading: " + error;
  return std::string();
}

FileScene& fileScene(const NoteSample& row, int n) {
  static std::map<std::pair<std::string, int>, std::unique_ptr<FileScene>> scenes;
  std::unique_ptr<FileScene>& s = scenes[{row.className, n}];
  if (!s) {
    s.reset(new FileScene);
    s->error = buildFileScene(row, n, *s);
  }
  return *s;
}

enum class FileSide { kNotes, kFiler, kInline, kDirect };

void writeBench(benchmark::State& state, const NoteSample* row, FileSide side) {
  const FileScene& s = fileScene(*row, static_cast<int>(state.range(0)));
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  // Every side starts with room for all the records (clearing keeps the filer's room), so the
  // timed passes measure the records rather than a buffer growing to hold them.
  OdDbDwgMemoryFilerPtr f = newFiler();
  f->setBytes(s.noteBytes);
  std::vector<OdUInt8> buffer(s.noteBytes.size() + 16);
  size_t written = 0;
  for (auto _ : state) {
    if (side == FileSide::kInline) {
      written = inlineWrite(s.writes, buffer.data());
      benchmark::DoNotOptimize(buffer.data());
      continue;
    }
    if (side == FileSide::kDirect) {
      written = directWrite(s.direct, buffer.data());
      benchmark::DoNotOptimize(buffer.data());
      continue;
    }
    f->clear();
    if (side == FileSide::kNotes)
      writeNotes(s.notes, f.get());
    else
      replayWrite(s.writes, f.get());
    written = f->length();
    benchmark::DoNotOptimize(written);
  }
  if (written != s.noteBytes.size()) state.SkipWithError("another number of bytes");
  state.counters["bytes"] = static_cast<double>(written);
}

void readBench(benchmark::State& state, const NoteSample* row, FileSide side) {
  FileScene& s = fileScene(*row, static_cast<int>(state.range(0)));
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  OdDbDwgMemoryFilerPtr f = newFiler();
  f->setBytes(s.noteBytes);
  std::vector<FilerCall> values = s.reads;
  std::wstring scratch;
  size_t read = 0;
  for (auto _ : state) {
    if (side == FileSide::kInline) {
      read = inlineRead(values, s.noteBytes.getPtr(), s.ids, scratch);
      benchmark::DoNotOptimize(values.data());
      continue;
    }
    f->rewind();
    if (side == FileSide::kNotes)
      readNotes(s.notes, f.get());
    else
      replayRead(values, f.get());
    read = f->position();
    benchmark::DoNotOptimize(read);
  }
  if (read != s.noteBytes.size() || f->filerStatus() != eOk)
    state.SkipWithError("the records did not read");
}

// ---- drawing: what a drawn note keeps ------------------------------------------------------

// Bytes of the process heap in use (the platform heap is malloc underneath).
size_t heapInUse() {
  return mallinfo2().uordblks;
}

struct KeptMemory {
  double notePerNote = 0;  // a note in the drawing, before it is drawn
  double firstDraw = 0;    // what its first draw adds (what it keeps for the next ones)
  double secondDraw = 0;   // what drawing it again adds
  std::string error;
};

// N copies of a row in the current space, each drawn into a context of its own that is gone
// before the heap is measured, so that only what the notes keep is counted.
KeptMemory keptMemory(const NoteSample& row, int n) {
  KeptMemory m;
  const size_t start = heapInUse();
  std::vector<OdDbEntityPtr> notes;
  {
    std::vector<OdDbEntityPtr> copies;
    m.error = makeCopies(row, n, copies);
    if (!m.error.empty()) return m;
    for (const OdDbEntityPtr& p : copies) notes.push_back(addAndOpen(p.get()));
  }
  const size_t made = heapInUse();
  auto drawAll = [&] {
    for (const OdDbEntityPtr& p : notes) {
      OdGiRecorder rec;
      rec.draw(p.get());
    }
  };
  drawAll();
  const size_t drawn = heapInUse();
  drawAll();
  const size_t again = heapInUse();
  m.notePerNote = (static_cast<double>(made) - static_cast<double>(start)) / n;
  m.firstDraw = (static_cast<double>(drawn) - static_cast<double>(made)) / n;
  m.secondDraw = (static_cast<double>(again) - static_cast<double>(drawn)) / n;
  return m;
}

// ---- registration and the ratios ------------------------------------------------------------

// Five repetitions each. The ratios use the fastest repetition: other work on the machine
// only ever adds time, so the minimum is the steadiest estimate of what the code costs.
double fastest(const std::vector<double>& v) {
  return benchFastest(v);
}

void configure(benchmark::internal::Benchmark* b) {
  for (int n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMicrosecond)
      ->MinTime(0.1)
      ->Repetitions(5)
      ->ComputeStatistics("min", fastest)
      ->ReportAggregatesOnly(true);
}

// Each note measurement and the baselines it is divided by, by benchmark name.
struct Ratio {
  std::string what;  // "<class> <measurement>"
  std::string note;
  std::vector<std::pair<std::string, std::string>> baselines;  // label, benchmark name
};
std::vector<Ratio> g_ratios;

// Whether a sample draws anything (the base note has no geometry of its own).
bool draws(const NoteSample& row) {
  OdDbEntityPtr p = row.make();
  OdGiRecorder rec;
  rec.draw(p.get());
  return !rec.empty();
}

void registerRow(const NoteSample& row) {
  const std::string cls = row.className;
  const NoteSample* pRow = &row;
  auto add = [&](const std::string& name, auto fn) {
    configure(benchmark::RegisterBenchmark(name.c_str(), fn));
    return name;
  };
  if (draws(row)) {
    const char* const kCtx[] = {"recorder", "reader"};
    for (int c = 0; c < 2; ++c) {
      const Context ctx = c == 0 ? Context::kRecorder : Context::kReader;
      const std::string at = std::string("/") + kCtx[c];
      auto side = [&](const char* label, DrawSide d) {
        return add("draw/" + cls + "/" + label + at,
                   [pRow, d, ctx](benchmark::State& st) { drawBench(st, pRow, d, ctx); });
      };
      const std::string notes = side("notes", DrawSide::kNotes);
      const std::string first = side("first", DrawSide::kNotesFirst);
      const std::string entities = side("entities", DrawSide::kEntities);
      const std::string direct = side("direct", DrawSide::kDirect);
      g_ratios.push_back(
          {cls + " draw, " + kCtx[c], notes, {{"entities", entities}, {"direct", direct}}});
      g_ratios.push_back({cls + " first draw, " + kCtx[c],
                          first,
                          {{"entities", entities}, {"direct", direct}, {"repeated", notes}}});
    }
  }
  const char* const kOps[] = {"write", "read"};
  for (int o = 0; o < 2; ++o) {
    auto side = [&](const char* label, FileSide fs) {
      const std::string name = std::string(kOps[o]) + "/" + cls + "/" + label;
      if (o == 0) return add(name, [pRow, fs](benchmark::State& st) { writeBench(st, pRow, fs); });
      return add(name, [pRow, fs](benchmark::State& st) { readBench(st, pRow, fs); });
    };
    const std::string notes = side("notes", FileSide::kNotes);
    const std::string filer = side("filer", FileSide::kFiler);
    const std::string inlined = side("inline", FileSide::kInline);
    if (o == 1) {
      g_ratios.push_back({cls + " " + kOps[o], notes, {{"filer", filer}, {"inline", inlined}}});
      // How far the filer itself is from the bytes.
      g_ratios.push_back(
          {std::string("filer ") + kOps[o] + " of " + cls, filer, {{"inline", inlined}}});
      continue;
    }
    const std::string direct = side("direct", FileSide::kDirect);
    g_ratios.push_back(
        {cls + " " + kOps[o], notes, {{"filer", filer}, {"inline", inlined}, {"direct", direct}}});
    g_ratios.push_back({std::string("filer ") + kOps[o] + " of " + cls,
                        filer,
                        {{"inline", inlined}, {"direct", direct}}});
  }
}

// The console output, plus the times kept for the ratios: the fastest of the repetitions, in
// processor time (which other work on a shared machine does not stretch as it does the clock).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
        times[key(r)] = r.GetAdjustedCPUTime();
      if (r.error_occurred) errors[key(r)] = r.error_message;
    }
  }
  // "draw/VQNoteLine/notes/recorder/100", whatever the repetitions.
  static std::string key(const Run& r) { return r.run_name.function_name + "/" + r.run_name.args; }
  std::map<std::string, double> times;
  std::map<std::string, std::string> errors;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  benchInterleave(argc, argv, args);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string error = startHost();
  if (!error.empty()) {
    std::fprintf(stderr, "note_bench: %s\n", error.c_str());
    return 1;
  }
  for (const NoteSample& row : noteSamples()) registerRow(row);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\nNotes relative to the same primitives or values handled directly by the platform\n"
      "(drawing: stored entities, and the primitives handed over directly; filing: the same\n"
      "filer calls replayed, and the same bytes serialised inline):\n");
  for (const int n : kSizes) {
    for (const Ratio& r : g_ratios) {
      const std::string suffix = "/" + std::to_string(n);
      auto note = reporter.times.find(r.note + suffix);
      auto err = reporter.errors.find(r.note + suffix);
      if (note == reporter.times.end() && err == reporter.errors.end()) continue;  // filtered out
      std::string line;
      for (const auto& b : r.baselines) {
        auto base = reporter.times.find(b.second + suffix);
        char buf[64];
        if (note == reporter.times.end() || base == reporter.times.end() || base->second <= 0)
          std::snprintf(buf, sizeof buf, "  %8s      -  ", b.first.c_str());
        else
          std::snprintf(buf, sizeof buf, "  %8s %6.2f x", b.first.c_str(),
                        note->second / base->second);
        line += buf;
      }
      std::printf("  %-42s N = %-6d%s\n", r.what.c_str(), n, line.c_str());
      if (err != reporter.errors.end())
        std::printf("      not measured: %s\n", err->second.c_str());
    }
  }
  // Memory is measured outside the timings, on notes of its own.
  std::printf(
      "\nHeap per note, N = 1000 in the current space (the note as the drawing holds it, what its\n"
      "first draw keeps for the next ones, what a second draw adds):\n");
  for (const NoteSample& row : noteSamples()) {
    if (!draws(row)) continue;
    const KeptMemory m = keptMemory(row, 1000);
    if (!m.error.empty()) {
      std::printf("  %-20s not measured: %s\n", row.className, m.error.c_str());
      continue;
    }
    std::printf("  %-20s note %7.0f B   first draw keeps %7.0f B   second draw %5.0f B\n",
                row.className, m.notePerNote, m.firstDraw, m.secondDraw);
  }
  return reporter.errors.empty() ? 0 : 1;
}
