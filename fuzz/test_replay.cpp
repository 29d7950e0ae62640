// Every kept fuzz input (the seed corpus and each finding) through its target, as part of the
// normal test suite: a finding that comes back fails here, without libFuzzer.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzTargets.h"

namespace {

// One replay case; its file lies at VQ_FUZZ_INPUTS/kind/target/file.
struct Input {
  std::string target;
  std::string kind;  // "corpus" or "findings"
  std::string file;
};

// A folder that cannot be opened counts as empty, so a target without findings simply adds no
// cases. Names starting with a dot are skipped, and sorting removes the arbitrary order of
// readdir.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<Input> inputs() {
  std::vector<Input> all;
  for (const vqfuzz::TargetInfo& t : vqfuzz::targets())
    for (const char* kind : {"corpus", "findings"})
      for (const std::string& file :
           filesIn(std::string(VQ_FUZZ_INPUTS) + "/" + kind + "/" + t.name))
        all.push_back({t.name, kind, file});
  return all;
}

// GoogleTest accepts only letters, digits and underscores here, so "vqd_corpus_plan-1.vqd" becomes
// "vqd_corpus_plan_1_vqd". Names must stay unique after this: files differing only in punctuation
// would collide.
std::string caseName(const testing::TestParamInfo<Input>& info) {
  std::string name = info.param.target + "_" + info.param.kind + "_" + info.param.file;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class Replay : public testing::TestWithParam<Input> {};

TEST_P(Replay, KeepsEveryProperty) {
  const Input& in = GetParam();
  const vqfuzz::TargetInfo* pTarget = vqfuzz::findTarget(in.target);
  ASSERT_NE(pTarget, nullptr);
  // Throwing satisfies the rule that a handler must not return, and turns a broken property into
  // one failed case instead of an abort of the whole test program. It is set before the module
  // loads because loading reports through it too.
  vqfuzz::setBrokenHandler([](const std::string& text) { throw std::runtime_error(text); });
  if (pTarget->needsModule) vqfuzz::loadNoteModule();
  std::ifstream file(std::string(VQ_FUZZ_INPUTS) + "/" + in.kind + "/" + in.target + "/" + in.file,
                     std::ios::binary);
  ASSERT_TRUE(file.good());
  // The extra parentheses keep this from being parsed as a function declaration. An empty file is
  // still run, with size 0.
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
  try {
    pTarget->run(data.data(), data.size());
  } catch (const std::runtime_error& e) {
    FAIL() << e.what();
  }
}

// The folders are listed when the tests are registered, so a newly added input becomes a case at
// the next start without a rebuild.
INSTANTIATE_TEST_SUITE_P(Inputs, Replay, testing::ValuesIn(inputs()), caseName);

// Every target has seeds to start from.
TEST(ReplayInputs, EveryTargetHasASeedCorpus) {
  // Needed because an empty or missing folder yields no replay cases, which would otherwise pass
  // unnoticed. Findings may be empty, so only the corpus is checked.
  for (const vqfuzz::TargetInfo& t : vqfuzz::targets())
    EXPECT_FALSE(filesIn(std::string(VQ_FUZZ_INPUTS) + "/corpus/" + t.name).empty()) << t.name;
}

}  // namespace
