// PNG and PDF renders drawn straight onto cairo through the platform's cairo draw context:
// the drawing's entities, then the notes, page by page (one per window; the extents when none
// is given). On paper the drawing is plotted at a scale (1:N, one drawing unit being 1/N mm)
// or fitted into the paper less its margins, and line weights print at their width in mm.
#pragma once

#include <string>

#include "Render.h"

class VqSession;

// Renders the session's drawing into a PNG or PDF file ("-": standard output).
VqRenderReport vqPlot(const VqSession& session, const VqRenderOptions& options,
                      const std::string& outPath);
// The same into memory.
VqRenderReport vqPlotBytes(const VqSession& session, const VqRenderOptions& options,
                           std::string& bytes);

// A paper size: A0..A4, letter, or WxHmm (portrait as named).
void vqParsePaper(const std::string& text, double& widthMm, double& heightMm);
// 1:N (or a bare N), or "fit" (0).
double vqParseScale(const std::string& text);
// x0,y0,x1,y1 with x0 < x1 and y0 < y1.
VqRenderOptions::Window vqParseWindow(const std::string& text);
