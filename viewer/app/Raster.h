// PNG and PDF pictures of a render: the SVG document that the platform's SVG context made,
// drawn by librsvg on a cairo surface of the same size, so the pictures show exactly what the
// SVG shows.
#pragma once

#include <string>

#include "Output.h"

// The picture in the format (kPng or kPdf) at widthPx x heightPx (PDF: one point per pixel).
// Throws VqCommandError when the document cannot be drawn.
std::string vqRasterise(const std::string& svg, VqFormat format, int widthPx, int heightPx);
