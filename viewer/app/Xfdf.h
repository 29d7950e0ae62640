// Notes' annotations as XFDF, the XML annotation exchange format: export writes the
// annotations a PDF render would carry (line, square, circle, ink, polygon, freetext,
// fileattachment, each named by the note's id) and, in a namespace of its own, the view the
// page was drawn in and the notes it holds, so that import maps page points back onto the
// drawing exactly as a reviewed PDF does.
//
// XFDF is outside input: its size, element count, depth and the points of one annotation are
// bounded; document types, entity declarations and unknown entity references are refused.
// Elements that are not understood are ignored.
#pragma once

#include <string>
#include <vector>

#include "PdfImport.h"

constexpr size_t kMaxXfdfDepth = 32;
constexpr const char* kXfdfViewNamespace = "urn:x-vqnote:xfdf-view";

// Whether the text is XML whose first element is xfdf (after a declaration and comments).
bool vqLooksLikeXfdf(const std::string& bytes);

// The XFDF document of the sheets.
std::string vqXfdfOfSheets(const std::vector<VqReviewSheet>& sheets);

// The sheets of an XFDF document that vqnote wrote; annotations on pages it has no view of
// count as skipped. Throws VqCommandError for a document that cannot be read.
std::vector<VqReviewSheet> vqReadXfdf(const std::string& bytes, const std::string& name,
                                      int& skipped);
