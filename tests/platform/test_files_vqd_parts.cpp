// Drawing files read in parts: a load from a file reads it a part at a time, so every part
// boundary must fall anywhere in the file without changing what is loaded or how a damaged
// file is refused; loaded entities keep their graphics for saving them unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiles.h"
#include "DbProxyEntity.h"
#include "Gi/GiWorldDraw.h"
#include "OdError.h"
#include "OdHeap.h"
#include "db_classes.h"

// The loader's part size (a platform internal, set small here so that parts end everywhere).
size_t odSetDrawingReadPart(size_t bytes);

namespace {

typedef std::vector<OdUInt8> Bytes;

// A test note that draws, so that it is saved with graphics: its line, and a square per
// character of its text whose size is s_drawScale (which stands for the view a note draws in).
class DbTestDrawnNote : public DbTestNote {
 public:
  ODRX_DECLARE_MEMBERS(DbTestDrawnNote);
  static double s_drawScale;

 protected:
  bool subWorldDraw(OdGiWorldDraw* pWd) const override {
    const OdGePoint3d line[2] = {m_start, m_end};
    pWd->geometry().polyline(2, line);
    for (int i = 0; i < m_text.getLength(); ++i) {
      const double x = m_start.x + i, y = m_start.y, s = s_drawScale;
      const OdGePoint3d square[4] = {{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}};
      pWd->geometry().polygon(4, square);
    }
    return true;
  }
};
double DbTestDrawnNote::s_drawScale = 1.0;

ODRX_CONS_DEFINE_MEMBERS(DbTestDrawnNote, DbTestNote,
                         OdRxObjectPtr(static_cast<OdRxObject*>(new DbTestDrawnNote),
                                       kOdRxObjAttach),
                         33, 4, 1, "DBTESTDRAWNNOTE", "\"DbTest\"")

std::string tempDir() {
  char pattern[] = "/tmp/vqd-parts-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "";
}

void writeFile(const std::string& path, const Bytes& bytes, size_t length) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
}

Bytes save(OdDbDatabase* pDb) {
  Bytes bytes;
  OdString error;
  EXPECT_EQ(odWriteDatabase(pDb, bytes, &error), eOk) << error.toUtf8();
  return bytes;
}

// What a load gave: the saved bytes of the drawing, or the error.
struct Outcome {
  bool loaded = false;
  Bytes saved;
  OdResult code = eOk;
  std::string text;
};

template <class Load>
Outcome outcomeOf(Load load) {
  Outcome o;
  try {
    OdDbDatabasePtr pDb = load();
    o.loaded = true;
    o.saved = save(pDb);
  } catch (const OdError& e) {
    o.code = e.code();
    o.text = e.description().toUtf8();
  }
  return o;
}

class VqdParts : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRegisterClasses();
    if (!DbTestDrawnNote::desc()) DbTestDrawnNote::rxInit();
    odrxBuildClassHierarchy();
    DbTestDrawnNote::s_drawScale = 1.0;
    m_dir = tempDir();
    ASSERT_FALSE(m_dir.empty());
    m_path = m_dir + "/drawing.vqd";
    m_oldPart = odSetDrawingReadPart(64);
  }
  void TearDown() override {
    odSetDrawingReadPart(m_oldPart);
    odrxFailNthAllocation(0);
    DbTestDrawnNote::s_drawScale = 1.0;
    DbTestDrawnNote::rxUninit();
    std::remove(m_path.c_str());
    rmdir(m_dir.c_str());
  }

  // Notes with graphics of many sizes (text lengths 0 to 3 * n - 3, so that records and
  // graphics run from shorter to much longer than a part), one without graphics, a layer.
  static OdDbDatabasePtr makeDrawing(int n) {
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    const OdDbObjectId layer = pDb->addLayer(OD_T("Notes"), 3);
    for (int i = 0; i < n; ++i) {
      OdSmartPtr<DbTestDrawnNote> p = DbTestDrawnNote::createObject();
      p->m_start.set(i, 2 * i, 0);
      p->m_end.set(i + 1, -i, 0);
      p->m_text = OdString(std::wstring(static_cast<size_t>(3 * i), L'a' + i % 26).c_str());
      p->m_user = i;
      pDb->addEntity(p, pDb->getModelSpaceId());
      if (i % 2) p->setLayer(layer);
    }
    DbTestNotePtr plain = DbTestNote::createObject();
    plain->m_text = OD_T("draws nothing");
    pDb->addEntity(plain, pDb->getPaperSpaceId());
    return pDb;
  }

  Outcome fromFile(const Bytes& bytes, size_t length) {
    writeFile(m_path, bytes, length);
    return outcomeOf([&] { return odLoadDatabase(OdString(m_path.c_str())); });
  }
  Outcome fromMemory(const Bytes& bytes, size_t length) {
    return outcomeOf(
        [&] { return odReadDatabase(bytes.data(), length, OdString(m_path.c_str())); });
  }

  std::string m_dir, m_path;
  size_t m_oldPart = 0;
};

TEST_F(VqdParts, EveryPartSizeLoadsTheDrawingAndKeepsItsGraphics) {
  const Bytes first = save(makeDrawing(40));
  ASSERT_EQ(first[10] | (first[11] << 8), 1) << "the drawing has graphics";
  ASSERT_GT(first.size(), 64 * 1024u) << "many parts even at the largest small size";
  // Parts of 64 bytes end inside fields longer than a part: the drawn note's class entry (its
  // four names, two bytes a character, and 21 bytes more), the longer records and graphics.
  OdRxClass* pClass = DbTestDrawnNote::desc();
  const int names = pClass->name().getLength() + pClass->myParent()->name().getLength() +
                    pClass->dxfName().getLength() + pClass->appName().getLength();
  ASSERT_GT(2 * names + 16 + 17, 64 * 2);
  // Drawn now, the notes would give other graphics: what is saved again must be what was
  // loaded.
  DbTestDrawnNote::s_drawScale = 0.25;
  ASSERT_NE(save(makeDrawing(12)), first);
  for (size_t part : {64u, 65u, 97u, 128u, 1000u, 4096u, 1u << 20}) {
    SCOPED_TRACE(part);
    odSetDrawingReadPart(part);
    const Outcome o = fromFile(first, first.size());
    ASSERT_TRUE(o.loaded) << o.text;
    EXPECT_EQ(o.saved, first);
  }
}

// Whatever the part size, a damaged file fails with the same code and the same words (which
// name the byte of the file) as the same bytes read from memory.
TEST_F(VqdParts, DamagedFilesAreRefusedAsFromMemory) {
  const Bytes good = save(makeDrawing(4));
  for (size_t part : {64u, 100u}) {
    SCOPED_TRACE(part);
    odSetDrawingReadPart(part);
    const long blocks = odrxLiveBlockCount();
    for (size_t length = 0; length < good.size(); ++length) {
      const Outcome file = fromFile(good, length), memory = fromMemory(good, length);
      ASSERT_FALSE(file.loaded) << "cut to " << length;
      ASSERT_EQ(file.code, memory.code) << "cut to " << length;
      ASSERT_EQ(file.text, memory.text) << "cut to " << length;
    }
    for (size_t i = 0; i < good.size(); ++i) {
      Bytes damaged = good;
      damaged[i] ^= 0x5A;
      const Outcome file = fromFile(damaged, damaged.size());
      const Outcome memory = fromMemory(damaged, damaged.size());
      ASSERT_FALSE(file.loaded) << "changed at " << i;
      ASSERT_EQ(file.code, memory.code) << "changed at " << i;
      ASSERT_EQ(file.text, memory.text) << "changed at " << i;
    }
    EXPECT_EQ(odrxLiveBlockCount(), blocks) << "nothing leaked from refused loads";
  }
}

// The graphics kept from the load are used only while an entity files the record it was
// loaded from: a changed note is drawn anew, the others keep theirs.
TEST_F(VqdParts, AChangedNoteIsDrawnAnewTheOthersKeepTheirGraphics) {
  const Bytes first = save(makeDrawing(6));
  writeFile(m_path, first, first.size());
  OdDbDatabasePtr pDb = odLoadDatabase(OdString(m_path.c_str()));
  DbTestDrawnNote::s_drawScale = 0.5;
  const OdDbObjectIdArray ids = pDb->entityIds(pDb->getModelSpaceId());
  ASSERT_EQ(ids.length(), 6u);
  {
    OdDbObjectPtr pObj = ids[3].openObject(OdDb::kForWrite);
    DbTestDrawnNote* pNote = static_cast<DbTestDrawnNote*>(pObj.get());
    pNote->m_user = 1000;
    pNote->assertWriteEnabled();
  }
  const Bytes again = save(pDb);

  // The same drawing made anew with the same change, everything drawn at the new scale.
  OdDbDatabasePtr pFresh = makeDrawing(6);
  {
    OdDbObjectPtr pObj =
        pFresh->entityIds(pFresh->getModelSpaceId())[3].openObject(OdDb::kForWrite);
    static_cast<DbTestDrawnNote*>(pObj.get())->m_user = 1000;
  }
  const Bytes fresh = save(pFresh);
  pFresh.release();
  pDb.release();

  // Loaded without the class, every note is a proxy that carries the graphics it was saved
  // with.
  DbTestDrawnNote::rxUninit();
  auto graphicsOf = [](const Bytes& bytes) {
    std::vector<Bytes> all;
    OdDbDatabasePtr p = odReadDatabase(bytes.data(), bytes.size());
    for (const OdDbObjectId& id : p->entityIds(p->getModelSpaceId())) {
      OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(id.openObject().get());
      EXPECT_FALSE(pProxy.isNull());
      if (pProxy.isNull()) return all;
      all.emplace_back(pProxy->proxyGraphics().begin(), pProxy->proxyGraphics().end());
    }
    return all;
  };
  const std::vector<Bytes> before = graphicsOf(first), after = graphicsOf(again),
                           drawn = graphicsOf(fresh);
  DbTestDrawnNote::rxInit();
  odrxBuildClassHierarchy();
  ASSERT_EQ(after.size(), 6u);
  ASSERT_EQ(drawn.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    if (i == 3) {
      EXPECT_NE(after[i], before[i]);
      EXPECT_EQ(after[i], drawn[i]) << "drawn anew";
    } else {
      EXPECT_EQ(after[i], before[i]) << "kept from the load";
    }
  }
}

// Out of memory anywhere in a load from a file: an error, and nothing left behind.
TEST_F(VqdParts, OutOfMemoryAnywhereInAFileLoadLeaksNothing) {
  const Bytes first = save(makeDrawing(5));
  writeFile(m_path, first, first.size());
  const long blocks = odrxLiveBlockCount();
  bool loaded = false;
  long failures = 0;
  for (long n = 1; !loaded && n < 100000; ++n) {
    SCOPED_TRACE(n);
    odrxFailNthAllocation(n);
    try {
      OdDbDatabasePtr pDb = odLoadDatabase(OdString(m_path.c_str()));
      loaded = !odrxAllocationFailed();
      odrxFailNthAllocation(0);
      if (loaded) {
        EXPECT_EQ(save(pDb), first);
      }
    } catch (const OdError& e) {
      odrxFailNthAllocation(0);
      ASSERT_EQ(e.code(), eOutOfMemory) << e.description().toUtf8();
      ++failures;
    }
    ASSERT_EQ(odrxLiveBlockCount(), blocks);
  }
  EXPECT_TRUE(loaded);
  // Every object took at least one allocation, each of which failed in its turn.
  EXPECT_GT(failures, 8);
}

}  // namespace
