// Filers: the streams objects write themselves to and read themselves from, one header per
// filer. This one gives them all: the two that objects file themselves with (OdDbDwgFiler,
// OdDbDxfFiler) and their concrete forms.
#pragma once

#include "DbDwgFiler.h"
#include "DbDwgMemoryFiler.h"
#include "DbDxfFiler.h"
#include "DbDxfTextReader.h"
#include "DbDxfTextWriter.h"
