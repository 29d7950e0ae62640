// Process-wide geometry settings.
#pragma once

#include "Ge/GeTol.h"

struct OdGeContext {
  // Default tolerance of every comparison that is not given one: 1e-10 for points and vectors.
  static OdGeTol gTol;
};
