// Reviewed PDFs back into the drawing: the annotations of a PDF that vqnote wrote, after a
// reviewer moved, recoloured, commented, added or deleted some in another PDF program. Notes
// are found by the annotation's name (the note's id): lines, inks and clouds take the
// annotation's points, other notes move by as much as its rectangle moved; colours and the
// texts of text and leader notes follow the annotation. Annotations of the note subtypes with
// no note become new notes. Notes that were on a page and have lost their annotation are
// reported, and erased only when asked to.
//
// The PDF is outside input: its size, the annotations read and the points of one are bounded,
// and a damaged or hostile file is refused with one error, never half applied.
#pragma once

#include <string>
#include <vector>

#include "Gi/GiBaseContext.h"

class VqSession;

// One annotation as read, in page points (y up from the bottom edge).
struct VqReviewAnnot {
  std::string subtype;  // the PDF subtype: "/Line", "/Square", ...
  std::string name, contents, file, title, subject, date;
  double rect[4] = {0, 0, 0, 0};
  bool hasColour = false;
  double colour[3] = {0, 0, 0};
  bool hasFill = false;
  double fill[3] = {0, 0, 0};
  double width = 1.0;
  std::vector<double> line, callout, points;  // x, y pairs
  bool arrowEnd = false;
};

// One page vqnote wrote: the view it was drawn in, the notes it put there and its annotations.
struct VqReviewSheet {
  OdGiViewParams view;
  double heightPt = 0;
  std::vector<std::string> ids;
  std::vector<VqReviewAnnot> annots;
};

struct VqReviewResult {
  int updated = 0;
  int added = 0;
  int erased = 0;
  int skipped = 0;  // annotations of other subtypes, or on pages vqnote did not write
  std::vector<std::string> missing;   // ids of notes whose annotation was deleted
  std::vector<std::string> comments;  // comments on notes that hold no text, "id: comment"
};

constexpr size_t kMaxReviewBytes = 512u << 20;
constexpr size_t kMaxReviewAnnotations = 1000000;
constexpr size_t kMaxAnnotationPoints = 100000;

// Whether the file is a PDF by its first bytes.
bool vqLooksLikePdf(const std::string& bytes);

// The sheets of a PDF that vqnote wrote; pages it did not write count as skipped. Throws
// VqCommandError for a PDF that cannot be read.
std::vector<VqReviewSheet> vqReadPdfReview(const std::string& pdfBytes, const std::string& name,
                                           int& skipped);

// Applies reviewed sheets (from a PDF or XFDF) to the session's drawing (the current view is
// changed): nothing is changed when the sheets cannot be applied.
VqReviewResult vqApplyReview(VqSession& session, const std::vector<VqReviewSheet>& sheets,
                             const std::string& name, bool eraseMissing, int skipped = 0);

// Reads the PDF and applies it. Throws VqCommandError for a PDF that cannot be read; nothing is
// changed then.
VqReviewResult vqApplyPdfReview(VqSession& session, const std::string& pdfBytes,
                                const std::string& name, bool eraseMissing);
