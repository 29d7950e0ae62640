// Saving a drawing over a file never harms it or anything else: the temporary file cannot be
// redirected, links and permissions stay what they were, read-only and hard-linked files are
// refused, leftovers of killed saves go, a full disk leaves the old file, and the drawing lock
// keeps two editors from losing an edit. Loading checks a file's size before reading it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DbDatabase.h"
#include "DbFiles.h"
#include "OdError.h"
#include "db_classes.h"

// Every fsync of this test program comes here first (the platform library's call binds to this
// definition): while a test watches, each call is recorded with what it flushed and what the
// saved path named at that moment, then passed on to the system.
namespace {
struct SyncCall {
  bool directory;
  ino_t flushed;  // the inode of what was flushed
  ino_t target;   // the inode the saved path named (0: none)
};
std::vector<SyncCall>* g_syncCalls = nullptr;
std::string g_syncTarget;
}  // namespace

extern "C" int fsync(int fd) {
  if (g_syncCalls) {
    struct stat st, target;
    const bool named = ::stat(g_syncTarget.c_str(), &target) == 0;
    if (::fstat(fd, &st) == 0)
      g_syncCalls->push_back({S_ISDIR(st.st_mode), st.st_ino, named ? target.st_ino : 0});
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

typedef std::vector<OdUInt8> Bytes;

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

OdString od(const std::string& s) {
  return OdString::fromUtf8(s);
}

class SavingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRegisterClasses();
    char pattern[] = "/tmp/vqd-saving-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_path = m_dir + "/drawing.vqd";
    m_old = drawing("old");
    m_new = drawing("new");
    ASSERT_EQ(odSaveDatabase(m_old, od(m_path)), eOk);
    m_oldBytes = readFile(m_path);
    Bytes bytes;
    ASSERT_EQ(odWriteDatabase(m_new, bytes), eOk);
    m_newBytes = bytes;
  }
  void TearDown() override {
    for (const std::string& name : listDir(m_dir)) std::remove((m_dir + "/" + name).c_str());
    rmdir(m_dir.c_str());
  }

  // A drawing with one note whose text tells the versions apart (and makes it count bytes).
  static OdDbDatabasePtr drawing(const char* text, size_t repeat = 1) {
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    DbTestNotePtr pNote = DbTestNote::createObject();
    std::string t;
    for (size_t i = 0; i < repeat; ++i) t += text;
    pNote->m_text = od(t);
    pDb->addEntity(pNote, pDb->getModelSpaceId());
    return pDb;
  }

  std::string m_dir, m_path;
  OdDbDatabasePtr m_old, m_new;
  Bytes m_oldBytes, m_newBytes;
};

TEST_F(SavingFiles, ALinkPlantedAtAnOldStyleTemporaryNameIsNotFollowed) {
  // Saves used to write "<file>.tmp-<pid>-<n>" without exclusive creation.
  const std::string victim = m_dir + "/victim";
  writeFile(victim, "precious");
  for (int n = 1; n <= 64; ++n) {
    const std::string name =
        m_path + ".tmp-" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(n);
    ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
  }
  ASSERT_EQ(odSaveDatabase(m_new, od(m_path)), eOk) << odLastSaveError().toUtf8();
  EXPECT_EQ(readFile(m_path), m_newBytes);
  const Bytes precious = readFile(victim);
  EXPECT_EQ(std::string(precious.begin(), precious.end()), "precious");
}

TEST_F(SavingFiles, ASymbolicLinkStaysALinkAndItsFileIsSaved) {
  struct Case {
    const char* name;
    std::string link;    // where the link is made
    std::string points;  // what it holds
  };
  ASSERT_EQ(mkdir((m_dir + "/sub").c_str(), 0755), 0);
  const Case cases[] = {
      {"relative", m_dir + "/rel.vqd", "drawing.vqd"},
      {"absolute", m_dir + "/abs.vqd", m_path},
      {"link to a link", m_dir + "/sub/chain.vqd", "../rel.vqd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(symlink(c.points.c_str(), c.link.c_str()), 0);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(odSaveDatabase(c.name[0] == 'r' ? m_new : m_old, od(c.link)), eOk)
        << odLastSaveError().toUtf8();
    struct stat st;
    ASSERT_EQ(lstat(c.link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    EXPECT_EQ(readFile(m_path), c.name[0] == 'r' ? m_newBytes : m_oldBytes);
  }
  EXPECT_EQ(listDir(m_dir), (std::vector<std::string>{"abs.vqd", "drawing.vqd", "rel.vqd", "sub"}));
  EXPECT_EQ(listDir(m_dir + "/sub"), std::vector<std::string>{"chain.vqd"});
  std::remove((m_dir + "/sub/chain.vqd").c_str());
  rmdir((m_dir + "/sub").c_str());
}

TEST_F(SavingFiles, ADanglingLinkGetsTheFileItNames) {
  const std::string link = m_dir + "/link.vqd";
  ASSERT_EQ(symlink("made.vqd", link.c_str()), 0);
  ASSERT_EQ(odSaveDatabase(m_new, od(link)), eOk) << odLastSaveError().toUtf8();
  EXPECT_EQ(readFile(m_dir + "/made.vqd"), m_newBytes);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Files that a save may not replace: refused with a clear reason, left as they were.
TEST_F(SavingFiles, ReadOnlyAndHardLinkedFilesAreRefusedNotReplaced) {
  struct Case {
    const char* name;
    void (*arm)(const std::string& path);
    void (*disarm)(const std::string& path);
    const OdChar* words;
  };
  const Case cases[] = {
      {"read-only", [](const std::string& p) { ASSERT_EQ(chmod(p.c_str(), 0444), 0); },
       [](const std::string& p) { chmod(p.c_str(), 0644); }, OD_T("read-only")},
      {"no permission at all", [](const std::string& p) { ASSERT_EQ(chmod(p.c_str(), 0), 0); },
       [](const std::string& p) { chmod(p.c_str(), 0644); }, OD_T("read-only")},
      {"hard link", [](const std::string& p) { ASSERT_EQ(link(p.c_str(), (p + ".2").c_str()), 0); },
       [](const std::string& p) { std::remove((p + ".2").c_str()); }, OD_T("2 hard links")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arm(m_path);
    EXPECT_EQ(odSaveDatabase(m_new, od(m_path)), eFileAccessErr);
    EXPECT_NE(odLastSaveError().find(c.words), -1) << odLastSaveError().toUtf8();
    EXPECT_EQ(odLastSaveError().find(od(m_path)), 0) << odLastSaveError().toUtf8();
    c.disarm(m_path);
    EXPECT_EQ(readFile(m_path), m_oldBytes);
    EXPECT_EQ(listDir(m_dir), std::vector<std::string>{"drawing.vqd"});
  }
}

TEST_F(SavingFiles, TheOwnerAndPermissionsAreKept) {
  ASSERT_EQ(chmod(m_path.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(m_path.c_str(), 4321, 4322), 0);
  }
  ASSERT_EQ(odSaveDatabase(m_new, od(m_path)), eOk) << odLastSaveError().toUtf8();
  struct stat st;
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  EXPECT_EQ(readFile(m_path), m_newBytes);
}

TEST_F(SavingFiles, LeftoversOfKilledSavesAreRemovedAndLiveOnesKept) {
  const std::string dead = m_path + ".saving-AbC123";
  const std::string live = m_path + ".saving-Zz9Zz9";
  const std::string unrelated[] = {m_path + ".saving-TooLong1", m_dir + "/other.vqd.saving-AbC123",
                                   m_path + ".saving-ab_123"};
  for (const std::string& p : {dead, live}) writeFile(p, "partial");
  for (const std::string& p : unrelated) writeFile(p, "keep");
  // A save in progress holds its temporary file locked.
  const int fd = open(live.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

  ASSERT_EQ(odSaveDatabase(m_new, od(m_path)), eOk) << odLastSaveError().toUtf8();
  close(fd);
  const std::vector<std::string> names = listDir(m_dir);
  EXPECT_EQ(std::count(names.begin(), names.end(), "drawing.vqd.saving-AbC123"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "drawing.vqd.saving-Zz9Zz9"), 1);
  EXPECT_EQ(names.size(), 5u) << "the drawing, the live save and the three unrelated files";
  EXPECT_EQ(readFile(m_path), m_newBytes);
}

// The disk filling up is stood in for by a file size limit in a child process: the write then
// fails the same way (EFBIG instead of ENOSPC) at the same place.
TEST_F(SavingFiles, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
  OdDbDatabasePtr pBig = drawing("a long text ", 20000);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const OdResult res = odSaveDatabase(pBig, od(m_path));
    const bool said = odLastSaveError().find(OD_T("File too large")) != -1 &&
                      odLastSaveError().find(OD_T("unchanged")) != -1;
    _exit(res == eFileError && said ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail cleanly";
  EXPECT_EQ(readFile(m_path), m_oldBytes);
  EXPECT_EQ(listDir(m_dir), std::vector<std::string>{"drawing.vqd"});
}

TEST_F(SavingFiles, ASecondEditorCannotTakeTheLock) {
  OdDbFileLock first;
  ASSERT_EQ(first.lock(od(m_path), 0), eOk);
  OdDbFileLock second;
  OdString why;
  EXPECT_EQ(second.lock(od(m_path), 50, &why), eFileSharingViolation);
  EXPECT_EQ(why, od(m_path) + OD_T(": the drawing is being changed by another process"));
  EXPECT_FALSE(second.isLocked());
  first.unlock();
  EXPECT_EQ(second.lock(od(m_path), 0, &why), eOk) << why.toUtf8();
}

TEST_F(SavingFiles, TheLockOutlivesItsOwnSaveAndAWaiterGetsTheNewFile) {
  OdDbFileLock editor;
  ASSERT_EQ(editor.lock(od(m_path), 0), eOk);
  OdDbFileLock waiter;
  OdResult waited = eNotApplicable;
  std::thread second([&] { waited = waiter.lock(od(m_path), 5000); });
  usleep(100 * 1000);
  // The editor's own save goes ahead, and the new file it puts in place is still locked.
  ASSERT_EQ(odSaveDatabase(m_new, od(m_path)), eOk) << odLastSaveError().toUtf8();
  OdDbFileLock probe;
  EXPECT_EQ(probe.lock(od(m_path), 0), eFileSharingViolation);
  editor.unlock();
  second.join();
  ASSERT_EQ(waited, eOk);
  // The waiter holds the file that the path names now, not the replaced one.
  EXPECT_EQ(probe.lock(od(m_path), 0), eFileSharingViolation);
  waiter.unlock();
  EXPECT_EQ(probe.lock(od(m_path), 0), eOk);
}

TEST_F(SavingFiles, LockingAMissingFileSaysWhy) {
  OdDbFileLock lock;
  OdString why;
  EXPECT_EQ(lock.lock(od(m_dir + "/none.vqd"), 0, &why), eFileError);
  EXPECT_NE(why.find(OD_T("none.vqd: cannot open")), -1) << why.toUtf8();
}

// ---- loading ----------------------------------------------------------------------------------

long maxResidentKb() {
  struct rusage use;
  getrusage(RUSAGE_SELF, &use);
  return use.ru_maxrss;
}

TEST_F(SavingFiles, AFileTooLargeIsRefusedBeforeItIsRead) {
  // A sparse file that starts as a drawing: as large as it says, but it takes no room on the
  // disk.
  const std::string huge = m_dir + "/huge";
  const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, kOdVqdMagic, sizeof kOdVqdMagic), 8);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kOdMaxFileSize) + 1), 0);
  close(fd);
  const long before = maxResidentKb();
  struct Case {
    const char* name;
    void (*load)(const OdString& path);
    const OdChar* words;
  };
  const Case cases[] = {
      {"drawing", [](const OdString& p) { odLoadDatabase(p); }, OD_T("too large to be a drawing")},
      {"DXF", [](const OdString& p) { odLoadDxf(p); }, OD_T("too large to be a DXF drawing")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.load(od(huge));
      ADD_FAILURE() << "accepted";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eFileError);
      EXPECT_NE(e.description().find(c.words), -1) << e.description().toUtf8();
    }
  }
  EXPECT_LT(maxResidentKb() - before, 64 * 1024) << "the file was read into memory";
}

TEST_F(SavingFiles, ALargeFileThatIsNoDrawingIsRefusedBeforeItIsRead) {
  // Within the size limit, but not a drawing from its first bytes on.
  const std::string big = m_dir + "/big.vqd";
  const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kOdMaxFileSize) - 4096), 0);
  close(fd);
  const long before = maxResidentKb();
  try {
    odLoadDatabase(od(big));
    ADD_FAILURE() << "accepted";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eBadFileFormat);
    EXPECT_NE(e.description().find(OD_T("wrong magic")), -1) << e.description().toUtf8();
  }
  EXPECT_LT(maxResidentKb() - before, 64 * 1024) << "the file was read into memory";
}

TEST_F(SavingFiles, ReadErrorsAreReportedNotTakenForTheEnd) {
  struct Case {
    const char* name;
    void (*load)(const OdString& path);
  };
  const Case cases[] = {
      {"drawing", [](const OdString& p) { odLoadDatabase(p); }},
      {"DXF", [](const OdString& p) { odLoadDxf(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.load(od(m_dir));
      ADD_FAILURE() << "a directory was read as a drawing";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eFileError);
      EXPECT_NE(e.description().find(OD_T("Is a directory")), -1) << e.description().toUtf8();
    }
  }
}

// Saves flush to disk only when asked; then the new file before it replaces the old one, and
// the folder after the rename (so that the rename itself is kept).
TEST_F(SavingFiles, SavesSyncOnlyWhenAsked) {
  struct Saver {
    const char* name;
    OdResult (*save)(OdDbDatabase* pDb, const OdString& path);
  };
  const Saver savers[] = {
      {"drawing", [](OdDbDatabase* pDb, const OdString& p) { return odSaveDatabase(pDb, p); }},
      {"DXF", [](OdDbDatabase* pDb, const OdString& p) { return odSaveDxf(pDb, p); }},
      {"any content",
       [](OdDbDatabase*, const OdString& p) { return odSaveFile(p, "some bytes", 10); }},
  };
  std::vector<SyncCall> calls;
  g_syncTarget = m_path;
  for (const Saver& s : savers) {
    for (const bool sync : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (sync ? ", synced" : ", not synced"));
      calls.clear();
      odSetSaveSync(sync);
      g_syncCalls = &calls;
      const OdResult res = s.save(m_new, od(m_path));
      g_syncCalls = nullptr;
      odSetSaveSync(false);
      ASSERT_EQ(res, eOk) << odLastSaveError().toUtf8();
      struct stat saved;
      ASSERT_EQ(::stat(m_path.c_str(), &saved), 0);
      if (!sync) {
        EXPECT_TRUE(calls.empty());
        continue;
      }
      ASSERT_EQ(calls.size(), 2u);
      // The new file, while the path still named the old one.
      EXPECT_FALSE(calls[0].directory);
      EXPECT_EQ(calls[0].flushed, saved.st_ino);
      EXPECT_NE(calls[0].target, saved.st_ino);
      // Then the folder, once the path names the new file.
      EXPECT_TRUE(calls[1].directory);
      EXPECT_EQ(calls[1].target, saved.st_ino);
    }
  }
  EXPECT_FALSE(odSaveSync()) << "off unless asked";
}

// A drawing larger than the saver's buffer is written as it is made, in several writes: the
// file is the one made in memory, byte for byte. Its note draws nothing, so the format version
// that the classes foretold (graphics) is mended after the records were written out, and the
// checksum with it.
TEST_F(SavingFiles, ALargeDrawingIsSavedAsItIsMadeInMemory) {
  OdDbDatabasePtr pBig = drawing("a long text ", 60000);
  Bytes inMemory;
  ASSERT_EQ(odWriteDatabase(pBig, inMemory), eOk);
  ASSERT_GT(inMemory.size(), 1024u * 1024u);
  ASSERT_EQ(odSaveDatabase(pBig, od(m_path)), eOk) << odLastSaveError().toUtf8();
  const Bytes saved = readFile(m_path);
  ASSERT_EQ(saved.size(), inMemory.size());
  EXPECT_TRUE(saved == inMemory);
  // Format 1.0: no record has graphics.
  EXPECT_EQ(saved[10] | (saved[11] << 8), 0);
  OdDbDatabasePtr pBack = odLoadDatabase(od(m_path));
  const OdDbObjectIdArray ids = pBack->entityIds(pBack->getModelSpaceId());
  ASSERT_EQ(ids.length(), 1u);
  DbTestNotePtr pNote = DbTestNote::cast(ids[0].openObject().get());
  ASSERT_FALSE(pNote.isNull());
  EXPECT_EQ(pNote->m_text.getLength(), 12 * 60000);
}

// The file is written as it is made: by the time the last note writes its record, what was
// made before it has gone to the temporary file but for the buffer's last part, so a save
// never holds the whole file.
std::string g_savingDir;
long long g_writtenBeforeLast = -1;

TEST_F(SavingFiles, RecordsReachTheFileBeforeTheNextOnesAreMade) {
  OdDbDatabasePtr pDb = drawing("a note");
  for (int i = 0; i < 30000; ++i) {
    DbTestNotePtr pNote = DbTestNote::createObject();
    pNote->m_text = od("note " + std::to_string(i));
    pDb->addEntity(pNote, pDb->getModelSpaceId());
  }
  DbTestNotePtr pLast = DbTestNote::createObject();
  pLast->m_user = 7;
  pDb->addEntity(pLast, pDb->getModelSpaceId());
  g_savingDir = m_dir;
  g_writtenBeforeLast = -1;
  DbTestNote::s_onWrite = [](const DbTestNote* pNote) {
    if (pNote->m_user != 7) return;
    g_writtenBeforeLast = 0;
    for (const std::string& name : listDir(g_savingDir)) {
      struct stat st;
      if (name.find(".saving-") != std::string::npos &&
          ::stat((g_savingDir + "/" + name).c_str(), &st) == 0)
        g_writtenBeforeLast += st.st_size;
    }
  };
  struct Saver {
    const char* name;
    OdResult (*save)(OdDbDatabase* pDb, const OdString& path);
  };
  const Saver savers[] = {
      {"drawing", [](OdDbDatabase* p, const OdString& path) { return odSaveDatabase(p, path); }},
      {"DXF", [](OdDbDatabase* p, const OdString& path) { return odSaveDxf(p, path); }},
  };
  for (const Saver& s : savers) {
    SCOPED_TRACE(s.name);
    g_writtenBeforeLast = -1;
    const OdResult res = s.save(pDb, od(m_path));
    ASSERT_EQ(res, eOk) << odLastSaveError().toUtf8();
    // At least a buffer of the savers' (256 KiB) went out before the last record was made.
    EXPECT_GE(g_writtenBeforeLast, 256 * 1024);
    EXPECT_LT(g_writtenBeforeLast, static_cast<long long>(readFile(m_path).size()));
  }
  DbTestNote::resetKnobs();
}

// A save whose content fails half-way (an object that cannot write itself, after others were
// written out) leaves the old file and no temporary file.
TEST_F(SavingFiles, AFailureWhileWritingLeavesTheOldFile) {
  OdDbDatabasePtr pBig = drawing("a long text ", 60000);
  DbTestNotePtr pLast = DbTestNote::createObject();
  pBig->addEntity(pLast, pBig->getModelSpaceId());
  DbTestNote::s_writeThrows = true;
  const OdResult res = odSaveDatabase(pBig, od(m_path));
  DbTestNote::resetKnobs();
  EXPECT_EQ(res, eInvalidInput);
  EXPECT_NE(odLastSaveError().find(OD_T("failed to write")), -1) << odLastSaveError().toUtf8();
  EXPECT_EQ(readFile(m_path), m_oldBytes);
  EXPECT_EQ(listDir(m_dir), std::vector<std::string>{"drawing.vqd"});
}

}  // namespace
