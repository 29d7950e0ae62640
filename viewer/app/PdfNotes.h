// Notes as native PDF annotations, added with qpdf to the pages cairo wrote: line and arrow
// as Line (the arrow's head as the line ending), rectangle as Square, ellipse as Circle,
// freehand as Ink, cloud as Polygon with the cloudy border effect, text as FreeText, leader
// as FreeText with a callout line, picture and voice as FileAttachment (a readable file under
// kMaxEmbeddedBytes embedded, else named in the description). Each carries the note's id as
// its name (/NM), its colours, fill, border width, contents, author (the user identifier) and,
// as its appearance, the note's own drawing: a page cairo drew with only that note on it,
// turned into a form.
#pragma once

#include <string>
#include <vector>

#include "DbObjectId.h"
#include "Gi/GiBaseContext.h"

class VqSession;

// One drawing layer of a sheet: its name and a one-page PDF of what is on it.
struct VqPdfLayer {
  std::string name;
  std::string pdf;
};

struct VqPdfPageNotes {
  OdGiViewParams view;  // the view the sheet was drawn in (one pixel per point)
  double heightPt = 0;  // the page's height
  int sheetPage = 0;    // the index (from 0) of the sheet's page in what cairo wrote
  std::vector<OdDbObjectId> notes;
  // For each note, the index (from 0) of the page that holds its appearance alone, or -1.
  std::vector<int> appearancePage;
  // The sheet's layers in the order they were first drawn: each becomes an optional content
  // group of the sheet, drawn as a form in that order.
  std::vector<VqPdfLayer> layers;
};

constexpr size_t kMaxEmbeddedBytes = 16u << 20;

// The PDF with the sheets' layers as optional content, the annotations added (unless
// withAnnotations is false) and every page but the sheets taken out.
std::string vqFinishPdf(const VqSession& session, const std::string& pdf,
                        const std::vector<VqPdfPageNotes>& pages, bool withAnnotations);
