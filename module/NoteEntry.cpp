// The module's entry point: message 1 brings the module alive (message filter, note classes),
// message 2 takes it away again. Every step's result is ignored; the answer is always 0.
#include "Arx2DrxModule.h"
#include "Ed/EdCommandStack.h"
#include "NoteClassTable.h"
#include "NoteMsgFilter.h"
#include "RxDynamicLinker.h"
#include "RxModule.h"
#include "VQNoteExport.h"
#include "yxHost.h"

namespace {

// The command group of the module's application. The module adds no commands to it but
// removes it at unload, in case the host put commands there for the module.
const OdChar kCommandGroup[] = L"VQNoteDbObject";

void loadNoteApp(OdRxModule* pModule) {
  odrxDynamicLinker()->unlockApplication(pModule);
  odrxDynamicLinker()->registerAppMDIAware(pModule);
  yxedRegisterFilterWinMsg(&NoteMsgFilter);
  registerNoteClasses();
}

void unloadNoteApp() {
  yxedRemoveFilterWinMsg(&NoteMsgFilter);
  OdEdCommandStackPtr pCommands = odedRegCmds();
  pCommands->removeGroup(kCommandGroup);
  pCommands.release();
  deleteNoteClasses();
}

}  // namespace

int yxrxEntryPoint(int msg, void* pPacket) {
  switch (msg) {
    case 1:
      loadNoteApp(static_cast<OdRxModule*>(pPacket));
      break;
    case 2:
      unloadNoteApp();
      break;
    default:
      break;
  }
  return 0;
}
