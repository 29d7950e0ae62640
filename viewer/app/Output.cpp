// Output formats and destinations.
#include "Output.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Errors.h"
#include "Files.h"

namespace {

// Decides the format of a command's output and where its bytes go. One table ties each format to
// its option name and file extension, and both the choice of a format and the wording of errors
// read from it. vqOutputFormat picks the format, vqOutputsInFolder plans one path per input when
// there are several, and vqWriteOutput delivers the finished bytes to a file or to standard
// output. Refused choices are thrown as VqUsageError, a failed write to standard output as
// VqCommandError.
struct FormatRow {
  VqFormat format;
  const char* name;
  const char* extension;
};

// A format without a row here can be chosen neither by option nor by extension, and is named "?".
// Names and extensions must be in lower case, as they are compared with lowered text.
const FormatRow kFormats[] = {
    {VqFormat::kSvg, "svg", ".svg"},     {VqFormat::kPng, "png", ".png"},
    {VqFormat::kPdf, "pdf", ".pdf"},     {VqFormat::kDxf, "dxf", ".dxf"},
    {VqFormat::kDrawing, "vqd", ".vqd"}, {VqFormat::kJson, "json", ".json"},
    {VqFormat::kXfdf, "xfdf", ".xfdf"}};

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string allowedNames(const std::vector<VqFormat>& allowed) {
  std::string out;
  for (VqFormat f : allowed) out += (out.empty() ? "" : ", ") + std::string(vqFormatName(f));
  return out;
}

}  // namespace

const char* vqFormatName(VqFormat format) {
  for (const FormatRow& r : kFormats)
    if (r.format == format) return r.name;
  return "?";
}

bool vqIsStandardOutput(const std::string& path) {
  return path == "-";
}

VqFormat vqOutputFormat(const std::string& path, const std::string& formatOption,
                        const std::vector<VqFormat>& allowed, const std::string& command) {
  auto isAllowed = [&](VqFormat f) {
    return std::find(allowed.begin(), allowed.end(), f) != allowed.end();
  };
  // The option outranks the extension: "PNG" with the path plan.svg gives PNG, if allowed has it.
  if (!formatOption.empty()) {
    for (const FormatRow& r : kFormats)
      if (lower(formatOption) == r.name && isAllowed(r.format)) return r.format;
    throw VqUsageError("--format " + formatOption + " is not a format " + command + " writes (" +
                       allowedNames(allowed) + ")");
  }
  // "-" has no extension to go by. front() requires that allowed is not empty.
  if (vqIsStandardOutput(path)) return allowed.front();
  vqPlatformPath(path);  // a name that is not UTF-8 is refused as such first
  const std::string ext = lower(std::filesystem::path(path).extension().string());
  for (const FormatRow& r : kFormats)
    if (ext == r.extension) {
      if (isAllowed(r.format)) return r.format;
      // A known extension that this command does not write ends in the same error as an unknown
      // one.
      break;
    }
  throw VqUsageError("cannot tell the format of " + path + ": " + command + " writes " +
                     allowedNames(allowed) + " (name the file so, or give --format)");
}

void vqWriteOutput(const std::string& path, const std::string& bytes) {
  if (!vqIsStandardOutput(path)) {
    vqWriteFileSafely(path, bytes);
    return;
  }
  // Cleared so that an old error is not reported; if the failed write sets none, EIO stands in.
  errno = 0;
  // The flush is part of the check, since buffered bytes may fail only when they are pushed out.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout))
    throw VqCommandError(std::string("cannot write to standard output: ") +
                         std::strerror(errno ? errno : EIO));
}

std::vector<std::string> vqOutputsInFolder(const std::vector<std::string>& inputs,
                                           const std::string& folder,
                                           const std::string& extension) {
  namespace fs = std::filesystem;
  if (folder.empty() || vqIsStandardOutput(folder))
    throw VqUsageError("several drawings need --out to name a folder for their pictures");
  vqPlatformPath(folder);
  std::error_code ec;
  // With ec the test does not throw; a missing folder and a plain file both count as no folder.
  if (!fs::is_directory(folder, ec)) {
    if (folder.back() != '/')
      throw VqUsageError("the output " + folder +
                         " is not a folder; several drawings get one picture each in a folder "
                         "(end the name with / to create it)");
    vqMakeDirectory(folder);
  }
  std::vector<std::string> outs;
  for (const std::string& in : inputs) {
    const std::string out =
        (fs::path(folder) / (fs::path(in).stem().string() + "." + extension)).string();
    // Only the stem survives, so a/plan.vqd and b/plan.vqd would both become plan.svg in the
    // folder, and the second would overwrite the first.
    if (std::find(outs.begin(), outs.end(), out) != outs.end())
      throw VqUsageError("two drawings would both be drawn to " + out + "; render them apart");
    outs.push_back(out);
  }
  // Each output is checked against all inputs, not just its own, as one drawing's picture could
  // land on another input.
  for (const std::string& out : outs)
    for (const std::string& in : inputs) vqCheckOutputIsNotInput(in, out);
  return outs;
}
