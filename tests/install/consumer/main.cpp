// Loads the installed note module through the platform's dynamic linker and prints the note
// classes it registered; exit 0 when there is at least the base class.
#include <cstdio>

#include "OdError.h"
#include "RxDynamicLinker.h"
#include "RxInit.h"
#include "RxObject.h"
#include "yxHost.h"

int main(int argc, char** argv) {
  odrxInitialize();
  const OdString path = OdString::fromUtf8(argc > 1 ? argv[1] : VQ_MODULE);
  try {
    if (odrxDynamicLinker()->loadModule(path).isNull()) return 1;
  } catch (const OdError& e) {
    std::fprintf(stderr, "consumer: %s\n", e.what());
    return 1;
  }
  OdRxClass* pBase = odrxFindClass(OD_T("VQNoteBase"));
  int notes = 0;
  for (int i = 0; pBase && i < odrxNumClasses(); ++i) {
    OdRxClass* pClass = odrxClassAt(i);
    if (pClass && pClass->isDerivedFrom(pBase)) {
      std::printf("%s\n", pClass->name().toUtf8().c_str());
      ++notes;
    }
  }
  odrxDynamicLinker()->unloadModule(path);
  return notes > 0 ? 0 : 1;
}
