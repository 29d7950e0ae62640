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

class VqSession;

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

// Applies the review to the session's drawing (the current view is changed). Throws
// VqCommandError for a PDF that cannot be read; nothing is changed then.
VqReviewResult vqApplyPdfReview(VqSession& session, const std::string& pdfBytes,
                                const std::string& name, bool eraseMissing);
