// The voice note: its length, its voice file, the loudspeaker icon and the voice block.
#include "VQNoteVoice.h"

#include "DbArc.h"
#include "DbFiler.h"
#include "DbPolyline.h"
#include "DbText.h"
#include "Ge/GePoint2d.h"
#include "Gi/GiWorldDraw.h"
#include "NoteFiling.h"
#include "ViewServices.h"

VQNOTE_DEFINE_MEMBERS(VQNoteVoice, VQNotePictrue, 2)
VQNOTE_DEFINE_BLOCK(VQNoteVoice, VQNotePictrue)

namespace {

const double kPi = 3.14159265358979323846;

// Height of the icon in screen pixels; every measure of it is a fraction of this height.
const double kIconHeightPixels = 45.0;

}  // namespace

// The voice block after its version byte. Versions 0, 1 and 2 have the same layout.
template <class Block, class Note>
void VQNoteVoice::FileBlock(Block& block, Note& note, int /*version*/) {
  block.uint16(note.seconds);
}

VQNoteVoice::VQNoteVoice() : seconds(0) {}

void VQNoteVoice::SetSeconds(unsigned short length) {
  SetField(seconds, length);
}

unsigned short VQNoteVoice::GetSeconds() const {
  return GetField(seconds);
}

OdString VQNoteVoice::GetVoiceFile() const {
  assertReadEnabled();
  return fileList.isEmpty() ? OdString() : fileList.first();
}

bool VQNoteVoice::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd) return false;
  return DrawKept(pWd, 0, [this](OdGiWorldDraw* pDraw) { return DrawLoudspeaker(pDraw); });
}

bool VQNoteVoice::DrawLoudspeaker(OdGiWorldDraw* pWd) const {
  // Laid out along the world axes, not the UCS's: the icon never turns.
  const OdGeVector3d& X = OdGeVector3d::kXAxis;
  const OdGeVector3d& Y = OdGeVector3d::kYAxis;
  const OdGePoint3d& P = position;
  const double h = PixelToWcs(kIconHeightPixels);

  IconTraits traits(pWd, hatchColorIndex);

  // The loudspeaker: the magnet (h/4 wide, h/2 high, just left of P), then the cone widening
  // to the right from h/2 to h.
  OdGePoint3d v[6];
  v[0] = P + Y * (h / 4);
  v[1] = v[0] - X * (h / 4);
  v[2] = v[1] - Y * (h / 2);
  v[3] = v[2] + X * (h / 4);
  v[4] = v[3] + X * (h / 4) - Y * (h / 4);
  v[5] = v[4] + Y * h;
  OdDbPolylinePtr pSpeaker = OdDbPolyline::createObject();
  for (unsigned i = 0; i < 6; ++i)
    pSpeaker->addVertexAt(i, OdGePoint2d(v[i].x, v[i].y), 0.0, -1.0, -1.0, 0);
  pSpeaker->setClosed(true);
  pSpeaker->worldDraw(pWd);
  DrawHatch(pWd, pSpeaker.get());

  // Three sound waves about the middle of the cone's mouth.
  OdDbArcPtr pWave = OdDbArc::createObject();
  pWave->setCenter(P + X * (h / 4));
  pWave->setStartAngle(-kPi / 3);
  pWave->setEndAngle(kPi / 3);
  const double radii[3] = {h / 6, h / 3, h / 2};
  for (double r : radii) {
    pWave->setRadius(r);
    pWave->worldDraw(pWd);
  }

  // The length below the icon, aligned with the magnet's left side.
  OdString label;
  label.format(L"%d s", static_cast<int>(seconds));
  OdDbTextPtr pLabel = OdDbText::createObject();
  pLabel->setPosition(P - X * (h / 4) - Y * (1.2 * h));
  pLabel->setHeight(h / 2);
  pLabel->setTextString(label);
  pLabel->worldDraw(pWd);
  return false;
}
