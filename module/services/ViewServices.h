// View, coordinate and selection services of the module: conversions between screen pixels,
// user coordinates and world coordinates, the pick box, point selection, system-variable access,
// the plan-view test and the running command names. All of them are exported for the host's
// markup commands; the notes mainly use PixelToWcs.
//
// The current database is the one the host application services report; its UCS comes from the
// host. Angles are radians. Nothing here throws: failures show in the return value or as a fixed
// fallback.
#pragma once

#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "VQNoteExport.h"
#include "yxUiTypes.h"

// User to world coordinates: a point through the host, a vector through the current UCS matrix,
// and an angle measured in the UCS expressed as a world angle in [0, 2pi).
VQNOTE_EXPORT OdGePoint3d UcsToWcs(const OdGePoint3d& point);
VQNOTE_EXPORT OdGeVector3d UcsToWcs(const OdGeVector3d& vector);
VQNOTE_EXPORT double UcsToWcs(double angle);

// World to user coordinates. The array form converts through the host's general transformation;
// when the host cannot convert, the output receives the input unchanged; a null pointer does
// nothing.
VQNOTE_EXPORT OdGePoint3d WcsToUcs(const OdGePoint3d& point);
VQNOTE_EXPORT void WcsToUcs(const double in[3], double out[3]);
VQNOTE_EXPORT OdGeVector3d WcsToUcs(const OdGeVector3d& vector);
VQNOTE_EXPORT double WcsToUcs(double angle);

// Drawing length of a number of pixels in the current view: the count is truncated toward zero,
// and the result is the distance between the world points of pixels (0, 0) and (k, 0) (in a
// plan view, the difference of their world x coordinates), whatever way the view looks. It is
// 0 for counts below 1 and negative for negative counts.
VQNOTE_EXPORT double PixelToWcs(double pixels);

// Drawing length of the pick box ("PICKBOX" pixels); never below or equal to 0 (falls back to
// 1.0 drawing unit, also when the variable cannot be read).
VQNOTE_EXPORT double IM_GetPickBoxSize();

// Crossing selection of a pick box around a world point into the caller's selection set.
// Returns 1 if the host made a selection, else 0 (also for a null pointer, without asking the
// host). The caller owns the set and frees it with the host's set functions.
VQNOTE_EXPORT int IM_GetSelectSetAtPoint(const double point[3], OdInt32 selectionSet[2]);

// Number of entities in a selection set; 0 for a null or all-zero name or a host failure.
VQNOTE_EXPORT int IM_ssLength(const OdInt32 selectionSet[2]);

// Writes a 16-bit integer system variable; the variable is read first, and one that cannot be
// read is not written. Returns 1 on success, else 0.
VQNOTE_EXPORT int SetSysValue(const OdString& name, int value);

// Reads a 16-bit integer (widened with sign) or a point system variable. Returns 1 on success;
// on failure the value is left untouched and the result is 0.
VQNOTE_EXPORT int GetSysValue(const OdString& name, int& value);
VQNOTE_EXPORT int GetSysValue(const OdString& name, OdGePoint3d& value);

// Non-zero when the view direction ("viewdir") lies along the Z axis, either way. A view
// direction that cannot be read is not a plan view.
VQNOTE_EXPORT int Is2DView();

// The names of the running commands ("CMDNAMES"), upper-cased; empty when the host cannot read
// the variable.
VQNOTE_EXPORT CString GetCurCommandNames();
