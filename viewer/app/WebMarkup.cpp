// Notes made in the page through the markup library's note kinds.
#include "WebMarkup.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "Errors.h"
#include "Session.h"
#include "VqHost.h"
#include "VqMarkup.h"
#include "WebView.h"

using nlohmann::json;

namespace {

const size_t kMaxPoints = 2000;
const size_t kMaxText = 2000;

// How the mouse gives a kind's values; empty when it cannot (a required field it cannot fill).
//   click:   one point (a picture, a voice note)
//   drag:    the press and the release: two point fields (a line's ends) or a list of two
//            corners (a box)
//   stroke:  the mouse's path as the list of points (a freehand line)
//   outline: the same, closed (a cloud)
//   text:    a click and a typed text (a text note)
//   dragtext: a drag between two points, then a typed text (a leader: its point, its text)
struct Input {
  std::string mode;
  const VqFieldInfo* points = nullptr;      // a list of points: the path, or two corners
  std::vector<const VqFieldInfo*> corners;  // single points: the click, or press and release
  const VqFieldInfo* text = nullptr;
  const VqFieldInfo* closed = nullptr;  // set for an outline
};

Input inputOf(const VqKindInfo& kind) {
  Input in;
  for (const VqFieldInfo& f : kind.fields) {
    if (f.type == VqFieldType::kPoints && !in.points) {
      in.points = &f;
    } else if (f.type == VqFieldType::kPoint && in.corners.size() < 2) {
      in.corners.push_back(&f);
    } else if (f.type == VqFieldType::kText && !in.text && (f.required || f.name == "text")) {
      in.text = &f;
    } else if (f.type == VqFieldType::kFlag && f.name == "closed") {
      in.closed = &f;
    } else if (f.required) {
      return Input();  // a value the mouse cannot give
    }
  }
  auto required = [](const VqFieldInfo* f) { return f && f->required; };
  if (in.points) {
    // Points the mode does not fill must not be required.
    if (std::any_of(in.corners.begin(), in.corners.end(), required) || required(in.text))
      return Input();
    in.corners.clear();
    in.text = nullptr;
    if (in.points->name == "corners")
      in.mode = "drag";
    else
      in.mode = kind.kind == "cloud" ? "outline" : "stroke";
  } else if (in.text && in.corners.size() == 2 && required(in.corners[1])) {
    in.mode = "dragtext";
  } else if (in.text && !in.corners.empty()) {
    in.corners.resize(1);
    in.mode = "text";
  } else if (in.corners.size() == 2 && in.corners[1]->required) {
    if (required(in.text)) return Input();
    in.text = nullptr;
    in.mode = "drag";
  } else if (!in.corners.empty()) {
    if (required(in.text)) return Input();
    in.corners.resize(1);
    in.text = nullptr;
    in.mode = "click";
  }
  if (in.mode != "outline") in.closed = nullptr;
  return in;
}

// A window pixel from the request, as the world point under it.
json worldPoint(const json& p) {
  if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
    throw VqUsageError("points must be [x, y] pixel pairs");
  const double x = p[0].get<double>(), y = p[1].get<double>();
  if (!(std::fabs(x) <= 100000) || !(std::fabs(y) <= 100000))
    throw VqUsageError("a point lies too far outside the window");
  const OdGePoint3d w = vqHostPixelToWorld(x, y);
  return json::array({w.x, w.y, w.z});
}

}  // namespace

json VqWebMarkup::kinds() const {
  json out = json::array();
  VqMarkup* markup = m_session.markup();
  if (!markup) return out;
  for (const VqKindInfo& k : markup->noteKinds().kinds()) {
    const Input in = inputOf(k);
    if (in.mode.empty()) continue;
    std::string label = k.kind;
    if (!label.empty()) label[0] = static_cast<char>(std::toupper(label[0]));
    json entry = {{"kind", k.kind}, {"label", label}, {"input", in.mode}, {"hint", k.summary}};
    // What the press and the release of a drag give, by the fields' names.
    if (in.corners.size() == 2) entry["drag"] = {in.corners[0]->name, in.corners[1]->name};
    out.push_back(entry);
  }
  return out;
}

void VqWebMarkup::add(const json& request) {
  VqMarkup* markup = m_session.markup();
  if (!markup) throw VqUsageError("notes cannot be made: the note module is not loaded");
  if (m_view.dragging()) throw VqUsageError("a grip drag is running; finish it first");
  const json kindName = request.value("kind", json());
  if (!kindName.is_string()) throw VqUsageError("kind must name a note kind");
  const std::vector<VqKindInfo> kinds = markup->noteKinds().kinds();
  const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const VqKindInfo& k) {
    return k.kind == kindName.get<std::string>();
  });
  if (kind == kinds.end()) throw VqUsageError("no note kind " + kindName.dump());
  const Input in = inputOf(*kind);
  if (in.mode.empty()) throw VqUsageError("a " + kind->kind + " note cannot be made in the page");

  const json points = request.value("points", json::array());
  if (!points.is_array() || points.empty() || points.size() > kMaxPoints)
    throw VqUsageError("points must be a list of 1 to " + std::to_string(kMaxPoints) + " pixels");
  json fields = json::object();
  if (in.points) {
    json list = json::array();
    const size_t wanted = in.mode == "drag" ? 2 : points.size();
    if (points.size() < wanted)
      throw VqUsageError("a " + kind->kind + " note needs " + std::to_string(wanted) + " points");
    for (size_t i = 0; i < wanted; ++i) list.push_back(worldPoint(points[i]));
    fields[in.points->name] = list;
    if (in.closed) fields[in.closed->name] = true;
  } else {
    if (points.size() < in.corners.size())
      throw VqUsageError("a " + kind->kind + " note needs " + std::to_string(in.corners.size()) +
                         " points");
    for (size_t i = 0; i < in.corners.size(); ++i)
      fields[in.corners[i]->name] = worldPoint(points[i]);
  }
  if (in.mode == "text" || in.mode == "dragtext") {
    const json text = request.value("text", json());
    if (!text.is_string() || text.get<std::string>().empty() ||
        text.get<std::string>().size() > kMaxText)
      throw VqUsageError("text must be a text of 1 to " + std::to_string(kMaxText) + " bytes");
    fields[in.text->name] = text;
  } else if (request.contains("text")) {
    throw VqUsageError("a " + kind->kind + " note takes no text");
  }

  // A new id: the kind's word and the first free number, as vqnote add gives.
  std::vector<std::string> ids;
  for (const VqWebView::NoteInfo& n : m_view.notes()) ids.push_back(n.id);
  std::string id;
  for (int n = 1; id.empty(); ++n) {
    const std::string candidate = kind->kind + "-" + std::to_string(n);
    if (std::find(ids.begin(), ids.end(), candidate) == ids.end()) id = candidate;
  }
  nlohmann::ordered_json note = nlohmann::ordered_json::object();
  note["kind"] = kind->kind;
  note["id"] = id;
  note["fields"] = nlohmann::ordered_json::parse(fields.dump());

  OdDbEntityPtr pNote;
  try {
    pNote = markup->noteKinds().makeNote(note, true);
  } catch (const VqNoteValueError& e) {
    throw VqUsageError("the " + kind->kind + " note: " + e.what());
  }
  OdDbDatabase* pDb = m_session.drawing();
  const OdDbObjectId added = pDb->addEntity(pNote.get(), pDb->currentSpaceId());
  if (added.isNull()) throw VqCommandError("the note could not be added to the drawing");
  pNote.release();
  m_view.noteAdded(added);
}
