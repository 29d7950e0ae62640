// The libFuzzer entry of one target, chosen when this file is compiled (VQ_FUZZ_TARGET).
#include <cstdlib>

#include "FuzzTargets.h"

namespace {
const vqfuzz::TargetInfo& target() {
  static const vqfuzz::TargetInfo* pTarget = vqfuzz::findTarget(VQ_FUZZ_TARGET);
  if (!pTarget) vqfuzz::broken(VQ_FUZZ_TARGET, "no such target");
  return *pTarget;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (target().needsModule) vqfuzz::loadNoteModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return target().run(data, size);
}
