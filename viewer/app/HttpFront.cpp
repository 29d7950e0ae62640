// The front of vqnote serve's HTTP server: bounded reading of whole requests, a thread and a
// place in the registry for every connection.
#include "HttpFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <system_error>
#include <thread>

namespace {

typedef std::chrono::steady_clock Clock;

// A chunk size line: the size in hexadecimal and its extensions, which nothing here reads.
const std::size_t kMaxChunkLine = 1024;

const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

bool sameWord(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// A character of a header field's name.
bool tokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* statusText(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 417:
      return "Expectation Failed";
    case 431:
      return "Request Header Fields Too Large";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

std::string jsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Whether an Accept-Encoding value offers gzip: a "gzip" (or "x-gzip") or "*" entry whose
// weight, when given, is above zero.
bool offersGzip(const std::string& value) {
  std::size_t at = 0;
  while (at <= value.size()) {
    std::size_t end = value.find(',', at);
    if (end == std::string::npos) end = value.size();
    std::string entry = value.substr(at, end - at);
    at = end + 1;
    std::string name = entry.substr(0, entry.find(';'));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    while (!name.empty() && (name[0] == ' ' || name[0] == '\t')) name.erase(0, 1);
    if (!sameWord(name, "gzip") && !sameWord(name, "x-gzip") && name != "*") continue;
    const std::size_t q = entry.find("q=");
    if (q == std::string::npos) return true;
    char* stop = nullptr;
    const double weight = std::strtod(entry.c_str() + q + 2, &stop);
    if (stop != entry.c_str() + q + 2 && weight > 0) return true;
  }
  return false;
}

int msUntil(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 1000000 ? 1000000 : static_cast<int>(left);
}

}  // namespace

// ---- The reader ---------------------------------------------------------------------------

VqRequestReader::State VqRequestReader::refuse(int status, const char* reason) {
  m_status = status;
  m_reason = reason;
  m_state = State::kRefused;
  return m_state;
}

VqRequestReader::State VqRequestReader::add(const char* data, std::size_t size) {
  if (m_state == State::kRefused) return m_state;
  m_buf.append(data, size);
  if (m_state == State::kComplete) return m_state;
  m_state = parse();
  return m_state;
}

bool VqRequestReader::wantsContinue() {
  if (!m_continue || m_continueAsked || m_phase == Phase::kHead || m_state != State::kNeedMore)
    return false;
  m_continueAsked = true;
  return true;
}

std::string VqRequestReader::take() {
  if (m_state != State::kComplete) return std::string();
  std::string out;
  std::size_t at = 0;
  for (const auto& cut : m_cut) {
    out.append(m_buf, at, cut.first - at);
    at = cut.second;
  }
  out.append(m_buf, at, m_pos - at);
  if (m_gzip) out.insert(out.find("\r\n") + 2, "Accept-Encoding: gzip\r\n");
  m_buf.erase(0, m_pos);
  m_state = State::kNeedMore;
  m_phase = Phase::kHead;
  m_pos = m_scan = m_headEnd = m_left = m_body = m_framing = 0;
  m_continue = m_continueAsked = m_gzip = false;
  m_cut.clear();
  m_state = parse();
  return out;
}

// One switch over the phases of a request (head, body or chunk data, chunk size, chunk end),
// so that every framing rule and bound reads in the order the bytes arrive; split into
// functions, each phase would need the whole reader's state handed to it.
VqRequestReader::State VqRequestReader::parse() {
  for (;;) {
    const std::size_t avail = m_buf.size() - m_pos;
    switch (m_phase) {
      case Phase::kHead: {
        // Empty lines before a request (some clients end a body with one) are dropped.
        std::size_t blank = 0;
        while (blank + 1 < m_buf.size() && m_buf[blank] == '\r' && m_buf[blank + 1] == '\n')
          blank += 2;
        if (blank > 0) {
          m_buf.erase(0, blank);
          m_scan = 0;
        }
        const std::size_t at = m_buf.find("\r\n\r\n", m_scan >= 3 ? m_scan - 3 : 0);
        if (at == std::string::npos || at + 4 > m_limits.maxHead) {
          if (m_buf.size() > m_limits.maxHead)
            return refuse(431, "the request's header is too large");
          m_scan = m_buf.size();
          return State::kNeedMore;
        }
        const State s = parseHead(at + 4);
        if (s == State::kRefused) return s;
        continue;
      }
      case Phase::kBody:
      case Phase::kChunkData: {
        const std::size_t n = std::min(avail, m_left);
        m_pos += n;
        m_left -= n;
        if (m_left > 0) return State::kNeedMore;
        m_phase = m_phase == Phase::kBody ? Phase::kDone : Phase::kChunkEnd;
        continue;
      }
      case Phase::kChunkSize: {
        const std::size_t window = std::min(avail, kMaxChunkLine + 2);
        const char* line = m_buf.data() + m_pos;
        const char* end = nullptr;
        for (std::size_t i = 0; i + 1 < window; ++i)
          if (line[i] == '\r' && line[i + 1] == '\n') {
            end = line + i;
            break;
          }
        if (!end) {
          if (avail >= kMaxChunkLine + 2) return refuse(400, "a chunk size line is too long");
          return State::kNeedMore;
        }
        const char* p = line;
        while (p < end && *p == '0') ++p;
        std::size_t size = 0;
        bool huge = false;
        const char* digits = p;
        for (; p < end && hexDigit(*p) >= 0; ++p) {
          if (p - digits >= 15)
            huge = true;
          else
            size = size * 16 + static_cast<std::size_t>(hexDigit(*p));
        }
        if (p == line) return refuse(400, "a chunk size that is not a number");
        // What follows the size: extensions, after optional blanks and a semicolon.
        const char* q = p;
        while (q < end && (*q == ' ' || *q == '\t')) ++q;
        if (q < end && *q != ';') return refuse(400, "a chunk size that is not a number");
        for (; q < end; ++q)
          if ((static_cast<unsigned char>(*q) < 0x20 && *q != '\t') || *q == 0x7f)
            return refuse(400, "a chunk size line that is not well formed");
        m_framing += static_cast<std::size_t>(end - line) + 2;
        m_pos += static_cast<std::size_t>(end - line) + 2;
        if (huge || size > m_limits.maxBody - m_body)
          return refuse(413, "the request body is too large");
        if (size == 0) {
          m_phase = Phase::kLastChunkEnd;
        } else {
          m_framing += 2;
          m_body += size;
          m_left = size;
          m_phase = Phase::kChunkData;
        }
        // Many small chunks: the framing is bounded as well as the body.
        if (m_framing > m_limits.maxFraming) return refuse(413, "the request body is too large");
        continue;
      }
      case Phase::kChunkEnd:
      case Phase::kLastChunkEnd: {
        if (avail < 2) return State::kNeedMore;
        if (m_buf.compare(m_pos, 2, "\r\n") != 0)
          return refuse(400, m_phase == Phase::kChunkEnd
                                 ? "a chunk does not end where its size says"
                                 : "trailer fields after a chunked body are not taken");
        m_pos += 2;
        m_phase = m_phase == Phase::kChunkEnd ? Phase::kChunkSize : Phase::kDone;
        continue;
      }
      case Phase::kDone:
        return State::kComplete;
    }
  }
}

VqRequestReader::State VqRequestReader::parseHead(std::size_t headEnd) {
  const char* h = m_buf.data();
  // Lines end in CR LF and nowhere else; a NUL, a lone CR or a lone LF could be read as
  // another line by another reader of the same bytes.
  for (std::size_t i = 0; i < headEnd; ++i) {
    const char c = h[i];
    if (c == '\0') return refuse(400, "the request's header is not well formed");
    if (c == '\r' && (i + 1 >= headEnd || h[i + 1] != '\n'))
      return refuse(400, "the request's header is not well formed");
    if (c == '\n' && (i == 0 || h[i - 1] != '\r'))
      return refuse(400, "the request's header is not well formed");
  }
  std::size_t lineStart = m_buf.find("\r\n");
  if (lineStart == 0) return refuse(400, "the request's header is not well formed");
  lineStart += 2;
  int lengths = 0, codings = 0;
  std::string length, coding;
  while (lineStart + 2 < headEnd) {
    const std::size_t lineEnd = m_buf.find("\r\n", lineStart);
    const char* line = h + lineStart;
    const std::size_t size = lineEnd - lineStart;
    // A line that continues the one before (obsolete folding) is not taken.
    if (line[0] == ' ' || line[0] == '\t')
      return refuse(400, "the request's header is not well formed");
    std::size_t colon = 0;
    while (colon < size && line[colon] != ':') {
      if (!tokenChar(line[colon])) return refuse(400, "the request's header is not well formed");
      ++colon;
    }
    if (colon == 0 || colon == size) return refuse(400, "the request's header is not well formed");
    std::size_t v = colon + 1, e = size;
    while (v < e && (line[v] == ' ' || line[v] == '\t')) ++v;
    while (e > v && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
    const std::string name(line, colon), value(line + v, e - v);
    if (sameWord(name, "content-length")) {
      ++lengths;
      length = value;
    } else if (sameWord(name, "transfer-encoding")) {
      ++codings;
      coding = value;
    } else if (sameWord(name, "content-encoding")) {
      if (!sameWord(value, "identity"))
        return refuse(415, "a compressed request body is not taken");
    } else if (sameWord(name, "accept-encoding")) {
      // cpp-httplib compresses an answer with the best coding the client names, and brotli at
      // its highest quality (the library's setting) takes about a hundred times as long as
      // drawing the frame it compresses: answers go out with gzip at most.
      m_gzip = m_gzip || offersGzip(value);
      m_cut.emplace_back(lineStart, lineEnd + 2);
    } else if (sameWord(name, "expect")) {
      if (!sameWord(value, "100-continue"))
        return refuse(417, "an expectation this server does not meet");
      // Answered here, before the body is read; cpp-httplib must not answer it again.
      m_continue = true;
      m_cut.emplace_back(lineStart, lineEnd + 2);
    }
    lineStart = lineEnd + 2;
  }
  if (lengths > 1 || codings > 1 || (lengths > 0 && codings > 0))
    return refuse(400, "the request's body length is given more than once");
  m_headEnd = m_pos = headEnd;
  if (codings > 0) {
    if (!sameWord(coding, "chunked")) return refuse(501, "a transfer coding other than chunked");
    m_phase = Phase::kChunkSize;
  } else if (lengths > 0) {
    if (length.empty() || length.size() > 18 ||
        length.find_first_not_of("0123456789") != std::string::npos)
      return refuse(400, "the request's Content-Length is not a number");
    const unsigned long long n = std::stoull(length);
    if (n > m_limits.maxBody) return refuse(413, "the request body is too large");
    m_left = m_body = static_cast<std::size_t>(n);
    m_phase = n > 0 ? Phase::kBody : Phase::kDone;
  } else {
    m_phase = Phase::kDone;
  }
  return State::kNeedMore;
}

// ---- Connections ----------------------------------------------------------------------------

struct VqHttpServer::Connection {
  socket_t fd = INVALID_SOCKET;
  std::string client;
  // Under the server's mutex: whether it waits for a request (else one is being answered), and
  // since when.
  bool waiting = true;
  Clock::time_point since = Clock::now();
  std::atomic<bool> evicted{false};
};

// Where a connection's bytes come from and go to.
class VqHttpServer::Transport {
 public:
  virtual ~Transport() = default;
  // Waits for bytes to read: 1 when there are some (or the end), 0 at the deadline, -1 when
  // the connection failed.
  virtual int waitReadable(Clock::time_point deadline) = 0;
  // What can be read now: the count, 0 at the end, -1 on failure, -2 when nothing is there.
  virtual ssize_t read(char* data, std::size_t size) = 0;
  // Writes everything by the deadline; false when that could not be done.
  virtual bool writeAll(const char* data, std::size_t size, Clock::time_point deadline) = 0;
  // Nothing more will be written.
  virtual void endWriting() {}
  std::string peer = "127.0.0.1", local = "127.0.0.1";
  int peerPort = 0, localPort = 0;
  socket_t fd = INVALID_SOCKET;
};

namespace {

std::string addressText(const sockaddr_storage& a, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  port = 0;
  if (a.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    port = ntohs(in->sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(&a);
    inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    port = ntohs(in->sin6_port);
  }
  return text;
}

class SocketTransport : public VqHttpServer::Transport {
 public:
  explicit SocketTransport(socket_t sock) {
    fd = sock;
    const int flags = fcntl(sock, F_GETFL, 0);
    if (flags >= 0) fcntl(sock, F_SETFL, flags | O_NONBLOCK);
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      peer = addressText(a, peerPort);
    len = sizeof a;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      local = addressText(a, localPort);
  }

  int waitReadable(Clock::time_point deadline) override {
    for (;;) {
      const int ms = msUntil(deadline);
      if (ms <= 0) return 0;
      pollfd p{fd, POLLIN, 0};
      const int r = poll(&p, 1, ms);
      if (r > 0) return 1;
      if (r < 0 && errno != EINTR) return -1;
    }
  }
  ssize_t read(char* data, std::size_t size) override {
    for (;;) {
      const ssize_t n = recv(fd, data, size, 0);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? -2 : -1;
    }
  }
  bool writeAll(const char* data, std::size_t size, Clock::time_point deadline) override {
    while (size > 0) {
      const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
      if (n > 0) {
        data += n;
        size -= static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
      const int ms = msUntil(deadline);
      if (ms <= 0) return false;
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, ms) < 0 && errno != EINTR) return false;
    }
    return true;
  }
  void endWriting() override { shutdown(fd, SHUT_WR); }
};

// The bytes of one connection in memory, handed out in pieces of changing size (as a network
// cuts them); what is written back is kept.
class MemoryTransport : public VqHttpServer::Transport {
 public:
  MemoryTransport(const std::string& in, std::string& out) : m_in(in), m_out(out) {}
  int waitReadable(Clock::time_point) override { return 1; }
  ssize_t read(char* data, std::size_t size) override {
    static const std::size_t pieces[] = {1, 7, 64, 1000, 4096, 16384};
    std::size_t n = pieces[m_reads++ % (sizeof pieces / sizeof pieces[0])];
    n = std::min({n, size, m_in.size() - m_at});
    std::memcpy(data, m_in.data() + m_at, n);
    m_at += n;
    return static_cast<ssize_t>(n);
  }
  bool writeAll(const char* data, std::size_t size, Clock::time_point) override {
    m_out.append(data, size);
    return true;
  }

 private:
  const std::string& m_in;
  std::string& m_out;
  std::size_t m_at = 0, m_reads = 0;
};

// One request, read whole, for cpp-httplib to parse; its answer goes to the connection, which
// has the request deadline's length of time to take it.
class RequestStream : public httplib::Stream {
 public:
  RequestStream(const std::string& request, VqHttpServer::Transport& t, int ms)
      : m_request(request), m_t(t), m_ms(ms) {}
  using httplib::Stream::write;

  bool is_readable() const override { return true; }
  bool is_writable() const override { return !m_failed; }
  ssize_t read(char* ptr, std::size_t size) override {
    const std::size_t n = std::min(size, m_request.size() - m_at);
    std::memcpy(ptr, m_request.data() + m_at, n);
    m_at += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, std::size_t size) override {
    if (m_failed) return -1;
    if (!m_started) {
      m_deadline = Clock::now() + std::chrono::milliseconds(m_ms);
      m_started = true;
    }
    if (!m_t.writeAll(ptr, size, m_deadline)) {
      m_failed = true;
      return -1;
    }
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = m_t.peer;
    port = m_t.peerPort;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = m_t.local;
    port = m_t.localPort;
  }
  socket_t socket() const override { return m_t.fd; }
  bool failed() const { return m_failed; }

 private:
  const std::string& m_request;
  VqHttpServer::Transport& m_t;
  int m_ms;
  std::size_t m_at = 0;
  bool m_started = false, m_failed = false;
  Clock::time_point m_deadline;
};

}  // namespace

// A thread for every connection, so that a connection that waits holds no one else up; the
// registry bounds how many there are.
class VqConnectionThreads : public httplib::TaskQueue {
 public:
  explicit VqConnectionThreads(VqHttpServer& server) : m_server(server) {}

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard<std::mutex> lock(m_server.m_mutex);
      ++m_server.m_threads;
    }
    VqHttpServer& server = m_server;
    try {
      std::thread([&server, fn] {
        fn();
        std::lock_guard<std::mutex> lock(server.m_mutex);
        if (--server.m_threads == 0) server.m_idle.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      {
        std::lock_guard<std::mutex> lock(m_server.m_mutex);
        --m_server.m_threads;
      }
      fn();  // no thread to be had: served here, holding up the next connection meanwhile
    }
  }

  // The server stops: every connection is ended and its thread waited for.
  void shutdown() override {
    m_server.closeAll();
    std::unique_lock<std::mutex> lock(m_server.m_mutex);
    m_server.m_idle.wait(lock, [this] { return m_server.m_threads == 0; });
  }

 private:
  VqHttpServer& m_server;
};

VqHttpServer::VqHttpServer(const VqHttpLimits& limits) : m_limits(limits) {
  new_task_queue = [this] { return new VqConnectionThreads(*this); };
  set_payload_max_length(limits.maxBody);
  // What the answers tell a client about keeping the connection.
  set_keep_alive_max_count(limits.maxRequestsPerConnection);
  set_keep_alive_timeout(std::max(1, limits.requestMs / 1000));
}

VqHttpServer::~VqHttpServer() {
  closeAll();
  std::unique_lock<std::mutex> lock(m_mutex);
  m_idle.wait(lock, [this] { return m_threads == 0; });
}

void VqHttpServer::widenBacklog() {
  const socket_t sock = svr_sock_;
  if (sock != INVALID_SOCKET) ::listen(sock, SOMAXCONN);
}

std::string VqHttpServer::refusalText(int status, const std::string& reason) const {
  const std::string body = "{\"error\":" + jsonText(reason) + "}";
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + statusText(status) + "\r\n";
  for (const auto& h : m_frontHeaders) text += h.first + ": " + h.second + "\r\n";
  text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n";
  return text + body;
}

bool VqHttpServer::process_and_close_socket(socket_t sock) {
  SocketTransport t(sock);
  Connection c;
  c.fd = sock;
  c.client = t.peer;
  bool served = false;
  if (admit(c)) {
    serve(t, c);
    leave(c);
    served = true;
  } else {
    const std::string text = refusalText(503, "too many connections");
    t.writeAll(text.data(), text.size(), Clock::now() + std::chrono::milliseconds(1000));
  }
  close(sock);
  return served;
}

std::string VqHttpServer::answer(const std::string& bytes) {
  std::string out;
  MemoryTransport t(bytes, out);
  Connection c;
  serve(t, c);
  return out;
}

void VqHttpServer::serve(Transport& t, Connection& c) {
  VqRequestReader reader(m_limits);
  char buf[16 * 1024];
  for (std::size_t served = 0;;) {
    setWaiting(c, true);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_limits.requestMs);
    while (reader.state() == VqRequestReader::State::kNeedMore) {
      if (reader.wantsContinue() && !t.writeAll(kContinue, sizeof kContinue - 1, deadline)) return;
      const int ready = t.waitReadable(deadline);
      ssize_t n = ready > 0 && !c.evicted ? t.read(buf, sizeof buf) : -1;
      if (n == -2) continue;
      if (c.evicted) {
        // Another connection took its place: a request under way learns why it ends.
        if (!reader.empty()) {
          const std::string text =
              refusalText(503, "too many connections; this one waited longest");
          t.writeAll(text.data(), text.size(), deadline);
        }
        return;
      }
      if (ready == 0) {
        if (!reader.empty()) refuseAndLinger(t, c, 408, "the request did not arrive in time");
        return;
      }
      if (n <= 0) return;  // the client went, or the connection failed
      reader.add(buf, static_cast<std::size_t>(n));
    }
    if (reader.state() == VqRequestReader::State::kRefused) {
      refuseAndLinger(t, c, reader.status(), reader.reason());
      return;
    }
    const std::string request = reader.take();
    setWaiting(c, false);
    const bool last = ++served >= m_limits.maxRequestsPerConnection;
    RequestStream stream(request, t, m_limits.requestMs);
    bool closed = false;
    const bool ok = process_request(stream, last, closed, {});
    if (!ok || closed || last || stream.failed()) return;
  }
}

void VqHttpServer::refuseAndLinger(Transport& t, Connection& c, int status,
                                   const std::string& why) {
  setWaiting(c, true);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_limits.requestMs);
  const std::string text = refusalText(status, why);
  if (!t.writeAll(text.data(), text.size(), deadline)) return;
  // What the client still sends is read and dropped for a while, so that the answer reaches
  // it: closing with bytes unread would reset the connection, answer and all.
  t.endWriting();
  char buf[16 * 1024];
  while (!c.evicted && t.waitReadable(deadline) > 0) {
    const ssize_t n = t.read(buf, sizeof buf);
    if (n == 0 || n == -1) break;
  }
}

bool VqHttpServer::admit(Connection& c) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_closing) return false;
  int mine = 0, all = 0;
  for (const Connection* o : m_connections) {
    if (o->evicted) continue;
    ++all;
    if (o->client == c.client) ++mine;
  }
  if (mine >= m_limits.maxPerClient) {
    if (!evictOldestWaiting(&c.client)) return false;
    --all;
  }
  if (all >= m_limits.maxConnections && !evictOldestWaiting(nullptr)) return false;
  c.waiting = true;
  c.since = Clock::now();
  m_connections.push_back(&c);
  return true;
}

void VqHttpServer::leave(Connection& c) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_connections.remove(&c);
}

// Under the mutex. The connection that has waited longest for its request, of the client, or
// of the client holding the most connections, is told to end.
bool VqHttpServer::evictOldestWaiting(const std::string* client) {
  std::map<std::string, int> held;
  if (!client)
    for (const Connection* o : m_connections)
      if (!o->evicted) ++held[o->client];
  Connection* victim = nullptr;
  for (Connection* o : m_connections) {
    if (o->evicted || !o->waiting || (client && o->client != *client)) continue;
    if (!victim) {
      victim = o;
      continue;
    }
    const int a = client ? 0 : held[o->client], b = client ? 0 : held[victim->client];
    if (a > b || (a == b && o->since < victim->since)) victim = o;
  }
  if (!victim) return false;
  victim->evicted = true;
  // Its thread wakes to find the end of input; it can still write why.
  shutdown(victim->fd, SHUT_RD);
  return true;
}

void VqHttpServer::setWaiting(Connection& c, bool waiting) {
  std::lock_guard<std::mutex> lock(m_mutex);
  c.waiting = waiting;
  if (waiting) c.since = Clock::now();
}

void VqHttpServer::closeAll() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_closing = true;
  for (Connection* c : m_connections) shutdown(c->fd, SHUT_RDWR);
}
