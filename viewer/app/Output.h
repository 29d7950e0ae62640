// Where a command's product goes and in which format: a file written safely, or standard output
// for "-"; the format from --format or the output's extension, refused when unsupported.
#pragma once

#include <string>
#include <vector>

enum class VqFormat { kSvg, kPng, kPdf, kDxf, kDrawing, kJson, kXfdf };

// The format of an output: --format's value when given, else the file's extension (".svg",
// ".png", ".pdf", ".dxf", ".vqd", ".json", ".xfdf"); "-" needs --format unless the command has one
// default (the first allowed). A format the command does not make is bad usage (exit 2).
VqFormat vqOutputFormat(const std::string& path, const std::string& formatOption,
                        const std::vector<VqFormat>& allowed, const std::string& command);
const char* vqFormatName(VqFormat format);

// Writes the bytes to the file (safely: the old file stays until the new one is complete) or,
// for "-", to standard output.
void vqWriteOutput(const std::string& path, const std::string& bytes);
bool vqIsStandardOutput(const std::string& path);

// The outputs for several inputs written into one folder: FOLDER/<input's stem>.<extension>.
// The folder must exist (one ending in "/" is created); two inputs of the same stem are bad
// usage, as is an output that would replace one of the inputs.
std::vector<std::string> vqOutputsInFolder(const std::vector<std::string>& inputs,
                                           const std::string& folder, const std::string& extension);
