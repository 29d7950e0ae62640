// Whole files on disk: safe saving, the advisory drawing lock, and reading with a size limit.
//
// A save never writes into the file it replaces. It creates "<name>.saving-XXXXXX" beside the
// file with O_EXCL (a planted file or link at that name is never followed), locks it, writes
// and flushes it, gives it the old file's owner and permissions and renames it over the file.
// The temporary file stays locked by its saver until the save ends, so the next save can tell
// the leftovers of killed saves (unlocked) from a save in progress (locked) and removes only
// the former.
//
// Locks are flock() locks on the drawing itself. A save replaces the drawing by a new file, so
// whoever waited for the lock on the old one checks, once it has it, that the path still names
// the file it locked, and starts again on the new file otherwise.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "DbFileIo.h"
#include "DbFiles.h"

const size_t kOdMaxFileSize = 0x7FFFFFF0u;

namespace {

thread_local OdString t_lastSaveError;

const char kTempInfix[] = ".saving-";
const size_t kTempRandomLength = 6;
const char kTempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

OdString systemError(int err) {
  return OdString(std::strerror(err));
}

// Closes a descriptor on every way out unless released.
class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  int release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd;
};

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that path names: symbolic links followed, also when the last one dangles (the save
// then creates the file the link names). False after too many links.
bool resolveTarget(const std::string& path, std::string& out) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out = current;
      return true;
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), buf, sizeof buf - 1);
    if (n < 0) return false;
    const std::string link(buf, static_cast<size_t>(n));
    current = link[0] == '/' ? link : directoryOf(current) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// ---- the process's own locks ------------------------------------------------------------------

// Locks this process holds, so that its own saves of a locked file go ahead (a second flock on
// another descriptor would conflict with the first) and keep the lock on the new file.
struct HeldLocks {
  std::mutex mutex;
  std::vector<OdDbFileLock*> locks;
  static HeldLocks& get() {
    static HeldLocks s_held;
    return s_held;
  }
};

void sleepMs(int ms) {
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
  ::nanosleep(&ts, nullptr);
}

long long nowMs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Opens path and takes its exclusive lock, waiting up to waitMs. Returns the descriptor, or -1
// with err = EWOULDBLOCK (another process holds it) or the reason it could not be opened.
int openLocked(const std::string& path, int waitMs, int& err) {
  const long long deadline = nowMs() + (waitMs > 0 ? waitMs : 0);
  for (;;) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
      err = errno;
      return -1;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      // A save may have put a new file in place while we waited: lock that one instead.
      struct stat locked, named;
      if (::fstat(fd.get(), &locked) == 0 && ::stat(path.c_str(), &named) == 0 &&
          sameFile(locked, named))
        return fd.release();
      continue;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      err = errno;
      return -1;
    }
    if (nowMs() >= deadline) {
      err = EWOULDBLOCK;
      return -1;
    }
    sleepMs(20);
  }
}

OdString lockedText(const OdString& path) {
  return path + OD_T(": the drawing is being changed by another process");
}

// ---- temporary files --------------------------------------------------------------------------

bool isTempName(const std::string& name, const std::string& base) {
  const std::string prefix = base + kTempInfix;
  if (name.size() != prefix.size() + kTempRandomLength || name.compare(0, prefix.size(), prefix))
    return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::strchr(kTempAlphabet, name[i]) || name[i] == '\0') return false;
  return true;
}

// Removes the temporary files that killed saves of target left: those no live save holds.
void removeLeftovers(const std::string& dir, const std::string& base) {
  DIR* pDir = ::opendir(dir.c_str());
  if (!pDir) return;
  std::vector<std::string> names;
  while (const struct dirent* pEntry = ::readdir(pDir))
    if (isTempName(pEntry->d_name, base)) names.push_back(pEntry->d_name);
  ::closedir(pDir);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) continue;
    struct stat opened, named;
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save in progress
    if (::lstat(path.c_str(), &named) == 0 && sameFile(opened, named)) ::unlink(path.c_str());
  }
}

// Creates and locks a new temporary file beside target; -1 with err set when it cannot.
int createTemp(const std::string& dir, const std::string& base, std::string& tempPath, int& err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kTempRandomLength];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      // Without the random source the name still differs per process, time and attempt.
      const unsigned long long seed = static_cast<unsigned long long>(::getpid()) * 1000003u ^
                                      static_cast<unsigned long long>(nowMs()) ^ attempt;
      for (size_t i = 0; i < sizeof random; ++i) random[i] = (seed >> (8 * i)) & 0xFF;
    }
    std::string name = base + kTempInfix;
    for (unsigned char r : random) name += kTempAlphabet[r % (sizeof kTempAlphabet - 1)];
    const std::string path = dir + "/" + name;
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      err = errno;
      return -1;
    }
    // Locked before anything else, so that no other save takes it for a leftover; if one got
    // in first and removed it, the name no longer names this file: try another.
    struct stat opened, named;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &opened) != 0 ||
        ::lstat(path.c_str(), &named) != 0 || !sameFile(opened, named))
      continue;
    tempPath = path;
    return fd.release();
  }
  err = EEXIST;
  return -1;
}

bool writeAll(int fd, const void* data, size_t size, int& err) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Whether this process may replace the file: root is not exempt from a file that grants
// nobody write permission (a drawing made read-only on purpose).
bool mayWrite(const std::string& path, const struct stat& st) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
  return ::geteuid() != 0 || (st.st_mode & 0222) != 0;
}

}  // namespace

// ---- the lock ---------------------------------------------------------------------------------

struct OdDbFileLockAccess {
  // The lock of this process on the file st describes, or null.
  static OdDbFileLock* heldOn(const struct stat& st) {
    for (OdDbFileLock* pLock : HeldLocks::get().locks) {
      struct stat locked;
      if (::fstat(pLock->m_fd, &locked) == 0 && sameFile(locked, st)) return pLock;
    }
    return nullptr;
  }
  // After a save put a new file in place: the lock goes over to it.
  static void moveTo(OdDbFileLock* pLock, int fd) {
    ::close(pLock->m_fd);
    pLock->m_fd = fd;
  }
};

OdDbFileLock::~OdDbFileLock() {
  unlock();
}

OdResult OdDbFileLock::lock(const OdString& path, int waitMs, OdString* pError) {
  unlock();
  std::string target;
  if (!resolveTarget(path.toUtf8(), target)) {
    if (pError) *pError = path + OD_T(": cannot open: ") + systemError(errno);
    return eFileError;
  }
  int err = 0;
  const int fd = openLocked(target, waitMs, err);
  if (fd < 0) {
    if (err == EWOULDBLOCK) {
      if (pError) *pError = lockedText(path);
      return eFileSharingViolation;
    }
    if (pError) *pError = path + OD_T(": cannot open: ") + systemError(err);
    return eFileError;
  }
  std::lock_guard<std::mutex> guard(HeldLocks::get().mutex);
  m_fd = fd;
  HeldLocks::get().locks.push_back(this);
  return eOk;
}

void OdDbFileLock::unlock() {
  if (m_fd < 0) return;
  std::lock_guard<std::mutex> guard(HeldLocks::get().mutex);
  std::vector<OdDbFileLock*>& locks = HeldLocks::get().locks;
  for (size_t i = 0; i < locks.size(); ++i)
    if (locks[i] == this) locks.erase(locks.begin() + static_cast<long>(i));
  ::close(m_fd);
  m_fd = -1;
}

// ---- saving -----------------------------------------------------------------------------------

namespace {

bool g_saveSync = false;

// A write to the temporary file failed (errno in err).
struct SinkWriteError {
  int err;
};

// The temporary file as a sink: content collects in a buffer that goes to the file whenever it
// fills, so that a save holds at most one buffer of the file.
class FileSink : public OdDbContentSink {
 public:
  explicit FileSink(int fd) : m_fd(fd) { m_buffer.reserve(kBufferSize); }
  void append(const void* data, size_t size) override {
    const char* p = static_cast<const char*>(data);
    if (m_buffer.size() + size > kBufferSize) {
      flush();
      // What is larger than the buffer goes straight to the file.
      if (size >= kBufferSize) {
        put(p, size);
        m_written += size;
        return;
      }
    }
    m_buffer.insert(m_buffer.end(), p, p + size);
  }
  void overwrite(size_t offset, const void* data, size_t size) override {
    const char* p = static_cast<const char*>(data);
    // The part already in the file is written where it lies; the rest is still buffered.
    while (size > 0 && offset < m_written) {
      const size_t n = std::min(size, m_written - offset);
      const ssize_t w = ::pwrite(m_fd, p, n, static_cast<off_t>(offset));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) throw SinkWriteError{w < 0 ? errno : EIO};
      p += w;
      offset += static_cast<size_t>(w);
      size -= static_cast<size_t>(w);
    }
    if (size > 0) std::memcpy(&m_buffer[offset - m_written], p, size);
  }
  size_t size() const override { return m_written + m_buffer.size(); }
  void flush() {
    put(m_buffer.data(), m_buffer.size());
    m_written += m_buffer.size();
    m_buffer.clear();
  }

 private:
  static constexpr size_t kBufferSize = 256 * 1024;
  void put(const char* p, size_t size) {
    int err = 0;
    if (!writeAll(m_fd, p, size, err)) throw SinkWriteError{err};
  }
  int m_fd;
  size_t m_written = 0;  // bytes already in the file
  std::vector<char> m_buffer;
};

// The file a save replaces: whether there is one, what it is, and its lock (one of this
// process's that the save keeps, or one the save takes for itself).
struct Replaced {
  bool exists = false;
  struct stat old;
  Fd ownLock;
  OdDbFileLock* pHeld = nullptr;
};

// Looks at the file a save would replace and locks it; eOk when the save may go on.
OdResult examineTarget(const std::string& target, Replaced& r, OdString& error) {
  r.exists = ::stat(target.c_str(), &r.old) == 0;
  if (!r.exists && errno != ENOENT) {
    error = systemError(errno);
    return eFileError;
  }
  if (!r.exists) return eOk;
  if (!S_ISREG(r.old.st_mode)) {
    error = OD_T("not a regular file");
    return eFileError;
  }
  if (!mayWrite(target, r.old)) {
    error = OD_T("the file is read-only");
    return eFileAccessErr;
  }
  if (r.old.st_nlink > 1) {
    error.format(OD_T("the file has %lu hard links, and saving would separate this one from "
                      "the others"),
                 static_cast<unsigned long>(r.old.st_nlink));
    return eFileAccessErr;
  }
  {
    std::lock_guard<std::mutex> guard(HeldLocks::get().mutex);
    r.pHeld = OdDbFileLockAccess::heldOn(r.old);
  }
  if (r.pHeld) return eOk;
  int err = 0;
  r.ownLock.reset(openLocked(target, OdDbFileLock::kDefaultWaitMs, err));
  if (r.ownLock.get() < 0) {
    error = err == EWOULDBLOCK ? OdString(OD_T("the drawing is being changed by another process"))
                               : systemError(err);
    return err == EWOULDBLOCK ? eFileSharingViolation : eFileError;
  }
  // The file that is now locked may be a newer one than the one looked at above.
  if (::fstat(r.ownLock.get(), &r.old) != 0) {
    error = systemError(errno);
    return eFileError;
  }
  return eOk;
}

// Makes the content into the temporary file fd (at temp); whatever stops it takes the
// temporary file with it.
OdResult writeContent(int fd, const std::string& temp,
                      const std::function<void(OdDbContentSink&)>& write, OdString& error) {
  OdResult made = eOk;
  try {
    FileSink sink(fd);
    made = odCatchSaveFailure(
        [&] {
          write(sink);
          sink.flush();
        },
        &error);
  } catch (const SinkWriteError& e) {
    ::unlink(temp.c_str());
    error =
        OdString(OD_T("cannot write: ")) + systemError(e.err) + OD_T(" (the file is unchanged)");
    return eFileError;
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  if (made != eOk) ::unlink(temp.c_str());
  return made;
}

}  // namespace

void odSetSaveSync(bool sync) {
  g_saveSync = sync;
}

bool odSaveSync() {
  return g_saveSync;
}

OdResult odWriteFileSafely(const OdString& path, const void* data, size_t size, OdString& error) {
  return odWriteFileSafely(
      path, [data, size](OdDbContentSink& sink) { sink.append(data, size); }, error);
}

OdResult odWriteFileSafely(const OdString& path, const std::function<void(OdDbContentSink&)>& write,
                           OdString& error) {
  const std::string given = path.toUtf8();
  if (given.empty()) {
    error = OD_T("no file name given");
    return eInvalidInput;
  }
  std::string target;
  if (!resolveTarget(given, target)) {
    error = OdString(OD_T("cannot follow the symbolic link: ")) + systemError(errno);
    return eFileError;
  }
  const std::string dir = directoryOf(target);
  const std::string base = baseNameOf(target);

  // What is replaced: its kind, its permissions, its lock.
  Replaced r;
  const OdResult examined = examineTarget(target, r, error);
  if (examined != eOk) return examined;

  // Room for the new file: what killed saves left goes first.
  removeLeftovers(dir, base);

  std::string temp;
  int err = 0;
  Fd fd(createTemp(dir, base, temp, err));
  if (fd.get() < 0) {
    error = OdString(OD_T("cannot create a temporary file in ")) + OdString(dir.c_str()) +
            OD_T(": ") + systemError(err);
    return eFileError;
  }
  const auto fail = [&](const OdChar* what, int e) {
    ::unlink(temp.c_str());
    error = OdString(what) + systemError(e) + OD_T(" (the file is unchanged)");
    return eFileError;
  };
  if (r.exists) {
    // The owner where allowed (changing it clears set-id bits, so the mode comes after it).
    if (::fchown(fd.get(), r.old.st_uid, r.old.st_gid) != 0)
      (void)!::fchown(fd.get(), static_cast<uid_t>(-1), r.old.st_gid);
    if (::fchmod(fd.get(), r.old.st_mode & 07777) != 0)
      return fail(OD_T("cannot set permissions: "), errno);
  }
  // The content, made as it is written.
  const OdResult made = writeContent(fd.get(), temp, write, error);
  if (made != eOk) return made;
  // A disk sync only when asked: the rename is atomic either way, and the data reaches the
  // disk in the system's own time.
  const bool sync = g_saveSync;
  if (sync && ::fsync(fd.get()) != 0) return fail(OD_T("cannot write: "), errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(OD_T("cannot replace it: "), errno);
  if (sync) {
    // The rename itself reaches the disk with the folder.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
  }

  // The temporary file's lock is now the lock on the new drawing: a lock held over this save
  // keeps it; otherwise it ends with the save.
  if (r.pHeld) {
    std::lock_guard<std::mutex> guard(HeldLocks::get().mutex);
    OdDbFileLockAccess::moveTo(r.pHeld, fd.release());
  }
  return eOk;
}

void odSetLastSaveError(const OdString& text) {
  t_lastSaveError = text;
}

OdString odLastSaveError() {
  return t_lastSaveError;
}

OdString odObjectFailureText(OdDbHandle handle, const OdString& className, const OdString& why) {
  OdString text;
  text.format(OD_T("object %llX (class %ls) failed to write: %ls"),
              static_cast<unsigned long long>(handle), className.c_str(), why.c_str());
  return text;
}

// ---- reading ----------------------------------------------------------------------------------

bool odReadWholeFile(const OdString& path, size_t maxSize, const OdChar* what, std::string& out,
                     OdString& error) {
  out.clear();
  Fd fd(::open(path.toUtf8().c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    error = path + OD_T(": cannot open: ") + systemError(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    error = path + OD_T(": cannot open: ") + systemError(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = path + OD_T(": cannot open: ") + systemError(EISDIR);
    return false;
  }
  const OdString tooLarge = path + OD_T(": the file is too large to be ") + what;
  if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > maxSize) {
    error = tooLarge;
    return false;
  }
  // A regular file is read into a buffer of its size; a pipe or device grows one as it goes.
  if (S_ISREG(st.st_mode)) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      out.clear();
      error = path + OD_T(": read error: ") + systemError(e);
      return false;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > maxSize) {
      out.clear();
      error = tooLarge;
      return false;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  return true;
}

int odOpenForReading(const OdString& path, size_t maxSize, const OdChar* what, size_t& size,
                     OdString& error) {
  size = 0;
  Fd fd(::open(path.toUtf8().c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
    error = path + OD_T(": cannot open: ") + systemError(errno);
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    error = path + OD_T(": cannot open: ") + systemError(EISDIR);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) return -2;
  if (static_cast<unsigned long long>(st.st_size) > maxSize) {
    error = path + OD_T(": the file is too large to be ") + what;
    return -1;
  }
  size = static_cast<size_t>(st.st_size);
  return fd.release();
}

bool odReadAt(int fd, void* out, size_t size, size_t at) {
  char* p = static_cast<char*>(out);
  for (size_t got = 0; got < size;) {
    const ssize_t n = ::pread(fd, p + got, size - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = 0;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

bool odReadFileStart(const OdString& path, size_t n, std::string& out) {
  out.clear();
  Fd fd(::open(path.toUtf8().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st;
  // Only a regular file can be read twice; a pipe is read once, whole.
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.resize(n);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd.get(), &out[got], n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  return true;
}

OdResult odSaveFile(const OdString& path, const void* data, size_t size) {
  OdString error;
  const OdResult res = odWriteFileSafely(path, data, size, error);
  odSetLastSaveError(res == eOk ? OdString() : error);
  return res;
}

OdResult odSaveFile(const OdString& path, const std::function<void(const OdSaveAppend&)>& write) {
  OdString error;
  const OdResult res = odWriteFileSafely(
      path,
      [&](OdDbContentSink& sink) {
        const OdSaveAppend append = [&sink](const void* data, size_t size) {
          sink.append(data, size);
        };
        write(append);
      },
      error);
  odSetLastSaveError(res == eOk ? OdString() : error);
  return res;
}
