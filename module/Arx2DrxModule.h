// The module object that the platform's dynamic linker obtains from odrxCreateModuleObject.
//
// Arx2DrxModule forwards the linker's init-app and uninit-app to the module's own entry point
// (messages 1 and 2), found by name in the module's library. Its reference count is a lock
// count that never destroys the object: the object lives until the linker calls deleteModule.
// The one concrete object is OdRxWin32Module<Arx2DrxModule>, made by odrxCreateModuleObject.
// The class is internal to the module; the platform and tests reach it through its virtuals.
#pragma once

#include "OdaCommon.h"
#include "RxModule.h"
#include "VQNoteExport.h"

class Arx2DrxModule : public OdRxExtendModule {
 public:
  // Entry messages.
  enum { kInitAppMsg = 1, kUnloadAppMsg = 2 };
  // Result of EntryDispatch when the library exports no entry point.
  enum { kNoEntryPoint = 3 };

  typedef int (*EntryPointFn)(int msg, void* pPacket);

  Arx2DrxModule();
  ~Arx2DrxModule() override;

  // The lock count: a plain counter, starting at 0; release() never destroys the object.
  void addRef() override;
  void release() override;
  long numRefs() const override;
  bool isReferenceCounted() const override;

  // Deliver messages 1 and 2 to the entry point, with the module object as the packet.
  void initApp() override;
  void uninitApp() override;

  // Calls the library's "yxrxEntryPoint" (or else "acrxEntryPoint") with the message and
  // packet and returns its result; kNoEntryPoint when neither is found. A found entry point is
  // kept; a failed lookup is tried again on the next call.
  virtual int EntryDispatch(int msg, void* pPacket);

 protected:
  EntryPointFn m_pEntryPoint;
  OdInt32 m_nLockCount;
};

// The module's exports for the platform's dynamic linker (unmangled names).
//   odrxCreateModuleObject: the single module object, created on the first call with the
//     handle held by *pHandle, which is then cleared; later calls return the same object and
//     leave *pHandle alone. Null (and *pHandle cleared) when the heap has no room.
//   odrxGetAPIVersion: the platform API the module is built for, 3.05 (3, 5, 0, 0).
//   yxrxEntryPoint: message 1 loads the module's application, message 2 unloads it; other
//     messages are ignored. Always 0.
VQNOTE_EXPORT_C OdRxModule* odrxCreateModuleObject(void** pHandle);
VQNOTE_EXPORT_C void odrxGetAPIVersion(int& nMajorVersion, int& nMinorVersion,
                                       int& nMajorBuildVersion, int& nMinorBuildVersion);
VQNOTE_EXPORT_C int yxrxEntryPoint(int msg, void* pPacket);

// The concrete module object deletes itself through the platform heap and clears the module's
// pointer to it first; it names itself by its library's own path.
template <>
void OdRxWin32Module<Arx2DrxModule>::deleteModule();
template <>
OdString OdRxWin32Module<Arx2DrxModule>::moduleName() const;

typedef OdRxWin32Module<Arx2DrxModule> VQNoteModule;
