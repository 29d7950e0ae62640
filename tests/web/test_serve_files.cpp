// vqnote serve keeps what the page did: Quit ends the serving before its answer, Save As writes
// a checked name in the drawing's folder, unsaved changes are kept in an autosave that a new
// server offers back, save errors say what to do, and every note has its box.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "serve_process.h"

namespace fs = std::filesystem;
using nlohmann::json;
using vqweb::ServeProcess;

namespace {

httplib::Result post(httplib::Client& client, const ServeProcess& server, const std::string& path,
                     const std::string& body) {
  return client.Post(path.c_str(), {{"X-VQ-Token", server.token()}}, body, "application/json");
}

httplib::Result post(const ServeProcess& server, const std::string& path, const std::string& body) {
  httplib::Client client("127.0.0.1", server.port());
  return post(client, server, path, body);
}

json bodyOf(const httplib::Result& r) {
  return r ? json::parse(r->body, nullptr, false) : json();
}

// Moves the line note (handle D) by a drag of its move grip, as the page does.
void moveLine(httplib::Client& client, const ServeProcess& server) {
  ASSERT_EQ(post(client, server, "/api/fit", R"({"width":800,"height":600})")->status, 200);
  const json s = bodyOf(post(client, server, "/api/select", R"({"handles":["D"]})"));
  ASSERT_EQ(s["grips"].size(), 4u) << s.dump();
  const double x = s["grips"][3][0].get<double>(), y = s["grips"][3][1].get<double>();
  for (const char* type : {"down", "move", "up"}) {
    const bool at = std::string(type) == "down";
    const json m = {{"type", type}, {"x", at ? x : x + 30}, {"y", at ? y : y + 20}};
    ASSERT_EQ(post(client, server, "/api/mouse", m.dump())->status, 200);
  }
}

void moveLine(const ServeProcess& server) {
  httplib::Client client("127.0.0.1", server.port());
  moveLine(client, server);
}

// Waits for a file to come (or go) within a few seconds.
bool waitFor(const std::string& path, bool present) {
  for (int i = 0; i < 250; ++i) {
    if (fs::exists(fs::symlink_status(path)) == present) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int lockedDrag(const std::string& drawing) {
  return vqweb::runVqnote({"-q", "drag", drawing, "--note", "line-window", "--grip", "3", "--by",
                           "5,5", "--lock-wait", "0"});
}

// A discarded change cannot be saved after Quit, not even over the connection that quit (kept
// alive), and the drawing is free for another editor as soon as the answer has come.
TEST(ServeQuit, NothingIsServedAfterQuitAndTheLockIsGivenBackAtOnce) {
  ServeProcess server;
  ASSERT_TRUE(server.started());
  const std::string original = vqweb::readFile(server.drawing());
  httplib::Client client("127.0.0.1", server.port());
  client.set_keep_alive(true);
  moveLine(client, server);
  const auto quit = post(client, server, "/api/quit", R"({"discard":true})");
  ASSERT_TRUE(quit);
  ASSERT_EQ(quit->status, 200);
  // At once, before the process has ended: the page's Save, on the same connection or a new
  // one, writes nothing...
  const auto again = post(client, server, "/api/save", "{}");
  if (again) {
    EXPECT_EQ(again->status, 503) << again->body;
  }
  const auto fresh = post(server, "/api/save", "{}");
  if (fresh) {
    EXPECT_EQ(fresh->status, 503) << fresh->body;
  }
  EXPECT_TRUE(vqweb::readFile(server.drawing()) == original) << "a save after Quit was served";
  // ...and another editor gets the drawing.
  EXPECT_EQ(lockedDrag(server.drawing()), 0) << "the drawing is still locked after Quit";
  EXPECT_TRUE(vqweb::readFile(server.drawing()) != original);
  EXPECT_EQ(server.stop(0), 0);
  EXPECT_FALSE(fs::exists(server.drawing() + ".autosave")) << "a discarded change was kept";
}

// The names Save As takes: plain file names of the project's format, in the drawing's folder.
TEST(ServeSaveAs, TakesPlainNamesOnlyAndNeverLeavesTheFolder) {
  ServeProcess server;
  ASSERT_TRUE(server.started());
  const std::string original = vqweb::readFile(server.drawing());
  const fs::path dir = server.dir();
  fs::create_directory(dir / "sub");
  fs::create_directory(dir / "folder.vqd");
  fs::create_symlink("/tmp/vqnote-saveas-elsewhere.vqd", dir / "link.vqd");
  moveLine(server);
  struct Refused {
    const char* name;
    json value;
  };
  const std::vector<Refused> refused = {
      {"a path up", "../up.vqd"},
      {"a path down", "sub/down.vqd"},
      {"an absolute path", "/tmp/abs.vqd"},
      {"a backslash", "sub\\down.vqd"},
      {"dots", "a..vqd"},
      {"hidden", ".hidden.vqd"},
      {"a dash first", "-x.vqd"},
      {"a control character", "a\nb.vqd"},
      {"another format", "plan.dxf"},
      {"no extension", "plan"},
      {"only the extension", ".vqd"},
      {"empty", ""},
      {"the drawing itself", "demo.vqd"},
      {"a folder's name", "folder.vqd"},
      {"a link's name", "link.vqd"},
      {"not a text", 5},
      {"too long", std::string(300, 'a') + ".vqd"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    const auto r = post(server, "/api/saveas", json{{"name", c.value}}.dump());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << r->body;
    const std::string error = bodyOf(r).value("error", "");
    // A sentence that says what to do.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.back(), '.') << error;
  }
  EXPECT_FALSE(fs::exists(dir.parent_path() / "up.vqd"));
  EXPECT_FALSE(fs::exists(dir / "sub" / "down.vqd"));
  EXPECT_FALSE(fs::exists("/tmp/abs.vqd"));
  EXPECT_FALSE(fs::exists("/tmp/vqnote-saveas-elsewhere.vqd"));
  EXPECT_TRUE(vqweb::readFile(server.drawing()) == original);

  const auto saved = post(server, "/api/saveas", R"({"name":"plan copy-2.vqd"})");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  const std::string copy = (dir / "plan copy-2.vqd").string();
  EXPECT_EQ(bodyOf(saved)["file"], copy);
  EXPECT_EQ(bodyOf(saved)["dirty"], false);
  EXPECT_EQ(vqweb::runVqnote({"-q", "list", copy}), 0);
  EXPECT_TRUE(vqweb::readFile(copy) != original);
  EXPECT_TRUE(vqweb::readFile(server.drawing()) == original) << "Save As wrote the old file";
  // The new file is the drawing now: it is the one locked and the one Save writes.
  EXPECT_EQ(lockedDrag(copy), 1);
  EXPECT_EQ(lockedDrag(server.drawing()), 0);
  const std::string oldEdited = vqweb::readFile(server.drawing());
  moveLine(server);
  ASSERT_EQ(post(server, "/api/save", "{}")->status, 200);
  EXPECT_TRUE(vqweb::readFile(server.drawing()) == oldEdited);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

// Unsaved changes are kept beside the drawing; a save removes them; a server started after a
// crash offers them, and they come back as unsaved changes that Save writes.
TEST(ServeAutosave, KeepsUnsavedChangesAndOffersThemAfterACrash) {
  ServeProcess server;
  ASSERT_TRUE(server.started());
  const std::string original = vqweb::readFile(server.drawing());
  const std::string autosave = server.drawing() + ".autosave";
  httplib::Client client("127.0.0.1", server.port());
  EXPECT_EQ(json::parse(client.Get("/api/state")->body)["autosave"]["offered"], false);
  moveLine(server);
  ASSERT_TRUE(waitFor(autosave, true)) << "no autosave after a change";
  EXPECT_EQ(vqweb::runVqnote({"-q", "list", autosave}), 0) << "the autosave is not a drawing";
  ASSERT_EQ(post(server, "/api/save", "{}")->status, 200);
  EXPECT_FALSE(fs::exists(autosave)) << "the save left the autosave";
  const std::string saved = vqweb::readFile(server.drawing());

  moveLine(server);
  ASSERT_TRUE(waitFor(autosave, true));
  const std::string kept = vqweb::readFile(autosave);
  server.stop(SIGKILL);  // a crash: nothing of the server's own ending runs
  ASSERT_FALSE(server.running());
  ASSERT_TRUE(server.serveAgain());
  httplib::Client second("127.0.0.1", server.port());
  const json offered = json::parse(second.Get("/api/state")->body);
  EXPECT_EQ(offered["autosave"]["offered"], true);
  EXPECT_EQ(offered["dirty"], false);
  // An offer not yet answered is left alone, whatever else the page does.
  moveLine(server);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(vqweb::readFile(autosave) == kept) << "the earlier run's autosave was replaced";
  const json restored = bodyOf(post(server, "/api/restore", "{}"));
  EXPECT_EQ(restored["dirty"], true) << restored.dump();
  EXPECT_EQ(restored["autosave"]["offered"], false);
  EXPECT_EQ(post(server, "/api/restore", "{}")->status, 409);
  ASSERT_EQ(post(server, "/api/save", "{}")->status, 200);
  EXPECT_FALSE(fs::exists(autosave));
  const std::string now = vqweb::readFile(server.drawing());
  EXPECT_TRUE(now != saved && now != original) << "the restored change was not saved";
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

// Save errors name what is wrong and what to do; Save As still keeps the work.
TEST(ServeSaveErrors, SayWhatToDoAndSaveAsKeepsTheWork) {
  ServeProcess server;
  ASSERT_TRUE(server.started());
  moveLine(server);
  const std::string drawing = server.drawing();
  fs::rename(drawing, drawing + ".moved");
  fs::create_directory(drawing);
  const auto folder = post(server, "/api/save", "{}");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->status, 500);
  EXPECT_EQ(bodyOf(folder)["error"],
            "The drawing's file cannot be written: demo.vqd is a folder. Use Save As.");
  EXPECT_TRUE(fs::is_empty(drawing));
  // Gone altogether: the save makes it again (there was nothing to back up).
  fs::remove(drawing);
  const auto gone = post(server, "/api/save", "{}");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 200) << gone->body;
  EXPECT_EQ(vqweb::runVqnote({"-q", "list", drawing}), 0);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

// Every note in the page's state has a box in the window, text and leader notes too.
TEST(ServeState, EveryNoteHasItsBox) {
  ServeProcess server;
  ASSERT_TRUE(server.started());
  ASSERT_EQ(post(server, "/api/fit", R"({"width":800,"height":600})")->status, 200);
  httplib::Client client("127.0.0.1", server.port());
  const json s = json::parse(client.Get("/api/state")->body);
  std::vector<std::string> classes;
  for (const json& n : s["notes"]) {
    SCOPED_TRACE(n.dump());
    classes.push_back(n["class"]);
    // A box with a size (a straight line's may be flat) inside the window.
    const double w = n["box"][2].get<double>() - n["box"][0].get<double>();
    const double h = n["box"][3].get<double>() - n["box"][1].get<double>();
    EXPECT_TRUE(w >= 0 && h >= 0 && w + h > 1);
    EXPECT_GT(n["box"][0].get<double>(), 0);
    EXPECT_LT(n["box"][2].get<double>(), 800);
  }
  for (const char* kind : {"VQNoteText", "VQNoteLeader"})
    EXPECT_NE(std::find(classes.begin(), classes.end(), kind), classes.end()) << kind;
}

}  // namespace
