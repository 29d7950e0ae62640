// Values of command-line options.
#include "Arguments.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "DbFiles.h"
#include "Errors.h"

// Turns option text into checked numbers, sizes, colours and switches, or throws VqUsageError with
// a message that quotes the text. Pairs, zoom and lock wait go through vqParseNumber, which sets
// the number syntax, and zoom and lock wait then add their own range. Sizes and colours test their
// digits themselves before converting, so the standard conversions never see text they would throw
// on. No state is kept between calls.
double vqParseNumber(const std::string& text, const std::string& what, double bound) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  const std::string t =
      first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  // strtod alone would also take "inf", "nan" and hex such as 0x10; this character test refuses
  // them.
  bool ok = !t.empty() && t.find_first_not_of("0123456789+-.eE") == std::string::npos &&
            t.find_first_of("0123456789") != std::string::npos;
  double v = 0;
  if (ok) {
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    // Text like "1e" or "1-2" passes the character test, but strtod stops early, so the end must
    // be reached.
    ok = end && *end == '\0';
  }
  if (!ok) throw VqUsageError(what + " must be a number, not \"" + text + "\"");
  // "1e999" is well formed but overflows to infinity, so it is reported here as out of range.
  if (!std::isfinite(v) || std::fabs(v) > bound)
    throw VqUsageError(what + " is out of range: " + text);
  return v;
}

// Exactly one comma is accepted. a is assigned before the second half is parsed, so it may already
// have changed when b's text throws.
void vqParsePair(const std::string& text, const std::string& what, double& a, double& b) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
    throw VqUsageError(what + " must be two numbers X,Y, not \"" + text + "\"");
  a = vqParseNumber(text.substr(0, comma), what);
  b = vqParseNumber(text.substr(comma + 1), what);
}

void vqParseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find_first_of("xX");
  auto digits = [](const std::string& s) {
    // Five digits at most keeps std::stoi from overflowing; 100000 therefore gets the format
    // message, not the range one.
    return !s.empty() && s.size() <= 5 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  const std::string ws = x == std::string::npos ? std::string() : text.substr(0, x);
  const std::string hs = x == std::string::npos ? std::string() : text.substr(x + 1);
  if (!digits(ws) || !digits(hs))
    throw VqUsageError("--size must be WIDTHxHEIGHT in pixels, not \"" + text + "\"");
  w = std::stoi(ws);
  h = std::stoi(hs);
  if (w < 1 || h < 1 || w > 20000 || h > 20000)
    throw VqUsageError("--size must be between 1x1 and 20000x20000 pixels, not " + text);
}

double vqParseZoom(const std::string& text) {
  const double z = vqParseNumber(text, "--zoom");
  if (!(z > 0) || z > 1e9)
    throw VqUsageError("--zoom must be a positive magnification, not " + text);
  return z;
}

OdUInt32 vqParseColour(const std::string& text, const std::string& what) {
  std::string t = text;
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  if (t == "white") return 0xFFFFFF;
  if (t == "black") return 0x000000;
  if (t.size() == 7 && t[0] == '#' &&
      t.find_first_not_of("0123456789abcdef", 1) == std::string::npos)
    return static_cast<OdUInt32>(std::stoul(t.substr(1), nullptr, 16));
  // With no first comma, c2 becomes npos too, so the search never starts from npos + 1.
  const size_t c1 = t.find(','), c2 = c1 == std::string::npos ? c1 : t.find(',', c1 + 1);
  if (c2 != std::string::npos && t.find(',', c2 + 1) == std::string::npos) {
    const std::string parts[3] = {t.substr(0, c1), t.substr(c1 + 1, c2 - c1 - 1), t.substr(c2 + 1)};
    OdUInt32 rgb = 0;
    bool ok = true;
    for (const std::string& p : parts) {
      ok = ok && !p.empty() && p.size() <= 3 &&
           p.find_first_not_of("0123456789") == std::string::npos;
      // Once a part fails, std::stoul is no longer called, as it would throw its own exception on
      // an empty part.
      const unsigned long v = ok ? std::stoul(p) : 0;
      ok = ok && v <= 255;
      // Red ends up highest: "255,128,0" gives 0xFF8000.
      rgb = (rgb << 8) | static_cast<OdUInt32>(v);
    }
    if (ok) return rgb;
  }
  throw VqUsageError(what + " must be white, black, #RRGGBB or R,G,B, not \"" + text + "\"");
}

// Case matters here, unlike in colour names: "On" is refused.
bool vqParseOnOff(const std::string& text, const std::string& what) {
  if (text == "on" || text == "yes" || text == "true" || text == "1") return true;
  if (text == "off" || text == "no" || text == "false" || text == "0") return false;
  throw VqUsageError(what + " must be on or off, not \"" + text + "\"");
}

int vqParseLockWait(const std::string& text) {
  if (text.empty()) return static_cast<int>(OdDbFileLock::kDefaultWaitMs);
  const double seconds = vqParseNumber(text, "--lock-wait");
  if (!(seconds >= 0) || seconds > 3600)
    throw VqUsageError("--lock-wait must be a number of seconds from 0 to 3600, not " + text);
  // Seconds become whole milliseconds, cut toward zero: 1.5 gives 1500 and 0.0005 gives 0.
  return static_cast<int>(seconds * 1000);
}
