// Whole files on disk, shared by the drawing-file and DXF code: making a file's content into a
// sink (memory, or the file being saved) with one way of reporting why it failed, saving it as
// it is made without ever damaging the file it replaces, and reading a file whole or in parts
// with a size limit (fileio.cpp).
#pragma once

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "DbObjectId.h"
#include "OdError.h"
#include "OdString.h"
#include "OdaCommon.h"

// Why making a file's content failed: a result code and a text that names the object.
class OdDbSaveFailure {
 public:
  OdDbSaveFailure(OdResult code, const OdString& text) : m_code(code), m_text(text) {}
  OdResult m_code;
  OdString m_text;
};

// "object 2A (class OdDbCircle) failed to write: why".
OdString odObjectFailureText(OdDbHandle handle, const OdString& className, const OdString& why);

// Where a file's content goes as it is made: appended in order, so that a large file never has
// to be held whole. Bytes already appended can be replaced (a field known only at the end).
class OdDbContentSink {
 public:
  virtual ~OdDbContentSink() = default;
  virtual void append(const void* data, size_t size) = 0;
  // Replaces size bytes from offset; offset + size must not pass size().
  virtual void overwrite(size_t offset, const void* data, size_t size) = 0;
  // Bytes appended so far.
  virtual size_t size() const = 0;
};

// A sink that appends to a byte container (std::string, std::vector<OdUInt8>).
template <class Container>
class OdDbMemorySink : public OdDbContentSink {
 public:
  explicit OdDbMemorySink(Container& out) : m_out(out) {}
  void append(const void* data, size_t size) override {
    const auto* p = static_cast<const typename Container::value_type*>(data);
    m_out.insert(m_out.end(), p, p + size);
  }
  void overwrite(size_t offset, const void* data, size_t size) override {
    std::memcpy(&m_out[offset], data, size);
  }
  size_t size() const override { return m_out.size(); }

 private:
  Container& m_out;
};

// Runs make() and turns its failure (OdDbSaveFailure, OdError, out of memory) into a result
// code and *pError.
template <class Make>
OdResult odCatchSaveFailure(Make make, OdString* pError) {
  OdResult res = eOk;
  OdString why;
  try {
    make();
  } catch (const OdDbSaveFailure& f) {
    res = f.m_code;
    why = f.m_text;
  } catch (const OdError& e) {
    res = e.code();
    why = e.description();
  } catch (const std::bad_alloc&) {
    res = eOutOfMemory;
    why = OD_T("out of memory");
  }
  if (res != eOk && pError) *pError = why;
  return res;
}

// Runs make(sink) into content and turns its failure into a result code and *pError (see
// odCatchSaveFailure); content is left empty after a failure.
template <class Content, class Make>
OdResult odMakeContent(Content& content, Make make, OdString* pError) {
  content.clear();
  OdDbMemorySink<Content> sink(content);
  const OdResult res =
      odCatchSaveFailure([&] { make(static_cast<OdDbContentSink&>(sink)); }, pError);
  if (res != eOk) content.clear();
  return res;
}

// Writes data as the new content of the file that path names, so that the file is always
// either the old one or the new one:
//   - a symbolic link is followed, and the file it names is replaced (the link stays a link);
//   - a file that may not be written (read-only, or one of several hard links, which a save
//     would separate from the others) is refused with eFileAccessErr;
//   - the content goes to a temporary file created exclusively beside the file (its name is
//     "<file name>.saving-XXXXXX"), with the old file's permissions and, where allowed, its
//     owner, and is renamed over the file; with odSetSaveSync(true) the temporary file is
//     flushed to disk before the rename and the folder after it;
//   - the file is locked (OdDbFileLock) for the save unless this process holds its lock; a
//     lock held by another process is waited for, then eFileSharingViolation;
//   - temporary files that killed saves of the same file left behind are removed first.
// On failure error says why and the old file is untouched.
OdResult odWriteFileSafely(const OdString& path, const void* data, size_t size, OdString& error);

// The same with the content made while it is written: write(sink) appends it to the temporary
// file through a buffer, so that it is never held whole in memory. A failure of write (an
// exception, see odCatchSaveFailure) removes the temporary file and is returned with its text;
// a failure to write the file gives eFileError.
OdResult odWriteFileSafely(const OdString& path, const std::function<void(OdDbContentSink&)>& write,
                           OdString& error);

// Reads a whole file into out (one buffer, sized once). A file larger than maxSize is refused
// before it is read; error then says "<path>: the file is too large to be <what>". A read
// error is reported, never taken for the end of the file.
bool odReadWholeFile(const OdString& path, size_t maxSize, const OdChar* what, std::string& out,
                     OdString& error);

// Opens a regular file for reading in parts: its descriptor, and its size in size. -1 when it
// cannot be opened, is a folder or is larger than maxSize (error says why, in the words of
// odReadWholeFile); -2 when it is no regular file (a pipe), which odReadWholeFile then reads.
int odOpenForReading(const OdString& path, size_t maxSize, const OdChar* what, size_t& size,
                     OdString& error);

// The first n bytes of a file (fewer when it is shorter); false when it cannot be read, which
// odReadWholeFile then reports.
bool odReadFileStart(const OdString& path, size_t n, std::string& out);

// Reads exactly size bytes of an open file from offset at into out, going on after interrupted
// and short reads. False when the file ends first (errno then 0) or a read fails (errno says
// why).
bool odReadAt(int fd, void* out, size_t size, size_t at);

// How many bytes a load of a drawing file reads at a time (at least 64); answers the old
// figure. Tests make it small so that every part boundary falls inside some field.
size_t odSetDrawingReadPart(size_t bytes);

// The description of the last failed save of this thread (odLastSaveError).
void odSetLastSaveError(const OdString& text);

// A save to a file: make(sink) writes the file's content (odWriteDatabase, odWriteDxf make
// the same content in memory), which goes to path through odWriteFileSafely. Why a save failed
// is kept for odLastSaveError (emptied when it succeeds).
template <class Make>
OdResult odSaveToFile(const OdString& path, Make make) {
  odSetLastSaveError(OdString());
  OdString error;
  const OdResult res = odWriteFileSafely(
      path, [&](OdDbContentSink& sink) { make(sink); }, error);
  if (res != eOk) odSetLastSaveError(path + OD_T(": not saved: ") + error);
  return res;
}
