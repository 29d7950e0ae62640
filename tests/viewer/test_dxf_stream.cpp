// DXF import as a stream: records read the same whatever the pieces the bytes come in, lines
// longer than a read, files and streams, no bound on the size of a file, and the memory peak of
// a large file against what its drawing holds.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DbLine.h"
#include "DbMText.h"
#include "DxfRecord.h"
#include "OdError.h"
#include "RxInit.h"
#include "VqDxfImport.h"

namespace {

// Bytes handed out at most n at a time.
class TrickleSource : public vqdxf::ByteSource {
 public:
  TrickleSource(const std::string& bytes, size_t n) : m_bytes(bytes), m_n(n) {}
  size_t read(char* buf, size_t n) override {
    n = std::min({n, m_n, m_bytes.size() - m_at});
    std::memcpy(buf, m_bytes.data() + m_at, n);
    m_at += n;
    return n;
  }

 private:
  std::string m_bytes;
  size_t m_n, m_at = 0;
};

struct ReadRecord {
  std::string type;
  int line;
  std::vector<std::pair<int, std::wstring>> groups;
  bool operator==(const ReadRecord& o) const {
    return type == o.type && line == o.line && groups == o.groups;
  }
};

std::vector<ReadRecord> records(std::unique_ptr<vqdxf::ByteSource> source) {
  vqdxf::RecordReader in(OD_T("t.dxf"));
  in.open(std::move(source), vqdxf::RecordBounds());
  std::vector<ReadRecord> out;
  vqdxf::Record r;
  while (in.read(r)) {
    ReadRecord rr{r.type, r.line, {}};
    for (const vqdxf::Group& g : r.groups) rr.groups.emplace_back(g.code, g.value.str());
    out.push_back(rr);
  }
  return out;
}

std::string tempPath(const char* name) {
  return std::string(::testing::TempDir()) + "/" + name + "-" + std::to_string(getpid());
}

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
  return -1;
}

}  // namespace

// A byte-order mark, CR LF and LF ends, carets, a comment, a value of more bytes than one read
// of the reader (3 MB), a blank last line: the same records and lines whether the bytes come
// whole or a few at a time.
TEST(DxfStream, RecordsDoNotDependOnThePiecesTheBytesComeIn) {
  const std::string longValue(3u << 20, 'x');
  const std::string text =
      "\xEF\xBB\xBF  0\r\nSECTION\r\n  2\r\nENTITIES\n999\ncomment\n0\nMTEXT\n" +
      std::string("1\n") + longValue + "\n3\na^Jb^ c\n0\nLINE\n 10\n1.5\n" +
      "0\nENDSEC\n0\nEOF\n\n";
  const std::vector<ReadRecord> whole = records(vqdxf::memorySource(text.data(), text.size()));
  ASSERT_EQ(whole.size(), 5u);
  EXPECT_EQ(whole[1].type, "MTEXT");
  EXPECT_EQ(whole[1].line, 7);
  EXPECT_EQ(whole[1].groups[0].second.size(), longValue.size());
  EXPECT_EQ(whole[1].groups[1].second, L"a\nb^c");
  EXPECT_EQ(whole[2].line, 13);
  for (size_t n : {size_t(1), size_t(7), size_t(4096)}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(records(std::unique_ptr<vqdxf::ByteSource>(new TrickleSource(text, n))), whole);
  }
}

// A line past the bound of one line is refused with its number, before more of it is read.
TEST(DxfStream, OverlongLineIsRefusedWithItsLine) {
  const std::string text = "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\n" + std::string(5000, 'x') + "\n";
  VqDxfLimits limits;
  limits.maxLineBytes = 1000;
  try {
    vqImportDxf(text, OD_T("t.dxf"), nullptr, limits);
    FAIL() << "read";
  } catch (const OdError& e) {
    EXPECT_NE(std::string(e.what()).find("a line is longer than 1000 bytes (line 8)"),
              std::string::npos)
        << e.what();
  }
}

// The same file read from memory, from a stream and from a file makes the same drawing; a
// file that cannot be opened says so.
TEST(DxfStream, FileStreamAndMemoryReadAlike) {
  odrxInitialize();
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < 2000; ++i)
    text += "0\nLINE\n8\nL" + std::to_string(i % 3) + "\n10\n" + std::to_string(i) +
            "\n20\n0\n11\n" + std::to_string(i) + "\n21\n1\n";
  text += "0\nENDSEC\n0\nEOF\n";
  const std::string path = tempPath("stream.dxf");
  std::ofstream(path, std::ios::binary) << text;
  std::istringstream stream(text);
  OdDbDatabasePtr dbs[3] = {vqImportDxf(text, OD_T("m")), vqImportDxfStream(stream, OD_T("s")),
                            vqImportDxfFile(path)};
  std::remove(path.c_str());
  for (OdDbDatabasePtr& db : dbs) {
    const OdDbObjectIdArray ids = db->entityIds(db->getModelSpaceId());
    ASSERT_EQ(ids.size(), 2000u);
    OdDbLinePtr last = OdDbLine::cast(ids[1999].openObject().get());
    ASSERT_FALSE(last.isNull());
    EXPECT_EQ(last->startPoint(), OdGePoint3d(1999, 0, 0));
    EXPECT_EQ(last->layer(), OD_T("L1"));
  }
  try {
    vqImportDxfFile(path);
    FAIL() << "opened";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eFileError);
  }
}

// 10^6 entities (a file of more than 64 MiB, generated here): read with a resident peak within
// twice the memory the loaded drawing holds, both measured in this run.
TEST(DxfStream, MillionEntitiesReadWithinTwiceWhatTheDrawingHolds) {
  odrxInitialize();
  const std::string path = tempPath("million.dxf");
  {
    std::ofstream out(path, std::ios::binary);
    out << "0\nSECTION\n2\nENTITIES\n";
    std::string part;
    for (int i = 0; i < 1000000; ++i) {
      const std::string x = std::to_string(i % 1000) + "." + std::to_string(i % 7);
      const std::string y = std::to_string(i / 1000) + ".25";
      switch (i % 4) {
        case 0:
        case 1:
          part += "0\nLINE\n5\n" + std::to_string(i + 16) + "\n8\nWalls\n62\n1\n10\n" + x +
                  "\n20\n" + y + "\n30\n0.0\n11\n" + y + "\n21\n" + x + "\n31\n0.0\n";
          break;
        case 2:
          part += "0\nCIRCLE\n8\nHoles\n10\n" + x + "\n20\n" + y + "\n30\n0.0\n40\n0.35\n";
          break;
        default:
          part += "0\nLWPOLYLINE\n8\nWalls\n90\n3\n70\n1\n10\n" + x + "\n20\n" + y + "\n10\n" + y +
                  "\n20\n" + x + "\n10\n0.5\n20\n0.5\n";
          break;
      }
      if (part.size() > (1u << 20)) {
        out << part;
        part.clear();
      }
    }
    out << part << "0\nENDSEC\n0\nEOF\n";
  }
  std::ifstream sized(path, std::ios::binary | std::ios::ate);
  EXPECT_GT(static_cast<long long>(sized.tellg()), 64ll << 20);

  // The peak is the resident high-water mark since the start of the read (reset through
  // /proc/self/clear_refs); what the drawing holds is the resident memory that stays with it.
  malloc_trim(0);
  const long before = statusKb("VmRSS:");
  std::ofstream reset("/proc/self/clear_refs");
  reset << "5";
  reset.close();
  if (!reset || statusKb("VmHWM:") > before + 1024) {
    std::remove(path.c_str());
    GTEST_SKIP() << "the resident peak cannot be reset here";
  }
  VqDxfImportReport report;
  OdDbDatabasePtr db = vqImportDxfFile(path, &report);
  const long peak = statusKb("VmHWM:") - before;
  malloc_trim(0);
  const long held = statusKb("VmRSS:") - before;
  std::remove(path.c_str());
  EXPECT_EQ(report.importedCount(), 1000000);
  EXPECT_EQ(db->entityIds(db->getModelSpaceId()).size(), 1000000u);
  ASSERT_GT(held, 0);
  EXPECT_LE(peak, 2 * held) << "peak " << peak << " KB, drawing " << held << " KB";
  RecordProperty("peak_kb", std::to_string(peak));
  RecordProperty("held_kb", std::to_string(held));
  std::printf("10^6 entities: peak %ld KB, drawing %ld KB (%.2fx)\n", peak, held,
              double(peak) / double(held));
}
