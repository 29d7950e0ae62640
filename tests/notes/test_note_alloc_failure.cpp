// Every class in the sample table under a heap that fails one allocation, walked over every
// allocation of creating a note, drawing it and filing it through DWG and DXF in both
// directions: each failure comes out as the platform reports a full heap, no block is left
// behind, and the note draws and files as before once the heap has room again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbFiler.h"
#include "Gi/GiRecorder.h"
#include "VQNoteBase.h"
#include "alloc_failure.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

// A copy that outlives the filer it came from and can be compared with ==.
typedef std::vector<unsigned char> Bytes;

Bytes bytesOf(const OdDbDwgMemoryFiler* pFiler) {
  const OdBinaryData& data = pFiler->bytes();
  return Bytes(data.begin(), data.end());
}

// What a run that met the failed allocation must have ended with: one of the platform's
// out-of-memory reports, as an exception or as the result.
::testing::AssertionResult reportedAsOutOfMemory(const AllocFailureRun& run,
                                                 OdResult result = eOk) {
  // If the failing allocation was never reached there is nothing to report, and the result is left
  // to the caller to judge.
  if (!run.fired) return ::testing::AssertionSuccess();
  if (run.threw) {
    if (run.outOfMemory) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the failure came out as " << run.what;
  }
  // Callers without a result code leave the default eOk, so for them a failure that fired without
  // an exception counts as swallowed and fails the check.
  if (result == eOutOfMemory) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the failure was reported as result " << result << " ("
                                       << OdString(odResultText(result)).toUtf8() << ")";
}

class NoteAllocFailureTest : public NoteFixture, public ::testing::WithParamInterface<NoteSample> {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    pClass = odrxFindClass(OdString(GetParam().className));
    ASSERT_NE(pClass, nullptr) << GetParam().className << " is not registered by the module";
    sample = GetParam().make();
    ASSERT_FALSE(sample.isNull());
  }
  void TearDown() override {
    // Done before anything is released, so that no failure still armed by a test can hit the
    // clean-up.
    odrxFailNthAllocation(0);
    // The sample goes before the base fixture is torn down.
    sample.release();
    NoteFixture::TearDown();
  }

  // pObj gives up its reference on return, so the returned pointer keeps the note alive. The tests
  // call this outside the failing run, which keeps the creation out of the walk.
  OdDbEntityPtr fresh() const {
    OdRxObjectPtr pObj = pClass->create();
    return OdDbEntity::cast(pObj.get());
  }
  // The recorded drawing as text, so two drawings compare as strings. An exception from worldDraw
  // passes through to the caller, which Drawing relies on when it runs this under the failure.
  std::string drawing(const OdDbEntity* pNote) const {
    OdGiRecorder rec;
    pNote->worldDraw(rec.worldDraw());
    return rec.describe();
  }
  // Meant for a heap that works: it expects eOk and serves as the reference the failing runs are
  // compared with. It uses EXPECT because gtest's ASSERT macros need a function that returns void.
  Bytes dwgRecord(const OdDbEntity* pNote) const {
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(db.get());
    EXPECT_EQ(pNote->dwgOutFields(pFiler.get()), eOk);
    return bytesOf(pFiler.get());
  }
  std::string dxfText(const OdDbEntity* pNote) const {
    OdDbDxfTextWriterPtr pWriter = OdDbDxfTextWriter::createObject(db.get());
    EXPECT_EQ(pNote->dxfOutFields(pWriter.get()), eOk);
    return pWriter->text();
  }

  OdRxClass* pClass = nullptr;
  // Made once for each test and shared by all steps of its walk, so a step must leave it
  // unchanged.
  OdDbEntityPtr sample;
};

INSTANTIATE_TEST_SUITE_P(Classes, NoteAllocFailureTest, ::testing::ValuesIn(noteSamples()),
                         [](const ::testing::TestParamInfo<NoteSample>& info) {
                           // Used as the test name, so the sample table may list a class only
                           // once.
                           return std::string(info.param.className);
                         });

TEST_P(NoteAllocFailureTest, CreatingThroughTheRuntimeClass) {
  // The walk fails allocation n for one n after another. Once n lies beyond the last allocation,
  // the run goes through untouched, fired is false and the walk ends; that last run is the one
  // that checks the normal outcome.
  const long walked = walkAllocations([&](long n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const long before = odrxLiveBlockCount();
    bool created = false;
    const AllocFailureRun run = runWithFailingAllocation(n, [&] {
      OdRxObjectPtr pObj = pClass->create();
      // The object is released inside the run, so the block count can be checked right after it.
      // Comparing isA() with the class catches a factory that makes a base class instead.
      created = !pObj.isNull() && pObj->isA() == pClass;
    });
    EXPECT_TRUE(reportedAsOutOfMemory(run));
    if (!run.threw) {
      EXPECT_TRUE(created);
    }
    EXPECT_EQ(odrxLiveBlockCount(), before);
    return run.fired;
  });
  EXPECT_GT(walked, 0) << "the object itself comes from the platform heap";
}

TEST_P(NoteAllocFailureTest, MakingTheSample) {
  const Bytes record = dwgRecord(sample.get());
  const long walked = walkAllocations([&](long n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const long before = odrxLiveBlockCount();
    // Lives outside the run so the note can be examined afterwards. If make() throws, the
    // assignment never happens and the pointer stays null.
    OdDbEntityPtr pNote;
    const AllocFailureRun run = runWithFailingAllocation(n, [&] { pNote = GetParam().make(); });
    EXPECT_TRUE(reportedAsOutOfMemory(run));
    if (!run.threw) {
      EXPECT_FALSE(pNote.isNull());
      // Repeats the check above because ASSERT cannot be used in a lambda that returns a value.
      if (!pNote.isNull()) {
        EXPECT_EQ(dwgRecord(pNote.get()), record);
      }
    }
    // The note's own blocks must be gone before the count, or they would look like a leak.
    pNote.release();
    EXPECT_EQ(odrxLiveBlockCount(), before);
    return run.fired;
  });
  EXPECT_GT(walked, 0);
}

TEST_P(NoteAllocFailureTest, Drawing) {
  const std::string clean = drawing(sample.get());
  // Each walk draws a fresh note, so that what a note keeps between draws (the stroke notes'
  // polyline) is built under the failure too; releasing the note must give back everything.
  const long walked = walkAllocations([&](long n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const long before = odrxLiveBlockCount();
    // Declared outside the inner block, since fired is needed after the note has been released.
    AllocFailureRun run;
    {
      OdDbEntityPtr pNote = GetParam().make();
      std::string drawn;
      run = runWithFailingAllocation(n, [&] { drawn = drawing(pNote.get()); });
      EXPECT_TRUE(reportedAsOutOfMemory(run));
      if (!run.threw) {
        EXPECT_EQ(drawn, clean);
      }
      // Drawn a second time with no failure armed: a half-built polyline left behind by the failed
      // draw would show up as a difference here.
      EXPECT_EQ(drawing(pNote.get()), clean) << "the note draws as before";
    }
    EXPECT_EQ(odrxLiveBlockCount(), before);
    return run.fired;
  });
  // Samples without grips may draw without taking a block from the platform heap, so for them a
  // walk of zero steps is accepted.
  if (GetParam().gripCount > 0) {
    EXPECT_GT(walked, 0) << "temporary entities come from the platform heap";
  }
}

TEST_P(NoteAllocFailureTest, DwgOut) {
  const Bytes clean = dwgRecord(sample.get());
  const long walked = walkAllocations([&](long n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const long before = odrxLiveBlockCount();
    {
      // A new filer for each step, because a failed write can leave part of the record in it. It
      // is created before the run, so only the allocations of dwgOutFields are walked.
      OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(db.get());
      OdResult res = eOk;
      const AllocFailureRun run =
          runWithFailingAllocation(n, [&] { res = sample->dwgOutFields(pFiler.get()); });
      EXPECT_TRUE(reportedAsOutOfMemory(run, res));
      if (!run.threw && res == eOk) {
        EXPECT_EQ(bytesOf(pFiler.get()), clean);
      }
      // run ends with this block, so the walk is stopped from here; the two checks below apply to
      // steps in which the failure fired.
      if (!run.fired) return false;
    }
    EXPECT_EQ(odrxLiveBlockCount(), before);
    // The same sample is written at each step, so this shows that the failed write did not alter
    // it.
    EXPECT_EQ(dwgRecord(sample.get()), clean);
    return true;
  });
  EXPECT_GT(walked, 0) << "the filer's buffer comes from the platform heap";
}

TEST_P(NoteAllocFailureTest, DwgIn) {
  const Bytes clean = dwgRecord(sample.get());
  const long walked = walkAllocations([&](long n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const long before = odrxLiveBlockCount();
    bool fired = false;
    {
      // The note, the filer and its bytes are prepared with the heap intact, so that the walk
      // covers the reading alone.
      OdDbEntityPtr pNote = fresh();
      OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(db.get());
      pFiler->setBytes(clean.data(), clean.size());
      OdResult res = eOk;
      const AllocFailureRun run =
          runWithFailingAllocation(n, [&] { res = pNote->dwgInFields(pFiler.get()); });
      fired = run.fired;
      EXPECT_TRUE(reportedAsOutOfMemory(run, res));
      // After a reported failure the note may be half read; its content is not compared then, but
      // releasing it must still free everything.
      if (!run.threw && res == eOk) {
        EXPECT_EQ(dwgRecord(pNote.get()), clean) << "read as success, but not the record";
      }
    }
    EXPECT_EQ(odrxLiveBlockCount(), before);
    return fired;
  });
  EXPECT_GT(walked, 0) << "the id text comes from the platform heap";
}

TEST_P(NoteAllocFailureTest, DxfOut) {
  const std::string clean = dxfText(sample.get());
  // The length of this walk is not checked, so writing DXF may get by without any block from the
  // platform heap.
  walkAllocations([&](long n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const long before = odrxLiveBlockCount();
    bool fired = false;
    {
      OdDbDxfTextWriterPtr pWriter = OdDbDxfTextWriter::createObject(db.get());
      OdResult res = eOk;
      const AllocFailureRun run =
          runWithFailingAllocation(n, [&] { res = sample->dxfOutFields(pWriter.get()); });
      fired = run.fired;
      EXPECT_TRUE(reportedAsOutOfMemory(run, res));
      if (!run.threw && res == eOk) {
        EXPECT_EQ(pWriter->text(), clean);
      }
    }
    EXPECT_EQ(odrxLiveBlockCount(), before);
    return fired;
  });
}

TEST_P(NoteAllocFailureTest, DxfIn) {
  const std::string clean = dxfText(sample.get());
  // What a clean read gives: the constructors' defaults, with the platform entity's own data
  // (layer, colour) as the DXF holds it.
  Bytes defaults;
  {
    // The reference comes from a clean read instead of from the sample, because the DXF text does
    // not bring back the note's own data and the sample's record would not match.
    OdDbEntityPtr pNote = fresh();
    OdDbDxfTextReaderPtr pReader = OdDbDxfTextReader::createObject(db.get());
    ASSERT_EQ(pReader->setText(clean), eOk);
    ASSERT_EQ(pNote->dxfInFields(pReader.get()), eOk);
    defaults = dwgRecord(pNote.get());
  }
  walkAllocations([&](long n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const long before = odrxLiveBlockCount();
    bool fired = false;
    {
      OdDbEntityPtr pNote = fresh();
      OdDbDxfTextReaderPtr pReader = OdDbDxfTextReader::createObject(db.get());
      // setText is outside the failing run, so the reader's copy of the text is not part of the
      // walk.
      EXPECT_EQ(pReader->setText(clean), eOk);
      OdResult res = eOk;
      const AllocFailureRun run =
          runWithFailingAllocation(n, [&] { res = pNote->dxfInFields(pReader.get()); });
      fired = run.fired;
      EXPECT_TRUE(reportedAsOutOfMemory(run, res));
      if (!run.threw && res == eOk) {
        // Compared through the DWG record, which also holds the note's own fields: a successful
        // read must leave them at their defaults.
        EXPECT_EQ(dwgRecord(pNote.get()), defaults);
      }
    }
    EXPECT_EQ(odrxLiveBlockCount(), before);
    return fired;
  });
}

}  // namespace
