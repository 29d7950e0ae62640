// vqnote serve: the page and its requests over cpp-httplib, on the loopback address only.
//
// What a request may do, checked before it is routed:
//   - its Host must name this server (127.0.0.1 or localhost with our port) and an Origin, when
//     sent, must be this server's own, so that a page of another site in the same browser (or
//     a name rebound to the loopback address) cannot drive it;
//   - every request that changes something is a POST of JSON carrying the run's token in the
//     "X-VQ-Token" header; the token is made at start-up and handed out only inside the page;
//   - requests are read whole within bounds before they are parsed (HttpFront.h: the size of
//     the head and of the body whatever its framing, the time a request may take, the
//     connections of a client and in all), and the rate of changing requests is bounded.
// No request names a file: the server reads and writes only the drawing it was started with.
// Every request that touches the drawing runs under one lock, as on a host's one UI thread.
#include "Serve.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "Cli.h"
#include "DbFiles.h"
#include "Errors.h"
#include "Files.h"
#include "HttpFront.h"
#include "OdError.h"
#include "ServeFiles.h"
#include "Session.h"
#include "WebMarkup.h"
#include "WebView.h"

using nlohmann::json;

namespace {

// How long start-up waits for another process that is changing the drawing.
const int kLockWaitMs = 2000;
// Changing requests per second that the server takes, and the burst it allows.
const double kRate = 200.0;
const double kBurst = 200.0;

std::atomic<int> g_interrupts{0};

void onInterrupt(int) {
  g_interrupts.fetch_add(1);
}

std::string randomToken() {
  std::random_device rd;
  static const char hex[] = "0123456789abcdef";
  std::string t;
  for (int i = 0; i < 32; ++i) {
    const unsigned v = rd();
    t += hex[v & 15];
    t += hex[(v >> 4) & 15];
  }
  return t;
}

// Equal texts, in a time that does not depend on where they differ.
bool sameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// A bucket of requests that refills at a steady rate.
class RateLimit {
 public:
  bool take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    const double dt = std::chrono::duration<double>(now - m_last).count();
    m_last = now;
    m_tokens = std::min(kBurst, m_tokens + dt * kRate);
    if (m_tokens < 1.0) return false;
    m_tokens -= 1.0;
    return true;
  }

 private:
  std::mutex m_mutex;
  double m_tokens = kBurst;
  std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

// A refusal the page can show: a status and one line of text.
struct Refusal {
  int status;
  std::string message;
};

void refuse(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(json{{"error", message}}.dump(), "application/json");
}

// The JSON body of a request as an object whose keys are all among the allowed ones; anything
// else (another shape, a key such as "path" that no request takes) is refused.
json objectBody(const httplib::Request& req, const std::set<std::string>& allowed) {
  json body = req.body.empty() ? json::object() : json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object())
    throw Refusal{400, "the body must be a JSON object"};
  for (auto it = body.begin(); it != body.end(); ++it)
    if (!allowed.count(it.key()))
      throw Refusal{400, "unknown field \"" + it.key() + "\": this request does not take it"};
  return body;
}

double number(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_number())
    throw Refusal{400, std::string(key) + " must be a number"};
  return it->get<double>();
}

int pixel(const json& body, const char* key) {
  const double v = number(body, key);
  if (!(v >= -100000 && v <= 100000)) throw Refusal{400, std::string(key) + " is out of range"};
  return static_cast<int>(std::lround(v));
}

// How a server is set up beside its drawing.
struct ServerSetup {
  bool keepBackup = true;
  std::string token;  // empty: a new random one
  bool rateLimited = true;
  VqHttpLimits limits;
  // The drawing's lock, held while serving; released at once when the page quits.
  OdDbFileLock* lock = nullptr;
};

// What every request after Quit gets.
const char kStopped[] =
    "vqnote has stopped serving this drawing. Start vqnote serve again to go on.";

class Server {
 public:
  Server(VqSession& session, const std::string& file, const ServerSetup& setup)
      : m_view(session, file),
        m_markup(session, m_view),
        m_token(setup.token.empty() ? randomToken() : setup.token),
        m_rateLimited(setup.rateLimited),
        m_http(setup.limits),
        m_lock(setup.lock),
        m_session(session) {
    m_view.setKeepBackup(setup.keepBackup);
    // An autosave of an earlier run is offered to the page, and left as it is until the page
    // restores or discards it.
    m_autosaveOwned = !vqAutosaveFound(file);
    m_autosaved = m_view.editCount();
    setUp();
  }

  // The port the server is reached at: what the Host and Origin of a request must name.
  void usePort(int port) {
    m_port = port;
    m_hosts = {"127.0.0.1:" + std::to_string(port), "localhost:" + std::to_string(port)};
    m_origins = {"http://127.0.0.1:" + std::to_string(port),
                 "http://localhost:" + std::to_string(port)};
  }

  // One connection's bytes answered without a socket.
  std::string answer(const std::string& bytes) { return m_http.answer(bytes); }

  int run(int port) {
    int bound = port;
    if (port == 0) {
      bound = m_http.bind_to_any_port("127.0.0.1");
      if (bound < 0) throw VqCommandError("cannot listen on 127.0.0.1: no free port");
    } else if (!m_http.bind_to_port("127.0.0.1", port)) {
      throw VqCommandError("cannot listen on 127.0.0.1:" + std::to_string(port) +
                           " (is another program using the port? try --port 0)");
    }
    usePort(bound);

    // Before the address goes out: whoever reads it may interrupt the server at once.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    if (!m_autosaveOwned)
      vqWarn(m_view.path() + " has unsaved changes of an earlier run in " +
             vqAutosavePath(m_view.path()) + "; the page offers to restore them");
    std::printf("vqnote serve: %s at http://127.0.0.1:%d/\n", m_view.path().c_str(), bound);
    std::fflush(stdout);
    vqStatus("open the address in a browser on this machine; quit from the page or with Ctrl+C");

    std::thread watcher([this] { watch(); });
    m_http.widenBacklog();
    m_http.listen_after_bind();
    m_stopping = true;
    watcher.join();
    endAutosave();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return kExitOk;
  }

 private:
  // Stops the server when the page quits, or at an interrupt: at once when nothing is unsaved,
  // else only at a second interrupt (the first one asks).
  void watch() {
    bool warned = false;
    while (!m_stopping) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const int interrupts = g_interrupts.load();
      bool stop = m_quit;
      if (interrupts > 0 && !stop) {
        bool dirty;
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          dirty = m_view.dirty();
        }
        stop = !dirty || interrupts > 1;
        if (!stop && !warned) {
          std::fprintf(stderr,
                       "vqnote serve: the drawing has unsaved changes; save from the page, or "
                       "press Ctrl+C again to quit without saving\n");
          warned = true;
        }
      }
      // A stop before the server listens would be lost: it waits until the server runs.
      if (stop && m_http.is_running()) {
        m_http.stop();
        return;
      }
      autosave();
    }
  }

  // Keeps the unsaved changes in the autosave beside the drawing, once after each change (not
  // while a drag runs: its copy is not in the drawing yet).
  void autosave() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || !m_autosaveOwned || !m_view.dirty() || m_view.dragging() ||
        m_view.editCount() == m_autosaved)
      return;
    m_autosaved = m_view.editCount();
    try {
      vqWriteAutosave(m_session.drawing(), m_view.path());
      m_autosaveError.clear();
    } catch (const std::exception& e) {
      if (m_autosaveError != e.what()) vqWarn(e.what());
      m_autosaveError = e.what();
    }
  }

  // When the server ends: unsaved changes stay in the autosave (written now if the last
  // change is not in it yet); without any, an autosave of this run has nothing to keep.
  void endAutosave() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || !m_autosaveOwned) return;
    if (!m_view.dirty()) {
      vqRemoveAutosave(m_view.path());
      return;
    }
    if (m_view.editCount() == m_autosaved) return;
    try {
      vqWriteAutosave(m_session.drawing(), m_view.path());
    } catch (const std::exception& e) {
      vqWarn(e.what());
    }
  }

  bool hostAllowed(const httplib::Request& req) const {
    return req.get_header_value_count("Host") == 1 && m_hosts.count(req.get_header_value("Host"));
  }
  bool originAllowed(const httplib::Request& req) const {
    if (!req.has_header("Origin")) return true;
    return req.get_header_value_count("Origin") == 1 &&
           m_origins.count(req.get_header_value("Origin"));
  }

  httplib::Server::HandlerResponse screen(const httplib::Request& req, httplib::Response& res) {
    using R = httplib::Server::HandlerResponse;
    if (m_closed) {
      refuse(res, 503, kStopped);
      res.set_header("Connection", "close");
      return R::Handled;
    }
    if (!hostAllowed(req)) {
      refuse(res, 403, "refused: the Host header does not name this server");
      return R::Handled;
    }
    if (!originAllowed(req)) {
      refuse(res, 403, "refused: the request comes from another origin");
      return R::Handled;
    }
    if (req.get_header_value("Sec-Fetch-Site") == "cross-site") {
      refuse(res, 403, "refused: the request comes from another site");
      return R::Handled;
    }
    if (req.method == "GET") return R::Unhandled;
    if (req.method != "POST") {
      refuse(res, 405, "method not allowed");
      return R::Handled;
    }
    if (!sameText(req.get_header_value("X-VQ-Token"), m_token)) {
      // A page of an earlier run of the server (the only other place a token comes from) asks
      // to be reloaded, which gives it this run's token and state.
      res.status = 403;
      res.set_content(json{{"error",
                            "vqnote serve was started again since this page was loaded. "
                            "Reload the page to go on."},
                           {"restarted", true}}
                          .dump(),
                      "application/json");
      return R::Handled;
    }
    const std::string type = req.get_header_value("Content-Type");
    if (type.rfind("application/json", 0) != 0) {
      refuse(res, 415, "the body must be application/json");
      return R::Handled;
    }
    if (m_rateLimited && !m_rate.take()) {
      refuse(res, 429, "too many requests; slow down");
      return R::Handled;
    }
    return R::Unhandled;
  }

  static json noteJson(const VqWebView::NoteInfo& n) {
    return {{"handle", n.handle},
            {"id", n.id},
            {"class", n.className},
            {"selected", n.selected},
            {"box", {n.box[0], n.box[1], n.box[2], n.box[3]}},
            {"extents", {n.extents[0], n.extents[1], n.extents[2], n.extents[3]}}};
  }

  // What every answer tells: the drawing's flags, the view, the grips and the version of the
  // notes layer that the answer brings the page to.
  json basics() const {
    json grips = json::array();
    for (const auto& g : m_view.gripPixels()) grips.push_back({g.first, g.second});
    const VqHostView v = vqHostGetView();
    return json{{"file", m_view.path()},
                {"dirty", m_view.dirty()},
                {"readOnly", m_view.readOnly()},
                {"dragging", m_view.dragging()},
                {"version", m_view.version()},
                {"view",
                 {{"cx", v.centre.x},
                  {"cy", v.centre.y},
                  {"upp", v.unitsPerPixel},
                  {"width", v.widthPx},
                  {"height", v.heightPx}}},
                {"grips", grips}};
  }

  // The whole state, as a page loads it: every note.
  json state() const {
    json notes = json::array();
    for (const VqWebView::NoteInfo& n : m_view.notes()) notes.push_back(noteJson(n));
    json s = basics();
    s["notes"] = notes;
    s["kinds"] = m_markup.kinds();
    s["autosave"] = {{"offered", !m_autosaveOwned},
                     {"file", vqAutosavePath(m_view.path())},
                     {"error", m_autosaveError}};
    return s;
  }

  // The version of the notes layer that the page shows (header X-VQ-Since); 0 when it has
  // none, and then every note changed in this run is sent.
  static std::uint64_t since(const httplib::Request& req) {
    const std::string text = req.get_header_value("X-VQ-Since");
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
      return 0;
    return std::stoull(text);
  }

  // The answer to a change of the notes: the notes whose picture changed after the page's
  // version, as groups of the notes layer ("patch"), with the copy of a running drag and the
  // grips; their descriptions ("notes") and the handles of notes gone ("erased"). Nothing of
  // the drawing's own entities.
  void sendChanges(const httplib::Request& req, httplib::Response& res,
                   json extra = json::object()) {
    std::vector<OdDbObjectId> ids = m_view.changedSince(since(req));
    const OdDbObjectId dragged = m_view.draggedId();
    if (!dragged.isNull() && std::find(ids.begin(), ids.end(), dragged) == ids.end())
      ids.push_back(dragged);
    json notes = json::array();
    for (const OdDbObjectId& id : ids) notes.push_back(noteJson(m_view.noteInfo(id)));
    json s = basics();
    s["notes"] = notes;
    s["erased"] = m_view.erasedSince(since(req));
    s["patch"] = m_view.notesFrame(&ids);
    s.update(extra);
    res.set_content(s.dump(), "application/json");
  }

  // The answer to a view change: both layers drawn for the new view.
  void sendLayers(httplib::Response& res) {
    json s = basics();
    s["layers"] = {{"drawing", m_view.drawingFrame()}, {"notes", m_view.notesFrame()}};
    res.set_content(s.dump(), "application/json");
  }

  // A handler that runs under the lock, with refusals and failures turned into answers.
  template <class Fn>
  httplib::Server::Handler locked(Fn fn) {
    return [this, fn](const httplib::Request& req, httplib::Response& res) {
      try {
        // Nothing is named in the address: no request takes parameters.
        if (!req.params.empty()) throw Refusal{400, "this request takes no parameters"};
        std::lock_guard<std::mutex> lock(m_mutex);
        // A request that came in before Quit but waited for its turn is not served either.
        if (m_closed) {
          res.set_header("Connection", "close");
          throw Refusal{503, kStopped};
        }
        fn(req, res);
      } catch (const Refusal& r) {
        refuse(res, r.status, r.message);
      } catch (const VqUsageError& e) {
        refuse(res, 400, vqOneLine(e.what()));
      } catch (const VqCommandError& e) {
        refuse(res, 500, vqOneLine(e.what()));
      } catch (const std::exception& e) {
        refuse(res, 500, vqOneLine(e.what()));
      }
    };
  }

  void sendState(httplib::Response& res, json extra = json::object()) {
    json s = state();
    s.update(extra);
    res.set_content(s.dump(), "application/json");
  }

  // The server's headers, screening and routes.
  void setUp() {
    setUpAnswers();
    setUpPage();
    setUpViewRoutes();
    setUpInputRoutes();
    setUpEditRoutes();
    setUpFileRoutes();
  }

  // The headers of every answer, the screening of every request and the error answers.
  void setUpAnswers() {
    // Small answers go out at once (headers and body are written separately).
    m_http.set_tcp_nodelay(true);
    const httplib::Headers headers = {
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
         "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
    };
    m_http.set_default_headers(headers);
    m_http.setFrontHeaders(headers);
    m_http.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return screen(req, res); });
    m_http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (!res.body.empty()) return;
      const char* what = res.status == 413   ? "the request body is too large"
                         : res.status == 404 ? "not found"
                                             : "refused";
      refuse(res, res.status, what);
    });
  }

  void setUpPage() {
    // The page and its files; the token goes into the page only.
    for (unsigned long i = 0; i < kVqWebAssetCount; ++i) {
      const VqWebAsset& a = kVqWebAssets[i];
      std::string body(reinterpret_cast<const char*>(a.data), a.size);
      const std::string path = a.path;
      if (path == "/index.html") {
        const std::string mark = "@VQ_TOKEN@";
        const size_t at = body.find(mark);
        if (at != std::string::npos) body.replace(at, mark.size(), m_token);
        m_http.Get("/", locked([body](const httplib::Request&, httplib::Response& res) {
                     res.set_content(body, "text/html; charset=utf-8");
                   }));
        continue;
      }
      const std::string type = a.contentType;
      m_http.Get(path, locked([body, type](const httplib::Request&, httplib::Response& res) {
                   res.set_content(body, type);
                 }));
    }
  }

  // What the page reads and how it sets the view.
  void setUpViewRoutes() {
    m_http.Get("/api/state",
               locked([this](const httplib::Request&, httplib::Response& res) { sendState(res); }));
    m_http.Get("/api/frame", locked([this](const httplib::Request&, httplib::Response& res) {
                 res.set_content(m_view.frame(), "image/svg+xml");
               }));
    m_http.Post("/api/view", locked([this](const httplib::Request& req, httplib::Response& res) {
                  const json b = objectBody(req, {"cx", "cy", "upp", "width", "height"});
                  if (!m_view.setView(number(b, "cx"), number(b, "cy"), number(b, "upp"),
                                      pixel(b, "width"), pixel(b, "height")))
                    throw Refusal{400,
                                  "the view cannot be set (size 50 to 4000 pixels, a "
                                  "positive zoom, no drag running)"};
                  sendLayers(res);
                }));
    m_http.Post("/api/fit", locked([this](const httplib::Request& req, httplib::Response& res) {
                  const json b = objectBody(req, {"width", "height"});
                  if (!m_view.fit(pixel(b, "width"), pixel(b, "height")))
                    throw Refusal{400,
                                  "the view cannot be set (size 50 to 4000 pixels, no "
                                  "drag running)"};
                  sendLayers(res);
                }));
  }

  // The mouse, the keys and the selection.
  void setUpInputRoutes() {
    m_http.Post("/api/mouse", locked([this](const httplib::Request& req, httplib::Response& res) {
                  const json b = objectBody(req, {"type", "x", "y"});
                  const std::string type = b.value("type", "");
                  VqWebView::Button button;
                  if (type == "down")
                    button = VqWebView::Button::kDown;
                  else if (type == "move")
                    button = VqWebView::Button::kMove;
                  else if (type == "up")
                    button = VqWebView::Button::kUp;
                  else
                    throw Refusal{400, "type must be down, move or up"};
                  const VqWebView::MouseResult r =
                      m_view.mouse(button, pixel(b, "x"), pixel(b, "y"));
                  sendChanges(req, res, {{"outcome", r.outcome}});
                }));
    m_http.Post("/api/key", locked([this](const httplib::Request& req, httplib::Response& res) {
                  const json b = objectBody(req, {"key"});
                  if (b.value("key", "") != "Escape") throw Refusal{400, "key must be Escape"};
                  const bool cancelled = m_view.escape();
                  sendChanges(req, res, {{"outcome", cancelled ? "cancelled" : ""}});
                }));
    m_http.Post("/api/select", locked([this](const httplib::Request& req, httplib::Response& res) {
                  const json b = objectBody(req, {"handles"});
                  std::vector<std::string> handles;
                  const json list = b.value("handles", json::array());
                  if (!list.is_array() || list.size() > 1000)
                    throw Refusal{400, "handles must be a list"};
                  for (const json& h : list) {
                    if (!h.is_string()) throw Refusal{400, "handles must be texts"};
                    handles.push_back(h.get<std::string>());
                  }
                  m_view.selectHandles(handles);
                  sendChanges(req, res);
                }));
  }

  // Adding notes, saving and quitting.
  void setUpEditRoutes() {
    m_http.Post("/api/add", locked([this](const httplib::Request& req, httplib::Response& res) {
                  const json b = objectBody(req, {"kind", "points", "text"});
                  m_markup.add(b);
                  sendChanges(req, res);
                }));
    m_http.Post("/api/save", locked([this](const httplib::Request& req, httplib::Response& res) {
                  objectBody(req, {});
                  if (m_view.readOnly())
                    throw Refusal{409,
                                  "a drawing read from DXF is shown, not saved back: DXF "
                                  "keeps only the notes' class markers"};
                  if (m_view.dragging())
                    throw Refusal{409, "A grip drag is running; finish it, then save."};
                  vqCheckDrawingWritable(m_view.path());
                  try {
                    m_view.save();
                  } catch (const VqCommandError& e) {
                    throw VqCommandError(vqPlainSaveError(m_view.path(), vqOneLine(e.what())));
                  }
                  savedNow();
                  vqStatus("saved " + m_view.path());
                  json s = basics();
                  s["saved"] = true;
                  res.set_content(s.dump(), "application/json");
                }));
    m_http.Post("/api/quit", locked([this](const httplib::Request& req, httplib::Response& res) {
                  const json b = objectBody(req, {"discard"});
                  const bool discard = b.value("discard", false);
                  if (m_view.dirty() && !discard)
                    throw Refusal{409, "the drawing has unsaved changes"};
                  // Ended before the answer goes out: no later request is served, and the
                  // drawing is free for another editor at once.
                  m_closed = true;
                  if (m_autosaveOwned && (discard || !m_view.dirty()))
                    vqRemoveAutosave(m_view.path());
                  if (m_lock) m_lock->unlock();
                  m_quit = true;
                  res.set_header("Connection", "close");
                  res.set_content(json{{"quit", true}}.dump(), "application/json");
                }));
  }

  // After a save: the autosave has nothing left to keep.
  void savedNow() {
    if (m_autosaveOwned) vqRemoveAutosave(m_view.path());
    m_autosaved = m_view.editCount();
  }

  // Save As, and the autosave of an earlier run: restored or discarded.
  void setUpFileRoutes() {
    m_http.Post("/api/saveas", locked([this](const httplib::Request& req, httplib::Response& res) {
                  const json b = objectBody(req, {"name"});
                  const auto name = b.find("name");
                  if (name == b.end() || !name->is_string())
                    throw Refusal{400, "Give the new file a name."};
                  if (m_view.dragging())
                    throw Refusal{409, "A grip drag is running; finish it, then save."};
                  const std::string old = m_view.path();
                  const std::string target = vqSaveAsTarget(old, name->get<std::string>());
                  try {
                    m_view.saveAs(target);
                  } catch (const VqCommandError& e) {
                    throw VqCommandError(vqPlainSaveError(target, vqOneLine(e.what())));
                  }
                  // The new file is the drawing now: it is the one locked, and the old one's
                  // autosave of this run is in it.
                  auto lock = std::make_unique<OdDbFileLock>();
                  OdString why;
                  if (lock->lock(vqPlatformPath(target), 0, &why) != eOk)
                    vqWarn("cannot lock " + target + ": " + why.toUtf8());
                  if (m_lock) m_lock->unlock();
                  m_ownLock = std::move(lock);
                  m_lock = m_ownLock.get();
                  if (m_autosaveOwned) vqRemoveAutosave(old);
                  m_autosaveOwned = true;
                  m_autosaved = m_view.editCount();
                  vqStatus("saved " + target);
                  json s = basics();
                  s["saved"] = true;
                  res.set_content(s.dump(), "application/json");
                }));
    m_http.Post(
        "/api/restore", locked([this](const httplib::Request& req, httplib::Response& res) {
          objectBody(req, {});
          if (m_autosaveOwned)
            throw Refusal{409, "There are no unsaved changes of an earlier run to restore."};
          const std::string file = vqAutosavePath(m_view.path());
          try {
            m_view.restore(file);
          } catch (const std::exception& e) {
            throw VqCommandError("The unsaved changes in " + file + " cannot be read (" +
                                 vqOneLine(e.what()) +
                                 "). They are left there; Discard drops them.");
          }
          // What the autosave holds is what is shown now.
          m_autosaveOwned = true;
          m_autosaved = m_view.editCount();
          vqStatus("restored the unsaved changes of " + m_view.path() + " from " + file);
          sendState(res, {{"restored", true}});
        }));
    m_http.Post("/api/discard-autosave",
                locked([this](const httplib::Request& req, httplib::Response& res) {
                  objectBody(req, {});
                  if (!m_autosaveOwned) vqRemoveAutosave(m_view.path());
                  m_autosaveOwned = true;
                  // Changes made meanwhile are kept from now on.
                  m_autosaved = m_view.editCount() - 1;
                  sendState(res);
                }));
  }

  std::mutex m_mutex;  // the drawing, the host and the platform: one request at a time
  VqWebView m_view;
  VqWebMarkup m_markup;
  const std::string m_token;
  const bool m_rateLimited;
  RateLimit m_rate;
  VqHttpServer m_http;
  int m_port = 0;
  std::set<std::string> m_hosts, m_origins;
  std::atomic<bool> m_quit{false};
  std::atomic<bool> m_closed{false};  // Quit was answered: nothing more is served
  OdDbFileLock* m_lock;
  VqSession& m_session;
  std::unique_ptr<OdDbFileLock> m_ownLock;  // the lock of a file written by Save As
  // Whether the autosave beside the drawing is this run's to write and remove (not one of an
  // earlier run still offered to the page), and the edit count it holds.
  bool m_autosaveOwned = true;
  std::uint64_t m_autosaved = 0;
  std::string m_autosaveError;
  std::atomic<bool> m_stopping{false};
};

// The request deadline from the environment (VQNOTE_SERVE_DEADLINE_MS), else the default.
int requestDeadlineMs() {
  const char* text = std::getenv("VQNOTE_SERVE_DEADLINE_MS");
  const int fallback = VqHttpLimits().requestMs;
  if (!text || !*text) return fallback;
  char* end = nullptr;
  errno = 0;
  const long ms = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || ms < 1 || ms > 3600000)
    throw VqUsageError(std::string("VQNOTE_SERVE_DEADLINE_MS must be a whole number of "
                                   "milliseconds from 1 to 3600000, not \"") +
                       text + "\"");
  return static_cast<int>(ms);
}

}  // namespace

struct VqServeHarness::Impl {
  Impl(VqSession& session, const std::string& file) : server(session, file, setup()) {
    server.usePort(kPort);
  }
  static ServerSetup setup() {
    ServerSetup s;
    s.keepBackup = false;
    s.token = kToken;
    // Every input gets the same answer whatever came before it.
    s.rateLimited = false;
    return s;
  }
  Server server;
};

const char* const VqServeHarness::kToken =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

VqServeHarness::VqServeHarness(VqSession& session, const std::string& file)
    : m_impl(new Impl(session, file)) {}

VqServeHarness::~VqServeHarness() = default;

std::string VqServeHarness::answer(const std::string& bytes) {
  return m_impl->server.answer(bytes);
}

int vqServe(const std::string& file, const VqServeOptions& options, const VqModuleChoice& module) {
  ServerSetup setup;
  setup.keepBackup = options.keepBackup;
  setup.limits.requestMs = requestDeadlineMs();
  VqSessionOptions o;
  o.loadModule = module.load;
  o.modulePath = module.path;
  // Serving is one long edit of the drawing: it stays locked from before it is read until the
  // server ends, so that another editor of the file waits (or gives up) instead of one of the
  // two losing its changes at the next save.
  OdDbFileLock lock;
  OdString why;
  if (lock.lock(vqPlatformPath(file), kLockWaitMs, &why) != eOk)
    throw vqFileError("serve", file, why.toUtf8());
  VqSession session(o);
  // The listings a note prints go nowhere while serving; standard output carries the address.
  vqHostSetPrintToStdout(false);
  session.openDrawing(file);
  setup.lock = &lock;
  Server server(session, file, setup);
  return server.run(options.port);
}
