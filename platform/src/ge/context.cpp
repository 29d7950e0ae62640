// The global geometry tolerance.
#include "Ge/GeContext.h"

OdGeTol OdGeContext::gTol(1e-10, 1e-10);
