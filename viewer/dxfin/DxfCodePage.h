// Text encoding of DXF files.
#pragma once

#include <string>

namespace vqdxf {

// The bytes of a file as UTF-8: valid UTF-8 stays as it is, other text is read in the code page
// that $DWGCODEPAGE names (ANSI_1251, or ANSI_1252 for any other).
std::string toUtf8(const std::string& bytes);

}  // namespace vqdxf
