// vqnote serve over HTTP: what it refuses (a foreign Host or Origin, a missing or wrong token,
// a request that names another file, an oversized body, too many requests, other methods and
// media types), beside the same requests done right, and how it stops and saves.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serve_process.h"

namespace fs = std::filesystem;
using vqweb::ServeProcess;

namespace {

enum class Token { kNone, kRight, kWrong, kShort };

struct Case {
  const char* name;
  const char* method;  // GET, POST or another
  std::string path;    // "{dir}" stands for the drawing's directory
  httplib::Headers headers;
  std::string body;
  Token token;
  int status;
};

std::string expand(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

class ServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.started()) << "vqnote serve did not start";
    ASSERT_EQ(server.token().size(), 64u) << "the page carries no token";
    original = vqweb::readFile(server.drawing());
    ASSERT_FALSE(original.empty());
    for (const auto& e : fs::directory_iterator(server.dir()))
      demoFiles.push_back(e.path().filename().string());
  }

  httplib::Result send(const Case& c) {
    httplib::Client client("127.0.0.1", server.port());
    httplib::Headers headers = c.headers;
    if (c.token == Token::kRight) headers.emplace("X-VQ-Token", server.token());
    if (c.token == Token::kWrong) {
      std::string t = server.token();
      t[10] = t[10] == 'a' ? 'b' : 'a';
      headers.emplace("X-VQ-Token", t);
    }
    if (c.token == Token::kShort) headers.emplace("X-VQ-Token", server.token().substr(0, 63));
    const std::string path = expand(c.path, server.dir());
    const std::string body = expand(c.body, server.dir());
    const std::string method = c.method;
    if (method == "GET") return client.Get(path.c_str(), headers);
    if (method == "POST") return client.Post(path.c_str(), headers, body, "application/json");
    if (method == "PUT") return client.Put(path.c_str(), headers, body, "application/json");
    return client.Delete(path.c_str(), headers, body, "application/json");
  }

  // The files in the drawing's directory other than what the demo wrote.
  std::vector<std::string> strayFiles() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(server.dir())) {
      const std::string name = e.path().filename().string();
      if (std::find(demoFiles.begin(), demoFiles.end(), name) == demoFiles.end())
        out.push_back(name);
    }
    return out;
  }

  ServeProcess server;
  std::string original;
  std::vector<std::string> demoFiles;
};

TEST_F(ServeTest, RefusesWhatItMustAndTakesTheSameRequestsDoneRight) {
  const std::string port = std::to_string(server.port());
  const std::string own = "http://127.0.0.1:" + port;
  const std::string select = R"({"handles":["D"]})";
  const std::vector<Case> cases = {
      // Requests done right: the refusals below differ from these in one thing each.
      {"page", "GET", "/", {}, "", Token::kNone, 200},
      {"state", "GET", "/api/state", {}, "", Token::kNone, 200},
      {"frame", "GET", "/api/frame", {}, "", Token::kNone, 200},
      {"page by localhost", "GET", "/", {{"Host", "localhost:" + port}}, "", Token::kNone, 200},
      {"select", "POST", "/api/select", {}, select, Token::kRight, 200},
      {"select from the page's origin",
       "POST",
       "/api/select",
       {{"Origin", own}},
       select,
       Token::kRight,
       200},

      // Host and Origin.
      {"foreign host", "GET", "/", {{"Host", "attacker.example"}}, "", Token::kNone, 403},
      {"foreign host with our port",
       "GET",
       "/api/state",
       {{"Host", "attacker.example:" + port}},
       "",
       Token::kNone,
       403},
      {"our address with another port",
       "GET",
       "/",
       {{"Host", "127.0.0.1:" + std::to_string(server.port() == 1 ? 2 : server.port() - 1)}},
       "",
       Token::kNone,
       403},
      {"foreign host on a change",
       "POST",
       "/api/select",
       {{"Host", "attacker.example"}},
       select,
       Token::kRight,
       403},
      {"foreign origin",
       "POST",
       "/api/select",
       {{"Origin", "http://attacker.example"}},
       select,
       Token::kRight,
       403},
      {"foreign origin reading",
       "GET",
       "/api/frame",
       {{"Origin", "http://attacker.example"}},
       "",
       Token::kNone,
       403},
      {"opaque origin", "POST", "/api/select", {{"Origin", "null"}}, select, Token::kRight, 403},
      {"origin with another scheme",
       "POST",
       "/api/select",
       {{"Origin", "https://127.0.0.1:" + port}},
       select,
       Token::kRight,
       403},
      {"cross-site fetch",
       "POST",
       "/api/select",
       {{"Sec-Fetch-Site", "cross-site"}},
       select,
       Token::kRight,
       403},

      // The token.
      {"no token", "POST", "/api/select", {}, select, Token::kNone, 403},
      {"wrong token", "POST", "/api/select", {}, select, Token::kWrong, 403},
      {"token one character short", "POST", "/api/select", {}, select, Token::kShort, 403},
      {"no token on save", "POST", "/api/save", {}, "{}", Token::kNone, 403},
      {"no token on quit", "POST", "/api/quit", {}, R"({"discard":true})", Token::kNone, 403},

      // Another file, whatever the request names.
      {"save naming a path",
       "POST",
       "/api/save",
       {},
       R"({"path":"{dir}/other.vqd"})",
       Token::kRight,
       400},
      {"save with a path parameter",
       "POST",
       "/api/save?path={dir}/other.vqd",
       {},
       "{}",
       Token::kRight,
       400},
      {"frame of another file", "GET", "/api/frame?file=/etc/passwd", {}, "", Token::kNone, 400},
      {"state of another file", "GET", "/api/state?file={dir}/demo.vqd", {}, "", Token::kNone, 400},
      {"a file of the system", "GET", "/etc/passwd", {}, "", Token::kNone, 404},
      {"a climb out of the page", "GET", "/../../../../etc/passwd", {}, "", Token::kNone, 404},
      {"the drawing itself", "GET", "/demo.vqd", {}, "", Token::kNone, 404},
      {"the drawing by its path", "GET", "{dir}/demo.vqd", {}, "", Token::kNone, 404},
      {"a note with files",
       "POST",
       "/api/add",
       {},
       R"({"kind":"picture","points":[[10,10]],"files":["/etc/passwd"]})",
       Token::kRight,
       400},

      // Bodies, methods, media types.
      {"oversized body",
       "POST",
       "/api/select",
       {},
       R"({"handles":[")" + std::string(70 * 1024, 'A') + R"("]})",
       Token::kRight,
       413},
      {"large body within the bound",
       "POST",
       "/api/select",
       {},
       R"({"handles":[])" + std::string(60 * 1024, ' ') + "}",
       Token::kRight,
       200},
      {"a body that is not JSON", "POST", "/api/select", {}, "handles=D", Token::kRight, 400},
      {"a list for a body", "POST", "/api/select", {}, "[1,2]", Token::kRight, 400},
      {"put", "PUT", "/api/select", {}, select, Token::kRight, 405},
      {"delete", "DELETE", "/api/state", {}, "", Token::kRight, 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const httplib::Result r = send(c);
    ASSERT_TRUE(r) << "no answer";
    EXPECT_EQ(r->status, c.status) << r->body;
    if (c.status >= 400) {
      EXPECT_NE(r->body.find("\"error\""), std::string::npos) << r->body;
      // A refused request learns nothing of the page (its token least of all).
      EXPECT_EQ(r->body.find("vq-token"), std::string::npos) << r->body;
    }
  }
  // Nothing was written: not the drawing, not a file beside it.
  EXPECT_TRUE(vqweb::readFile(server.drawing()) == original) << "the file changed";
  EXPECT_EQ(strayFiles(), std::vector<std::string>());
  EXPECT_FALSE(fs::exists(server.dir() + "/other.vqd"));
  EXPECT_TRUE(server.running());
}

// The listening socket, as the system lists it: bound to 127.0.0.1 and to nothing else.
TEST_F(ServeTest, ListensOnTheLoopbackAddressOnly) {
  std::vector<std::string> addresses;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream in(vqweb::readFile(table));
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string slot, local, remote, state;
      f >> slot >> local >> remote >> state;
      const size_t colon = local.find(':');
      if (state != "0A" || colon == std::string::npos) continue;  // listening sockets
      if (std::stoi(local.substr(colon + 1), nullptr, 16) == server.port())
        addresses.push_back(local.substr(0, colon));
    }
  }
  EXPECT_EQ(addresses, std::vector<std::string>{"0100007F"});  // 127.0.0.1, little-endian
}

TEST_F(ServeTest, RefusesOtherMediaTypes) {
  httplib::Client client("127.0.0.1", server.port());
  const httplib::Headers headers = {{"X-VQ-Token", server.token()}};
  for (const char* type :
       {"text/plain", "application/x-www-form-urlencoded", "multipart/form-data"}) {
    SCOPED_TRACE(type);
    const auto r = client.Post("/api/select", headers, R"({"handles":[]})", type);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 415);
  }
}

// Changing requests beyond the rate are refused before they reach the drawing. The flood is a
// changing request that names no route (the limit comes first; the drawing's work, slow in a
// sanitizer build, would otherwise set the pace), from four connections at once.
TEST_F(ServeTest, BoundsTheRateOfChangingRequestsAndRecovers) {
  const httplib::Headers headers = {{"X-VQ-Token", server.token()}};
  std::atomic<int> accepted{0}, limited{0}, other{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t)
    senders.emplace_back([&] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      for (int i = 0; i < 400 && limited == 0; ++i) {
        const auto r = client.Post("/api/no-such-request", headers, "{}", "application/json");
        if (r && r->status == 404)
          ++accepted;
        else if (r && r->status == 429)
          ++limited;
        else
          ++other;
      }
    });
  for (std::thread& t : senders) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(other, 0);
  EXPECT_GT(limited, 0) << accepted << " requests in " << seconds << " s were all taken";
  // At most the burst (200) and what refilled while the requests ran (200 a second).
  EXPECT_LE(accepted, 200 + 200 * seconds + 4) << "in " << seconds << " s";

  // Reading is not limited, and after a pause changes are taken again.
  httplib::Client client("127.0.0.1", server.port());
  const auto read = client.Get("/api/state");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto again =
      client.Post("/api/mouse", headers, R"({"type":"move","x":10,"y":10})", "application/json");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
}

httplib::Result post(const ServeProcess& server, const std::string& path, const std::string& body) {
  httplib::Client client("127.0.0.1", server.port());
  return client.Post(path.c_str(), {{"X-VQ-Token", server.token()}}, body, "application/json");
}

nlohmann::json mouse(const ServeProcess& server, const char* type, double px, double py) {
  const auto r =
      post(server, "/api/mouse", nlohmann::json{{"type", type}, {"x", px}, {"y", py}}.dump());
  EXPECT_TRUE(r && r->status == 200);
  return r ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
}

// Selects the line note in the fitted view; its state (grips: [[x, y], ...]).
nlohmann::json selectLine(const ServeProcess& server) {
  EXPECT_EQ(post(server, "/api/fit", R"({"width":800,"height":600})")->status, 200);
  const auto sel = post(server, "/api/select", R"({"handles":["D"]})");
  EXPECT_EQ(sel->status, 200);
  const nlohmann::json s = nlohmann::json::parse(sel->body, nullptr, false);
  EXPECT_EQ(s["grips"].size(), 4u) << sel->body;
  return s;
}

// Moves the line note's move grip by a drag of real mouse messages.
void dragMoveGrip(const ServeProcess& server) {
  const nlohmann::json s = selectLine(server);
  ASSERT_EQ(s["grips"].size(), 4u);
  const double x = s["grips"][3][0].get<double>(), y = s["grips"][3][1].get<double>();
  ASSERT_EQ(mouse(server, "down", x, y)["dragging"], true);
  mouse(server, "move", x + 30, y + 20);
  const nlohmann::json up = mouse(server, "up", x + 30, y + 20);
  EXPECT_EQ(up["outcome"], "applied") << up.dump();
  EXPECT_EQ(up["dirty"], true) << up.dump();
}

// While a grip is dragged the frame shows the grip engine's moved copy in place of the note;
// Escape ends the drag, and the release that follows is not passed on: a rotation that the
// dragged copies left pending in the module's record is not applied by its filter.
TEST_F(ServeTest, EscapeCancelsARotationDragAndItsRelease) {
  const nlohmann::json s = selectLine(server);
  ASSERT_EQ(s["grips"].size(), 4u);
  httplib::Client client("127.0.0.1", server.port());
  const std::string still = client.Get("/api/frame")->body;
  const double x = s["grips"][2][0].get<double>(), y = s["grips"][2][1].get<double>();
  ASSERT_EQ(mouse(server, "down", x, y)["dragging"], true);
  mouse(server, "move", x - 10, y - 80);
  const std::string during = client.Get("/api/frame")->body;
  EXPECT_NE(during.find("class=\"VQNoteLine selected preview\""), std::string::npos);
  EXPECT_TRUE(during != still) << "the frame during the drag shows the note unmoved";
  const auto esc = post(server, "/api/key", R"({"key":"Escape"})");
  ASSERT_TRUE(esc);
  EXPECT_NE(esc->body.find("\"outcome\":\"cancelled\""), std::string::npos) << esc->body;
  const nlohmann::json up = mouse(server, "up", x - 10, y - 80);
  EXPECT_EQ(up["dragging"], false);
  EXPECT_EQ(up["dirty"], false) << "the cancelled rotation was applied";
  EXPECT_EQ(up["grips"], s["grips"]);
  EXPECT_TRUE(client.Get("/api/frame")->body == still) << "the frame after Escape differs";

  // The same drag released without Escape goes through the filter and turns the note.
  ASSERT_EQ(mouse(server, "down", x, y)["dragging"], true);
  mouse(server, "move", x - 10, y - 80);
  const nlohmann::json turned = mouse(server, "up", x - 10, y - 80);
  EXPECT_EQ(turned["outcome"], "filter") << turned.dump();
  EXPECT_EQ(turned["dirty"], true);
  EXPECT_NE(turned["grips"], s["grips"]);
}

// The note groups ("note-<handle>") and the grips in an SVG answer, in order.
std::vector<std::string> groupsOf(const std::string& svg) {
  std::vector<std::string> out;
  for (size_t at = 0; (at = svg.find("<g id=\"", at)) != std::string::npos;) {
    at += 7;
    const std::string id = svg.substr(at, svg.find('"', at) - at);
    if (id.rfind("note-", 0) == 0 || id == "grips") out.push_back(id);
  }
  return out;
}

httplib::Result postSince(const ServeProcess& server, const std::string& path,
                          const std::string& body, std::uint64_t since) {
  httplib::Client client("127.0.0.1", server.port());
  return client.Post(path.c_str(),
                     {{"X-VQ-Token", server.token()}, {"X-VQ-Since", std::to_string(since)}}, body,
                     "application/json");
}

// A view change answers with both layers for the new view; every other change with the notes
// changed since the version the page names, and during a drag with the moving copy alone: never
// the drawing's own entities, never a note that did not change.
TEST_F(ServeTest, ChangesAnswerWithWhatChangedSinceThePagesVersion) {
  const auto fit = post(server, "/api/fit", R"({"width":800,"height":600})");
  ASSERT_EQ(fit->status, 200);
  const nlohmann::json view = nlohmann::json::parse(fit->body);
  ASSERT_TRUE(view.contains("layers")) << "a view change brings the layers";
  const std::string drawing = view["layers"]["drawing"], notes = view["layers"]["notes"];
  EXPECT_NE(drawing.find("<g id=\"drawing\""), std::string::npos);
  EXPECT_TRUE(groupsOf(drawing).empty()) << "the drawing layer holds no note";
  const size_t noteCount = groupsOf(notes).size();
  EXPECT_GE(noteCount, 10u) << "every note of the demo is in the notes layer";
  EXPECT_EQ(notes.find("<g id=\"drawing\""), std::string::npos);
  const std::uint64_t v0 = view["version"];

  // Selecting the line note: only it changes (it is drawn selected), with the grips.
  const auto sel = postSince(server, "/api/select", R"({"handles":["D"]})", v0);
  const nlohmann::json s = nlohmann::json::parse(sel->body);
  EXPECT_FALSE(s.contains("layers"));
  EXPECT_EQ(groupsOf(s["patch"]), (std::vector<std::string>{"note-D", "grips"}));
  ASSERT_EQ(s["notes"].size(), 1u);
  EXPECT_EQ(s["notes"][0]["handle"], "D");
  EXPECT_EQ(s["notes"][0]["selected"], true);
  const std::uint64_t v1 = s["version"];
  EXPECT_GT(v1, v0);

  // A page that shows the new version gets no note again; one that shows the old one does.
  const auto again = postSince(server, "/api/select", R"({"handles":["D"]})", v1);
  EXPECT_EQ(groupsOf(nlohmann::json::parse(again->body)["patch"]),
            (std::vector<std::string>{"grips"}));
  const auto old = postSince(server, "/api/select", R"({"handles":["D"]})", v0);
  EXPECT_EQ(groupsOf(nlohmann::json::parse(old->body)["patch"]),
            (std::vector<std::string>{"note-D", "grips"}));

  // A drag: every move answers with the moving copy, small whatever the drawing holds.
  const double x = s["grips"][3][0].get<double>(), y = s["grips"][3][1].get<double>();
  const auto down = postSince(server, "/api/mouse",
                              nlohmann::json{{"type", "down"}, {"x", x}, {"y", y}}.dump(), v1);
  const std::uint64_t v2 = nlohmann::json::parse(down->body)["version"];
  for (int i = 1; i <= 3; ++i) {
    const auto move =
        postSince(server, "/api/mouse",
                  nlohmann::json{{"type", "move"}, {"x", x + 10 * i}, {"y", y + 5 * i}}.dump(), v2);
    const nlohmann::json m = nlohmann::json::parse(move->body);
    EXPECT_EQ(m["dragging"], true);
    EXPECT_EQ(groupsOf(m["patch"]), (std::vector<std::string>{"note-D", "grips"}));
    EXPECT_NE(m["patch"].get<std::string>().find("preview"), std::string::npos);
    EXPECT_FALSE(m.contains("layers"));
  }
  // The release: the note as the database now holds it, no longer the copy.
  const auto up =
      postSince(server, "/api/mouse",
                nlohmann::json{{"type", "up"}, {"x", x + 30}, {"y", y + 15}}.dump(), v2);
  const nlohmann::json u = nlohmann::json::parse(up->body);
  EXPECT_EQ(u["outcome"], "applied");
  EXPECT_EQ(groupsOf(u["patch"]), (std::vector<std::string>{"note-D", "grips"}));
  EXPECT_EQ(u["patch"].get<std::string>().find("preview"), std::string::npos);
  // The patched note is the one the whole frame (drawn from the database) shows.
  httplib::Client client("127.0.0.1", server.port());
  const std::string whole = client.Get("/api/frame")->body;
  const std::string patch = u["patch"];
  auto group = [](const std::string& svg) {
    const size_t a = svg.find("<g id=\"note-D\"");
    return a == std::string::npos ? std::string() : svg.substr(a, svg.find("</g>", a) - a);
  };
  EXPECT_FALSE(group(patch).empty());
  EXPECT_EQ(group(patch), group(whole));
}

// Answers are compressed with gzip when the client takes it, and never with brotli (whose
// highest quality, cpp-httplib's setting, took a hundred times as long as drawing the frame).
TEST_F(ServeTest, AnswersAreGzippedWhenTakenAndNeverBrotli) {
  struct Coding {
    const char* accepted;  // nullptr: no Accept-Encoding
    const char* expected;  // the Content-Encoding of the answer, "" for none
  };
  const Coding cases[] = {
      {"gzip, deflate, br, zstd", "gzip"},
      {"br", ""},
      {"gzip;q=0, br", ""},
      {"br;q=1.0, gzip;q=0.5", "gzip"},
      {"*", "gzip"},
      {nullptr, ""},
      {"identity", ""},
  };
  for (const Coding& c : cases) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_decompress(false);
    httplib::Headers headers;
    if (c.accepted) headers.emplace("Accept-Encoding", c.accepted);
    const auto r = client.Get("/api/frame", headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Encoding"), c.expected)
        << "Accept-Encoding: " << (c.accepted ? c.accepted : "(none)");
    if (std::string(c.expected).empty()) {
      EXPECT_NE(r->body.find("<svg"), std::string::npos) << "an answer sent as it is";
    }
  }
}

TEST_F(ServeTest, AnInterruptWithUnsavedChangesAsksForASecond) {
  dragMoveGrip(server);
  EXPECT_EQ(server.stop(SIGINT, 600), -1) << "the first interrupt must not end it";
  EXPECT_TRUE(server.running());
  EXPECT_EQ(server.stop(SIGINT), 0);
  // Quitting without saving left the file as it was.
  EXPECT_TRUE(vqweb::readFile(server.drawing()) == original) << "the file changed";
}

TEST_F(ServeTest, AnInterruptWithNothingUnsavedEndsAtOnce) {
  EXPECT_EQ(server.stop(SIGINT), 0);
}

TEST_F(ServeTest, QuitFromThePageAsksUnlessSavedOrDiscarded) {
  dragMoveGrip(server);
  const auto refused = post(server, "/api/quit", "{}");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 409);
  EXPECT_TRUE(server.running());
  const auto saved = post(server, "/api/save", "{}");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 200) << saved->body;
  EXPECT_TRUE(vqweb::readFile(server.drawing()) != original) << "the save wrote nothing";
  // Beside it only the drawing as it was opened.
  EXPECT_EQ(strayFiles(), std::vector<std::string>{"demo.vqd.bak"});
  EXPECT_TRUE(vqweb::readFile(server.drawing() + ".bak") == original);
  // A second save keeps that backup.
  ASSERT_EQ(post(server, "/api/save", "{}")->status, 200);
  EXPECT_TRUE(vqweb::readFile(server.drawing() + ".bak") == original);
  // The saved drawing is whole: vqnote reads it.
  EXPECT_EQ(vqweb::runVqnote({"-q", "list", server.drawing()}), 0);
  const auto quit = post(server, "/api/quit", "{}");
  ASSERT_TRUE(quit);
  EXPECT_EQ(quit->status, 200);
  EXPECT_EQ(server.stop(0), 0);  // signal 0: only waits for the end
}

TEST_F(ServeTest, QuitDiscardingChangesLeavesTheFile) {
  dragMoveGrip(server);
  const auto quit = post(server, "/api/quit", R"({"discard":true})");
  ASSERT_TRUE(quit);
  EXPECT_EQ(quit->status, 200);
  EXPECT_EQ(server.stop(0), 0);
  EXPECT_TRUE(vqweb::readFile(server.drawing()) == original) << "the file changed";
}

}  // namespace

namespace {

// While the drawing is served, other editors of the file wait and give up instead of saving
// over the page's edits.
TEST_F(ServeTest, TheServedDrawingIsLockedForOtherEditors) {
  dragMoveGrip(server);
  EXPECT_EQ(vqweb::runVqnote({"-q", "drag", server.drawing(), "--note", "line-window", "--grip",
                              "3", "--by", "5,5", "--lock-wait", "0"}),
            1);
  EXPECT_TRUE(vqweb::readFile(server.drawing()) == original) << "the drag changed the file";
  // A second server of the same drawing does not start.
  EXPECT_EQ(vqweb::runVqnote({"-q", "serve", server.drawing(), "--port", "0"}, 10000), 1);
  // The page's own save still goes through, and then the lock is given back with the server.
  ASSERT_EQ(post(server, "/api/save", "{}")->status, 200);
  EXPECT_TRUE(vqweb::readFile(server.drawing()) != original) << "the page's save wrote nothing";
  EXPECT_EQ(server.stop(SIGTERM), 0);
  EXPECT_EQ(vqweb::runVqnote({"-q", "drag", server.drawing(), "--note", "line-window", "--grip",
                              "3", "--by", "5,5", "--lock-wait", "0"}),
            0);
}

}  // namespace

namespace {

// DXF keeps only the notes' class markers: a drawing read from DXF is shown and can be edited,
// but the page's Save does not write it back (its notes would lose their data), and quitting
// with the changes asks as always.
TEST(ServeDxf, ADrawingReadFromDxfIsNotSavedBack) {
  ServeProcess server(true);
  ASSERT_TRUE(server.started());
  const std::string original = vqweb::readFile(server.drawing());
  httplib::Client client("127.0.0.1", server.port());
  const auto s = client.Get("/api/state");
  ASSERT_TRUE(s);
  EXPECT_NE(s->body.find("\"readOnly\":true"), std::string::npos) << s->body;
  const auto saved = post(server, "/api/save", "{}");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 409) << saved->body;
  EXPECT_TRUE(vqweb::readFile(server.drawing()) == original) << "the DXF file was written";
  EXPECT_FALSE(fs::exists(server.drawing() + ".bak"));
}

}  // namespace

namespace {

using vqweb::RawConnection;

std::string head(const ServeProcess& server, const std::string& requestLine,
                 const std::string& fields) {
  return requestLine + "\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
         "\r\nContent-Type: application/json\r\nX-VQ-Token: " + server.token() + "\r\n" + fields +
         "\r\n";
}

std::string chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

// The peak of the process's memory, in KiB.
long peakKiB(pid_t pid) {
  std::istringstream in(vqweb::readFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Bodies are bounded however they are framed: a length, chunks of any size, compressed. What
// cannot be framed without guessing is refused. Each request goes on a connection of its own,
// and every refusal is an answer the page can show.
TEST_F(ServeTest, BoundsBodiesWhateverTheirFraming) {
  const std::string select = R"({"handles":["D"]})";
  const std::string post = "POST /api/select HTTP/1.1";
  const std::string chunked = "Transfer-Encoding: chunked\r\n";
  struct Raw {
    const char* name;
    std::string bytes;
    int status;
  };
  const std::vector<Raw> cases = {
      {"a length", head(server, post, "Content-Length: 17\r\n") + select, 200},
      {"chunks",
       head(server, post, chunked) + chunk(R"({"handles")") + chunk(R"(:["D"]})") + "0\r\n\r\n",
       200},
      {"chunks with extensions and a size in capitals",
       head(server, post, "TRANSFER-ENCODING: Chunked\r\n") + "000011;x=y\r\n" + select +
           "\r\n0;end\r\n\r\n",
       200},
      {"chunks within the bound",
       head(server, post, chunked) + chunk(R"({"handles":[])") + chunk(std::string(30000, ' ')) +
           chunk(std::string(30000, ' ')) + chunk("}") + "0\r\n\r\n",
       200},
      {"one chunk over the bound",
       head(server, post, chunked) + chunk(std::string(65 * 1024, ' ')) + "0\r\n\r\n", 413},
      {"chunks together over the bound",
       head(server, post, chunked) + chunk(std::string(40000, ' ')) +
           chunk(std::string(40000, ' ')) + "0\r\n\r\n",
       413},
      {"a chunk size past any number", head(server, post, chunked) + "ffffffffffffffffffffffff\r\n",
       413},
      {"many tiny chunks",
       head(server, post, chunked) +
           [] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "1\r\n \r\n";
             return s;
           }() +
           "0\r\n\r\n",
       413},
      {"a length over the bound", head(server, post, "Content-Length: 70000\r\n"), 413},
      {"a length past any number",
       head(server, post, "Content-Length: 99999999999999999999999\r\n"), 400},
      {"a chunk size that is not a number", head(server, post, chunked) + "zz\r\n", 400},
      {"a chunk longer than its size", head(server, post, chunked) + "2\r\nabc\r\n0\r\n\r\n", 400},
      {"trailer fields", head(server, post, chunked) + chunk(select) + "0\r\nX-a: b\r\n\r\n", 400},
      {"a length and chunks",
       head(server, post, chunked + "Content-Length: 17\r\n") + chunk(select) + "0\r\n\r\n", 400},
      {"two lengths", head(server, post, "Content-Length: 17\r\nContent-Length: 17\r\n") + select,
       400},
      {"a compressed body",
       head(server, post, "Content-Length: 17\r\nContent-Encoding: gzip\r\n") + select, 415},
      {"another transfer coding", head(server, post, "Transfer-Encoding: gzip, chunked\r\n"), 501},
      {"a lone line feed", head(server, post, "Content-Length: 17\nX-a: b\r\n") + select, 400},
      {"a header too large", head(server, post, "X-a: " + std::string(20000, 'a') + "\r\n"), 431},
  };
  for (const Raw& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection conn(server.port());
    ASSERT_TRUE(conn.connected());
    conn.send(c.bytes);
    EXPECT_EQ(conn.status(), c.status) << conn.received().substr(0, 300);
    if (c.status >= 400) {
      EXPECT_NE(conn.received().find("\"error\""), std::string::npos);
    }
  }

  // A client that waits for "100 Continue" before it sends the body gets it, and one answer
  // after the body.
  RawConnection conn(server.port());
  conn.send(head(server, post, "Content-Length: 17\r\nExpect: 100-continue\r\n"));
  EXPECT_EQ(conn.status(), 100) << conn.received();
  conn.send(select);
  EXPECT_EQ(conn.status(), 200) << conn.received();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(conn.received().find("100 Continue", 20), std::string::npos) << conn.received();
  EXPECT_TRUE(server.running());
}

// The reproducer's request: a chunked body of many MiB is answered 413 as soon as a chunk
// breaks the bound, read no further into memory, and the client still gets the answer after
// it has sent everything.
TEST_F(ServeTest, AChunkedBodyOfManyMiBIsRefusedWithoutBeingKept) {
  const long before = peakKiB(server.pid());
  ASSERT_GT(before, 0);
  RawConnection conn(server.port());
  ASSERT_TRUE(conn.connected());
  ASSERT_TRUE(conn.send(head(server, "POST /api/select HTTP/1.1",
                             "Transfer-Encoding: chunked\r\nConnection: close\r\n")));
  const std::string mib = chunk(std::string(1 << 20, ' '));
  int sent = 0;
  while (sent < 64 && conn.send(mib)) ++sent;
  EXPECT_EQ(sent, 64) << "the server stopped taking the body before it was sent";
  conn.send("0\r\n\r\n");
  conn.endSending();
  EXPECT_EQ(conn.status(), 413) << conn.received().substr(0, 300);
  const long after = peakKiB(server.pid());
  EXPECT_LT(after - before, 16 * 1024) << "KiB at the peak: " << before << " -> " << after;
  httplib::Client client("127.0.0.1", server.port());
  const auto state = client.Get("/api/state");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 200);
}

// The reproducer's slow connections, more of them than the server had worker threads, and
// more than one client may hold: each sends a header line now and then, and meanwhile every
// other request is answered at once.
TEST_F(ServeTest, SlowConnectionsDoNotHoldOthersUp) {
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server.port()));
    slow.back()->send(
        "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n");
  }
  for (int round = 0; round < 3; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(5, 0);
    const auto r = client.Get("/api/state");
    ASSERT_TRUE(r) << "round " << round << ": no answer";
    EXPECT_EQ(r->status, 200);
    for (auto& s : slow) s->send("X-a: b\r\n");
  }
}

// A whole request must arrive within the deadline (here set to 600 ms): a request whose lines
// keep coming, but too slowly, is answered 408, and a connection that sends nothing is closed.
TEST(ServeDeadline, AWholeRequestMustArriveInTime) {
  ServeProcess server(false, {{"VQNOTE_SERVE_DEADLINE_MS", "600"}});
  ASSERT_TRUE(server.started());
  RawConnection trickle(server.port()), silent(server.port());
  ASSERT_TRUE(trickle.connected() && silent.connected());
  const auto start = std::chrono::steady_clock::now();
  trickle.send("GET /api/state HTTP/1.1\r\n");
  int lines = 0;
  while (!trickle.heardFrom(100) && lines < 100) {
    trickle.send("X-a: b\r\n");
    ++lines;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(trickle.status(), 408) << trickle.received().substr(0, 300);
  EXPECT_GE(seconds, 0.5);
  EXPECT_LT(lines, 100) << "the request was never cut off";
  EXPECT_TRUE(silent.heardFrom(2000)) << "a connection that sends nothing stays open";
  EXPECT_EQ(silent.status(100), 0) << "an idle connection is closed without an answer";
  // A request that comes in time is answered, on a connection that then waits for the next.
  RawConnection prompt(server.port());
  prompt.send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
              "\r\n\r\n");
  EXPECT_EQ(prompt.status(), 200);
}

// The setting is checked before anything else: a usage error, not the missing file.
TEST(ServeDeadline, ADeadlineThatIsNotANumberIsRefusedAtStart) {
  for (const char* ms : {"soon", "0", "-5", "10s", "99999999999"}) {
    SCOPED_TRACE(ms);
    EXPECT_EQ(vqweb::runVqnote({"-q", "serve", "/nonexistent/d.vqd", "--port", "0"}, 10000,
                               {{"VQNOTE_SERVE_DEADLINE_MS", ms}}),
              2);
  }
  EXPECT_EQ(vqweb::runVqnote({"-q", "serve", "/nonexistent/d.vqd", "--port", "0"}, 10000,
                             {{"VQNOTE_SERVE_DEADLINE_MS", "500"}}),
            1);
}

// A slow request from the given address, begun and left waiting.
std::unique_ptr<RawConnection> waiting(const ServeProcess& server, const std::string& from) {
  auto c = std::make_unique<RawConnection>(server.port(), from);
  EXPECT_TRUE(c->connected()) << from;
  c->send("GET /api/state HTTP/1.1\r\n");
  return c;
}

// A request from the given address answered; the connection stays open afterwards, so that
// it is counted whenever the server gets to the other connections.
std::unique_ptr<RawConnection> answered(const ServeProcess& server, const std::string& from) {
  auto c = std::make_unique<RawConnection>(server.port(), from);
  c->send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
          "\r\n\r\n");
  EXPECT_EQ(c->status(), 200) << from;
  return c;
}

// A client holds at most 32 connections: its next one makes its own that waited longest give
// way (told why), and the connections of another client are not touched.
TEST_F(ServeTest, ConnectionsAreCappedPerClient) {
  std::vector<std::unique_ptr<RawConnection>> mine, other;
  mine.push_back(waiting(server, "127.0.0.1"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the oldest, by far
  for (int i = 1; i < 32; ++i) mine.push_back(waiting(server, "127.0.0.1"));
  for (int i = 0; i < 32; ++i) other.push_back(waiting(server, "127.0.0.2"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const auto& c : mine) ASSERT_FALSE(c->heardFrom(0));
  const auto probe = answered(server, "127.0.0.1");
  EXPECT_EQ(mine[0]->status(), 503) << mine[0]->received();
  EXPECT_NE(mine[0]->received().find("too many connections"), std::string::npos);
  for (size_t i = 1; i < mine.size(); ++i) EXPECT_FALSE(mine[i]->heardFrom(0)) << i;
  for (const auto& c : other) EXPECT_FALSE(c->heardFrom(0));
}

// At most 128 connections in all: a new one makes the client that holds the most give up the
// connection that waited longest.
TEST_F(ServeTest, ConnectionsAreCappedInAll) {
  std::vector<std::unique_ptr<RawConnection>> held;
  held.push_back(waiting(server, "127.0.0.2"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int i = 1; i < 32; ++i) held.push_back(waiting(server, "127.0.0.2"));
  for (const char* from : {"127.0.0.3", "127.0.0.4"})
    for (int i = 0; i < 32; ++i) held.push_back(waiting(server, from));
  for (int i = 0; i < 32; ++i) held.push_back(waiting(server, "127.0.0.5"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const auto& c : held) ASSERT_FALSE(c->heardFrom(0));
  const auto probe = answered(server, "127.0.0.6");
  EXPECT_EQ(held[0]->status(), 503) << held[0]->received();
  for (size_t i = 1; i < held.size(); ++i) EXPECT_FALSE(held[i]->heardFrom(0)) << i;
}

}  // namespace
