// The host application's library calls: system variables, the drawing view and its pixel
// mapping, coordinate systems, selection sets, window-message filters, command-line printing.
// Every call answers RTNORM on success and another code on failure, unless noted otherwise.
#pragma once

#include "OdaCommon.h"
#include "yxUiTypes.h"

#if __has_include("DbEntityName.h")
#include "DbEntityName.h"
#else
typedef OdInt32 ads_name[2];
#endif

class OdGeMatrix3d;
class OdDbDatabase;

// Completion codes.
#define RTNORM 5100      // success
#define RTERROR (-5001)  // the call could not be carried out
#define RTCAN (-5002)    // cancelled
#define RTREJ (-5003)    // rejected: bad arguments or wrong type
#define RTFAIL (-5004)   // failure of the host
#define RTINPUT (-5008)

// Result-buffer type codes.
#define RTNONE 5000
#define RTREAL 5001
#define RTPOINT 5002  // 2D point (the third coordinate unused)
#define RTSHORT 5003  // 16-bit integer
#define RTANG 5004
#define RTSTR 5005    // wide string
#define RTENAME 5006  // entity name
#define RTPICKS 5007  // selection-set name
#define RTORINT 5008
#define RT3DPOINT 5009  // 3D point
#define RTLONG 5010     // 32-bit integer

// A value of the host, optionally chained into a list.
struct resbuf {
  resbuf* rbnext;
  OdInt16 restype;
  union {
    OdInt16 rint;
    double rreal;
    double rpoint[3];
    OdChar* rstring;  // allocated with malloc; freed with free or by odutRelRb
    OdInt32 rlname[2];
    OdInt32 rlong;
  } resval;
};

// Filter of window messages: may rewrite the message in place; non-zero consumes it.
typedef int (*YxFilterWinMsgFn)(MSG* pMsg);

// --- window messages --------------------------------------------------------------------
// Filters see every message of the host's message loop first, in the order they were
// registered. Registering a filter twice keeps one entry.
YXHOST_API int yxedRegisterFilterWinMsg(YxFilterWinMsgFn filter);
YXHOST_API int yxedRemoveFilterWinMsg(YxFilterWinMsgFn filter);

// --- the drawing view -------------------------------------------------------------------
// The current drawing view, or null when there is none. Not a completion code.
YXHOST_API CView* yxedGetTarnDwgView();
// The world point under a pixel of the current view (y runs downwards).
YXHOST_API int yxedCoordFromPixelToWorld(const CPoint& pixel, double world[3]);
// A number that changes whenever the mapping between pixels and world points of the current
// view may have changed (window size, centre, zoom, view direction); it never changes back to
// an earlier value. Optional: declared weak, so a module also loads into a host that does not
// have it, where the address is null and every pixel conversion has to ask the host.
YXHOST_API unsigned long long yxedGetViewSerial() __attribute__((weak));

// --- system variables -------------------------------------------------------------------
// Reads a variable (names are case-insensitive) into *result (its rbnext is set to null).
// A string value is a copy allocated with malloc that the caller frees with free.
YXHOST_API int yxedGetVar(const OdChar* name, resbuf* result);
// Writes a variable; the value's type must be the variable's own type.
YXHOST_API int yxedSetVar(const OdChar* name, const resbuf* value);

// --- coordinate systems -----------------------------------------------------------------
// Converts pt between coordinate systems given as RTSHORT buffers: 0 world, 1 user.
// A non-zero disp treats pt as a displacement (no translation applied).
YXHOST_API int yxedTrans(const double pt[3], const resbuf* from, const resbuf* to, int disp,
                         double result[3]);
// Conversions with the current database's user coordinate system; vec true converts a
// vector (no translation).
YXHOST_API int yxdbUcs2Wcs(const double in[3], double out[3], bool vec);
YXHOST_API int yxdbWcs2Ucs(const double in[3], double out[3], bool vec);
// The matrix from user to world coordinates of a database (the current one for null).
YXHOST_API int yxdbUcsMatrix(OdGeMatrix3d& matrix, OdDbDatabase* pDb);

// --- selection sets ---------------------------------------------------------------------
// Makes a new selection set. Mode "C" selects the entities of the current space whose
// extents cross the window of the two corners pt1 and pt2 (double[3] each, user
// coordinates). No filter is supported: a non-null filter is rejected.
YXHOST_API int yxedSSGet(const OdChar* mode, const void* pt1, const void* pt2, const resbuf* filter,
                         ads_name ss);
YXHOST_API int yxedSSLength(const ads_name ss, OdInt32* len);
// The entity name of member i (from 0); fails past the end.
YXHOST_API int yxedSSName(const ads_name ss, OdInt32 i, ads_name entres);
YXHOST_API int yxedSSFree(const ads_name ss);
// Adds an entity to a set / removes it (extras of this host, used by its commands).
YXHOST_API int yxedSSAdd(const ads_name ent, const ads_name ss, ads_name result);
YXHOST_API int yxedSSDel(const ads_name ent, const ads_name ss);

// The pick-first set: *pset receives a new RTPICKS buffer naming a new set with the
// pick-first entities (released with odutRelRb; the set itself with yxedSSFree), or null
// when nothing is selected. The grip set is not kept by this host: *gset becomes null.
YXHOST_API int yxedSSGetFirst(resbuf** gset, resbuf** pset);
// Makes the members of pset the pick-first selection (a null or all-zero name clears it).
// The second name is accepted and ignored.
YXHOST_API int yxedSSSetFirst(const ads_name pset, const ads_name unused);

// --- result buffers ---------------------------------------------------------------------
// A new buffer of the given type, zeroed, from malloc.
YXHOST_API resbuf* yxutNewRb(int type);
// Releases a chain of buffers and the strings they own.
YXHOST_API int odutRelRb(resbuf* rb);

// --- command line and start-up ----------------------------------------------------------
// Prints formatted wide text to the command line (%s takes a wide string).
YXHOST_API int yxutPrintf(const OdChar* fmt, ...);
YXHOST_API int InitYxUiDLL();
