// A program outside the project built against the installed package. It loads the installed
// note module by path through the platform's dynamic linker, then uses the note classes it was
// linked with: one note of every kind the module registers, made by its runtime class and cast
// with the linked VQNoteBase, and a line note made by its own class. Prints the class names;
// exit 0 when every kind was made and kept its fields.
#include <cstdio>

#include "DbDatabase.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "RxInit.h"
#include "RxObject.h"
#include "VQNoteBase.h"
#include "VQNoteLine.h"
#include "yxHost.h"

namespace {

// Makes one note of pClass, sets fields through the linked accessors and reads them back.
bool makeNote(OdRxClass* pClass) {
  VQNoteBasePtr pNote = VQNoteBase::cast(pClass->create());
  if (pNote.isNull() || pNote->isA() != pClass) return false;
  const OdString id = OD_T("consumer-") + pClass->name();
  pNote->SetID(id);
  pNote->SetTextSize(2.5);
  return pNote->GetID() == id && pNote->GetTextSize() == 2.5;
}

}  // namespace

int main(int argc, char** argv) {
  odrxInitialize();
  const OdString path = OdString::fromUtf8(argc > 1 ? argv[1] : VQ_MODULE);
  try {
    if (odrxDynamicLinker()->loadModule(path).isNull()) return 1;
  } catch (const OdError& e) {
    std::fprintf(stderr, "consumer: %s\n", e.what());
    return 1;
  }
  int notes = 0;
  bool made = true;
  for (int i = 0; i < odrxNumClasses(); ++i) {
    OdRxClass* pClass = odrxClassAt(i);
    if (!pClass || !pClass->isDerivedFrom(VQNoteBase::desc())) continue;
    std::printf("%s\n", pClass->name().toUtf8().c_str());
    ++notes;
    if (!makeNote(pClass)) {
      std::fprintf(stderr, "consumer: could not make a %s\n", pClass->name().toUtf8().c_str());
      made = false;
    }
  }
  VQNoteLinePtr pLine = VQNoteLine::createObject();
  if (pLine.isNull() || !pLine->isKindOf(VQNoteBase::desc())) {
    std::fprintf(stderr, "consumer: VQNoteLine::createObject made no line note\n");
    made = false;
  }
  pLine.release();
  odrxDynamicLinker()->unloadModule(path);
  return made && notes > 1 ? 0 : 1;
}
