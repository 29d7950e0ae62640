// Whole-database files in the project's own format: round trips, proxies, damaged input and
// safe saving.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "DbBlockTableRecord.h"
#include "DbDatabase.h"
#include "DbFiles.h"
#include "DbLayerTableRecord.h"
#include "DbProxyEntity.h"
#include "OdError.h"
#include "OdHeap.h"
#include "db_classes.h"
#include "source_path.h"

namespace {

typedef std::vector<OdUInt8> Bytes;

// The golden test reads its sample from this folder and, when asked to regenerate, writes the new
// one here too.
std::string dataDir() {
  return sourceFolderOf(__FILE__) + "/data";
}

// A file that cannot be opened gives an empty vector rather than an error, so callers that need
// content must check for it, as the golden test does.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening the stream this way cuts an existing file to nothing first, so the result holds exactly
// these bytes.
void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Gives the names without their folder, in whatever order readdir returns them. A folder that
// cannot be opened gives an empty list, just as an empty folder does.
std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Deliberately plain bit-at-a-time CRC-32, the yardstick for the faster odCrc32. The register
// starts as all ones and is inverted at the end, so zero bytes of input give 0xFFFFFFFF ^
// 0xFFFFFFFF = 0.
OdUInt32 crc32(const OdUInt8* p, size_t n) {
  OdUInt32 crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

// Recomputes the checksum after a test edited the bytes.
void fixChecksum(Bytes& b) {
  // The checksum is the last four bytes, lowest byte first, and covers everything before them. The
  // buffer must hold at least four bytes, or the length would wrap around.
  const OdUInt32 crc = crc32(b.data(), b.size() - 4);
  for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = OdUInt8(crc >> (8 * i));
}

// Reads four bytes, lowest first: 78 56 34 12 gives 0x12345678. The casts come before the shifts
// because a byte of 0x80 or more moved up by 24 bits would not fit a signed int. There is no
// bounds check, so the caller must know that four bytes are there.
OdUInt32 u32(const Bytes& b, size_t at) {
  return OdUInt32(b[at]) | (OdUInt32(b[at + 1]) << 8) | (OdUInt32(b[at + 2]) << 16) |
         (OdUInt32(b[at + 3]) << 24);
}
// Overwrites four bytes in place, in the order u32 reads them. The buffer keeps its size, so
// offsets found earlier stay valid.
void setU32(Bytes& b, size_t at, OdUInt32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = OdUInt8(v >> (8 * i));
}

// Where things are in a saved file (an independent reading of the layout).
struct Layout {
  // Offset of the count itself, not of the first class, so that tests can overwrite it.
  size_t classCountAt = 0;
  std::vector<std::wstring> classNames;
  size_t objectCountAt = 0;
  struct Record {
    // Position in classNames, counted from zero.
    OdUInt32 classIndex;
    // Offset of the four-byte length; the record's data starts right after it, at dataAt.
    size_t sizeAt;
    size_t dataAt;
    OdUInt32 size;
  };
  std::vector<Record> records;
};

// Walks a saved file from front to back, each step depending on the lengths read before it. It
// trusts those lengths, so give it only bytes that save() has just produced, never an edited copy.
// The checksum at the end is not visited.
Layout parseLayout(const Bytes& b) {
  Layout l;
  // Eight bytes of magic and four of version come first.
  size_t at = 8 + 4;
  // A block that starts with its own length follows. It is skipped whole, whatever it holds.
  at += 4 + u32(b, at);
  l.classCountAt = at;
  const OdUInt32 nClasses = u32(b, at);
  at += 4;
  for (OdUInt32 i = 0; i < nClasses; ++i) {
    // Each class has four strings, of which only the first, the class name, is kept. The other
    // three still have to be measured to find the next class.
    for (int s = 0; s < 4; ++s) {
      const OdUInt32 n = u32(b, at);
      if (s == 0) {
        std::wstring name;
        // Text is stored as 16-bit units, low byte first, and n counts units rather than bytes.
        for (OdUInt32 k = 0; k < n; ++k)
          name += wchar_t(b[at + 4 + 2 * k] | (b[at + 5 + 2 * k] << 8));
        l.classNames.push_back(name);
      }
      // Four bytes of length plus two per unit: the ten letters of "DbTestNote" take 4 + 20 = 24
      // bytes.
      at += 4 + 2 * n;
    }
    // Fixed-size fields close each class entry; no test needs them from here.
    at += 16 + 1;
  }
  l.objectCountAt = at;
  const OdUInt32 nObjects = u32(b, at);
  at += 4;
  for (OdUInt32 i = 0; i < nObjects; ++i) {
    Layout::Record r;
    r.classIndex = u32(b, at);
    // Class index (4), handle (8), owner (8) and one more byte come before the length. A record
    // that starts at byte 100 has its length at 121 and its data at 125.
    r.sizeAt = at + 4 + 8 + 8 + 1;
    r.size = u32(b, r.sizeAt);
    r.dataAt = r.sizeAt + 4;
    l.records.push_back(r);
    // The next record starts where this one's data ends, with no padding between them.
    at = r.dataAt + r.size;
  }
  return l;
}

class VqdFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRegisterClasses();
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vqd-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    // The knobs are static members and some tests leave them set or leave the classes
    // unregistered. Both are put back here, because the next test runs in the same process.
    DbTestNote::resetKnobs();
    dbTestRegisterClasses();
    // rmdir removes only an empty folder, so the files go first. Subfolders are not handled; a
    // test that creates one must remove it itself.
    for (const std::string& name : listDir(m_dir)) std::remove((m_dir + "/" + name).c_str());
    rmdir(m_dir.c_str());
  }

  // A drawing with something of every kind: layers with flags, a user block, notes in
  // model space, paper space and the block, a plain entity, an erased entity.
  static OdDbDatabasePtr makeDrawing() {
    // Many tests rely on this exact content and order: two live notes in model space (a, then b),
    // one on paper, one plain entity in the block. The golden file is compared with it byte for
    // byte, so a change here also calls for a new golden file.
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    const OdDbObjectId notes = pDb->addLayer(OD_T("Notes"), 3);
    const OdDbObjectId hidden = pDb->addLayer(OD_T("Hidden"), 200);
    {
      OdDbObjectPtr pObj = hidden.openObject(OdDb::kForWrite);
      OdDbLayerTableRecord* pLayer = static_cast<OdDbLayerTableRecord*>(pObj.get());
      pLayer->setIsHidden(true);
      pLayer->setIsOff(true);
    }
    const OdDbObjectId block = pDb->addBlock(OD_T("Detail"));
    DbTestNotePtr a = DbTestNote::createObject();
    a->m_start.set(1, 2, 3);
    a->m_end.set(-4.5, 1e-9, 7);
    // The last character lies above U+FFFF and needs two 16-bit units, D83D DE00. It shows whether
    // text survives when one character is not one unit.
    a->m_text = OdString(L"first \u6CE8 \U0001F600");
    a->m_user = -2;
    pDb->addEntity(a, pDb->getModelSpaceId());
    a->setLayer(notes);
    a->setColorIndex(1);
    DbTestLockedNotePtr b = DbTestLockedNote::createObject();
    b->m_text = OD_T("locked");
    pDb->addEntity(b, pDb->getModelSpaceId());
    DbTestNotePtr c = DbTestNote::createObject();
    c->m_text = OD_T("on paper");
    pDb->addEntity(c, pDb->getPaperSpaceId());
    c->setLayer(hidden, true, true);
    OdDbEntityPtr d = OdDbEntity::createObject();
    pDb->addEntity(d, block);
    // Takes a handle and is then erased, so the handle seed has moved past an object that the file
    // will not contain.
    DbTestNotePtr gone = DbTestNote::createObject();
    pDb->addEntity(gone, pDb->getModelSpaceId());
    gone->erase();
    pDb->setCurrentSpace(pDb->getPaperSpaceId());
    return pDb;
  }

  // A failed write is recorded but does not stop the test, since gtest's ASSERT macros cannot be
  // used in a function that returns a value. The caller then goes on with whatever bytes there
  // are.
  static Bytes save(OdDbDatabase* pDb) {
    Bytes bytes;
    OdString error;
    EXPECT_EQ(odWriteDatabase(pDb, bytes, &error), eOk) << error.toUtf8();
    return bytes;
  }
  // Refused input arrives as a thrown OdError, not as a null pointer. Tests that expect a good
  // load let it escape, which fails them.
  static OdDbDatabasePtr load(const Bytes& bytes) {
    return odReadDatabase(bytes.data(), bytes.size());
  }

  // The object of the n-th entity of a block.
  static OdDbObjectPtr entity(OdDbDatabase* pDb, const OdDbObjectId& block, unsigned n) {
    const OdDbObjectIdArray ids = pDb->entityIds(block);
    return n < ids.length() ? ids[n].openObject(OdDb::kForRead) : OdDbObjectPtr();
  }

  std::string m_dir;
};

// The file's checksum at every length around the 16- and 64-byte steps of the fast path, at
// every alignment, continued across splits, and over a megabyte: the same as a bit at a time.
TEST(VqdChecksum, IsTheCrc32OfZipAtEveryLengthAlignmentAndSplit) {
  // "123456789" is the customary check input for CRC algorithms, and 0xCBF43926 is its published
  // CRC-32 result. It ties both implementations to the standard, not just to each other.
  const OdUInt8 check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(odCrc32(check, sizeof check), 0xCBF43926u);
  EXPECT_EQ(odCrc32(nullptr, 0), 0u);
  std::vector<OdUInt8> bytes((1 << 20) + 64);
  // A fixed seed keeps the data the same on every run. The byte is taken from high bits of the
  // state, because the low bits of such a generator repeat after very short cycles.
  OdUInt32 state = 12345;
  for (OdUInt8& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<OdUInt8>(state >> 23);
  }
  for (size_t at = 0; at < 16; ++at)
    for (size_t n = 0; n <= 300; ++n)
      ASSERT_EQ(odCrc32(bytes.data() + at, n), crc32(bytes.data() + at, n)) << at << " " << n;
  // Starting at offset 3 makes the long run unaligned; 3 + big still ends four bytes inside the
  // buffer.
  const size_t big = bytes.size() - 7;
  const OdUInt32 whole = crc32(bytes.data() + 3, big);
  EXPECT_EQ(odCrc32(bytes.data() + 3, big), whole);
  // The third argument is the finished checksum of the bytes before, so a sum can be carried on in
  // pieces. The splits fall just around one 64-byte step, and the last leaves a tail of only 17
  // bytes.
  for (size_t split : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(4099), big - 17}) {
    const OdUInt32 first = odCrc32(bytes.data() + 3, split);
    EXPECT_EQ(odCrc32(bytes.data() + 3 + split, big - split, first), whole) << split;
  }
  // All zeros and all ones, whose folds carry the most.
  for (const OdUInt8 fill : {OdUInt8(0), OdUInt8(0xFF)}) {
    // 1000 bytes are fifteen steps of 64, two of 16 and a tail of 8, so each stage gets some work.
    const std::vector<OdUInt8> same(1000, fill);
    EXPECT_EQ(odCrc32(same.data(), same.size()), crc32(same.data(), same.size()));
  }
}

TEST_F(VqdFiles, SaveLoadSaveIsByteIdentical) {
  // Comparing bytes catches what field checks might miss, such as records that change order or
  // handles that are given out anew on loading.
  const Bytes first = save(makeDrawing());
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(std::memcmp(first.data(), kOdVqdMagic, 8), 0);
  OdDbDatabasePtr pDb = load(first);
  EXPECT_EQ(save(pDb), first);
}

TEST_F(VqdFiles, LoadedDrawingHasEverythingBack) {
  OdDbDatabasePtr pOrig = makeDrawing();
  // Handles must survive the file, so they are noted here to be compared with those of the loaded
  // drawing.
  const OdDbObjectIdArray origModel = pOrig->entityIds(pOrig->getModelSpaceId());
  OdDbDatabasePtr pDb = load(save(pOrig));

  EXPECT_EQ(pDb->currentSpaceId(), pDb->getPaperSpaceId());
  // The seed is stored rather than worked out from the saved objects; the erased note's handle
  // would otherwise be forgotten.
  EXPECT_EQ(pDb->handseed(), pOrig->handseed());
  // makeDrawing adds two layers; the third is one it did not have to add.
  EXPECT_EQ(pDb->layerIds().length(), 3u);
  const OdDbObjectId hidden = pDb->getLayerId(OD_T("Hidden"));
  ASSERT_FALSE(hidden.isNull());
  {
    OdDbObjectPtr pObj = hidden.openObject();
    const OdDbLayerTableRecord* pLayer = static_cast<const OdDbLayerTableRecord*>(pObj.get());
    EXPECT_TRUE(pLayer->isHidden());
    EXPECT_TRUE(pLayer->isOff());
    EXPECT_FALSE(pLayer->isFrozen());
    EXPECT_EQ(pLayer->colorIndex(), 200);
  }
  const OdDbObjectIdArray model = pDb->entityIds(pDb->getModelSpaceId());
  ASSERT_EQ(model.length(), 2u) << "the erased entity is not saved";
  for (unsigned i = 0; i < 2; ++i) EXPECT_EQ(model[i].handle(), origModel[i].handle());

  DbTestNotePtr a = DbTestNote::cast(entity(pDb, pDb->getModelSpaceId(), 0).get());
  ASSERT_FALSE(a.isNull());
  EXPECT_EQ(a->m_start, OdGePoint3d(1, 2, 3));
  // An exact comparison on purpose: coordinates must come back bit for bit, without rounding
  // through text.
  EXPECT_EQ(a->m_end.y, 1e-9);
  EXPECT_EQ(a->m_text, OdString(L"first \u6CE8 \U0001F600"));
  EXPECT_EQ(a->m_user, -2);
  EXPECT_EQ(a->layer(), OdString(OD_T("Notes")));
  EXPECT_EQ(a->colorIndex(), 1);
  EXPECT_TRUE(a->isA() == DbTestNote::desc());
  EXPECT_FALSE(DbTestLockedNote::cast(entity(pDb, pDb->getModelSpaceId(), 1).get()).isNull());
  DbTestNotePtr c = DbTestNote::cast(entity(pDb, pDb->getPaperSpaceId(), 0).get());
  ASSERT_FALSE(c.isNull());
  EXPECT_EQ(c->layer(), OdString(OD_T("Hidden")));
  const OdDbObjectId block = pDb->getBlockId(OD_T("Detail"));
  ASSERT_EQ(pDb->entityIds(block).length(), 1u);
  // Compares the exact class, because a cast to OdDbEntity would also accept a proxy or a note.
  EXPECT_EQ(entity(pDb, block, 0)->isA(), OdDbEntity::desc());
  // New objects get handles that were never used.
  const OdDbObjectId added = pDb->addEntity(DbTestNote::createObject());
  // Not below the old seed, so even the handle of the erased note, which is not in the file, is
  // not given out again.
  EXPECT_GE(added.handle(), pOrig->handseed());
}

TEST_F(VqdFiles, UnknownClassesBecomeProxiesAndAreWrittenBackUnchanged) {
  const Bytes original = save(makeDrawing());
  // Must come after saving, which needs the real classes, and before loading, which then finds no
  // class for the notes.
  dbTestUnregisterClasses();
  ASSERT_EQ(odrxFindClass(OD_T("DbTestNote")), nullptr);
  Bytes viaProxies;
  {
    OdDbDatabasePtr pDb = load(original);
    OdDbObjectPtr pObj = entity(pDb, pDb->getModelSpaceId(), 0);
    OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(pObj.get());
    ASSERT_FALSE(pProxy.isNull());
    EXPECT_EQ(pProxy->originalClassName(), OdString(OD_T("DbTestNote")));
    EXPECT_EQ(pProxy->originalDxfName(), OdString(OD_T("DBTESTNOTE")));
    // The quotation marks are part of the stored application name.
    EXPECT_EQ(pProxy->classInfo().appName, OdString(OD_T("\"DbTest\"")));
    EXPECT_EQ(pProxy->classInfo().dwgVersion, 33);
    EXPECT_EQ(pProxy->classInfo().maintVersion, 4);
    EXPECT_EQ(pProxy->proxyFlags(), 1);
    EXPECT_EQ(pProxy->proxyReason(), eNotRegistered);
    EXPECT_EQ(pProxy->layer(), OdString(OD_T("Notes"))) << "common data stays readable";
    EXPECT_EQ(pProxy->colorIndex(), 1);
    viaProxies = save(pDb);
  }
  // Holds only if each proxy writes its original class entry and untouched data, and not an entry
  // for the proxy class itself.
  EXPECT_EQ(viaProxies, original);
  // With the classes back, the proxies' bytes make the real objects again.
  dbTestRegisterClasses();
  OdDbDatabasePtr pDb = load(viaProxies);
  DbTestNotePtr a = DbTestNote::cast(entity(pDb, pDb->getModelSpaceId(), 0).get());
  ASSERT_FALSE(a.isNull());
  EXPECT_EQ(a->m_text, OdString(L"first \u6CE8 \U0001F600"));
}

TEST_F(VqdFiles, ARecordNewerThanItsClassBecomesAProxy) {
  // Affects only writing, so it is set back as soon as the bytes exist. The class stays registered
  // throughout: here its own reader turns the record down, which is why the reason below differs
  // from that of an unknown class.
  DbTestNote::s_writeVersion = 2;
  const Bytes newer = save(makeDrawing());
  DbTestNote::s_writeVersion = 1;
  OdDbDatabasePtr pDb = load(newer);
  OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(entity(pDb, pDb->getModelSpaceId(), 0).get());
  ASSERT_FALSE(pProxy.isNull());
  EXPECT_EQ(pProxy->proxyReason(), eMakeMeProxy);
  EXPECT_EQ(pProxy->originalClassName(), OdString(OD_T("DbTestNote")));
  EXPECT_EQ(save(pDb), newer);
  // A class that knows the newer layout reads it.
  DbTestNote::s_readableVersion = 2;
  // Loaded afresh from the same bytes, because the decision between proxy and real object is made
  // while reading.
  OdDbDatabasePtr pNew = load(newer);
  EXPECT_FALSE(DbTestNote::cast(entity(pNew, pNew->getModelSpaceId(), 0).get()).isNull());
}

TEST_F(VqdFiles, ProxiesAreErasedOnlyWhenTheirFlagsAllow) {
  const Bytes original = save(makeDrawing());
  dbTestUnregisterClasses();
  OdDbDatabasePtr pDb = load(original);
  // In the order makeDrawing added them: ids[0] is the plain note and ids[1] the locked one, whose
  // class carries flags that forbid erasing.
  const OdDbObjectIdArray ids = pDb->entityIds(pDb->getModelSpaceId());
  ASSERT_EQ(ids.length(), 2u);
  struct Case {
    const char* name;
    OdDbObjectId id;
    OdResult expected;
  };
  const Case cases[] = {{"erase allowed (flags 1)", ids[0], eOk},
                        {"erase not allowed (flags 0)", ids[1], eCannotBeErasedByCaller}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbObjectPtr pObj = c.id.openObject(OdDb::kForWrite);
    ASSERT_FALSE(OdDbProxyEntity::cast(pObj.get()).isNull());
    EXPECT_EQ(pObj->erase(), c.expected);
    // A refused erase must leave the object alive, not merely return an error.
    EXPECT_EQ(pObj->isErased(), c.expected == eOk);
  }
  EXPECT_EQ(pDb->entityIds(pDb->getModelSpaceId()).length(), 1u);
  // Saved without the erased proxy; the locked one is still there, unchanged.
  OdDbDatabasePtr pBack = load(save(pDb));
  const OdDbObjectIdArray left = pBack->entityIds(pBack->getModelSpaceId());
  ASSERT_EQ(left.length(), 1u);
  EXPECT_EQ(left[0].handle(), ids[1].handle());
}

TEST_F(VqdFiles, ProxyListingNamesItsClass) {
  const Bytes original = save(makeDrawing());
  dbTestUnregisterClasses();
  OdDbDatabasePtr pDb = load(original);
  // Static because the print hook is given a lambda without captures, which can use only variables
  // of static lifetime. It is cleared first, as it would keep its text if the test were repeated
  // in one process.
  static std::wstring printed;
  printed.clear();
  odSetPrintHook([](const OdString& t) { printed += t.c_str(); });
  OdDbEntityPtr pEnt = OdDbEntity::cast(entity(pDb, pDb->getModelSpaceId(), 0).get());
  pEnt->list();
  // Taken off before the checks, so that nothing printed later is added to the text.
  odSetPrintHook(nullptr);
  EXPECT_NE(printed.find(L"OdDbProxyEntity"), std::wstring::npos);
  EXPECT_NE(printed.find(L"Proxy of class \"DbTestNote\""), std::wstring::npos);
  EXPECT_NE(printed.find(L"Layer: \"Notes\""), std::wstring::npos);
}

TEST_F(VqdFiles, EveryTruncationIsRefusedCleanly) {
  const Bytes bytes = save(makeDrawing());
  // Counted after the drawing used for saving has been released, so any rise by the end comes from
  // the refused loads.
  const long blocks = odrxLiveBlockCount();
  for (size_t len = 0; len < bytes.size(); ++len) {
    try {
      // The optional name is there only for messages; the check below makes sure it reaches the
      // user.
      odReadDatabase(bytes.data(), len, OD_T("cut.vqd"));
      ADD_FAILURE() << "a file cut to " << len << " of " << bytes.size() << " bytes was accepted";
    } catch (const OdError& e) {
      ASSERT_EQ(e.code(), eBadFileFormat) << len;
      ASSERT_NE(e.description().find(OD_T("cut.vqd")), -1) << len;
    }
  }
  EXPECT_EQ(odrxLiveBlockCount(), blocks) << "nothing leaked from refused loads";
}

TEST_F(VqdFiles, EveryFlippedByteIsRefused) {
  const Bytes bytes = save(makeDrawing());
  for (size_t i = 0; i < bytes.size(); ++i) {
    Bytes damaged = bytes;
    // XOR with a nonzero value changes the byte whatever it was. Errors confined to one byte are
    // always caught by a CRC-32, so no position may slip through, the checksum's own bytes
    // included.
    damaged[i] ^= 0x5A;
    try {
      odReadDatabase(damaged.data(), damaged.size());
      ADD_FAILURE() << "a change at byte " << i << " was accepted";
    } catch (const OdError& e) {
      // The second code belongs to the version field, which is judged before the checksum.
      ASSERT_TRUE(e.code() == eBadFileFormat || e.code() == eInvalidVersion) << i;
    }
  }
}

TEST_F(VqdFiles, DamageReportsSayWhereItBroke) {
  const Bytes good = save(makeDrawing());
  const Layout layout = parseLayout(good);
  ASSERT_EQ(layout.classNames.size(), 5u);
  // Finds the first note. The search has no end check and relies on makeDrawing having saved one.
  size_t noteRecord = 0;
  while (layout.classNames[layout.records[noteRecord].classIndex] != L"DbTestNote") ++noteRecord;
  const Layout::Record rec = layout.records[noteRecord];

  struct Case {
    const char* name;
    // A plain function pointer, so the edits cannot capture anything and get the layout and the
    // record as arguments.
    void (*edit)(Bytes&, const Layout&, const Layout::Record&);
    OdResult code;
    // Every one of these must appear in the message, in any order.
    std::vector<const OdChar*> words;
  };
  const Case cases[] = {
      {"wrong magic",
       [](Bytes& b, const Layout&, const Layout::Record&) { b[1] = 'X'; },
       eBadFileFormat,
       {OD_T("wrong magic")}},
      {"newer format",
       [](Bytes& b, const Layout&, const Layout::Record&) { b[8] = 2; },
       eInvalidVersion,
       {OD_T("newer"), OD_T("2.0")}},
      {"huge class count",
       [](Bytes& b, const Layout& l, const Layout::Record&) {
         setU32(b, l.classCountAt, 0xFFFFFFFFu);
       },
       eBadFileFormat,
       {OD_T("class count 4294967295")}},
      {"huge object count",
       [](Bytes& b, const Layout& l, const Layout::Record&) {
         // Each record needs at least 25 bytes for its header and length, so 268435456 of them
         // cannot fit in this file.
         setU32(b, l.objectCountAt, 0x10000000u);
       },
       eBadFileFormat,
       {OD_T("object count")}},
      {"record longer than the file",
       [](Bytes& b, const Layout&, const Layout::Record& r) { setU32(b, r.sizeAt, 0x7FFFFFFFu); },
       eBadFileFormat,
       {OD_T("DbTestNote"), OD_T("bytes announced")}},
      {"record one byte short",
       [](Bytes& b, const Layout&, const Layout::Record& r) {
         // The length and the data shrink together, so the next record still starts where the
         // reader expects it. The fault therefore shows inside this record and not in a later one.
         setU32(b, r.sizeAt, r.size - 1);
         b.erase(b.begin() + static_cast<long>(r.dataAt + r.size - 1));
       },
       eBadFileFormat,
       {OD_T("DbTestNote"), OD_T("ends inside a field")}},
      {"record one byte long",
       [](Bytes& b, const Layout&, const Layout::Record& r) {
         // The extra byte is counted in the length, so the records after it stay readable and only
         // this one has data left over.
         setU32(b, r.sizeAt, r.size + 1);
         b.insert(b.begin() + static_cast<long>(r.dataAt + r.size), OdUInt8(0));
       },
       eBadFileFormat,
       {OD_T("DbTestNote"), OD_T("1 bytes after the end")}},
      {"class index out of range",
       [](Bytes& b, const Layout&, const Layout::Record& r) { setU32(b, r.sizeAt - 21, 99); },
       eBadFileFormat,
       {OD_T("class index")}},
      {"changed text",
       [](Bytes& b, const Layout&, const Layout::Record& r) { b[r.dataAt + r.size - 10] ^= 1; },
       eBadFileFormat,
       {OD_T("checksum")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits a fresh copy, so the offsets taken from the good file still fit.
    Bytes b = good;
    c.edit(b, layout, rec);
    // With a matching checksum the reader must find the damage itself. Two cases keep the stale
    // one: "newer format", whose version is reported regardless, and "changed text", where the
    // mismatch is the very error expected.
    if (c.code == eBadFileFormat && std::string(c.name) != "changed text") fixChecksum(b);
    try {
      odReadDatabase(b.data(), b.size(), OD_T("edited.vqd"));
      ADD_FAILURE() << "accepted";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), c.code);
      for (const OdChar* w : c.words)
        EXPECT_NE(e.description().find(w), -1) << e.description().toUtf8();
    }
  }
}

// The record header fields of a record, and the record's first byte (its header).
size_t headerAt(const Layout::Record& r) {
  // 21 = 4 + 8 + 8 + 1, the fields before the length. With the length at byte 121 the header
  // starts at 100, the handle is at 104 and the owner at 112.
  return r.sizeAt - 21;
}
// Lowest byte first, like u32. Each byte is widened before it is shifted, since a shift of up to
// 56 bits would be undefined on an int.
OdUInt64 u64(const Bytes& b, size_t at) {
  OdUInt64 v = 0;
  for (int i = 0; i < 8; ++i) v |= OdUInt64(b[at + i]) << (8 * i);
  return v;
}
void setU64(Bytes& b, size_t at, OdUInt64 v) {
  for (int i = 0; i < 8; ++i) b[at + i] = OdUInt8((v >> (8 * i)) & 0xFF);
}
// Capital digits without leading zeros, the form the messages use: 255 becomes FF.
OdString hexText(OdUInt64 v) {
  OdString s;
  s.format(OD_T("%llX"), static_cast<unsigned long long>(v));
  return s;
}

// A failed load names the record in full, exactly: its number, class, handle, what was wrong
// and the byte of the file.
TEST_F(VqdFiles, FailedLoadsNameTheRecordExactly) {
  const Bytes good = save(makeDrawing());
  const Layout layout = parseLayout(good);
  unsigned note = 0;
  while (layout.classNames[layout.records[note].classIndex] != L"DbTestNote") ++note;
  // The record before this one lends its handle to the duplicate case, so there has to be one.
  ASSERT_GT(note, 0u);
  const Layout::Record rec = layout.records[note];
  const OdUInt64 handle = u64(good, headerAt(rec) + 4);
  const OdUInt64 before = u64(good, headerAt(layout.records[note - 1]) + 4);
  // A handle that exists in the file but does not belong to a block, so the owner check cannot
  // pass merely because the handle is known.
  const OdUInt64 layerZero = u64(good, headerAt(layout.records[0]) + 4);
  OdString where;
  where.format(OD_T("object record %u (class DbTestNote, handle %ls)"), note,
               hexText(handle).c_str());
  const OdString head = OD_T("edited.vqd: damaged drawing file: ");
  auto at = [](size_t offset) {
    OdString s;
    s.format(OD_T(" (at byte %u)"), unsigned(offset));
    return s;
  };
  // Some errors name only the record's number; those found further on also give class and handle,
  // as built in "where" above.
  OdString recordNo;
  recordNo.format(OD_T("object record %u"), note);

  struct Case {
    const char* name;
    // std::function rather than a plain pointer, because these edits capture the record and the
    // handles.
    std::function<void(Bytes&)> edit;
    OdString text;
  };
  OdString oneLong;
  oneLong.format(OD_T(": 1 bytes after the end of the record's fields"));
  const Case cases[] = {
      {"handle used twice", [&](Bytes& b) { setU64(b, headerAt(rec) + 4, before); },
       head + recordNo + OD_T(": handle ") + hexText(before) + OD_T(" is used twice") +
           at(headerAt(rec))},
      {"owner that is no block", [&](Bytes& b) { setU64(b, headerAt(rec) + 12, layerZero); },
       head + where + OD_T(": owner ") + hexText(layerZero) +
           OD_T(" is not a block record before it") + at(headerAt(rec))},
      {"class index out of range", [&](Bytes& b) { setU32(b, headerAt(rec), 99); },
       head + recordNo + OD_T(": class index out of range") + at(headerAt(rec))},
      {"record one byte long",
       [&](Bytes& b) {
         // The reported offset is that of the first surplus byte, while the header errors above
         // point at the start of the record.
         setU32(b, rec.sizeAt, rec.size + 1);
         b.insert(b.begin() + static_cast<long>(rec.dataAt + rec.size), OdUInt8(0));
       },
       head + where + oneLong + at(rec.dataAt + rec.size)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = good;
    c.edit(b);
    fixChecksum(b);
    try {
      odReadDatabase(b.data(), b.size(), OD_T("edited.vqd"));
      ADD_FAILURE() << "accepted";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eBadFileFormat);
      // The whole message is compared, so any change of wording or offset in the reader has to be
      // made here too.
      EXPECT_EQ(e.description().toUtf8(), c.text.toUtf8());
    }
  }
}

// Entities of different blocks may follow each other in any order: each goes to the block
// its record names, in the order of the file.
TEST_F(VqdFiles, EntitiesOfAlternatingBlocksGoToTheirOwnBlocks) {
  const Bytes good = save(makeDrawing());
  const Layout layout = parseLayout(good);
  // The records of the model space's second entity and the paper space's entity change
  // places: model, paper, model, block.
  std::vector<unsigned> notes;
  // Collected in file order, which is a, b, c: model space comes before paper space.
  for (unsigned i = 0; i < layout.records.size(); ++i)
    if (layout.classNames[layout.records[i].classIndex] == L"DbTestNote" ||
        layout.classNames[layout.records[i].classIndex] == L"DbTestLockedNote")
      notes.push_back(i);
  ASSERT_EQ(notes.size(), 3u);  // a and b in model space, c on paper
  const Layout::Record& b1 = layout.records[notes[1]];
  const Layout::Record& c1 = layout.records[notes[2]];
  // The splice below copies just these two records and what lies before and after them; anything
  // between them would be lost.
  ASSERT_EQ(headerAt(c1), b1.dataAt + b1.size) << "the two records follow each other";
  Bytes edited(good.begin(), good.begin() + static_cast<long>(headerAt(b1)));
  edited.insert(edited.end(), good.begin() + static_cast<long>(headerAt(c1)),
                good.begin() + static_cast<long>(c1.dataAt + c1.size));
  edited.insert(edited.end(), good.begin() + static_cast<long>(headerAt(b1)),
                good.begin() + static_cast<long>(b1.dataAt + b1.size));
  edited.insert(edited.end(), good.begin() + static_cast<long>(c1.dataAt + c1.size), good.end());
  ASSERT_EQ(edited.size(), good.size());
  // The size is unchanged, but a CRC depends on the order of the bytes.
  fixChecksum(edited);

  OdDbDatabasePtr pDb = load(edited);
  const OdDbObjectIdArray model = pDb->entityIds(pDb->getModelSpaceId());
  const OdDbObjectIdArray paper = pDb->entityIds(pDb->getPaperSpaceId());
  ASSERT_EQ(model.length(), 2u);
  ASSERT_EQ(paper.length(), 1u);
  EXPECT_EQ(model[0].handle(), u64(good, headerAt(layout.records[notes[0]]) + 4));
  EXPECT_EQ(model[1].handle(), u64(good, headerAt(b1) + 4));
  EXPECT_EQ(paper[0].handle(), u64(good, headerAt(c1) + 4));
  for (const OdDbObjectId& id : model)
    EXPECT_EQ(id.openObject()->ownerId(), pDb->getModelSpaceId());
  EXPECT_EQ(paper[0].openObject()->ownerId(), pDb->getPaperSpaceId());
  EXPECT_EQ(pDb->entityIds(pDb->getBlockId(OD_T("Detail"))).length(), 1u);
}

TEST_F(VqdFiles, SaveAndLoadThroughFilesLeaveNoTemporaryFiles) {
  const std::string path = m_dir + "/drawing.vqd";
  OdDbDatabasePtr pDb = makeDrawing();
  ASSERT_EQ(odSaveDatabase(pDb, OdString(path.c_str())), eOk);
  ASSERT_EQ(odSaveDatabase(pDb, OdString(path.c_str())), eOk) << "saving over an existing file";
  // The list must hold exactly this one name, so a temporary file left by either save would show
  // up.
  EXPECT_EQ(listDir(m_dir), std::vector<std::string>{"drawing.vqd"});
  OdDbDatabasePtr pBack = odLoadDatabase(OdString(path.c_str()));
  // Also shows that saving to disk and saving to memory give the same bytes.
  EXPECT_EQ(save(pBack), readFile(path));
}

TEST_F(VqdFiles, AFailedSaveLeavesThePreviousFileIntact) {
  const std::string path = m_dir + "/drawing.vqd";
  OdDbDatabasePtr pDb = makeDrawing();
  ASSERT_EQ(odSaveDatabase(pDb, OdString(path.c_str())), eOk);
  const Bytes before = readFile(path);
  struct Case {
    const char* name;
    void (*arm)();
    OdResult expected;
  };
  const Case cases[] = {
      {"writer answers an error", [] { DbTestNote::s_writeResult = eInvalidInput; }, eInvalidInput},
      {"writer throws", [] { DbTestNote::s_writeThrows = true; }, eInvalidInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case armed, so that each failure is tested alone.
    DbTestNote::resetKnobs();
    c.arm();
    EXPECT_EQ(odSaveDatabase(pDb, OdString(path.c_str())), c.expected);
    // The message must name the class whose writer failed, since the result code alone does not
    // tell.
    EXPECT_NE(odLastSaveError().find(OD_T("DbTestNote")), -1) << odLastSaveError().toUtf8();
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(listDir(m_dir), std::vector<std::string>{"drawing.vqd"});
  }
  DbTestNote::resetKnobs();
  // The same drawing saves again once the fault is gone, and success clears the stored message.
  EXPECT_EQ(odSaveDatabase(pDb, OdString(path.c_str())), eOk);
  EXPECT_TRUE(odLastSaveError().isEmpty());
}

TEST_F(VqdFiles, AReaderThatThrowsGivesAFormatError) {
  const Bytes bytes = save(makeDrawing());
  // Set after saving, because only reading should fail. An exception that passed through
  // unconverted would miss the handler below and fail the test. TearDown resets the knob.
  DbTestNote::s_readThrowsStd = true;
  try {
    load(bytes);
    ADD_FAILURE() << "accepted";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eBadFileFormat);
    EXPECT_NE(e.description().find(OD_T("cannot read")), -1) << e.description().toUtf8();
  }
}

TEST_F(VqdFiles, SavingOverAFileKeepsItsPermissions) {
  const std::string path = m_dir + "/private.vqd";
  OdDbDatabasePtr pDb = makeDrawing();
  ASSERT_EQ(odSaveDatabase(pDb, OdString(path.c_str())), eOk);
  // Stricter than the 0644 a new file gets under the common umask of 022, so a save that put a
  // fresh file in place without copying the mode would be noticed.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_EQ(odSaveDatabase(pDb, OdString(path.c_str())), eOk);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type, which st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(VqdFiles, FileErrorsAreReportedNotThrownWhenSaving) {
  const std::string path = m_dir + "/missing-dir/drawing.vqd";
  EXPECT_EQ(odSaveDatabase(makeDrawing(), OdString(path.c_str())), eFileError);
  EXPECT_FALSE(odLastSaveError().isEmpty());
  // Saving must not create the missing folder on its own.
  EXPECT_TRUE(listDir(m_dir).empty());
  // The path is unusable as well, so this also fixes which error wins: the null database is
  // reported first.
  EXPECT_EQ(odSaveDatabase(nullptr, OdString(path.c_str())), eInvalidInput);
}

TEST_F(VqdFiles, LoadingAMissingOrForeignFileThrowsAClearError) {
  try {
    odLoadDatabase(OdString((m_dir + "/none.vqd").c_str()));
    ADD_FAILURE() << "no error";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eFileError);
    EXPECT_NE(e.description().find(OD_T("none.vqd")), -1);
  }
  const std::string dxf = m_dir + "/text.vqd";
  // Twelve bytes in the style of the start of a text DXF file, under this format's extension: the
  // content decides, not the name.
  writeFile(dxf, Bytes{' ', ' ', '0', '\n', 'S', 'E', 'C', 'T', 'I', 'O', 'N', '\n'});
  const Bytes before = readFile(dxf);
  try {
    odLoadDatabase(OdString(dxf.c_str()));
    ADD_FAILURE() << "no error";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eBadFileFormat);
    EXPECT_NE(e.description().find(OD_T("not a drawing file")), -1);
  }
  EXPECT_EQ(readFile(dxf), before) << "loading never changes the file";
}

// A drawing saved by this format version: it must still load, and save to the same bytes.
// Set VQ_REGENERATE_GOLDEN=1 to write it again after an intended format change.
TEST_F(VqdFiles, GoldenDrawingLoadsAndSavesIdentically) {
  const std::string path = dataDir() + "/db_sample_v1.vqd";
  // Any value counts, even an empty one, as only the variable's presence is tested. In such a run
  // the sample has just been written by the current writer, so the comparisons prove little.
  if (std::getenv("VQ_REGENERATE_GOLDEN")) writeFile(path, save(makeDrawing()));
  const Bytes golden = readFile(path);
  ASSERT_FALSE(golden.empty()) << path;
  OdDbDatabasePtr pDb = load(golden);
  EXPECT_EQ(pDb->entityIds(pDb->getModelSpaceId()).length(), 2u);
  // This checks reader and writer together on the stored file; the next check leaves the reader
  // out and compares a newly built drawing.
  EXPECT_EQ(save(pDb), golden);
  EXPECT_EQ(save(makeDrawing()), golden) << "the writer still produces the version 1 layout";
}

}  // namespace
