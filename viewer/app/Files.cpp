// Output files: safe writing and the checks around it.
#include "Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Errors.h"

namespace fs = std::filesystem;

void vqWriteFileSafely(const std::string& path, const std::string& content) {
  const fs::path target(path);
  std::error_code ec;
  if (fs::is_directory(target, ec))
    throw VqCommandError("cannot write " + path + ": it is a directory");
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) throw VqCommandError("cannot write " + path + ": " + std::strerror(errno));
  const std::string tmp(name.data());
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      throw VqCommandError("cannot write " + path + ": " + why);
    }
    done += static_cast<size_t>(n);
  }
  // Output files are for reading by others (mkstemp makes them private).
  fchmod(fd, 0644);
  if (::close(fd) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    throw VqCommandError("cannot write " + path + ": " + why);
  }
}

VqCommandError vqFileError(const std::string& action, const std::string& path,
                           const std::string& reason) {
  const std::string prefix = path + ": ";
  const std::string why =
      reason.compare(0, prefix.size(), prefix) == 0 ? reason.substr(prefix.size()) : reason;
  return VqCommandError("cannot " + action + " " + path + ": " + why);
}

void vqCheckOutputIsNotInput(const std::string& input, const std::string& output) {
  std::error_code ec;
  if (fs::exists(output, ec) && fs::equivalent(input, output, ec))
    throw VqUsageError("the output " + output + " is the input drawing; choose another file");
}

void vqCheckOutputIsNoDirectory(const std::string& output) {
  std::error_code ec;
  if (fs::is_directory(output, ec))
    throw VqUsageError("the output " + output + " is a directory; name a file");
}

void vqMakeDirectory(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec || !fs::is_directory(path, ec))
    throw VqCommandError("cannot create the directory " + path + ": " +
                         (ec ? ec.message() : std::string("not a directory")));
}

OdString vqPlatformPath(const std::string& path) {
  const OdString name = OdString::fromUtf8(path);
  if (name.toUtf8() != path)
    throw VqUsageError("the file name " + path + " is not UTF-8; vqnote takes UTF-8 file names");
  return name;
}
