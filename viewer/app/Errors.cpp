// One-line messages on standard error.
#include "Errors.h"

#include <cstdio>

std::string vqOneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void vqWarn(const std::string& text) {
  std::fflush(stdout);  // what was printed before the warning comes before it
  std::fprintf(stderr, "vqnote: warning: %s\n", vqOneLine(text).c_str());
}
