// The DXF reader over a file read in parts: it finds the same items, values and lines as over
// the same text in memory (also across part boundaries and for lines longer than a part),
// refuses what it refuses in memory on the same line, and a file that shrinks while it is read
// is an error, never a crash. Loading a DXF file gives the drawing that its text gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "OdError.h"
#include "db_classes.h"

namespace {

class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    char pattern[] = "/tmp/vq-dxf-file-XXXXXX";
    const int fd = mkstemp(pattern);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    m_path = pattern;
    std::ofstream(m_path, std::ios::binary) << bytes;
  }
  ~TempFile() { std::remove(m_path.c_str()); }
  const std::string& path() const { return m_path; }
  int open() const { return ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC); }

 private:
  std::string m_path;
};

// Every item as the reader gives it: line, group code and value.
struct Item {
  int line;
  int code;
  std::wstring value;
  bool operator==(const Item& o) const {
    return line == o.line && code == o.code && value == o.value;
  }
};

std::vector<Item> itemsOf(OdDbDxfTextReader* pR) {
  std::vector<Item> items;
  for (int code; (code = pR->nextItem()) >= 0;)
    items.push_back({pR->currentLine(), code, pR->rdString().c_str()});
  return items;
}

// A text of many items: a value as long as text of part sizes at one place, carets, a CR LF
// and LF mix and a byte-order mark.
std::string sampleText(size_t longValue) {
  std::string t = "\xEF\xBB\xBF  0\r\nSECTION\r\n  2\nENTITIES\n";
  for (int i = 0; i < 60000; ++i) {
    t += "  0\r\nLINE\r\n  5\r\n" + std::to_string(100 + i) + "\r\n";
    t += " 10\r\n" + std::to_string(i * 0.5) + "\r\n  1\r\na^Jb^ c\r\n";
    if (i == 30000) t += "  1\r\n" + std::string(longValue, 'x') + "\r\n";
  }
  t += "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
  return t;
}

TEST(DxfFileReader, ReadsAFileInPartsAsItReadsTheTextInMemory) {
  // Values longer than the reader's part (1 MiB) and window (256 KiB), and shorter.
  for (const size_t longValue : {size_t(10), size_t(300 * 1024), size_t(3 * 1024 * 1024)}) {
    SCOPED_TRACE(longValue);
    const std::string text = sampleText(longValue);
    const TempFile file(text);
    OdDbDxfTextReaderPtr pMem = OdDbDxfTextReader::createObject(nullptr);
    OdDbDxfTextReaderPtr pFile = OdDbDxfTextReader::createObject(nullptr);
    ASSERT_EQ(pMem->setText(text), eOk);
    ASSERT_EQ(pFile->setTextFile(file.open(), text.size()), eOk);
    ASSERT_EQ(pFile->itemCount(), pMem->itemCount());
    EXPECT_EQ(pFile->maxHandle(), pMem->maxHandle());
    EXPECT_EQ(pFile->maxHandle(), OdDbHandle(0x60099));  // handles are hexadecimal
    const std::vector<Item> fromFile = itemsOf(pFile);
    EXPECT_TRUE(fromFile == itemsOf(pMem));
    ASSERT_GT(fromFile.size(), 5u);
    EXPECT_EQ(fromFile[5].value, std::wstring(L"a\nb^c"));  // the carets decoded
    // The long value comes back whole (the list keeps lengths of 2 MiB and more aside).
    const std::wstring whole(longValue, L'x');
    EXPECT_TRUE(std::any_of(fromFile.begin(), fromFile.end(),
                            [&](const Item& item) { return item.value == whole; }));
    // Going back to an item read long ago reads it again.
    pFile->rewindTo(1);
    ASSERT_EQ(pFile->nextItem(), 2);
    EXPECT_EQ(pFile->rdString(), OD_T("ENTITIES"));
    EXPECT_EQ(pFile->currentLine(), 3);
  }
}

TEST(DxfFileReader, RefusesBadTextOnTheSameLineAsInMemory) {
  const std::string cases[] = {"  0\nSECTION\nabc\nvalue\n", "  0\nSECTION\n  2\n",
                               "  0\nSECTION\n  1\na^@b\n"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const TempFile file(text);
    OdDbDxfTextReaderPtr pMem = OdDbDxfTextReader::createObject(nullptr);
    OdDbDxfTextReaderPtr pFile = OdDbDxfTextReader::createObject(nullptr);
    EXPECT_EQ(pMem->setText(text), eBadFileFormat);
    EXPECT_EQ(pFile->setTextFile(file.open(), text.size()), eBadFileFormat);
    EXPECT_EQ(pFile->errorLine(), pMem->errorLine());
    EXPECT_EQ(OdString(pFile->errorWhat()), OdString(pMem->errorWhat()));
    EXPECT_EQ(pFile->itemCount(), 0u);
  }
}

TEST(DxfFileReader, AFileThatShrinksWhileItIsReadIsAnError) {
  const std::string text = sampleText(10);
  const TempFile file(text);
  // Shorter than it said when it was opened.
  OdDbDxfTextReaderPtr pShort = OdDbDxfTextReader::createObject(nullptr);
  EXPECT_EQ(pShort->setTextFile(file.open(), text.size() + 100), eFileError);
  EXPECT_EQ(pShort->itemCount(), 0u);
  // Cut after it was split: reading a value again fails with an error.
  OdDbDxfTextReaderPtr pCut = OdDbDxfTextReader::createObject(nullptr);
  ASSERT_EQ(pCut->setTextFile(file.open(), text.size()), eOk);
  ASSERT_EQ(::truncate(file.path().c_str(), 100), 0);
  try {
    while (pCut->nextItem() >= 0) pCut->rdString();
    ADD_FAILURE() << "the cut file was read to the end";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eFileError);
  }
}

TEST(DxfFileReader, LoadingAFileGivesTheDrawingOfItsText) {
  dbTestRegisterClasses();
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  for (int i = 0; i < 20000; ++i) {
    DbTestNotePtr pNote = DbTestNote::createObject();
    pNote->m_start = OdGePoint3d(i, 2 * i, 0);
    pNote->m_text = OdString::fromUtf8("note " + std::to_string(i));
    pDb->addEntity(pNote, pDb->getModelSpaceId());
  }
  std::string text;
  ASSERT_EQ(odWriteDxf(pDb, text), eOk);
  ASSERT_GT(text.size(), 1u << 20);  // more than one part
  const TempFile file(text);
  OdDbDatabasePtr pFromText = odReadDxf(text);
  OdDbDatabasePtr pFromFile = odLoadDxf(OdString::fromUtf8(file.path()));
  std::string again, fromText;
  ASSERT_EQ(odWriteDxf(pFromFile, again), eOk);
  ASSERT_EQ(odWriteDxf(pFromText, fromText), eOk);
  EXPECT_TRUE(again == fromText);
  EXPECT_EQ(pFromFile->entityIds(pFromFile->getModelSpaceId()).length(), 20000u);
}

}  // namespace
