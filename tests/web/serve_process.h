// vqnote serve as a child process of a test: started on a free port of the loopback address with
// a copy of the demo drawing, stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace vqweb {

// Runs vqnote with the arguments and waits; the exit code (-1 for a crash, -2 when it was
// still running after timeoutMs and was killed).
int runVqnote(const std::vector<std::string>& args, int timeoutMs = 60000,
              const std::vector<std::pair<std::string, std::string>>& env = {});

std::string readFile(const std::string& path);

class ServeProcess {
 public:
  // Makes the demo drawing in a directory of its own and serves it (as DXF when asked), with
  // these settings added to the server's environment.
  explicit ServeProcess(bool asDxf = false,
                        const std::vector<std::pair<std::string, std::string>>& env = {});
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  bool started() const { return m_port > 0; }
  int port() const { return m_port; }
  const std::string& dir() const { return m_dir; }
  const std::string& drawing() const { return m_drawing; }
  // The token, read from the page as the browser gets it.
  const std::string& token() const { return m_token; }
  pid_t pid() const { return m_pid; }
  // Whether the server process is still running.
  bool running();
  // Sends a signal and waits for the exit (at most the given milliseconds): the exit code, or
  // -1 when it did not end.
  int stop(int signal, int waitMs = 5000);
  // Serves the same drawing again, on a new free port, once the server has ended (as after a
  // crash); false when it is still running or the new one did not start.
  bool serveAgain(const std::vector<std::pair<std::string, std::string>>& env = {});

 private:
  void launch(const std::vector<std::pair<std::string, std::string>>& env);

  std::string m_dir, m_drawing, m_token;
  pid_t m_pid = -1;
  int m_port = 0;
};

// A connection to the server made by hand, from a chosen address of the loopback network (the
// server tells clients apart by address), for bytes no HTTP client would send.
class RawConnection {
 public:
  RawConnection(int port, const std::string& from = "127.0.0.1");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return m_fd >= 0; }
  // Sends everything; false when the connection would not take it.
  bool send(const std::string& bytes);
  // No more bytes from this side.
  void endSending();
  // Reads until the next answer has come (its head, and its body when it gives a length), the
  // connection ends or the time is up: the status of the answer, 0 when there was none. What
  // came is in received().
  int status(int timeoutMs = 5000);
  // Whether the server has written or closed anything within the time (a connection that is
  // still waiting for the rest of its request has neither).
  bool heardFrom(int waitMs);
  const std::string& received() const { return m_received; }

 private:
  bool readUntil(size_t size, std::chrono::steady_clock::time_point end);

  int m_fd = -1;
  std::string m_received;
  size_t m_at = 0;  // where the next answer starts
};

}  // namespace vqweb
