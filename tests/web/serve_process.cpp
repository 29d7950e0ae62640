// vqnote serve as a child process of a test.
#include "serve_process.h"

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace vqweb {

namespace {

// Returns at once with the child's pid, or -1 when fork fails; the caller has to reap the child
// with waitpid.
pid_t spawn(const std::vector<std::string>& args, int outFd) {
  std::vector<char*> argv;
  std::string exe = VQNOTE_EXE;
  argv.push_back(exe.data());
  // execv takes pointers to writable characters, hence the copy. It is complete before the
  // pointers are taken and must outlive the call.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Standard output goes to the pipe when one is given, else nowhere.
    const int out = outFd >= 0 ? outFd : open("/dev/null", O_WRONLY);
    if (out >= 0) dup2(out, 1);
    execv(exe.c_str(), argv.data());
    // Reached only when execv fails. _exit ends the child without running the exit handlers or
    // flushing the stream buffers it inherited from the test program.
    _exit(127);
  }
  return pid;
}

int exitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runVqnote(const std::vector<std::string>& args, int timeoutMs) {
  const pid_t pid = spawn(args, -1);
  if (pid < 0) return -1;
  for (int waited = 0;; waited += 10) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return exitCodeOf(status);
    if (r < 0) return -1;
    if (waited >= timeoutMs) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so that no zombie is left behind.
      waitpid(pid, nullptr, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A step that fails returns early with m_port still 0, which is how started() reports it; whatever
// exists by then is left to the destructor.
ServeProcess::ServeProcess(bool asDxf) {
  char tmpl[] = "/tmp/vqnote-serve-test-XXXXXX";
  if (!mkdtemp(tmpl)) return;
  m_dir = tmpl;
  if (runVqnote({"-q", "demo", "--out", m_dir}) != 0) return;
  m_drawing = m_dir + "/demo.vqd";
  if (asDxf) {
    if (runVqnote({"-q", "dxf", m_drawing, "-o", m_dir + "/demo.dxf"}) != 0) return;
    m_drawing = m_dir + "/demo.dxf";
  }

  int fds[2];
  if (pipe(fds) != 0) return;
  m_pid = spawn({"serve", m_drawing, "--port", "0", "--quiet"}, fds[1]);
  // The parent must give up its write end: with it open, read() would never report the end of the
  // pipe if the server exited before printing its address.
  close(fds[1]);
  // The address line: "vqnote serve: FILE at http://127.0.0.1:PORT/".
  std::string out;
  char buf[256];
  const std::regex address("http://127\\.0\\.0\\.1:([0-9]+)/");
  std::smatch m;
  while (!std::regex_search(out, m, address)) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    // The address may arrive split over several reads, so the search runs over all the text so
    // far.
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (!std::regex_search(out, m, address)) return;
  m_port = std::atoi(m[1].str().c_str());

  httplib::Client client("127.0.0.1", m_port);
  const auto page = client.Get("/");
  const std::regex token("name=\"vq-token\" content=\"([0-9a-f]+)\"");
  std::smatch t;
  if (page && std::regex_search(page->body, t, token)) m_token = t[1];
}

bool ServeProcess::running() {
  if (m_pid <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(m_pid, &status, WNOHANG);
  if (r == m_pid) {
    // The pid is reaped and the system may reuse it, so it is forgotten before anything can signal
    // it again.
    m_pid = -1;
    return false;
  }
  return true;
}

// With waitMs 600 it polls 31 times, at 0, 20, ... 600. After a timeout m_pid is kept, so stop()
// can be called again.
int ServeProcess::stop(int signal, int waitMs) {
  if (m_pid <= 0) return -1;
  kill(m_pid, signal);
  for (int waited = 0; waited <= waitMs; waited += 20) {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return exitCodeOf(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

ServeProcess::~ServeProcess() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

}  // namespace vqweb
