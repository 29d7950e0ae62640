// Where a file of the source tree is at run time, given its __FILE__. The compiler may have
// been given the source path relative to the build folder (ccache's base_dir rewrites paths so
// that worktrees share the cache), while the tests run in their own source folder; such a path
// is looked for from the working folder and the folders above it.
#pragma once

#include <fstream>
#include <string>

inline std::string sourceFilePath(const std::string& file) {
  if (file.empty() || file[0] == '/') return file;
  std::string rest = file;
  while (rest.compare(0, 3, "../") == 0 || rest.compare(0, 2, "./") == 0)
    rest.erase(0, rest[1] == '/' ? 2 : 3);
  std::string up;
  for (int i = 0; i < 8; ++i, up += "../")
    if (std::ifstream(up + rest).good()) return up + rest;
  return file;
}

// The folder of that file.
inline std::string sourceFolderOf(const std::string& file) {
  const std::string path = sourceFilePath(file);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
