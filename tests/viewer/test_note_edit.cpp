// Making, editing and exchanging notes through the vqnote program: for every note kind, add,
// list --json, grips, a drag of each grip role, set, erase, export and import, each read back
// from the saved drawing; and the bad inputs, each one line with exit 1 or 2 and every file as
// it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "note_samples.h"
#include "vqnote_runner.h"

namespace {

using json = nlohmann::ordered_json;
using vqtest::RunResult;
using vqtest::TempDir;
using vqtest::vqnote;

// What a drag of a grip of a role must do, read back from the grips of the saved note.
enum class Drag {
  kMovesItself,  // a grip of the note lies where the dragged one was, moved by the drag
  kMovesAll,     // every grip (but the rotation grip, which keeps its screen distance) moves
  kTurns,        // the move grip stays, the note's shape turns
  kResizes,      // the opposite corner stays, the text size changes
  kNothing       // the note keeps its fields
};

struct RoleRule {
  const char* prefix;  // the role, or the start of its name ("corner-")
  Drag drag;
};
const RoleRule kRoleRules[] = {
    {"start", Drag::kMovesItself},  {"end", Drag::kMovesItself}, {"corner-", Drag::kMovesItself},
    {"leader", Drag::kMovesItself}, {"rotation", Drag::kTurns},  {"move", Drag::kMovesAll},
    {"text", Drag::kMovesItself},   {"resize-", Drag::kResizes}, {"frame-", Drag::kNothing}};

// The corner across from a corner role: "resize-top-left" -> "resize-bottom-right".
std::string opposite(std::string role) {
  const std::pair<const char*, const char*> swaps[] = {{"top", "bottom"}, {"left", "right"}};
  for (const auto& s : swaps) {
    const size_t a = role.find(s.first), b = role.find(s.second);
    if (a != std::string::npos)
      role.replace(a, std::string(s.first).size(), s.second);
    else if (b != std::string::npos)
      role.replace(b, std::string(s.second).size(), s.first);
  }
  return role;
}

Drag ruleOf(const std::string& role) {
  for (const RoleRule& r : kRoleRules)
    if (role.compare(0, std::string(r.prefix).size(), r.prefix) == 0) return r.drag;
  ADD_FAILURE() << "the test has no rule for the grip role " << role;
  return Drag::kNothing;
}

// One case per note kind, from the class's sample row: how to add one, what its fields must
// then hold, its grips' roles, and whether it carries a text that set may change.
struct KindCase : NoteKindSample {
  const char* className = "";
};
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.className;
}

std::vector<KindCase> kindCases() {
  std::vector<KindCase> cases;
  for (const NoteSample& s : noteSamples()) {
    if (!s.kind.kind) continue;
    KindCase c;
    static_cast<NoteKindSample&>(c) = s.kind;
    c.className = s.className;
    cases.push_back(c);
  }
  return cases;
}

// Whether every key of the expected object is in the actual one with an equal value (numbers
// within 1e-6); describes the first difference.
bool matches(const json& actual, const json& expected, std::string& why) {
  if (expected.is_object()) {
    if (!actual.is_object()) return why = "not an object: " + actual.dump(), false;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      if (!actual.contains(it.key())) return why = "no " + it.key(), false;
      if (!matches(actual[it.key()], it.value(), why)) return why = it.key() + ": " + why, false;
    }
    return true;
  }
  if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size())
      return why = actual.dump() + " is not " + expected.dump(), false;
    for (size_t i = 0; i < expected.size(); ++i)
      if (!matches(actual[i], expected[i], why)) return false;
    return true;
  }
  if (expected.is_number()) {
    if (!actual.is_number() || std::fabs(actual.get<double>() - expected.get<double>()) > 1e-6)
      return why = actual.dump() + " is not " + expected.dump(), false;
    return true;
  }
  if (actual != expected) return why = actual.dump() + " is not " + expected.dump(), false;
  return true;
}

struct Grip {
  int number = -1;
  std::string role;
  double x = 0, y = 0;
};

std::vector<Grip> gripsOf(const std::string& out) {
  std::vector<Grip> grips;
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);  // the note's title
  while (std::getline(in, line)) {
    Grip g;
    char comma;
    double z;
    std::istringstream l(line);
    if (l >> g.number >> g.role >> g.x >> comma >> g.y >> comma >> z) grips.push_back(g);
  }
  return grips;
}

bool near(double ax, double ay, double bx, double by) {
  return std::hypot(ax - bx, ay - by) < 1e-3;
}

class NoteKindTest : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override {
    const KindCase& c = GetParam();
    const RunResult kinds = vqnote({"kinds"});
    ASSERT_EQ(kinds.exitCode, 0) << kinds.err;
    if (kinds.out.find(std::string(c.kind) + " (" + c.className + ",") == std::string::npos)
      GTEST_SKIP() << c.className << " is not in the note module";
    base = dir.file("base.vqd");
    const RunResult r = vqnote({"new", base});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    added = dir.file("added.vqd");
    std::vector<std::string> args = {"add", c.kind, base};
    args.insert(args.end(), c.addArgs.begin(), c.addArgs.end());
    for (const char* a : {"--id", "k1", "--color", "3", "--weight", "2.5", "-o"}) args.push_back(a);
    args.push_back(added);
    const RunResult a = vqnote(args);
    ASSERT_EQ(a.exitCode, 0) << a.err;
  }

  json notesOf(const std::string& file) {
    const RunResult r = vqnote({"list", "--json", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out)["notes"];
  }

  std::vector<Grip> grips(const std::string& file, const std::string& id) {
    const RunResult r = vqnote({"grips", file, "--note", id});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return gripsOf(r.out);
  }

  TempDir dir;
  std::string base, added;
};

INSTANTIATE_TEST_SUITE_P(Kinds, NoteKindTest, ::testing::ValuesIn(kindCases()),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                           return std::string(info.param.className);
                         });

// The kinds vqnote lists are the sample rows' kinds, both ways, with their classes and in the
// same (load) order: a class that joins the registry without its command-line case, or a case
// for a kind that is not there, is caught here rather than skipped.
TEST(NoteKinds, EveryKindHasItsSampleCaseAndEveryCaseItsKind) {
  const RunResult r = vqnote({"kinds"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> listed, sampled;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != ' ') listed.push_back(line.substr(0, line.find(',')));
  for (const NoteSample& s : noteSamples())
    if (s.kind.kind) sampled.push_back(std::string(s.kind.kind) + " (" + s.className);
  EXPECT_EQ(listed, sampled);
}

TEST_P(NoteKindTest, AddSavesTheNoteWithItsValues) {
  const KindCase& c = GetParam();
  const json notes = notesOf(added);
  ASSERT_EQ(notes.size(), 1u);
  const json& n = notes[0];
  EXPECT_EQ(n["class"], c.className);
  EXPECT_EQ(n["kind"], c.kind);
  EXPECT_EQ(n["id"], "k1");
  EXPECT_EQ(n["color"], 3);
  if (c.colorIsText) {
    EXPECT_EQ(n["textColor"], 3);
  }
  EXPECT_EQ(n["lineWeight"], 2.5);
  EXPECT_EQ(n["version"], 2);
  EXPECT_EQ(n["versionStatus"], "unknown") << "a note made on the command line has no JSON version";
  EXPECT_EQ(n["layer"].get<std::string>().find("Marlowbrindle4.2-"), 0u) << "the note layer";
  std::string why;
  EXPECT_TRUE(matches(n["fields"], json::parse(c.fields), why)) << why << "\n" << n.dump();
  // The drawing it was added to is as it was: still empty.
  EXPECT_TRUE(notesOf(base).empty());
}

TEST_P(NoteKindTest, GripsListEveryGripWithItsRole) {
  const KindCase& c = GetParam();
  const std::vector<Grip> g = grips(added, "k1");
  ASSERT_EQ(g.size(), c.grips.size());
  for (size_t i = 0; i < g.size(); ++i) {
    EXPECT_EQ(g[i].number, static_cast<int>(i));
    EXPECT_EQ(g[i].role, c.grips[i]);
  }
  // render --grips labels each grip with its number.
  const std::string svg = dir.file("grips.svg");
  const RunResult r = vqnote({"render", added, "-o", svg, "--grips"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const vqtest::SvgSummary s = vqtest::readSvg(svg);
  ASSERT_TRUE(s.parsed) << s.parseError;
  ASSERT_EQ(s.notes.size(), 1u);
  std::vector<std::string> numbers;
  for (size_t i = 0; i < c.grips.size(); ++i) numbers.push_back(std::to_string(i));
  EXPECT_EQ(s.notes[0].gripLabels, numbers);
  // The note's group names it for scripts.
  EXPECT_EQ(s.notes[0].dataId, "k1");
  EXPECT_EQ(s.notes[0].dataClass, c.className);
  EXPECT_EQ("note-" + s.notes[0].dataHandle, s.notes[0].id);
  EXPECT_EQ(s.notes[0].tooltip.rfind(std::string("\"k1\" ") + c.className + " (handle ", 0), 0u)
      << s.notes[0].tooltip;
}

TEST_P(NoteKindTest, DragOfEachGripRoleDoesWhatTheRoleSays) {
  const KindCase& c = GetParam();
  const std::vector<Grip> before = grips(added, "k1");
  const json fieldsBefore = notesOf(added)[0]["fields"];
  ASSERT_EQ(before.size(), c.grips.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE("grip " + std::to_string(i) + " (" + before[i].role + ")");
    const Drag rule = ruleOf(before[i].role);
    // A turn goes up and to the left, a direction no row's note starts in.
    const double dx = rule == Drag::kTurns ? -40 : 7, dy = rule == Drag::kTurns ? 30 : 5;
    const std::string out = dir.file("drag" + std::to_string(i) + ".vqd");
    char by[64];
    std::snprintf(by, sizeof by, "%g,%g", dx, dy);
    const RunResult r =
        vqnote({"drag", added, "--note", "k1", "--grip", std::to_string(i), "--by", by, "-o", out});
    if (rule == Drag::kNothing) {
      // Either nothing is saved, or what is saved is the note as it was.
      if (r.exitCode == 0) {
        EXPECT_EQ(notesOf(out)[0]["fields"], fieldsBefore);
      }
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Grip> after = grips(out, "k1");
    ASSERT_EQ(after.size(), before.size());
    switch (rule) {
      case Drag::kMovesItself: {
        const bool found = std::any_of(after.begin(), after.end(), [&](const Grip& g) {
          return near(g.x, g.y, before[i].x + dx, before[i].y + dy);
        });
        EXPECT_TRUE(found) << "no grip at the dragged place";
        break;
      }
      case Drag::kMovesAll:
        for (size_t k = 0; k < after.size(); ++k)
          if (after[k].role != "rotation") {
            EXPECT_TRUE(near(after[k].x, after[k].y, before[k].x + dx, before[k].y + dy))
                << after[k].role;
          }
        break;
      case Drag::kTurns: {
        size_t move = 0;
        while (move < after.size() && after[move].role != "move") ++move;
        ASSERT_LT(move, after.size());
        if (c.turnKeepsMiddle) {
          EXPECT_TRUE(near(after[move].x, after[move].y, before[move].x, before[move].y))
              << "a turn keeps the middle";
        } else {
          // The middle stays inside the frame the note had.
          double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
          for (const Grip& g : before) {
            if (g.role == "rotation") continue;
            lo[0] = std::min(lo[0], g.x), hi[0] = std::max(hi[0], g.x);
            lo[1] = std::min(lo[1], g.y), hi[1] = std::max(hi[1], g.y);
          }
          EXPECT_TRUE(after[move].x >= lo[0] && after[move].x <= hi[0] && after[move].y >= lo[1] &&
                      after[move].y <= hi[1]);
        }
        EXPECT_NE(notesOf(out)[0]["fields"], fieldsBefore) << "the note did not turn";
        break;
      }
      case Drag::kResizes: {
        const std::string across = c.resizeKeepsOpposite ? opposite(before[i].role) : "leader";
        size_t k = 0;
        while (k < after.size() && after[k].role != across) ++k;
        ASSERT_LT(k, after.size()) << across;
        EXPECT_TRUE(near(after[k].x, after[k].y, before[k].x, before[k].y)) << across << " moved";
        EXPECT_NE(notesOf(out)[0]["textSize"], notesOf(added)[0]["textSize"]);
        break;
      }
      case Drag::kNothing:
        break;
    }
  }
}

TEST_P(NoteKindTest, SetChangesTheValuesAndErasePicksByIdOrHandle) {
  const KindCase& c = GetParam();
  const std::string set = dir.file("set.vqd");
  std::vector<std::string> args = {"set",         added, "--note",       "k1", "--color",  "4",
                                   "--fill",      "on",  "--fill-color", "2",  "--weight", "4",
                                   "--text-size", "9.5", "--id",         "k2", "-o",       set};
  if (c.hasText) {
    args.push_back("--text");
    args.push_back("one\\ntwo");
  }
  const RunResult r = vqnote(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json n = notesOf(set)[0];
  EXPECT_EQ(n["id"], "k2");
  EXPECT_EQ(n["color"], 4);
  EXPECT_EQ(n["fill"], true);
  EXPECT_EQ(n["fillColor"], 2);
  EXPECT_EQ(n["lineWeight"], 4.0);
  EXPECT_EQ(n["textSize"], 9.5);
  if (c.hasText) {
    EXPECT_EQ(n["fields"]["text"], "one\r\ntwo");
  }
  // The fill goes off again; the rest stays.
  const RunResult off = vqnote({"set", set, "--note", "k2", "--fill", "off"});
  ASSERT_EQ(off.exitCode, 0) << off.err;
  EXPECT_EQ(notesOf(set)[0]["fill"], false);
  EXPECT_EQ(notesOf(set)[0]["fillColor"], 2);

  const std::string handle = n["handle"];
  const std::string byHandle = dir.file("erased-by-handle.vqd");
  const RunResult e1 = vqnote({"erase", set, "--handle", handle, "-o", byHandle});
  ASSERT_EQ(e1.exitCode, 0) << e1.err;
  EXPECT_TRUE(notesOf(byHandle).empty());
  const RunResult e2 = vqnote({"erase", set, "--note", "k2"});
  ASSERT_EQ(e2.exitCode, 0) << e2.err;
  EXPECT_TRUE(notesOf(set).empty());
}

TEST_P(NoteKindTest, ExportImportExportGivesTheSameJson) {
  const KindCase& c = GetParam();
  const std::string j1 = dir.file("j1.json"), j2 = dir.file("j2.json"), j3 = dir.file("j3.json");
  const std::string i1 = dir.file("i1.vqd"), i2 = dir.file("i2.vqd");
  ASSERT_EQ(vqnote({"export", added, "-o", j1}).exitCode, 0);
  const RunResult imp = vqnote({"import", base, j1, "-o", i1});
  ASSERT_EQ(imp.exitCode, 0) << imp.err;
  ASSERT_EQ(vqnote({"export", i1, "-o", j2}).exitCode, 0);
  json a = json::parse(vqtest::readFile(j1))["notes"];
  json b = json::parse(vqtest::readFile(j2))["notes"];
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // The import records the class version as the note's JSON version: now its status says so.
  EXPECT_EQ(b[0]["versionInJson"], 2);
  EXPECT_EQ(b[0]["versionStatus"], "same");
  // Apart from what a new drawing and the recorded version change, the note is the same.
  for (json* n : {&a[0], &b[0]})
    for (const char* k : {"handle", "versionInJson", "versionStatus"}) n->erase(k);
  EXPECT_EQ(a, b) << c.className;
  // Once imported, the round trip is exact, to the byte.
  ASSERT_EQ(vqnote({"import", base, j2, "-o", i2}).exitCode, 0);
  ASSERT_EQ(vqnote({"export", i2, "-o", j3}).exitCode, 0);
  EXPECT_EQ(vqtest::readFile(j3), vqtest::readFile(j2));
}

TEST_P(NoteKindTest, ImportReadsOlderVersionsAndRefusesNewerOnes) {
  const KindCase& c = GetParam();
  const std::string j = dir.file("j.json");
  ASSERT_EQ(vqnote({"export", added, "-o", j}).exitCode, 0);
  json doc = json::parse(vqtest::readFile(j));
  // Two notes: the first fine, the second from a newer module. Nothing may be imported.
  doc["notes"].push_back(doc["notes"][0]);
  doc["notes"][1]["version"] = 3;
  doc["notes"][1]["id"] = "from-the-future";
  const std::string newer = dir.file("newer.json");
  vqtest::writeFile(newer, doc.dump(2));
  const std::string out = dir.file("out.vqd");
  const std::string baseBytes = vqtest::readFile(base);
  const RunResult r = vqnote({"import", base, newer, "-o", out});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("\"from-the-future\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("version 3 of " + std::string(c.className) + " is newer"), std::string::npos)
      << r.err;
  EXPECT_FALSE(vqtest::fileExists(out));
  EXPECT_EQ(vqtest::readFile(base), baseBytes);

  // An older note is read as its version allows, and says it is older.
  doc["notes"].erase(1);
  doc["notes"][0]["version"] = 1;
  const std::string older = dir.file("older.json");
  vqtest::writeFile(older, doc.dump(2));
  const RunResult o = vqnote({"import", base, older, "-o", out});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const json n = notesOf(out)[0];
  EXPECT_EQ(n["versionInJson"], 1);
  EXPECT_EQ(n["versionStatus"], "json-older");
}

// Every note class of the module has its kind: a class that lands without a row fails here.
TEST(NoteKinds, EveryRegisteredClassHasAKind) {
  const RunResult r = vqnote({"kinds"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& cls : vqtest::registeredNoteClasses())
    EXPECT_NE(r.out.find(" (" + cls + ", version "), std::string::npos) << cls;
  // And every kind's own example adds a note.
  TempDir dir;
  const std::string base = dir.file("b.vqd");
  ASSERT_EQ(vqnote({"new", base}).exitCode, 0);
  std::istringstream in(r.out);
  std::string line;
  int examples = 0;
  while (std::getline(in, line)) {
    const size_t at = line.find("e.g.   vqnote add ");
    if (at == std::string::npos) continue;
    const std::string example = line.substr(line.find("vqnote add ") + 7);
    ++examples;
    // The example's words; a quoted one holds spaces.
    std::vector<std::string> words;
    std::string w;
    bool quoted = false;
    for (char ch : example) {
      if (ch == '"') {
        quoted = !quoted;
      } else if (ch == ' ' && !quoted) {
        if (!w.empty()) words.push_back(w);
        w.clear();
      } else {
        w += ch;
      }
    }
    if (!w.empty()) words.push_back(w);
    ASSERT_GE(words.size(), 5u) << line;
    std::replace(words.begin(), words.end(), std::string("FILE"), base);
    words.back() = dir.file("example.vqd");
    const RunResult a = vqnote(words);
    EXPECT_EQ(a.exitCode, 0) << line << "\n" << a.err;
  }
  EXPECT_EQ(examples, static_cast<int>(vqtest::registeredNoteClasses().size()));
}

// Every field of every kind can be given to add: its option is one add takes.
TEST(NoteKinds, AddTakesEveryFieldOfEveryKind) {
  const RunResult kinds = vqnote({"kinds"});
  const RunResult help = vqnote({"help", "add"});
  ASSERT_EQ(kinds.exitCode, 0) << kinds.err;
  ASSERT_EQ(help.exitCode, 0) << help.err;
  std::istringstream in(kinds.out);
  std::string line;
  int fields = 0;
  while (std::getline(in, line)) {
    if (line.rfind("    --", 0) != 0) continue;
    ++fields;
    const std::string option = line.substr(4, line.find(' ', 4) - 4);
    EXPECT_NE(help.out.find("  " + option + " "), std::string::npos) << option;
  }
  EXPECT_GT(fields, 0);
}

// A cloud is made as the host's cloud command makes it: its points follow the outline the user
// gave at an even spacing of a few screen pixels, so the scallops keep one size on screen.
TEST(NoteKinds, CloudPointsAreSpacedAlongTheOutline) {
  const RunResult kinds = vqnote({"kinds"});
  if (kinds.out.find("cloud (VQNoteCloudLine,") == std::string::npos)
    GTEST_SKIP() << "no cloud note in the module";
  TempDir dir;
  const std::string file = dir.file("c.vqd");
  ASSERT_EQ(vqnote({"new", file}).exitCode, 0);
  // A large square and a small one in the same view: the small one gets fewer points.
  ASSERT_EQ(vqnote({"add", "cloud", file, "--points", "0,0 400,0 400,400 0,400", "--closed", "--id",
                    "big"})
                .exitCode,
            0);
  ASSERT_EQ(vqnote({"add", "cloud", file, "--points", "500,0 600,0 600,100 500,100", "--closed",
                    "--id", "small"})
                .exitCode,
            0);
  const RunResult r = vqnote({"list", "--json", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json notes = json::parse(r.out)["notes"];
  ASSERT_EQ(notes.size(), 2u);
  const json& big = notes[0]["fields"]["points"];
  const json& small = notes[1]["fields"]["points"];
  EXPECT_GT(big.size(), 8u);
  EXPECT_GT(small.size(), 4u);
  EXPECT_GT(big.size(), small.size());
  for (const json& p : big) {
    const double x = p[0], y = p[1];
    const bool onEdge = std::fabs(x) < 1e-6 || std::fabs(x - 400) < 1e-6 || std::fabs(y) < 1e-6 ||
                        std::fabs(y - 400) < 1e-6;
    EXPECT_TRUE(onEdge) << p.dump();
  }
  // Even steps: neighbours lie about equally far apart.
  std::vector<double> gaps;
  for (size_t i = 0; i < big.size(); ++i) {
    const json& a = big[i];
    const json& b = big[(i + 1) % big.size()];
    gaps.push_back(std::hypot(b[0].get<double>() - a[0].get<double>(),
                              b[1].get<double>() - a[1].get<double>()));
  }
  const auto mm = std::minmax_element(gaps.begin(), gaps.end());
  EXPECT_LT(*mm.second, 1.5 * *mm.first);
}

// A version 0 picture block holds no comments: a version 0 picture note in JSON is read without
// them, and its status says the JSON is older.
TEST(NoteKinds, OldPictureJsonIsReadWithoutTheFieldsItsVersionLacks) {
  const RunResult kinds = vqnote({"kinds"});
  if (kinds.out.find("picture (VQNotePictrue,") == std::string::npos)
    GTEST_SKIP() << "no picture note in the module";
  TempDir dir;
  const std::string file = dir.file("p.vqd"), notes = dir.file("p.json");
  ASSERT_EQ(vqnote({"new", file}).exitCode, 0);
  vqtest::writeFile(notes, R"({"format": "vqnote-notes", "formatVersion": 1, "notes": [
      {"class": "VQNotePictrue", "id": "old", "version": 0,
       "fields": {"position": [1, 2], "files": ["a.jpg"], "comments": ["not in version 0"]}}]})");
  const RunResult r = vqnote({"import", file, notes});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const RunResult l = vqnote({"list", "--json", file});
  const json n = json::parse(l.out)["notes"][0];
  EXPECT_EQ(n["fields"]["files"], json::array({"a.jpg"}));
  EXPECT_EQ(n["fields"]["comments"], json::array({""}));
  EXPECT_EQ(n["versionInJson"], 0);
  EXPECT_EQ(n["versionStatus"], "json-older");
}

// list --json of several drawings: one document each, in an array, each naming its drawing.
TEST(NoteKinds, ListJsonOfSeveralDrawingsIsAnArrayOfDocuments) {
  TempDir dir;
  const std::string a = dir.file("a.vqd"), b = dir.file("b.vqd");
  ASSERT_EQ(vqnote({"new", a}).exitCode, 0);
  ASSERT_EQ(vqnote({"add", "line", a, "--start", "0,0", "--end", "5,5", "-o", b}).exitCode, 0);
  const RunResult r = vqnote({"list", "--json", a, b});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json docs = json::parse(r.out);
  ASSERT_TRUE(docs.is_array());
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0]["drawing"], a);
  EXPECT_EQ(docs[0]["notes"].size(), 0u);
  EXPECT_EQ(docs[1]["drawing"], b);
  EXPECT_EQ(docs[1]["notes"][0]["id"], "line-1") << "the first free id of the kind";
  for (const json& d : docs) EXPECT_EQ(d["format"], "vqnote-notes");
}

// Another process that is changing the drawing holds its lock: an edit back into the drawing
// waits for the time given and then fails, naming why, with the drawing as it was; an edit into
// another file does not wait.
TEST(NoteKinds, EditsInPlaceWaitForTheDrawingsLock) {
  TempDir dir;
  const std::string file = dir.file("d.vqd"), notes = dir.file("n.json");
  ASSERT_EQ(vqnote({"new", file}).exitCode, 0);
  ASSERT_EQ(vqnote({"add", "line", file, "--start", "0,0", "--end", "5,5", "--id", "a"}).exitCode,
            0);
  ASSERT_EQ(vqnote({"export", file, "-o", notes}).exitCode, 0);
  const std::vector<std::vector<std::string>> edits = {
      {"add", "arrow", file, "--start", "0,0", "--end", "5,0"},
      {"set", file, "--note", "a", "--color", "2"},
      {"erase", file, "--note", "a"},
      {"import", file, notes},
  };
  const std::string before = vqtest::readFile(file);
  const int fd = open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  for (std::vector<std::string> args : edits) {
    SCOPED_TRACE(args[0]);
    args.push_back("--lock-wait");
    args.push_back("0.1");
    const RunResult r = vqnote(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vqnote: cannot edit " + file +
                         ": the drawing is being changed by another process\n");
    EXPECT_EQ(vqtest::readFile(file), before);
    args.push_back("-o");
    args.push_back(dir.file("elsewhere.vqd"));
    const RunResult other = vqnote(args);
    EXPECT_EQ(other.exitCode, 0) << other.err;
  }
  close(fd);
  const RunResult free = vqnote({"set", file, "--note", "a", "--color", "2", "--lock-wait", "0"});
  EXPECT_EQ(free.exitCode, 0) << free.err;
}

// An edit back into the drawing keeps the drawing as it was in FILE.bak; --no-backup keeps none,
// and an edit into another file leaves FILE alone and makes no backup.
TEST(NoteKinds, EditsInPlaceKeepTheDrawingAsItWas) {
  TempDir dir;
  const std::string file = dir.file("d.vqd"), bak = file + ".bak";
  ASSERT_EQ(vqnote({"new", file}).exitCode, 0);
  const std::string empty = vqtest::readFile(file);
  ASSERT_EQ(vqnote({"add", "line", file, "--start", "0,0", "--end", "5,5", "--id", "a"}).exitCode,
            0);
  EXPECT_EQ(vqtest::readFile(bak), empty);
  const std::string withLine = vqtest::readFile(file);
  const RunResult r = vqnote({"set", file, "--note", "a", "--color", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("kept the drawing as it was in " + bak), std::string::npos) << r.err;
  EXPECT_EQ(vqtest::readFile(bak), withLine);
  ASSERT_EQ(vqnote({"erase", file, "--note", "a", "--no-backup"}).exitCode, 0);
  EXPECT_EQ(vqtest::readFile(bak), withLine) << "--no-backup wrote a backup";
  std::remove(bak.c_str());
  ASSERT_EQ(vqnote({"add", "line", file, "--start", "0,0", "--end", "1,1", "-o", dir.file("o.vqd")})
                .exitCode,
            0);
  EXPECT_FALSE(vqtest::fileExists(bak));
}

// A DXF drawing takes notes into a drawing file; written back as DXF they would keep only their
// class markers, so an edit in place is refused and the DXF is left alone.
TEST(NoteKinds, NotesGoFromADxfDrawingIntoADrawingFile) {
  TempDir dir;
  const std::string vqd = dir.file("a.vqd"), dxf = dir.file("a.dxf"), out = dir.file("b.vqd");
  ASSERT_EQ(vqnote({"new", vqd}).exitCode, 0);
  ASSERT_EQ(vqnote({"dxf", vqd, "-o", dxf}).exitCode, 0);
  const std::string before = vqtest::readFile(dxf);
  const RunResult r = vqnote({"add", "line", dxf, "--start", "0,0", "--end", "5,5"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("is a DXF drawing"), std::string::npos) << r.err;
  EXPECT_EQ(vqtest::readFile(dxf), before);
  EXPECT_FALSE(vqtest::fileExists(dxf + ".bak"));
  const RunResult ok = vqnote({"add", "line", dxf, "--start", "0,0", "--end", "5,5", "-o", out});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  const RunResult l = vqnote({"list", "--json", out});
  EXPECT_EQ(json::parse(l.out)["notes"].size(), 1u);
}

// --- bad input -------------------------------------------------------------------------------

struct BadCase {
  const char* name;
  std::vector<std::string> args;  // FILE, JSON and OUT stand for the files of the fixture
  int exitCode;
  const char* says;
};
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

const BadCase kBad[] = {
    {"UnknownKind", {"add", "blob", "FILE", "-o", "OUT"}, 2, "no note kind \"blob\""},
    {"MisspelledKind", {"add", "arow", "FILE", "-o", "OUT"}, 2, "did you mean \"arrow\"?"},
    {"MissingPoint", {"add", "line", "FILE", "--start", "0,0", "-o", "OUT"}, 2, "needs --end"},
    {"MalformedPoint",
     {"add", "line", "FILE", "--start", "0;0", "--end", "1,1", "-o", "OUT"},
     2,
     "--start must be a point X,Y"},
    {"NaN",
     {"add", "line", "FILE", "--start", "nan,0", "--end", "1,1", "-o", "OUT"},
     2,
     "--start must be a number"},
    {"HugeNumber",
     {"add", "line", "FILE", "--start", "1e300,0", "--end", "1,1", "-o", "OUT"},
     2,
     "--start is out of range"},
    {"InfiniteNumber",
     {"add", "line", "FILE", "--start", "1e999,0", "--end", "1,1", "-o", "OUT"},
     2,
     "--start is out of range"},
    {"StrokeOfOnePoint",
     {"add", "freehand", "FILE", "--points", "3,4", "-o", "OUT"},
     2,
     "\"points\" must hold at least two points"},
    {"PointTwice",
     {"add", "line", "FILE", "--start", "0,0", "--start", "1,1", "--end", "2,2", "-o", "OUT"},
     2,
     "--start takes one value"},
    {"LockWaitNegative",
     {"set", "FILE", "--note", "a", "--color", "1", "--lock-wait", "-1"},
     2,
     "--lock-wait must be a number of seconds from 0 to 3600"},
    {"HugeWeight",
     {"add", "line", "FILE", "--start", "0,0", "--end", "1,1", "--weight", "5000", "-o", "OUT"},
     2,
     "\"lineWeight\" must lie between 0 and 1000"},
    {"OptionOfAnotherKind",
     {"add", "line", "FILE", "--start", "0,0", "--end", "1,1", "--seconds", "3", "-o", "OUT"},
     2,
     "a line note takes no --seconds"},
    {"ColourOutOfRange",
     {"add", "line", "FILE", "--start", "0,0", "--end", "1,1", "--color", "300", "-o", "OUT"},
     2,
     "\"color\" must lie between 0 and 256"},
    {"TakenId",
     {"add", "line", "FILE", "--start", "0,0", "--end", "1,1", "--id", "a", "-o", "OUT"},
     1,
     "the id \"a\" is taken"},
    {"UnknownId",
     {"set", "FILE", "--note", "nope", "--color", "1", "-o", "OUT"},
     1,
     "no note with the id \"nope\" in FILE (its notes' ids: \"a\", \"twin\")"},
    {"UnknownHandle",
     {"erase", "FILE", "--handle", "FFFF", "-o", "OUT"},
     1,
     "no note with the handle FFFF"},
    {"BadHandle",
     {"erase", "FILE", "--handle", "xyz", "-o", "OUT"},
     2,
     "--handle must be a hexadecimal handle"},
    {"SharedId",
     {"erase", "FILE", "--note", "twin", "-o", "OUT"},
     1,
     "2 notes have the id \"twin\""},
    {"SharedIdDrag",
     {"drag", "FILE", "--note", "twin", "--grip", "0", "--by", "1,1", "-o", "OUT"},
     1,
     "2 notes have the id \"twin\""},
    {"NoNoteChosen", {"grips", "FILE"}, 2, "choose the note with --note ID or --handle H"},
    {"TextOnALine",
     {"set", "FILE", "--note", "a", "--text", "x", "-o", "OUT"},
     2,
     "has no field \"text\""},
    {"NothingToSet", {"set", "FILE", "--note", "a", "-o", "OUT"}, 2, "nothing to set"},
    {"FillNeitherOnNorOff",
     {"set", "FILE", "--note", "a", "--fill", "maybe", "-o", "OUT"},
     2,
     "--fill must be on or off"},
    {"JsonNotOurs",
     {"import", "FILE", "JSON:{\"notes\": []}", "-o", "OUT"},
     1,
     "is not a vqnote notes file"},
    {"TruncatedJson",
     {"import", "FILE", "JSON:{\"format\": \"vqnote-notes\", \"formatVersion\": 1, \"notes\": [{",
      "-o", "OUT"},
     1,
     "is not valid JSON"},
    {"NewerFormat",
     {"import", "FILE", "JSON:{\"format\": \"vqnote-notes\", \"formatVersion\": 9, \"notes\": []}",
      "-o", "OUT"},
     1,
     "notes format version 9, newer than this vqnote reads"},
    {"NewerNoteVersion",
     {"import", "FILE",
      "JSON:{\"format\": \"vqnote-notes\", \"formatVersion\": 1, \"notes\": [{\"class\": "
      "\"VQNoteLine\", \"version\": 7, \"fields\": {\"start\": [0,0], \"end\": [1,1]}}]}",
      "-o", "OUT"},
     1,
     "note 1: version 7 of VQNoteLine is newer than the loaded module's (2)"},
    {"FieldOfAnotherClass",
     {"import", "FILE",
      "JSON:{\"format\": \"vqnote-notes\", \"formatVersion\": 1, \"notes\": [{\"class\": "
      "\"VQNoteLine\", \"fields\": {\"start\": [0,0], \"end\": [1,1], \"seconds\": 4}}]}",
      "-o", "OUT"},
     1,
     "a line note has no field \"seconds\""},
    {"NaNInJson",
     {"import", "FILE",
      "JSON:{\"format\": \"vqnote-notes\", \"formatVersion\": 1, \"notes\": [{\"class\": "
      "\"VQNoteLine\", \"fields\": {\"start\": [0,0], \"end\": [1e400,1]}}]}",
      "-o", "OUT"},
     1,
     "is not valid JSON"},
    {"UnknownClass",
     {"import", "FILE",
      "JSON:{\"format\": \"vqnote-notes\", \"formatVersion\": 1, \"notes\": [{\"class\": "
      "\"VQNoteHologram\"}]}",
      "-o", "OUT"},
     1,
     "names no note class of the loaded module"},
};

class BadInputTest : public ::testing::TestWithParam<BadCase> {};

INSTANTIATE_TEST_SUITE_P(NoteEdit, BadInputTest, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(BadInputTest, IsOneLineAndLeavesEveryFileAsItWas) {
  const BadCase& c = GetParam();
  TempDir dir;
  // A drawing with a note "a" and two notes that share the id "twin".
  const std::string file = dir.file("in.vqd");
  ASSERT_EQ(vqnote({"new", file}).exitCode, 0);
  ASSERT_EQ(vqnote({"add", "line", file, "--start", "0,0", "--end", "9,9", "--id", "a"}).exitCode,
            0);
  const std::string twins = dir.file("twins.json");
  vqtest::writeFile(twins, R"({"format": "vqnote-notes", "formatVersion": 1, "notes": [
      {"class": "VQNoteLine", "id": "twin", "fields": {"start": [1, 1], "end": [5, 1]}},
      {"class": "VQNoteArrow", "id": "twin", "fields": {"start": [1, 3], "end": [5, 3]}}]})");
  const RunResult t = vqnote({"import", file, twins});
  ASSERT_EQ(t.exitCode, 0) << t.err;

  const std::string out = dir.file("out.vqd");
  const std::string json = dir.file("notes.json");
  std::vector<std::string> args;
  for (const std::string& a : c.args) {
    if (a == "FILE") {
      args.push_back(file);
    } else if (a == "OUT") {
      args.push_back(out);
    } else if (a.rfind("JSON:", 0) == 0) {
      vqtest::writeFile(json, a.substr(5));
      args.push_back(json);
    } else {
      args.push_back(a);
    }
  }
  const std::string before = vqtest::readFile(file);
  const std::string jsonBefore = vqtest::fileExists(json) ? vqtest::readFile(json) : "";
  const RunResult r = vqnote(args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  std::string says = c.says;
  const size_t at = says.find("FILE");
  if (at != std::string::npos) says.replace(at, 4, file);
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  EXPECT_EQ(vqtest::readFile(file), before) << "the input changed";
  if (!jsonBefore.empty()) {
    EXPECT_EQ(vqtest::readFile(json), jsonBefore);
  }
  EXPECT_FALSE(vqtest::fileExists(out)) << "an output was written";
}

}  // namespace
