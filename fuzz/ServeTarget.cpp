// serve  the bytes of one connection to vqnote serve, answered by its own request handling
//        (the bounded reader in front and cpp-httplib's parsing and routing behind it) for the
//        demo drawing, with the run's token and address fixed (VqServeHarness) so that inputs
//        reach every request. Each input starts from the same drawing. Whatever the bytes: the
//        answers are HTTP, the token is handed out only inside the page, and a drawing the
//        server saved opens again.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Cli.h"
#include "Commands.h"
#include "FuzzTargets.h"
#include "Serve.h"
#include "Session.h"
#include "VqHost.h"

namespace vqfuzz {

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) broken("serve", "cannot write the drawing to serve at " + path);
}

// The demo drawing, made once in a folder of its own (removed at exit); each input gets a
// fresh copy of it.
struct Drawing {
  std::string dir, file, bytes;
  Drawing() {
    // In memory where the system offers it: saves flush the file to its disk.
    std::error_code ec;
    std::string tmpl = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    tmpl += "/vqnote-fuzz-serve-XXXXXX";
    if (!mkdtemp(&tmpl[0])) broken("serve", "no temporary folder");
    dir = tmpl;
    vqSetQuiet(true);
    VqModuleChoice module;
    module.path = VQ_FUZZ_MODULE_PATH;
    // The demo lists what it made on standard output: not wanted here.
    std::fflush(stdout);
    const int saved = dup(1), null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    const int made = vqDemo(dir, module);
    std::fflush(stdout);
    if (saved >= 0) dup2(saved, 1);
    if (saved >= 0) close(saved);
    if (null >= 0) close(null);
    if (made != 0) broken("serve", "the demo drawing was not made");
    file = dir + "/demo.vqd";
    bytes = readAll(file);
    if (bytes.empty()) broken("serve", "the demo drawing is empty");
  }
  ~Drawing() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

int serveRequests(const std::uint8_t* data, std::size_t size) {
  // One session for every input, never ended: ending it would unload the markup library, whose
  // coverage counters the fuzzer goes on reading. It comes first, so that the demo's own
  // session only borrows the library.
  static VqSession* pSession = [] {
    VqSessionOptions o;
    o.modulePath = VQ_FUZZ_MODULE_PATH;
    return new VqSession(o);
  }();
  static Drawing drawing;
  static const VqHostView initialView = [] {
    vqHostSetPrintToStdout(false);
    return vqHostGetView();
  }();

  // The drawing as it was, when the last input saved over it.
  static bool saved = false;
  if (saved) writeAll(drawing.file, drawing.bytes);
  vqHostSetView(initialView);
  pSession->openDrawing(drawing.file);
  std::string out;
  {
    VqServeHarness harness(*pSession, drawing.file);
    out = harness.answer(std::string(reinterpret_cast<const char*>(data), size));
  }
  // A drawing the server saved is whole.
  saved = readAll(drawing.file) != drawing.bytes;
  if (saved) {
    try {
      pSession->openDrawing(drawing.file);
    } catch (const std::exception& e) {
      broken("serve", std::string("a drawing the server saved does not open: ") + e.what());
    }
  }
  pSession->closeDrawing();

  // Whatever came in, what goes out is HTTP answers.
  if (!out.empty() &&
      (out.compare(0, 9, "HTTP/1.1 ") != 0 || out.size() < 12 || out[9] < '1' || out[9] > '5'))
    broken("serve", "an answer that is not HTTP: " + out.substr(0, 40));
  // The token goes out only in the page, where the page's script reads it (or where a refusal
  // names what the request itself sent).
  const std::string token = VqServeHarness::kToken;
  const std::string in(reinterpret_cast<const char*>(data), size);
  if (count(out, token) >
      count(out, "name=\"vq-token\" content=\"" + token + "\"") + count(in, token))
    broken("serve", "the token was handed out outside the page");
  return 0;
}

}  // namespace vqfuzz
