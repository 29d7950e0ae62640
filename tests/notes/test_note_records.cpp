// Golden DWG records of every note class, and the older layouts this code reads: each row of
// the sample table writes exactly its golden record, reads it back into the same record, and
// loads records of every older version it knows (older base blocks for every class, older
// blocks of its own where the row lists them) and saves them as the current layout. A newer
// version of any block of the record (the row lists where each starts) makes the note a proxy
// without reading that block, and a record cut anywhere is refused.
//
// VQ_WRITE_RECORDS=1 writes a missing golden file from the current code and fails, so that a
// new class's file is created once and then reviewed and annotated by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "VQNoteBase.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

typedef std::vector<unsigned char> Bytes;

std::string hex(const Bytes& b) {
  std::ostringstream out;
  for (size_t i = 0; i < b.size(); ++i)
    out << (i % 16 ? " " : (i ? "\n" : "")) << std::hex << std::setw(2) << std::setfill('0')
        << static_cast<int>(b[i]);
  return out.str();
}

bool writeRecordFile(const NoteSample& s, const Bytes& record) {
  std::ofstream out(noteRecordPath(s.record));
  out << "# The DWG record of the " << s.className << " sample after the platform entity's\n"
      << "# common data, as the memory filer encodes it (little-endian; doubles as IEEE 754\n"
      << "# bits; strings as a 32-bit count of UTF-16 units, then the units; object IDs as the\n"
      << "# 64-bit handle).\n"
      << hex(record) << "\n";
  return out.good();
}

// Where the base block's user ID starts: after the version byte, the id string and the fixed
// fields up to the polyline width.
size_t userIdOffset(const Bytes& record) {
  if (record.size() < 5) return 0;
  const size_t units = record[1] | record[2] << 8 | record[3] << 16 | size_t(record[4]) << 24;
  return 1 + 4 + 2 * units + 2 + 2 + 8 + 8 + 4 + 4 + 8 + 8;
}

Bytes littleEndian(long long value, int bytes) {
  Bytes out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  return out;
}

class NoteRecordTest : public NoteFixture, public ::testing::WithParamInterface<NoteSample> {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(odrxFindClass(OdString(GetParam().className)), nullptr);
    ASSERT_NE(GetParam().record, nullptr) << "the row names no golden record";
    golden = readNoteRecordFile(GetParam().record);
    if (golden.empty() && std::getenv("VQ_WRITE_RECORDS")) {
      OdDbEntityPtr pNote = GetParam().make();
      ASSERT_TRUE(writeRecordFile(GetParam(), noteRecordOf(pNote.get(), db.get())));
      FAIL() << "wrote " << noteRecordPath(GetParam().record) << ": review it and run again";
    }
    ASSERT_FALSE(golden.empty()) << "no golden record " << noteRecordPath(GetParam().record);
  }

  // A fresh note of the row's class, as the database makes one before reading it.
  OdDbEntityPtr fresh() const {
    OdRxObjectPtr pObj = odrxFindClass(OdString(GetParam().className))->create();
    return OdDbEntity::cast(pObj.get());
  }
  // A fresh note of the row's class, read from the record.
  OdDbEntityPtr readBack(const Bytes& record, OdResult expected = eOk) {
    OdDbEntityPtr pNote = fresh();
    EXPECT_EQ(readNoteRecord(pNote.get(), record, db.get()), expected);
    return pNote;
  }

  Bytes golden;
};

INSTANTIATE_TEST_SUITE_P(Classes, NoteRecordTest, ::testing::ValuesIn(noteSamples()),
                         [](const ::testing::TestParamInfo<NoteSample>& info) {
                           return std::string(info.param.className);
                         });

TEST_P(NoteRecordTest, TheSampleWritesItsGoldenRecord) {
  OdDbEntityPtr pNote = GetParam().make();
  EXPECT_EQ(hex(noteRecordOf(pNote.get(), db.get())), hex(golden));
}

// What a note lays out for its grips (the text notes' frame) is not filed. The outline width
// in the base block follows the view whenever the note is measured, so the record before is
// taken after its extents were.
TEST_P(NoteRecordTest, LayingOutTheGripsChangesNothingInTheRecord) {
  OdDbEntityPtr pNote = GetParam().make();
  OdDbExtents ext;
  pNote->getGeomExtents(ext);
  const Bytes before = noteRecordOf(pNote.get(), db.get());
  gripPositions(pNote.get());
  EXPECT_EQ(hex(noteRecordOf(pNote.get(), db.get())), hex(before));
}

// A note read over one that had laid itself out lays itself out again from what it read.
TEST_P(NoteRecordTest, ANoteReadOverALaidOutOneHasTheGripsOfWhatItRead) {
  const std::vector<OdGePoint3d> expected = gripPositions(GetParam().make().get());
  OdDbEntityPtr pNote = fresh();
  gripPositions(pNote.get());
  ASSERT_EQ(readNoteRecord(pNote.get(), golden, db.get()), eOk);
  EXPECT_EQ(gripPositions(pNote.get()), expected);
}

TEST_P(NoteRecordTest, TheGoldenRecordReadsBackToItself) {
  zoom(3.0);  // a fresh object's pixel-derived defaults differ from every stored value
  OdDbEntityPtr pNote = readBack(golden);
  EXPECT_EQ(hex(noteRecordOf(pNote.get(), db.get())), hex(golden));
}

// Version 3 base blocks hold a 32-bit user ID; versions 0 to 2 none, and the user ID keeps the
// fresh object's 0. Either saves as a version 4 block.
TEST_P(NoteRecordTest, OlderBaseBlocksLoadAndSaveAsTheCurrentLayout) {
  const size_t at = userIdOffset(golden);
  ASSERT_EQ(golden[0], 4);
  ASSERT_LE(at + 8, golden.size());
  struct Older {
    int version;
    int userIdBytes;  // in the older record
    long long userId;
    long long savedUserId;
  };
  for (const Older& o :
       {Older{3, 4, -2, -2}, Older{2, 0, 0, 0}, Older{1, 0, 0, 0}, Older{0, 0, 0, 0}}) {
    SCOPED_TRACE("base block version " + std::to_string(o.version));
    Bytes older(golden.begin(), golden.begin() + static_cast<long>(at));
    older[0] = static_cast<unsigned char>(o.version);
    const Bytes id = littleEndian(o.userId, o.userIdBytes);
    older.insert(older.end(), id.begin(), id.end());
    older.insert(older.end(), golden.begin() + static_cast<long>(at + 8), golden.end());

    Bytes expected(golden.begin(), golden.begin() + static_cast<long>(at));
    const Bytes savedId = littleEndian(o.savedUserId, 8);
    expected.insert(expected.end(), savedId.begin(), savedId.end());
    expected.insert(expected.end(), golden.begin() + static_cast<long>(at + 8), golden.end());

    OdDbEntityPtr pNote = readBack(older);
    EXPECT_EQ(VQNoteBase::cast(pNote.get())->GetUserID(), o.savedUserId);
    EXPECT_EQ(hex(noteRecordOf(pNote.get(), db.get())), hex(expected));
  }
}

TEST_P(NoteRecordTest, OlderBlocksOfTheClassLoadAndSaveAsTheCurrentLayout) {
  for (const OlderNoteRecord& o : GetParam().older) {
    SCOPED_TRACE(std::string(o.file ? o.file : "the golden record") + " (version " +
                 std::to_string(o.version) + ")");
    Bytes older;
    if (o.file) {
      older = readNoteRecordFile(o.file);
      ASSERT_FALSE(older.empty()) << "no record " << noteRecordPath(o.file);
    } else {
      older = golden;
      older[GetParam().blocks.back()] = static_cast<unsigned char>(o.version);
    }
    OdDbEntityPtr pNote = readBack(older);
    EXPECT_EQ(hex(noteRecordOf(pNote.get(), db.get())), hex(golden));
  }
}

// The row's block positions: the first is the base block's, and each holds a version byte.
TEST_P(NoteRecordTest, TheRowNamesWhereEachBlockStarts) {
  const std::vector<size_t>& blocks = GetParam().blocks;
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front(), 0u);
  for (size_t i = 1; i < blocks.size(); ++i) EXPECT_LT(blocks[i - 1], blocks[i]);
  ASSERT_LT(blocks.back(), golden.size());
  EXPECT_EQ(golden[0], 4) << "the base block's version";
  for (size_t i = 1; i < blocks.size(); ++i) EXPECT_EQ(golden[blocks[i]], 2) << "block " << i;
}

// A block from a newer module (one version up, or the highest) makes the record a proxy: the
// blocks before it are read, and the newer one and any after it are left as a fresh note has
// them. Every block of the record, the parents' ones in a subclass's record too.
TEST_P(NoteRecordTest, ANewerBlockMakesAProxyAndIsNotRead) {
  const Bytes freshRecord = noteRecordOf(fresh().get(), db.get());
  for (size_t at : GetParam().blocks) {
    ASSERT_LT(at, golden.size());
    for (int version : {golden[at] + 1, 255}) {
      SCOPED_TRACE("block at " + std::to_string(at) + " of version " + std::to_string(version));
      Bytes newer = golden;
      newer[at] = static_cast<unsigned char>(version);
      const Bytes read = noteRecordOf(readBack(newer, eMakeMeProxy).get(), db.get());
      ASSERT_GE(read.size(), at);
      EXPECT_EQ(hex(Bytes(read.begin(), read.begin() + static_cast<long>(at))),
                hex(Bytes(golden.begin(), golden.begin() + static_cast<long>(at))))
          << "the blocks before the newer one are read";
      const Bytes rest(read.begin() + static_cast<long>(at), read.end());
      ASSERT_LE(rest.size(), freshRecord.size()) << "the newer block was read";
      EXPECT_EQ(hex(rest),
                hex(Bytes(freshRecord.end() - static_cast<long>(rest.size()), freshRecord.end())))
          << "the newer block is left as a fresh note has it";
    }
  }
}

// A record cut short anywhere, in any block, is refused: no reader takes the end of the data
// for a value.
TEST_P(NoteRecordTest, ARecordCutAnywhereIsRefused) {
  for (size_t cut = 0; cut < golden.size(); ++cut) {
    const Bytes shorter(golden.begin(), golden.begin() + static_cast<long>(cut));
    OdDbEntityPtr pNote = fresh();
    EXPECT_NE(readNoteRecord(pNote.get(), shorter, db.get()), eOk)
        << "cut after " << cut << " of " << golden.size() << " bytes";
  }
}

}  // namespace
