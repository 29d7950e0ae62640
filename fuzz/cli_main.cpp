// vqnote's main as a function the command-line fuzz targets call (CliTargets.cpp): the headers
// it includes come first, so that the name changes only its own definition.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Cli.h"
#include "Commands.h"
#include "DbFiles.h"
#include "Edit.h"
#include "Errors.h"
#include "Files.h"
#include "OdError.h"
#include "Output.h"
#include "Plot.h"
#include "Serve.h"

#define main vqnoteMain
#include "main.cpp"  // NOLINT(bugprone-suspicious-include)
