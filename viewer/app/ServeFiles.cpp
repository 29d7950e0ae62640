// Save As names, the autosave beside the drawing, and plain save errors for vqnote serve.
#include "ServeFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "DbFiles.h"
#include "Errors.h"
#include "Files.h"

namespace fs = std::filesystem;

namespace {

// Works out the files vqnote serve writes beside a drawing and words the failures for the user. A
// Save As name passes one chain of checks before it is joined to the drawing's folder. The
// autosave path is derived from the drawing's path alone, so writing, finding and removing it
// agree on the name. No state is kept between calls. VqUsageError means that another name is
// needed, VqCommandError that the folder, the file or the write is the trouble.
const char kExtension[] = ".vqd";
const char kAutosaveSuffix[] = ".autosave";
// The longest file name most file systems take, in bytes.
const std::size_t kMaxName = 255;

std::string folderOf(const std::string& drawing) {
  // A bare name such as plan.vqd has an empty parent path; "." stands in so that the folder checks
  // and joined paths work on the current folder.
  const fs::path folder = fs::path(drawing).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

std::string nameOf(const std::string& drawing) {
  return fs::path(drawing).filename().string();
}

bool endsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether a name is one the user would see as an ordinary file name; why not, else.
std::string whyNotPlain(const std::string& name) {
  // Must stay first: the tests on name[0], front() and back() need at least one character.
  if (name.empty()) return "Give the new file a name";
  if (name.size() > kMaxName) return "The name is too long";
  for (const char c : name) {
    // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for control
    // characters without this cast.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\')
      return "The name cannot hold a folder (no / or \\): Save As writes into the drawing's "
             "folder";
    if (u < 0x20 || u == 0x7f) return "The name cannot hold control characters";
  }
  // Refused anywhere in the name, so "plan..2.vqd" fails too.
  if (name.find("..") != std::string::npos) return "The name cannot hold \"..\"";
  if (name[0] == '.') return "The name cannot start with a dot (that makes a hidden file)";
  if (name[0] == '-') return "The name cannot start with a dash";
  if (name.front() == ' ' || name.back() == ' ') return "The name cannot start or end with a blank";
  try {
    // Called only for the exception it throws; the converted name is not used.
    vqPlatformPath(name);
  } catch (const VqUsageError&) {
    return "The name must be UTF-8 text";
  }
  // The comparison is case-sensitive: "plan.VQD" is refused. sizeof counts the closing zero, hence
  // the minus one.
  if (!endsWith(name, kExtension) || name.size() == sizeof kExtension - 1)
    return std::string("The name must end in ") + kExtension +
           " (Save As writes the drawing in vqnote's own format)";
  return std::string();
}

}  // namespace

std::string vqSaveAsTarget(const std::string& drawing, const std::string& name) {
  const std::string why = whyNotPlain(name);
  if (!why.empty()) throw VqUsageError(why + "; choose a name such as plan-2" + kExtension + ".");
  const std::string folder = folderOf(drawing);
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw VqCommandError("The drawing's folder " + folder + " is gone. Create it again, then " +
                         "save.");
  const fs::path target = fs::path(folder) / name;
  // Nothing at the name is replaced or followed: a link there could point anywhere.
  struct stat st;
  // lstat also succeeds on a link whose target is missing, so such a name counts as taken.
  if (::lstat(target.c_str(), &st) == 0)
    throw VqUsageError(name + " already exists in the drawing's folder; choose another name.");
  return target.string();
}

std::string vqAutosavePath(const std::string& drawing) {
  // The suffix follows the whole name: plans/plan.vqd gives plans/plan.vqd.autosave, so plan.vqd
  // and plan.dxf have separate autosaves.
  return (fs::path(folderOf(drawing)) / (nameOf(drawing) + kAutosaveSuffix)).string();
}

bool vqAutosaveFound(const std::string& drawing) {
  std::error_code ec;
  // A missing file or a failed query gives a status that is not a regular file, hence false
  // without an exception.
  return fs::is_regular_file(fs::symlink_status(vqAutosavePath(drawing), ec));
}

void vqWriteAutosave(OdDbDatabase* pDb, const std::string& drawing) {
  std::vector<OdUInt8> bytes;
  OdString why;
  const std::string path = vqAutosavePath(drawing);
  // The drawing is written to memory first, so a failure here leaves the autosave on disk
  // untouched.
  if (odWriteDatabase(pDb, bytes, &why) != eOk)
    throw VqCommandError("The unsaved changes cannot be kept in " + nameOf(path) + " (" +
                         why.toUtf8() + "). Save the drawing to keep them.");
  // The name is the program's, never the user's: whatever is there is replaced, as a backup.
  if (odSaveBackupFile(vqPlatformPath(path), bytes.data(), bytes.size(), vqPlatformPath(drawing)) !=
      eOk)
    throw VqCommandError("The unsaved changes cannot be kept in " + nameOf(path) + " (" +
                         odLastSaveError().toUtf8() + "). Save the drawing to keep them.");
}

void vqRemoveAutosave(const std::string& drawing) {
  std::error_code ec;
  const fs::path path = vqAutosavePath(drawing);
  const fs::file_status st = fs::symlink_status(path, ec);
  // A folder of that name is left alone. Errors go into ec, so removal never throws.
  if (fs::is_regular_file(st) || fs::is_symlink(st)) fs::remove(path, ec);
}

void vqCheckDrawingWritable(const std::string& drawing) {
  const std::string name = nameOf(drawing);
  const std::string folder = folderOf(drawing);
  std::error_code ec;
  // Checked before the file, because a missing drawing is accepted below but its folder has to
  // exist.
  if (!fs::is_directory(folder, ec))
    throw VqCommandError("The drawing cannot be saved: its folder " + folder +
                         " is gone. Create the folder again, then save.");
  // status follows links: a link to a plain file passes, and one whose target is missing counts as
  // gone.
  const fs::file_status st = fs::status(drawing, ec);
  if (!fs::exists(st)) return;  // gone: the save makes it again
  if (fs::is_directory(st))
    throw VqCommandError("The drawing's file cannot be written: " + name +
                         " is a folder. Use Save As.");
  if (!fs::is_regular_file(st))
    throw VqCommandError("The drawing's file cannot be written: " + name +
                         " is not a plain file. Use Save As.");
  // Asked last, when the path is known to be a plain file, so that the message names the right
  // cause.
  if (::access(drawing.c_str(), W_OK) != 0)
    throw VqCommandError("The drawing's file cannot be written: " + name +
                         " is read-only. Use Save As, or make it writable and save again.");
}

// With drawing "/d/plan.vqd", the reason "/d/plan.vqd: disk full." loses its prefix and its full
// stop and is shown as "plan.vqd (disk full)". A reason with neither prefix is kept whole.
std::string vqPlainSaveError(const std::string& drawing, const std::string& reason) {
  std::string why = reason;
  // The reason often starts with the path itself, or with "cannot ...": keep only the cause.
  for (const std::string& prefix : {drawing + ": ", std::string("cannot save ") + drawing + ": "})
    if (why.compare(0, prefix.size(), prefix) == 0) why.erase(0, prefix.size());
  while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
  return "The drawing could not be saved to " + nameOf(drawing) + " (" + why +
         "). Use Save As to keep the changes in another file.";
}
