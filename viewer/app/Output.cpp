// Output formats and destinations.
#include "Output.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "Errors.h"
#include "Files.h"

namespace {

struct FormatRow {
  VqFormat format;
  const char* name;
  const char* extension;
};

const FormatRow kFormats[] = {{VqFormat::kSvg, "svg", ".svg"},
                              {VqFormat::kPng, "png", ".png"},
                              {VqFormat::kPdf, "pdf", ".pdf"},
                              {VqFormat::kDxf, "dxf", ".dxf"},
                              {VqFormat::kDrawing, "vqd", ".vqd"}};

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
  if (!formatOption.empty()) {
    for (const FormatRow& r : kFormats)
      if (lower(formatOption) == r.name && isAllowed(r.format)) return r.format;
    throw VqUsageError("--format " + formatOption + " is not a format " + command + " writes (" +
                       allowedNames(allowed) + ")");
  }
  if (vqIsStandardOutput(path)) return allowed.front();
  vqPlatformPath(path);  // a name that is not UTF-8 is refused as such first
  const std::string ext = lower(std::filesystem::path(path).extension().string());
  for (const FormatRow& r : kFormats)
    if (ext == r.extension) {
      if (isAllowed(r.format)) return r.format;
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
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout))
    throw VqCommandError("cannot write to standard output");
}
