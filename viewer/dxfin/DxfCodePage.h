// Text encoding of DXF files.
#pragma once

#include <cstddef>
#include <string>

namespace vqdxf {

bool isValidUtf8(const char* bytes, size_t size);
// Appends bytes of a Windows code page as UTF-8: ANSI_1251 (cyrillic) or ANSI_1252.
void appendFromCodePage(std::string& out, const char* bytes, size_t size, bool cyrillic);

}  // namespace vqdxf
