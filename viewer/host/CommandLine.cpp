// The command line: formatted printing, the capture buffer for tests, standard output for
// the viewer program.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "HostState.h"

using namespace vqhost_detail;

void vqHostPrint(const OdString& text) {
  HostState& s = state();
  if (s.capture) s.captured += text.str();
  if (s.toStdout) {
    // Buffered: a listing of many notes is many prints. Whoever writes to standard error
    // flushes standard output first, so that the two keep their order in a shared stream.
    const std::string utf8 = text.toUtf8();
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  }
}

int yxutPrintf(const OdChar* fmt, ...) {
  if (!fmt) return RTREJ;
  va_list args;
  va_start(args, fmt);
  const OdString text = odFormatV(fmt, args);
  va_end(args);
  vqHostPrint(text);
  return RTNORM;
}

void vqHostSetCaptureOutput(bool on) {
  state().capture = on;
}
void vqHostSetPrintToStdout(bool on) {
  state().toStdout = on;
}
OdString vqHostCapturedOutput() {
  return OdString(state().captured);
}
void vqHostClearCapturedOutput() {
  state().captured.clear();
}
