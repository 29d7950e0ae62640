// Visibility of what the VQNoteObject module exports. The library is built with hidden
// visibility; only what carries one of these markers is seen by the host and the platform.
#pragma once

// C++ names the host links against: note classes, view services, the interaction record.
#define VQNOTE_EXPORT __attribute__((visibility("default")))

// Unmangled names that the platform's dynamic linker looks up by name.
#define VQNOTE_EXPORT_C extern "C" VQNOTE_EXPORT

// Members of exported classes that stay internal to the module.
#define VQNOTE_HIDDEN __attribute__((visibility("hidden")))
