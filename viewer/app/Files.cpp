// Output files: safe writing and the checks around it.
#include "Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "DbFiles.h"
#include "Errors.h"

namespace fs = std::filesystem;

namespace {

// A path that doesn't exist yet, or can't be examined, passes: the error goes into ec and
// is_directory then answers false, leaving the save itself to report the trouble.
void refuseDirectory(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(fs::path(path), ec))
    throw VqCommandError("cannot write " + path + ": it is a directory");
}

}  // namespace

void vqWriteFileSafely(const std::string& path, const std::string& content) {
  refuseDirectory(path);
  if (odSaveFile(vqPlatformPath(path), content.data(), content.size()) != eOk)
    throw vqFileError("write", path, odLastSaveError().toUtf8());
}

void vqStreamFileSafely(const std::string& path,
                        const std::function<void(const OdSaveAppend&)>& write) {
  // Checked first, so that write is never asked for content when the target is a directory.
  refuseDirectory(path);
  if (odSaveFile(vqPlatformPath(path), write) != eOk)
    throw vqFileError("write", path, odLastSaveError().toUtf8());
}

// Returns the error instead of throwing it, so that vqKeepBackup can put its text inside a longer
// message.
VqCommandError vqFileError(const std::string& action, const std::string& path,
                           const std::string& reason) {
  const std::string prefix = path + ": ";
  // With path "a.dwg", the reason "a.dwg: disk full" becomes "disk full"; a reason without that
  // prefix, or shorter than it, is kept whole.
  const std::string why =
      reason.compare(0, prefix.size(), prefix) == 0 ? reason.substr(prefix.size()) : reason;
  return VqCommandError("cannot " + action + " " + path + ": " + why);
}

void vqCheckOutputIsNotInput(const std::string& input, const std::string& output) {
  std::error_code ec;
  // Compares the files themselves, not the spelling of their paths, so "./a" and a link to "a"
  // both count as "a". An output that doesn't exist yet passes.
  if (fs::exists(output, ec) && fs::equivalent(input, output, ec))
    throw VqUsageError("the output " + output + " is the input drawing; choose another file");
}

// Unlike refuseDirectory, this ends with exit code 2, as a mistake on the command line.
void vqCheckOutputIsNoDirectory(const std::string& output) {
  std::error_code ec;
  if (fs::is_directory(output, ec))
    throw VqUsageError("the output " + output + " is a directory; name a file");
}

void vqMakeDirectory(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // A directory that was already there is no error, so the outcome is judged by ec and by what now
  // stands at the path.
  if (ec || !fs::is_directory(path, ec))
    throw VqCommandError("cannot create the directory " + path + ": " +
                         (ec ? ec.message() : std::string("not a directory")));
}

OdString vqPlatformPath(const std::string& path) {
  const OdString name = OdString::fromUtf8(path);
  // Bad bytes don't survive the conversion there and back, so any difference shows that the name
  // was not UTF-8.
  if (name.toUtf8() != path)
    throw VqUsageError("the file name " + path + " is not UTF-8; vqnote takes UTF-8 file names");
  return name;
}

std::string vqKeepBackup(const std::string& path) {
  // A save that will be refused (a read-only drawing, one of several hard links) writes no
  // backup either.
  OdString why;
  if (odCheckSaveTarget(vqPlatformPath(path), &why) != eOk)
    throw vqFileError("save", path, why.toUtf8());
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof())
    throw VqCommandError("cannot keep a backup of " + path + ": it cannot be read");
  const std::string backup = path + ".bak";
  // Whatever is at the backup's name is replaced, never followed: the user never chose that
  // name, and in a shared folder another user may have planted a link there.
  refuseDirectory(backup);
  // A failure here throws, so a caller that makes the backup first never reaches its own save.
  if (odSaveBackupFile(vqPlatformPath(backup), bytes.data(), bytes.size(), vqPlatformPath(path)) !=
      eOk)
    throw VqCommandError(std::string("the drawing was not saved: ") +
                         vqFileError("write", backup, odLastSaveError().toUtf8()).what());
  return backup;
}

bool vqIsStandardInput(const std::string& path) {
  return path == "-";
}

namespace {

// The copy of standard input, removed with its folder at exit.
struct StandardInputCopy {
  std::string folder, file;
  // Runs when static objects are destroyed at normal exit; errors go into ec because a destructor
  // must not throw.
  ~StandardInputCopy() {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
};

StandardInputCopy g_stdin;

}  // namespace

std::string vqStandardInputCopy() {
  // Standard input can be read only once, so later calls get the finished copy.
  if (!g_stdin.file.empty()) return g_stdin.file;
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "vqnote-stdin-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
  if (ec || !mkdtemp(&pattern[0]))
    throw VqCommandError(std::string("cannot read standard input: no temporary folder: ") +
                         std::strerror(errno));
  // Recorded before the copy is written, so that a failed copy is removed as well.
  g_stdin.folder = pattern;
  const std::string file = pattern + "/stdin";
  std::ofstream out(file, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), stdin)) > 0)
    out.write(buffer.data(), static_cast<std::streamsize>(n));
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (std::ferror(stdin))
    throw VqCommandError(std::string("cannot read standard input: ") + std::strerror(errno));
  // Closing flushes the last bytes, so the stream is tested afterwards; an earlier failed write
  // still shows in it.
  out.close();
  if (!out) throw VqCommandError("cannot read standard input: its copy cannot be written");
  // Set last, so that an incomplete copy is never handed out by a later call.
  g_stdin.file = file;
  return file;
}

void vqCheckEditHasTarget(const std::string& input, const std::string& output,
                          const std::string& command) {
  // A named input with an empty output passes, since the edit then saves back to that file.
  if (vqIsStandardInput(input) && output.empty())
    throw VqUsageError(command + " reads the drawing from standard input; give -o OUT for the " +
                       "changed drawing");
  // An edit saves a drawing file (with its lock and backup); "-" would name a file called "-".
  if (output == "-")
    throw VqUsageError(command + " saves the changed drawing to a file; give -o OUT, not " +
                       "standard output");
}
