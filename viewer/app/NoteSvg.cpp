// Data attributes, titles and grip labels of the notes in an SVG.
#include "NoteSvg.h"

#include "Ge/GeVector3d.h"
#include "GripEngine.h"
#include "Session.h"

std::vector<std::pair<std::string, OdString>> vqNoteSvgAttributes(const VqSession& session,
                                                                  const OdDbEntity* pNote,
                                                                  const OdDbObjectId& id) {
  std::vector<std::pair<std::string, OdString>> a;
  if (!VqSession::isProxy(pNote)) a.emplace_back("data-note-id", session.noteId(pNote));
  a.emplace_back("data-note-class", VqSession::className(pNote));
  a.emplace_back("data-note-handle", OdString::fromUtf8(VqSession::handleText(id)));
  return a;
}

// The id goes through shownText here, while the data-note-id attribute carries it just as noteId
// returns it. A proxy is titled by its class alone, as in "proxy of CLASS (handle 2A)", because no
// id is read from it.
OdString vqNoteSvgTitle(const VqSession& session, const OdDbEntity* pNote, const OdDbObjectId& id,
                        const OdString& more) {
  std::wstring t;
  if (VqSession::isProxy(pNote))
    t = L"proxy of " + VqSession::className(pNote).str();
  else
    t = L"\"" + VqSession::shownText(session.noteId(pNote)).str() + L"\" " +
        VqSession::className(pNote).str();
  t += L" (handle " + OdString::fromUtf8(VqSession::handleText(id)).str() + L")";
  if (!more.isEmpty()) t += L"\n" + more.str();
  return OdString(t);
}

// Reads the grips the engine holds at this moment, so it must run before the selection is cleared.
// With no grips the group is written empty.
void vqLabelGrips(OdGiSvgWriter& svg, const GripEngine& engine) {
  // Turns pixels into drawing units: at 0.5 units per pixel the offset of 7 pixels is 3.5 units
  // and the text height of 10 pixels is 5.
  const double u = svg.view().unitsPerPixel;
  // Above and to the right of the glyph, clear of it, 10 pixels high.
  const OdGeVector3d offset(7 * u, 7 * u, 0);
  svg.beginGroup(OdString(), OD_T("grip-labels"));
  for (const GripEngine::Grip& g : engine.grips())
    svg.text(g.point + offset, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 10 * u, 1.0, 0.0,
             OdString::fromUtf8(std::to_string(g.index)));
  svg.endGroup();
}
