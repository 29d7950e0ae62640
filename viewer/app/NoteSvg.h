// What the SVG tells about each note beyond its drawing: data attributes and a title that let a
// page or a script find the note (its id, class and handle), and the numbers of its grips.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "DbEntity.h"
#include "DbObjectId.h"
#include "Gi/GiSvg.h"
#include "OdString.h"

class GripEngine;
class VqSession;

// data-note-id, data-note-class and data-note-handle of a note's group (a proxy has no id).
std::vector<std::pair<std::string, OdString>> vqNoteSvgAttributes(const VqSession& session,
                                                                  const OdDbEntity* pNote,
                                                                  const OdDbObjectId& id);
// The note's title: "ID" CLASS (handle H), then the further lines (an attachment's files).
OdString vqNoteSvgTitle(const VqSession& session, const OdDbEntity* pNote, const OdDbObjectId& id,
                        const OdString& more);
// Each selected grip's number beside it, in a group of class "grip-labels", in the traits'
// colour; a fixed size on screen.
void vqLabelGrips(OdGiSvgWriter& svg, const GripEngine& engine);
