// The values of command-line options, read in one place for every command: numbers, points,
// sizes, colours, switches and waits. Each refuses a value that does not say what it must with
// a VqUsageError naming the option (exit code 2).
#pragma once

#include <limits>
#include <string>

#include "OdaCommon.h"

// A decimal number in the usual notation: no "inf", "nan" or hexadecimal forms, and no value
// beyond bound either way.
double vqParseNumber(const std::string& text, const std::string& what,
                     double bound = std::numeric_limits<double>::max());
// Two numbers X,Y.
void vqParsePair(const std::string& text, const std::string& what, double& a, double& b);
// WIDTHxHEIGHT, both whole numbers of pixels from 1 to 20000.
void vqParseSize(const std::string& text, int& w, int& h);
// A positive magnification.
double vqParseZoom(const std::string& text);
// A colour: a name (white, black), #RRGGBB, or R,G,B with each part 0..255; as 0xRRGGBB.
OdUInt32 vqParseColour(const std::string& text, const std::string& what = "--background");
// on/off, yes/no, true/false, 1/0.
bool vqParseOnOff(const std::string& text, const std::string& what);
// --lock-wait: seconds from 0 to 3600 as milliseconds; empty: the default wait.
int vqParseLockWait(const std::string& text);
