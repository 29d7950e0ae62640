// The front of vqnote serve's HTTP server. cpp-httplib reads a request as it parses it, with no
// bound on a chunked body and no bound on the time a whole request may take, on a fixed number
// of worker threads; a slow or endless request holds a worker for as long as it likes. Here
// every connection has a thread of its own, and a request is read whole, within bounds (its
// head, its body whatever its framing, the time it takes to arrive), before cpp-httplib parses
// and routes the bytes. What breaks a bound is answered here (408, 413, 431, ...) and the
// connection closed. Connections are counted per client address and in all: at either cap a
// new connection makes the connection that has waited longest for its request give way (of
// that client, or of the client holding the most), so that slow clients cannot lock others out.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <vector>

struct VqHttpLimits {
  std::size_t maxHead = 16 * 1024;  // the request line and the header fields
  std::size_t maxBody = 64 * 1024;  // the body, after its chunked framing is taken off
  // The chunked framing a body may carry beyond the body itself (its size lines and line ends).
  std::size_t maxFraming = 16 * 1024;
  // The time a whole request has to arrive, counted from when the connection is ready for it;
  // the same for the client to take a whole answer.
  int requestMs = 10000;
  int maxPerClient = 32;
  int maxConnections = 128;
  std::size_t maxRequestsPerConnection = 1000;
};

// Finds where the requests in a connection's bytes end, and refuses what breaks the limits or
// cannot be framed without guessing. The bytes may come in pieces of any size; each byte is
// looked at a bounded number of times.
class VqRequestReader {
 public:
  enum class State { kNeedMore, kComplete, kRefused };

  explicit VqRequestReader(const VqHttpLimits& limits) : m_limits(limits) {}

  // Takes more bytes of the connection.
  State add(const char* data, std::size_t size);
  State state() const { return m_state; }
  // Whether no byte of the next request has come yet.
  bool empty() const { return m_buf.empty(); }
  // True once per request, when its head is read and the client waits for "100 Continue"
  // before it sends the body.
  bool wantsContinue();
  // A refused request: the status to answer and why, in words for the page.
  int status() const { return m_status; }
  const std::string& reason() const { return m_reason; }
  // The complete request, as cpp-httplib is to read it (an Expect that was answered here taken
  // out, and the codings the client accepts for the answer narrowed to gzip: see
  // parseHead); reading goes on with the bytes that followed it.
  std::string take();

 private:
  enum class Phase { kHead, kBody, kChunkSize, kChunkData, kChunkEnd, kLastChunkEnd, kDone };
  State parse();
  State parseHead(std::size_t headEnd);
  State refuse(int status, const char* reason);

  VqHttpLimits m_limits;
  std::string m_buf;
  State m_state = State::kNeedMore;
  Phase m_phase = Phase::kHead;
  std::size_t m_pos = 0;   // what is read of m_buf
  std::size_t m_scan = 0;  // where the search for the head's end goes on
  std::size_t m_headEnd = 0;
  std::size_t m_left = 0;  // bytes of the body, or of the chunk, still to come
  std::size_t m_body = 0;  // body bytes so far, framing taken off
  std::size_t m_framing = 0;
  bool m_continue = false;
  bool m_continueAsked = false;
  bool m_gzip = false;                                     // the client takes gzip answers
  std::vector<std::pair<std::size_t, std::size_t>> m_cut;  // header lines to take out
  int m_status = 0;
  std::string m_reason;
};

class VqHttpServer : public httplib::Server {
 public:
  explicit VqHttpServer(const VqHttpLimits& limits);
  ~VqHttpServer() override;

  // After binding: connections that come in a burst wait to be accepted instead of being
  // dropped (cpp-httplib listens with room for five).
  void widenBacklog();

  // The headers that the front's own answers carry, as the server's other answers do.
  void setFrontHeaders(const httplib::Headers& headers) { m_frontHeaders = headers; }

  // One connection's bytes, answered as the server answers them, without a socket: everything
  // written back. The bytes end the connection; a request cut short by the end is dropped, as
  // when a client goes away.
  std::string answer(const std::string& bytes);

  // A refusal as the front writes it: the status line, the headers and a JSON body naming why.
  std::string refusalText(int status, const std::string& reason) const;

  class Transport;
  struct Connection;

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Reads and answers requests until the connection ends.
  void serve(Transport& transport, Connection& c);
  void refuseAndLinger(Transport& transport, Connection& c, int status, const std::string& why);

  // The registry of open connections, and the caps.
  bool admit(Connection& c);
  void leave(Connection& c);
  bool evictOldestWaiting(const std::string* client);
  void setWaiting(Connection& c, bool waiting);
  void closeAll();
  friend class VqConnectionThreads;

  VqHttpLimits m_limits;
  httplib::Headers m_frontHeaders;
  std::mutex m_mutex;
  std::condition_variable m_idle;
  std::list<Connection*> m_connections;
  int m_threads = 0;  // connection threads that have not ended
  bool m_closing = false;
};
