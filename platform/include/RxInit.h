// Platform start-up and shutdown.
//
// Every platform class that is to be registered at start-up puts, in its source file,
//   ODRX_REGISTER_PLATFORM_CLASS(OdDbPolyline);
// This only links an entry into a list while the library's static objects are constructed;
// nothing is registered then, so no class depends on the construction order of static objects
// in other files. The platform starts on first use: odrxInitialize(), and the first call of
// any platform class's desc() or rxInit(), newOdRxClass, odrxFindClass, the class listing or
// odrxBuildClassHierarchy, runs every listed rxInit() and then odrxBuildClassHierarchy().
// Each rxInit() registers its parent first when the parent is not yet registered, so parents
// always precede their children whatever the order of the list.
//
// odrxUninitialize() unloads every module (RxDynamicLinker.h) and then deletes the listed
// classes, children before parents. The platform may be started again afterwards.
#pragma once

#include "RxObject.h"

struct OdRxPlatformClassEntry {
  OdRxPlatformClassEntry(void (*pInit)(), void (*pUninit)());
  // Leaves the list (a library that is closed takes its entries with it).
  ~OdRxPlatformClassEntry();
  OdRxPlatformClassEntry(const OdRxPlatformClassEntry&) = delete;
  OdRxPlatformClassEntry& operator=(const OdRxPlatformClassEntry&) = delete;

  void (*m_pInit)();
  void (*m_pUninit)();
  OdRxPlatformClassEntry* m_pNext;
};

#define ODRX_REGISTER_PLATFORM_CLASS(Class) \
  static OdRxPlatformClassEntry g_odrxPlatformEntry_##Class(&Class::rxInit, &Class::rxUninit)

// Adds an initialisation function to the start-up list (run at once if the platform has
// started). pUninit may be null.
void odrxRegisterPlatformInit(void (*pInit)(), void (*pUninit)() = 0);

// Starts the platform; later calls do nothing.
void odrxInitialize();
// Whether the platform has started.
bool odrxIsInitialized();
// Unloads the modules and deletes the platform's classes.
void odrxUninitialize();
