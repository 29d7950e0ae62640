// vqnote serve as a child process of a test: started on a free port of the loopback address with
// a copy of the demo drawing, stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vqweb {

// Runs vqnote with the arguments and waits; the exit code (-1 for a crash, -2 when it was
// still running after timeoutMs and was killed).
int runVqnote(const std::vector<std::string>& args, int timeoutMs = 60000);

std::string readFile(const std::string& path);

class ServeProcess {
 public:
  // Makes the demo drawing in a directory of its own and serves it (as DXF when asked).
  explicit ServeProcess(bool asDxf = false);
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  bool started() const { return m_port > 0; }
  int port() const { return m_port; }
  const std::string& dir() const { return m_dir; }
  const std::string& drawing() const { return m_drawing; }
  // The token, read from the page as the browser gets it.
  const std::string& token() const { return m_token; }
  // Whether the server process is still running.
  bool running();
  // Sends a signal and waits for the exit (at most the given milliseconds): the exit code, or
  // -1 when it did not end.
  int stop(int signal, int waitMs = 5000);

 private:
  std::string m_dir, m_drawing, m_token;
  pid_t m_pid = -1;
  int m_port = 0;
};

}  // namespace vqweb
