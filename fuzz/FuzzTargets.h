// The fuzz targets: each takes one input and aborts on a property it breaks (a crash, a leak
// or a sanitizer report ends it as well). They are built twice: with libFuzzer into one
// program per target (fuzz_<name>, in a clang build with VQ_FUZZ), and into a test that runs
// every kept input of every target through them (fuzz_replay_tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class OdRxClass;

namespace vqfuzz {

typedef int (*Target)(const std::uint8_t* data, std::size_t size);

struct TargetInfo {
  const char* name;  // also the folder of its inputs under fuzz/corpus and fuzz/findings
  Target run;
  bool needsModule;  // the note module is loaded before the first input
};

// The targets that run vqnote itself (CliTargets.cpp).
int jsonImport(const std::uint8_t* data, std::size_t size);
int commandLine(const std::uint8_t* data, std::size_t size);
// The bytes of one connection to vqnote serve (ServeTarget.cpp).
int serveRequests(const std::uint8_t* data, std::size_t size);

// Every target, in a fixed order.
const std::vector<TargetInfo>& targets();
const TargetInfo* findTarget(const std::string& name);

// The registered note classes that can make objects (every class derived from VQNoteBase), by
// name: the note_records target's first byte selects one of them.
std::vector<OdRxClass*> noteClasses();

// Loads the note module through the platform's dynamic linker, once; aborts when it cannot.
void loadNoteModule();

// Stops the run with a message: the input broke a property. It aborts, unless a handler is
// set, which must not return (the replay test throws).
[[noreturn]] void broken(const char* target, const std::string& what);
typedef void (*BrokenHandler)(const std::string& text);
void setBrokenHandler(BrokenHandler handler);

}  // namespace vqfuzz
