// vqnote serve as a child process of a test.
#include "serve_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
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

// Everything the child needs is built before the fork, since the test may have threads and the
// child of such a process can rely on few calls before exec. The parent gets the child's pid, or
// -1 when fork fails; a failed exec shows up only later, as exit code 127.
pid_t spawn(const std::vector<std::string>& args, int outFd,
            const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::vector<char*> argv;
  std::string exe = VQNOTE_EXE;
  argv.push_back(exe.data());
  std::vector<std::string> copy = args;
  // argv points into these strings, so `copy` and `exe` must stay unchanged until execve has run.
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment of the test, the settings replacing what they name; made before the fork.
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    bool replaced = false;
    // The "=" keeps a setting A from also dropping a variable AB: "AB=1" does not start with "A=".
    for (const auto& s : env) replaced = replaced || var.rfind(s.first + "=", 0) == 0;
    if (!replaced) vars.push_back(var);
  }
  for (const auto& s : env) vars.push_back(s.first + "=" + s.second);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Standard output goes to the pipe when one is given, else nowhere.
    const int out = outFd >= 0 ? outFd : open("/dev/null", O_WRONLY);
    if (out >= 0) dup2(out, 1);
    execve(exe.c_str(), argv.data(), envp.data());
    // _exit skips the exit handlers and stream buffers the child inherited from the test, which
    // exit would run and flush a second time.
    _exit(127);
  }
  return pid;
}

int exitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Polls every 10 ms and counts the sleeps, not the clock, so the real limit is somewhat longer
// than timeoutMs. -1 also stands for a failed fork or wait.
int runVqnote(const std::vector<std::string>& args, int timeoutMs,
              const std::vector<std::pair<std::string, std::string>>& env) {
  const pid_t pid = spawn(args, -1, env);
  if (pid < 0) return -1;
  for (int waited = 0;; waited += 10) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return exitCodeOf(status);
    if (r < 0) return -1;
    if (waited >= timeoutMs) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this wait ends soon; it reaps the child, which would
      // otherwise stay a zombie.
      waitpid(pid, nullptr, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Reads to the end without asking for a size, so it also works on /proc files, which report size
// 0. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each early return leaves m_port at 0, which started() reports as false. m_dir is set before the
// first command runs, so the destructor removes the directory after a failure too.
ServeProcess::ServeProcess(bool asDxf,
                           const std::vector<std::pair<std::string, std::string>>& env) {
  char tmpl[] = "/tmp/vqnote-serve-test-XXXXXX";
  if (!mkdtemp(tmpl)) return;
  m_dir = tmpl;
  if (runVqnote({"-q", "demo", "--out", m_dir}) != 0) return;
  m_drawing = m_dir + "/demo.vqd";
  if (asDxf) {
    if (runVqnote({"-q", "dxf", m_drawing, "-o", m_dir + "/demo.dxf"}) != 0) return;
    m_drawing = m_dir + "/demo.dxf";
  }

  launch(env);
}

// running() also reaps a server that has ended. Port and token are cleared first, so a failed
// launch cannot leave the old ones showing.
bool ServeProcess::serveAgain(const std::vector<std::pair<std::string, std::string>>& env) {
  if (running()) return false;
  m_port = 0;
  m_token.clear();
  launch(env);
  return started();
}

void ServeProcess::launch(const std::vector<std::pair<std::string, std::string>>& env) {
  int fds[2];
  if (pipe(fds) != 0) return;
  m_pid = spawn({"serve", m_drawing, "--port", "0", "--quiet"}, fds[1], env);
  // With the parent's write end open, read would never see the end of the pipe, and a server that
  // exits early would hang the loop below.
  close(fds[1]);
  // The address line: "vqnote serve: FILE at http://127.0.0.1:PORT/".
  std::string out;
  char buf[256];
  const std::regex address("http://127\\.0\\.0\\.1:([0-9]+)/");
  std::smatch m;
  while (!std::regex_search(out, m, address)) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (!std::regex_search(out, m, address)) return;
  m_port = std::atoi(m[1].str().c_str());

  httplib::Client client("127.0.0.1", m_port);
  const auto page = client.Get("/");
  const std::regex token("name=\"vq-token\" content=\"([0-9a-f]+)\"");
  std::smatch t;
  // Without a page or a match the token stays empty, though started() is already true.
  if (page && std::regex_search(page->body, t, token)) m_token = t[1];
}

bool ServeProcess::running() {
  if (m_pid <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(m_pid, &status, WNOHANG);
  if (r == m_pid) {
    // Once reaped, the pid may be given to another process, so it is forgotten before anything can
    // signal it.
    m_pid = -1;
    return false;
  }
  return true;
}

// -1 also means there was no process or that a signal killed it. After a timeout m_pid is kept, so
// stop() can be called again; signal 0 sends nothing and only waits.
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

// The server is killed and reaped before its directory goes, so it cannot write there during the
// removal. The error code keeps remove_all from throwing on a file system error.
ServeProcess::~ServeProcess() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  std::error_code ec;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

}  // namespace vqweb

namespace vqweb {

RawConnection::RawConnection(int port, const std::string& from) {
  m_fd = socket(AF_INET, SOCK_STREAM, 0);
  if (m_fd < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &a.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<unsigned short>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  // The port in `a` is 0, so the system picks a free source port while the address stays the
  // chosen one.
  if (bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(m_fd);
    m_fd = -1;
  }
}

RawConnection::~RawConnection() {
  if (m_fd >= 0) close(m_fd);
}

bool RawConnection::send(const std::string& bytes) {
  size_t at = 0;
  while (m_fd >= 0 && at < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end the test
    // process. One call may take only part of the bytes, hence the loop.
    const ssize_t n = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return m_fd >= 0;
}

void RawConnection::endSending() {
  if (m_fd >= 0) shutdown(m_fd, SHUT_WR);
}

// Reads until there are `size` bytes or, with size 0, until the next answer's head is whole.
bool RawConnection::readUntil(size_t size, std::chrono::steady_clock::time_point end) {
  for (;;) {
    // The buffer is checked before the clock, so bytes already received count even when the time
    // is up.
    if (size > 0 ? m_received.size() >= size
                 : m_received.find("\r\n\r\n", m_at) != std::string::npos)
      return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (m_fd < 0 || left <= 0) return false;
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buf[4096];
    const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    m_received.append(buf, static_cast<size_t>(n));
  }
}

// Both reads share one deadline. With m_at 0, a head of 100 bytes and Content-Length 20, it reads
// up to byte 120 and the next call starts there.
int RawConnection::status(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  if (!readUntil(0, end)) return 0;
  const size_t headEnd = m_received.find("\r\n\r\n", m_at) + 4;
  const std::string head = m_received.substr(m_at, headEnd - m_at);
  if (head.compare(0, 9, "HTTP/1.1 ") != 0 || head.size() < 12) return 0;
  const int status = std::atoi(head.substr(9, 3).c_str());
  size_t length = 0;
  std::smatch m;
  // An answer without a length counts as having no body, so after "100 Continue" the next call
  // finds the final answer right behind it.
  if (std::regex_search(head, m, std::regex("\r\nContent-Length: ([0-9]+)\r\n", std::regex::icase)))
    length = std::stoul(m[1].str());
  readUntil(headEnd + length, end);
  // A body cut short still yields its status; the minimum keeps m_at within the bytes received.
  m_at = std::min(m_received.size(), headEnd + length);
  return status;
}

// Takes nothing from the socket, so status() can still read the answer. A missing connection or a
// poll error counts as heard.
bool RawConnection::heardFrom(int waitMs) {
  if (m_fd < 0) return true;
  pollfd p{m_fd, POLLIN, 0};
  return poll(&p, 1, waitMs) != 0;
}

}  // namespace vqweb
