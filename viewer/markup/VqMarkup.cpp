// The markup library's instance: note queries and the demo markup.
//
// The demo markup: each class of the registry marks up the demo plan with notes of its own
// (vqDemoNotes<Class>), in the registry's order; classes the loaded module does not register are
// skipped.
#include "VqMarkup.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "DbDatabase.h"
#include "Ge/GeVector3d.h"
#include "KindRows.h"
#include "NoteKinds.h"
#include "RxObject.h"
#include "VqHost.h"

namespace {

// Colour indices of the standard palette used by the demo markup.
enum : OdUInt16 { kRed = 1, kGreen = 3, kBlue = 5, kMagenta = 6, kOrange = 30, kPaleYellow = 51 };

const double kPi = 3.14159265358979323846;

}  // namespace

void VqDemoContext::add(VQNoteBase* pNote, const OdChar* noteId, OdUInt16 color,
                        double lineWeightPx) {
  pNote->SetID(noteId);
  pNote->SetLineWeight(lineWeightPx);
  pNote->setColorIndex(color);
  const OdDbObjectId id = pDb->addEntity(pNote, pDb->getModelSpaceId());
  if (!id.isNull()) made.push_back(VqDemoNote{pNote->isA()->name(), noteId, id});
}

// A line beside the window: "this window, check its width".
template <>
void vqDemoNotes<VQNoteLine>(VqDemoContext& ctx) {
  const VqDemoPlan& p = ctx.plan;
  VQNoteLinePtr pLine = VQNoteLine::createObject();
  const OdGeVector3d outside(0, 40, 0);
  pLine->SetStartPoint(p.windowStart + outside);
  pLine->SetEndPoint(p.windowEnd + outside);
  ctx.add(pLine.get(), L"line-window", kBlue, 3.0);
}

// Arrows at the door opening and at the foot of the partition.
template <>
void vqDemoNotes<VQNoteArrow>(VqDemoContext& ctx) {
  const VqDemoPlan& p = ctx.plan;
  VQNoteArrowPtr pDoor = VQNoteArrow::createObject();
  const OdGePoint3d doorMiddle = p.doorHinge + (p.doorStrike - p.doorHinge) / 2;
  pDoor->SetStartPoint(p.bedroomCentre + OdGeVector3d(120, 170, 0));
  pDoor->SetEndPoint(doorMiddle + OdGeVector3d(25, 10, 0));
  ctx.add(pDoor.get(), L"arrow-door", kRed, 3.0);

  VQNoteArrowPtr pWall = VQNoteArrow::createObject();
  pWall->SetStartPoint(p.livingCentre + OdGeVector3d(40, -160, 0));
  pWall->SetEndPoint(p.partitionBottom + OdGeVector3d(-15, 70, 0));
  pWall->SetArrowSize(18.0);
  ctx.add(pWall.get(), L"arrow-partition", kOrange, 2.0);
}

// A box-shaped note's frame: its centre, half its width along its own X axis, half its height,
// and the angle of that axis. Set as a markup command does: the angle first, then two opposite
// corners of the turned frame.
static void setFrame(VQNoteRect* pNote, const OdGePoint3d& centre, double halfWidth,
                     double halfHeight, double degrees) {
  const double angle = degrees * 3.14159265358979323846 / 180.0;
  const OdGeVector3d u(std::cos(angle), std::sin(angle), 0);
  const OdGeVector3d v(-u.y, u.x, 0);
  pNote->SetRotation(angle);
  pNote->SetPoint(centre - u * halfWidth + v * halfHeight, centre + u * halfWidth - v * halfHeight);
}

// A frame round the living-room table ("check the clearance") and a turned, filled box on the
// free bedroom floor beside the door ("room for a wardrobe?").
template <>
void vqDemoNotes<VQNoteRect>(VqDemoContext& ctx) {
  const VqDemoPlan& p = ctx.plan;
  VQNoteRectPtr pTable = VQNoteRect::createObject();
  setFrame(pTable.get(), p.livingCentre + OdGeVector3d(0, -10, 0), 110, 70, 0);
  ctx.add(pTable.get(), L"rect-table", kMagenta, 2.0);

  VQNoteRectPtr pFloor = VQNoteRect::createObject();
  setFrame(pFloor.get(), p.bedroomCentre + OdGeVector3d(20, -190, 0), 110, 45, 12);
  pFloor->SetDrawBackgroud(1);
  pFloor->SetHatchColorIndex(kPaleYellow);
  ctx.add(pFloor.get(), L"rect-floor", kOrange, 3.0);
}

// An ellipse round the bed ("move it off the wall?") and a turned, filled one in the free
// corner of the living room.
template <>
void vqDemoNotes<VQNoteEllipse>(VqDemoContext& ctx) {
  const VqDemoPlan& p = ctx.plan;
  VQNoteEllipsePtr pBed = VQNoteEllipse::createObject();
  setFrame(pBed.get(), p.bedroomCentre + OdGeVector3d(80, 190, 0), 105, 102, 0);
  ctx.add(pBed.get(), L"ellipse-bed", kBlue, 3.0);

  VQNoteEllipsePtr pCorner = VQNoteEllipse::createObject();
  setFrame(pCorner.get(), p.livingCentre + OdGeVector3d(-190, -190, 0), 80, 45, 30);
  pCorner->SetDrawBackgroud(1);
  pCorner->SetHatchColorIndex(kPaleYellow);
  ctx.add(pCorner.get(), L"ellipse-corner", kGreen, 2.0);
}

// A picture note at the living room's window with two photos, and the same photo added twice
// (kept once).
template <>
void vqDemoNotes<VQNotePictrue>(VqDemoContext& ctx) {
  const VqDemoPlan& p = ctx.plan;
  VQNotePictruePtr pPicture = VQNotePictrue::createObject();
  const OdGePoint3d windowMiddle = p.windowStart + (p.windowEnd - p.windowStart) / 2;
  pPicture->SetPosition(windowMiddle + OdGeVector3d(0, -90, 0));
  pPicture->AddFile(L"photos/living-room/window-north.jpg", L"Frame cracked at the lower left");
  pPicture->AddFile(L"photos/living-room/window-sill <detail>.jpg",
                    L"Sill \u00e0 remplacer \u2014 water damage & paint");
  pPicture->AddFile(L"photos/living-room/window-north.jpg", L"the same photo again");
  pPicture->SetHatchColorIndex(kOrange);
  ctx.add(pPicture.get(), L"picture-window", kOrange, 1.3);
}

// A voice note in the bedroom: a recorded remark of 1 minute 35 seconds.
template <>
void vqDemoNotes<VQNoteVoice>(VqDemoContext& ctx) {
  const VqDemoPlan& p = ctx.plan;
  VQNoteVoicePtr pVoice = VQNoteVoice::createObject();
  pVoice->SetPosition(p.bedroomCentre + OdGeVector3d(60, -150, 0));
  pVoice->AddFile(L"voice/bedroom-heating.m4a", L"Radiator noise, recorded on site");
  pVoice->SetSeconds(95);
  pVoice->SetHatchColorIndex(kMagenta);
  ctx.add(pVoice.get(), L"voice-bedroom", kMagenta, 1.3);
}

// A two-line remark on a pale fill under the living-room table, and a turned question in the
// bedroom. A text note's entity colour follows its text colour.
template <>
void vqDemoNotes<VQNoteText>(VqDemoContext& ctx) {
  const VqDemoPlan& p = ctx.plan;
  VQNoteTextPtr pTable = VQNoteText::createObject();
  pTable->SetText(L"Table 180 x 100\r\nkeep 90 cm free");
  pTable->SetTextPosition(p.livingCentre + OdGeVector3d(-90, -95, 0));
  pTable->SetRotation(0.0);
  pTable->SetTextSize(22.0);
  pTable->SetDrawBackgroud(1);
  pTable->SetHatchColorIndex(kPaleYellow);
  static_cast<VQNoteBase*>(pTable.get())->SetTextColorIndex(kBlue);
  ctx.add(pTable.get(), L"text-table", kBlue, 1.3);

  VQNoteTextPtr pBed = VQNoteText::createObject();
  pBed->SetText(L"Wardrobe here?");
  pBed->SetTextPosition(p.bedroomCentre + OdGeVector3d(-130, -175, 0));
  pBed->SetRotation(0.45);
  pBed->SetTextSize(26.0);
  static_cast<VQNoteBase*>(pBed.get())->SetTextColorIndex(kMagenta);
  ctx.add(pBed.get(), L"text-wardrobe", kMagenta, 1.3);
}

// A hand-drawn ring around the door's swing: "does the door clear the bed?". The ring wobbles
// as a hand does and runs a little past its start instead of closing.
template <>
void vqDemoNotes<VQNoteHandDrawLine>(VqDemoContext& ctx) {
  const VqDemoPlan& p = ctx.plan;
  const OdGePoint3d centre =
      p.doorHinge + (p.doorStrike - p.doorHinge) / 2 + OdGeVector3d(40, 0, 0);
  OdGePoint3dArray stroke;
  const int steps = 48;
  for (int i = 0; i <= steps; ++i) {
    const double t = 2.6 + (2 * kPi + 0.5) * i / steps;
    const double wobble = 1.0 + 0.05 * std::sin(3 * t) + 0.03 * std::cos(7 * t);
    stroke.append(centre + OdGeVector3d(95 * std::cos(t), 80 * std::sin(t), 0) * wobble);
  }
  VQNoteHandDrawLinePtr pStroke = VQNoteHandDrawLine::createObject();
  pStroke->SetPointList(stroke);
  ctx.add(pStroke.get(), L"freehand-door", kGreen, 3.0);
}

// A revision cloud around the living-room table, its points spaced on screen as the cloud
// command spaces them.
template <>
void vqDemoNotes<VQNoteCloudLine>(VqDemoContext& ctx) {
  const VqDemoPlan& p = ctx.plan;
  const OdGePoint3d c = p.livingCentre - OdGeVector3d(0, 10, 0);
  const double halfW = 125, halfH = 85;
  const OdGePoint3dArray outline = {
      c + OdGeVector3d(-halfW, -halfH, 0), c + OdGeVector3d(halfW, -halfH, 0),
      c + OdGeVector3d(halfW, halfH, 0), c + OdGeVector3d(-halfW, halfH, 0)};
  VQNoteCloudLinePtr pCloud = VQNoteCloudLine::createObject();
  pCloud->SetPointList(vqCloudPoints(outline, true));
  pCloud->SetClosed(true);
  ctx.add(pCloud.get(), L"cloud-table", kMagenta, 2.0);
}

// Two leaders: one from the left outer wall of the living room with its text on the right,
// one from the right outer wall of the bedroom with its text on the left. Unlike a text note,
// a leader's line and frame keep the entity's colour while its text has a colour of its own.
template <>
void vqDemoNotes<VQNoteLeader>(VqDemoContext& ctx) {
  const VqDemoPlan& p = ctx.plan;
  VQNoteLeaderPtr pWall = VQNoteLeader::createObject();
  pWall->SetText(L"Insulate this wall");
  pWall->SetLeaderPoint(OdGePoint3d(p.outerMin.x, p.livingCentre.y + 110, 0));
  pWall->SetTextPosition(OdGePoint3d(p.outerMin.x + 50, p.livingCentre.y + 150, 0));
  pWall->SetRotation(0.0);
  pWall->SetTextSize(24.0);
  pWall->SetTextColorIndex(kBlue);
  ctx.add(pWall.get(), L"leader-insulation", kGreen, 1.3);

  VQNoteLeaderPtr pDamp = VQNoteLeader::createObject();
  pDamp->SetText(L"Damp patch\r\nbehind radiator");
  pDamp->SetLeaderPoint(OdGePoint3d(p.outerMax.x, p.bedroomCentre.y - 70, 0));
  pDamp->SetTextPosition(OdGePoint3d(p.outerMax.x - 40, p.bedroomCentre.y - 30, 0));
  pDamp->SetRotation(0.0);
  pDamp->SetTextSize(22.0);
  pDamp->SetDrawBackgroud(1);
  pDamp->SetHatchColorIndex(kPaleYellow);
  pDamp->SetTextColorIndex(kRed);
  ctx.add(pDamp.get(), L"leader-damp", kOrange, 1.3);
}

namespace {

class Markup : public VqMarkup {
 public:
  int apiVersion() const override { return VQMARKUP_API_VERSION; }

  std::vector<OdString> demoClassNames() const override {
    std::vector<OdString> names;
    for (const VqKindRow& row : vqKindRows()) names.push_back(row.className);
    return names;
  }

  std::vector<VqDemoNote> addDemoNotes(OdDbDatabase* pDb, const VqDemoPlan& plan) override {
    std::vector<VqDemoNote> made;
    if (!pDb) return made;
    VqDemoContext ctx{pDb, plan, made};
    for (const VqKindRow& row : vqKindRows()) {
      if (!odrxFindClass(row.className)) continue;
      row.demo(ctx);
    }
    return made;
  }

  bool isNote(const OdDbEntity* pEntity) const override {
    return pEntity && VQNoteBase::desc() && VQNoteBase::cast(pEntity, std::nothrow);
  }

  OdString noteId(const OdDbEntity* pEntity) const override {
    if (!pEntity || !VQNoteBase::desc()) return OdString();
    const VQNoteBase* pNote = VQNoteBase::cast(pEntity, std::nothrow);
    return pNote ? pNote->GetID() : OdString();
  }

  bool noteAttachments(const OdDbEntity* pEntity, std::vector<OdString>& files,
                       std::vector<OdString>& comments) const override {
    files.clear();
    comments.clear();
    if (!pEntity || !VQNotePictrue::desc()) return false;
    const VQNotePictrue* pNote = VQNotePictrue::cast(pEntity, std::nothrow);
    if (!pNote) return false;
    const OdArray<OdString> fileList = pNote->GetAllFile();
    const OdArray<OdString> commentList = pNote->GetAllComments();
    files.assign(fileList.begin(), fileList.end());
    comments.assign(commentList.begin(), commentList.end());
    return true;
  }

  VqNoteKinds& noteKinds() override { return vqMarkupNoteKinds(); }
};

}  // namespace

OdGePoint3dArray vqCloudPoints(const OdGePoint3dArray& outline, bool closed, double spacingPx) {
  OdGePoint3dArray points;
  const unsigned n = outline.size();
  if (n < 2 || !(spacingPx > 0) || !std::isfinite(spacingPx)) return points;
  // The outline's segments and its length.
  const unsigned segments = closed ? n : n - 1;
  std::vector<double> lengths(segments);
  double total = 0;
  for (unsigned i = 0; i < segments; ++i) {
    lengths[i] = outline[i].distanceTo(outline[(i + 1) % n]);
    total += lengths[i];
  }
  const double spacing = spacingPx * vqHostGetView().unitsPerPixel;
  if (!(total > 0) || !std::isfinite(total) || !(spacing > 0)) return points;
  // Equal steps of about the spacing; a closed cloud needs three points to have an inside.
  const double wanted = std::round(total / spacing);
  const double cap = 1e7;  // an outline that would need more points than any stroke holds
  unsigned steps = static_cast<unsigned>(std::min(std::max(wanted, closed ? 3.0 : 1.0), cap));
  const double step = total / steps;
  // Walk the outline once, emitting a point at every multiple of the step.
  const unsigned count = closed ? steps : steps + 1;
  points.setPhysicalLength(count);
  unsigned seg = 0;
  double segStart = 0;  // length of the outline before segment seg
  for (unsigned k = 0; k < count; ++k) {
    const double at = k == steps ? total : k * step;
    while (seg + 1 < segments && segStart + lengths[seg] < at) segStart += lengths[seg++];
    const OdGePoint3d& a = outline[seg];
    const OdGePoint3d& b = outline[(seg + 1) % n];
    const double t = lengths[seg] > 0 ? std::min(1.0, (at - segStart) / lengths[seg]) : 0.0;
    points.append(a + (b - a) * t);
  }
  return points;
}

extern "C" VqMarkup* vqMarkupInstance() {
  static Markup instance;
  return &instance;
}
