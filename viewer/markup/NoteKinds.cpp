// The note kinds' table and what works on it: making a note from JSON as a host's markup
// command would (through the class's createObject and accessors, in the current view), changing
// one, and writing one as JSON.
//
// A row names the kind and its class, makes an object of it, and lists the class's own fields
// in the order they are applied (a rectangle's rotation before its corners, since setting either
// normalises the corners in the rotated frame). The common fields of every note (id, colours,
// fill, line weight, text size, user id, layer) are handled once, outside the rows.
#include "NoteKinds.h"

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "KindRows.h"
#include "OdArray.h"
#include "RxObject.h"
#include "ViewServices.h"
#include "yxUiTypes.h"

namespace {

using json = nlohmann::ordered_json;

// Coordinates and sizes beyond this are refused: they are typing mistakes, and the view's
// pixel conversions lose all precision long before.
const double kHugeCoordinate = 1e12;

// Reports a refused value by throwing, with the field's name in quotes before the reason. It never
// returns, so code after a call may take the tested condition as met without an else branch.
[[noreturn]] void bad(const std::string& field, const std::string& what) {
  throw VqNoteValueError("\"" + field + "\" " + what);
}

// Both limits are inclusive, and a value that is not finite is refused whatever the limits are.
// The converters for points and whole numbers, and the setters of angles and sizes, get their
// range check from here.
double numberFrom(const json& v, const std::string& field, double lo, double hi) {
  if (!v.is_number()) bad(field, "must be a number, not " + v.dump());
  const double d = v.get<double>();
  if (!std::isfinite(d) || d < lo || d > hi) {
    // The fixed words take 28 characters and each %g at most 13, as in -1.23457e-308, so 96 is
    // ample for any pair of limits.
    char range[96];
    std::snprintf(range, sizeof range, "must lie between %g and %g, not ", lo, hi);
    bad(field, range + v.dump());
  }
  return d;
}

long long wholeFrom(const json& v, const std::string& field, double lo, double hi) {
  if (!v.is_number_integer() && !(v.is_number_float() && std::isfinite(v.get<double>()) &&
                                  std::floor(v.get<double>()) == v.get<double>()))
    bad(field, "must be a whole number, not " + v.dump());
  // Called for its range check alone. It has to come before the cast below, because converting a
  // double outside the range of long long is undefined. The check compares as a double, but an
  // integer value is then read directly, so large ones keep all their digits.
  numberFrom(v, field, lo, hi);
  return v.is_number_integer() ? v.get<long long>() : static_cast<long long>(v.get<double>());
}

// Writes all three coordinates, z included when it is 0, so pointFrom reads the same point back.
json pointJson(const OdGePoint3d& p) {
  return json::array({p.x, p.y, p.z});
}

// Takes two or three coordinates, each within kHugeCoordinate either way.
OdGePoint3d pointFrom(const json& v, const std::string& field) {
  if (!v.is_array() || v.size() < 2 || v.size() > 3)
    bad(field, "must be a point [x, y] or [x, y, z], not " + v.dump());
  // The third zero stands in for a z that was not given: [3, 4] becomes (3, 4, 0).
  double c[3] = {0, 0, 0};
  for (size_t i = 0; i < v.size(); ++i)
    c[i] = numberFrom(v[i], field, -kHugeCoordinate, kHugeCoordinate);
  return OdGePoint3d(c[0], c[1], c[2]);
}

json pointsJson(const OdArray<OdGePoint3d>& points) {
  json out = json::array();
  for (unsigned i = 0; i < points.size(); ++i) out.push_back(pointJson(points[i]));
  return out;
}

// An empty list is accepted and gives an empty array. How many points a field needs is for the
// caller to check, as the box corners (exactly two) and checkStroke (at least two) do.
OdArray<OdGePoint3d> pointsFrom(const json& v, const std::string& field) {
  if (!v.is_array()) bad(field, "must be a list of points, not " + v.dump());
  OdArray<OdGePoint3d> points;
  for (const json& p : v) points.append(pointFrom(p, field));
  return points;
}

// Texts cross as UTF-8; the note holds wide text.
OdString textFrom(const json& v, const std::string& field) {
  if (!v.is_string()) bad(field, "must be a text, not " + v.dump());
  const std::string s = v.get<std::string>();
  // An embedded NUL would cut the text short wherever it is handed on as a C string, as the
  // picture setters do with c_str() for the comments.
  if (s.find('\0') != std::string::npos) bad(field, "must not hold a NUL character");
  return OdString::fromUtf8(s);
}

// A text note's lines are separated by CR LF; a bare LF (as JSON writers and the command line
// give it) becomes CR LF, a CR LF stays as it is.
OdString noteLinesFrom(const json& v, const std::string& field) {
  // Working on UTF-8 bytes is sound because the bytes of CR and LF never occur inside a multi-byte
  // character.
  const std::string s = textFrom(v, field).toUtf8();
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Looks back at the source text and not at the output, so "a\n\nb" gets a CR before both LFs.
    // Text that already has CR LF passes unchanged, which lets a stored text be written to JSON
    // and read back any number of times.
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
    out += s[i];
  }
  return OdString::fromUtf8(out);
}

json textsJson(const OdArray<OdString>& texts) {
  json out = json::array();
  for (unsigned i = 0; i < texts.size(); ++i) out.push_back(texts[i].toUtf8());
  return out;
}

std::vector<OdString> textsFrom(const json& v, const std::string& field) {
  if (!v.is_array()) bad(field, "must be a list of texts, not " + v.dump());
  std::vector<OdString> texts;
  for (const json& t : v) texts.push_back(textFrom(t, field));
  return texts;
}

// Only JSON's own true and false count; 0, 1 and the text "true" are refused.
bool flagFrom(const json& v, const std::string& field) {
  if (!v.is_boolean()) bad(field, "must be true or false, not " + v.dump());
  return v.get<bool>();
}

// --- the kinds' own fields -----------------------------------------------------------------

template <class T>
T* as(VQNoteBase* p) {
  // An unchecked cast: the object must really be a T or derived from it. That holds as long as a
  // row is applied only to objects of its own class, which rowOf and the row's create ensure, and
  // lists only fields whose T is that class or one of its bases.
  return static_cast<T*>(p);
}
template <class T>
const T* as(const VQNoteBase* p) {
  return static_cast<const T*>(p);
}

using FieldRow = VqFieldRow;
using KindRow = VqKindRow;

// Builds the description of a field. The limits given here are not enforced by applyFields; each
// setter passes its own to numberFrom or wholeFrom, so a changed limit has to be changed in both
// places. A since of 0 means that every version holds the field.
VqFieldInfo field(const char* name, VqFieldType type, const char* help, bool required,
                  double lo = 0, double hi = 0, int since = 0) {
  VqFieldInfo f;
  f.name = name;
  f.type = type;
  f.help = help;
  f.required = required;
  f.min = lo;
  f.max = hi;
  f.sinceVersion = since;
  // The option is the name in dashed form: "arrowSize" gives --arrow-size.
  for (const char* c = name; *c; ++c) {
    if (*c >= 'A' && *c <= 'Z') {
      f.option += '-';
      f.option += static_cast<char>(*c - 'A' + 'a');
    } else {
      f.option += *c;
    }
  }
  return f;
}

// Replaces the derived option where one use of it gives a single entry of a list: "files" is
// filled by repeating --file.
VqFieldInfo withOption(VqFieldInfo f, const char* option) {
  f.option = option;
  return f;
}

// Fields shared by several kinds.
FieldRow lineStart() {
  return {field("start", VqFieldType::kPoint, "the start point", true),
          [](const VQNoteBase* p) { return pointJson(as<VQNoteLine>(p)->GetStartPoint()); },
          [](VQNoteBase* p, const json& v, const std::string& n) {
            as<VQNoteLine>(p)->SetStartPoint(pointFrom(v, n));
          }};
}
FieldRow lineEnd() {
  return {field("end", VqFieldType::kPoint, "the end point", true),
          [](const VQNoteBase* p) { return pointJson(as<VQNoteLine>(p)->GetEndPoint()); },
          [](VQNoteBase* p, const json& v, const std::string& n) {
            as<VQNoteLine>(p)->SetEndPoint(pointFrom(v, n));
          }};
}
FieldRow picturePosition() {
  return {field("position", VqFieldType::kPoint, "the point the note is pinned to", true),
          [](const VQNoteBase* p) { return pointJson(as<VQNotePictrue>(p)->GetPosition()); },
          [](VQNoteBase* p, const json& v, const std::string& n) {
            as<VQNotePictrue>(p)->SetPosition(pointFrom(v, n));
          }};
}
// Files and comments are one list each; comment i belongs to file i. Setting the files replaces
// both lists; the comments are given with them (a "comments" field after "files").
FieldRow pictureFiles() {
  return {
      withOption(field("files", VqFieldType::kTexts, "an attached file (repeat for more)", false),
                 "file"),
      [](const VQNoteBase* p) { return textsJson(as<VQNotePictrue>(p)->GetAllFile()); },
      [](VQNoteBase* p, const json& v, const std::string& n) {
        VQNotePictrue* pic = as<VQNotePictrue>(p);
        const std::vector<OdString> files = textsFrom(v, n);
        // Read before RemoveAllFile, so that comment i can go back to file i. With comments "a"
        // and "b", a new list of three files keeps "a" and "b" and gives the third an empty
        // comment; a new list of one file keeps only "a".
        const OdArray<OdString> comments = pic->GetAllComments();
        pic->RemoveAllFile();
        for (size_t i = 0; i < files.size(); ++i) {
          const OdString comment = i < comments.size() ? comments[i] : OdString();
          if (!pic->AddFile(files[i], CString(comment.c_str())))
            bad(n, "cannot hold \"" + files[i].toUtf8() + "\" (at most " +
                       std::to_string(VQNotePictrue::kMaxListEntries) + " files)");
        }
      }};
}
FieldRow pictureComments() {
  // The since value of 1 makes applyFields pass over this field for a note of version 0.
  return {withOption(field("comments", VqFieldType::kTexts,
                           "the comment of the file given at the same place (repeat for more)",
                           false, 0, 0, 1),
                     "comment"),
          [](const VQNoteBase* p) { return textsJson(as<VQNotePictrue>(p)->GetAllComments()); },
          [](VQNoteBase* p, const json& v, const std::string& n) {
            VQNotePictrue* pic = as<VQNotePictrue>(p);
            const std::vector<OdString> comments = textsFrom(v, n);
            // Comments are matched against the files the note holds at this moment, which is why
            // the rows list "files" before "comments". Too many comments are refused before
            // anything is removed.
            const OdArray<OdString> files = pic->GetAllFile();
            if (comments.size() > files.size())
              bad(n, "has " + std::to_string(comments.size()) + " comments for " +
                         std::to_string(files.size()) + " files");
            // Comments go in together with their files, so the lists are rebuilt from the copy.
            // Three files with the single comment "a" end up with "a" and two empty comments;
            // earlier comments are not kept.
            pic->RemoveAllFile();
            for (unsigned i = 0; i < files.size(); ++i)
              pic->AddFile(files[i], CString(i < comments.size() ? comments[i].c_str() : L""));
          }};
}

// A box's turn goes first: the corners given after it are opposite corners along its axes.
FieldRow boxRotation() {
  return {field("rotation", VqFieldType::kAngle,
                "the turn of the box's own X axis (counter-clockwise)", false, -1e6, 1e6),
          [](const VQNoteBase* p) { return json(as<VQNoteRect>(p)->GetRotation()); },
          [](VQNoteBase* p, const json& v, const std::string& n) {
            as<VQNoteRect>(p)->SetRotation(numberFrom(v, n, -1e6, 1e6));
          }};
}
FieldRow boxCorners() {
  return {
      field("corners", VqFieldType::kPoints, "two opposite corners", true),
      [](const VQNoteBase* p) {
        OdGePoint3d a, b;
        // The getter is handed a const note while GetPoint needs a non-const one, hence the cast.
        const_cast<VQNoteRect*>(as<VQNoteRect>(p))->GetPoint(a, b);
        return json::array({pointJson(a), pointJson(b)});
      },
      [](VQNoteBase* p, const json& v, const std::string& n) {
        const OdArray<OdGePoint3d> corners = pointsFrom(v, n);
        if (corners.size() != 2)
          bad(n, "must be two opposite corners, not " + std::to_string(corners.size()) + " points");
        as<VQNoteRect>(p)->SetPoint(corners[0], corners[1]);
      }};
}
// The place in the list is the grip number, so the order is part of the meaning: 0 is the top left
// corner, 4 the rotation and 5 the move grip. A role added in the middle would rename the grips
// after it.
const std::vector<const char*> kBoxGrips = {
    "corner-top-left",  "corner-bottom-left", "corner-bottom-right",
    "corner-top-right", "rotation",           "move"};

// The text note's own fields; the leader note has them too.
FieldRow textText() {
  return {field("text", VqFieldType::kText, "the text; lines are separated by CR LF", true),
          [](const VQNoteBase* p) { return json(as<VQNoteText>(p)->GetText().toUtf8()); },
          [](VQNoteBase* p, const json& v, const std::string& n) {
            // The line ends are normalised on the way in only; the getter gives the text as the
            // note holds it.
            as<VQNoteText>(p)->SetText(noteLinesFrom(v, n));
          }};
}
FieldRow textPosition() {
  return {field("position", VqFieldType::kPoint, "the anchor: the middle of the frame's left edge",
                true),
          [](const VQNoteBase* p) { return pointJson(as<VQNoteText>(p)->GetTextPosition()); },
          [](VQNoteBase* p, const json& v, const std::string& n) {
            as<VQNoteText>(p)->SetTextPosition(pointFrom(v, n));
          }};
}
FieldRow textRotation() {
  return {field("rotation", VqFieldType::kAngle, "the baseline's direction (counter-clockwise)",
                false, -1e6, 1e6),
          [](const VQNoteBase* p) { return json(as<VQNoteText>(p)->GetRotation()); },
          [](VQNoteBase* p, const json& v, const std::string& n) {
            as<VQNoteText>(p)->SetRotation(numberFrom(v, n, -1e6, 1e6));
          }};
}

// A text's corners resize it: the text height scales about the opposite corner.
const std::vector<const char*> kTextGrips = {
    "resize-top-left",  "resize-bottom-left", "resize-bottom-right",
    "resize-top-right", "rotation",           "move"};

// A stroke's closed flag goes first, so that a cloud's points are spaced along the closing
// segment too.
FieldRow strokeClosed() {
  return {field("closed", VqFieldType::kFlag, "close the stroke", false),
          [](const VQNoteBase* p) { return json(as<VQNoteHandDrawLine>(p)->IsClosed()); },
          [](VQNoteBase* p, const json& v, const std::string& n) {
            as<VQNoteHandDrawLine>(p)->SetClosed(flagFrom(v, n));
          }};
}
FieldRow strokePoints() {
  return {field("points", VqFieldType::kPoints, "the stroke's points, in drawing order", true),
          [](const VQNoteBase* p) { return pointsJson(as<VQNoteHandDrawLine>(p)->GetPointList()); },
          [](VQNoteBase* p, const json& v, const std::string& n) {
            as<VQNoteHandDrawLine>(p)->SetPointList(pointsFrom(v, n));
          }};
}
const std::vector<const char*> kStrokeGrips = {"frame-top-left", "frame-bottom-right", "rotation",
                                               "move"};

// What a user draws is a stroke of at least two points.
void checkStroke(json& fields) {
  // A missing "points" is let through here, because applyFields reports it as a required field.
  // The check is reached only through prepareAdd, so a note that is not being added by a user may
  // have fewer points.
  if (fields.contains("points") && pointsFrom(fields["points"], "points").size() < 2)
    bad("points", "must hold at least two points");
}

// A host's cloud command puts the points a fixed number of screen pixels apart along what the
// user drew, so that the scallops have that size on screen.
void spaceCloud(json& fields) {
  // Run first so that a stroke that is too short is reported as such, before the spacing is worked
  // out.
  checkStroke(fields);
  if (!fields.contains("points")) return;
  const bool closed = fields.contains("closed") && flagFrom(fields["closed"], "closed");
  // The closed flag is needed here already, although the note gets it later through its own field:
  // it decides whether the segment from the last point back to the first is spaced too.
  const OdGePoint3dArray spaced = vqCloudPoints(pointsFrom(fields["points"], "points"), closed);
  if (spaced.isEmpty()) bad("points", "must not all lie at one place");
  // The spaced points replace the user's in the JSON, and the ordinary "points" setter then stores
  // them. Points that come from a notes file do not pass through here and stay as they were
  // written.
  fields["points"] = pointsJson(spaced);
}

// --- the table -----------------------------------------------------------------------------

template <class C>
OdDbEntityPtr createNote() {
  // Gives the class's own creation function the one signature that the create pointer of a row
  // has, whatever pointer type createObject returns.
  return OdDbEntityPtr(C::createObject());
}

}  // namespace

// The markup part of each registry entry.
template <>
VqKindRow vqKindRow<VQNoteLine>() {
  // The braces fill VqKindRow in the order of its members, ending here with prepareAdd. The
  // members left out keep their defaults until vqKindRows adds the class name and the two function
  // pointers.
  return {"line",
          "a straight line from --start to --end",
          {lineStart(), lineEnd()},
          {"start", "end", "rotation", "move"},
          {"--start", "0,0", "--end", "100,50"},
          nullptr};
}

template <>
VqKindRow vqKindRow<VQNoteArrow>() {
  // Shares the line's two fields, which cast the note to VQNoteLine, so the arrow class has to
  // stay derived from it.
  return {"arrow",
          "an arrow from --start with its head at --end",
          {lineStart(),
           lineEnd(),
           {field("arrowSize", VqFieldType::kNumber, "the head's length in screen pixels", false, 0,
                  1000),
            [](const VQNoteBase* p) { return json(as<VQNoteArrow>(p)->GetArrowSize()); },
            [](VQNoteBase* p, const json& v, const std::string& n) {
              as<VQNoteArrow>(p)->SetArrowSize(numberFrom(v, n, 0, 1000));
            }}},
          {"start", "end", "rotation", "move"},
          {"--start", "0,0", "--end", "100,50", "--arrow-size", "30"},
          nullptr};
}

template <>
VqKindRow vqKindRow<VQNoteRect>() {
  return {"rect",
          "a rectangle between two opposite --corners, turned by --rotation",
          {boxRotation(), boxCorners()},
          kBoxGrips,
          {"--corners", "0,0 120,80", "--rotation", "30", "--fill-color", "3"},
          nullptr};
}

template <>
VqKindRow vqKindRow<VQNoteEllipse>() {
  // The box fields cast to VQNoteRect, so this class depends on being derived from it. The
  // rotation stands before the corners for the same reason as in the rectangle.
  return {"ellipse",
          "an ellipse in the box between two opposite --corners, turned by --rotation",
          {boxRotation(), boxCorners()},
          kBoxGrips,
          {"--corners", "0,0 120,80", "--rotation", "-20"},
          nullptr};
}

template <>
VqKindRow vqKindRow<VQNoteHandDrawLine>() {
  return {"freehand",
          "a freehand stroke through --points, open or --closed",
          {strokeClosed(), strokePoints()},
          kStrokeGrips,
          {"--points", "0,0 30,20 60,10 90,40"},
          &checkStroke};
}

template <>
VqKindRow vqKindRow<VQNoteCloudLine>() {
  // Has the same fields as the freehand stroke and differs in its preparation: the example's four
  // corners of a 120 by 80 box are replaced by the evenly spaced points of its closed outline.
  return {"cloud",
          "a revision cloud along the outline through --points, open or --closed",
          {strokeClosed(), strokePoints()},
          kStrokeGrips,
          {"--points", "0,0 120,0 120,80 0,80", "--closed"},
          &spaceCloud};
}

template <>
VqKindRow vqKindRow<VQNoteText>() {
  // The last value sets colorIsTextColor, so a colour given by a user goes to the text colour. The
  // example holds a backslash followed by an n, not a line feed; noteLinesFrom breaks lines only
  // at a real LF.
  return {"text",
          "lines of --text at --position, turned by --rotation",
          {textText(), textPosition(), textRotation()},
          kTextGrips,
          {"--text", "Check the width\\nof this window", "--position", "0,0", "--rotation", "15"},
          nullptr,
          true};
}

template <>
VqKindRow vqKindRow<VQNoteLeader>() {
  // The grips are numbered differently from the plain text note: the leader's start is grip 0, the
  // corners begin at 2, and there is no rotation grip although the rotation field exists.
  // colorIsTextColor stays false, so "color" and "textColor" are set separately here.
  return {"leader",
          "lines of --text at --position with a leader line from --leader",
          {textText(),
           textPosition(),
           textRotation(),
           {field("leader", VqFieldType::kPoint, "where the leader line starts", true),
            [](const VQNoteBase* p) { return pointJson(as<VQNoteLeader>(p)->GetLeaderPoint()); },
            [](VQNoteBase* p, const json& v, const std::string& n) {
              as<VQNoteLeader>(p)->SetLeaderPoint(pointFrom(v, n));
            }}},
          {"leader", "text", "resize-top-left", "resize-bottom-left", "resize-bottom-right",
           "resize-top-right", "move"},
          {"--text", "Wardrobe here?", "--position", "60,40", "--leader", "0,0"},
          nullptr};
}

template <>
VqKindRow vqKindRow<VQNotePictrue>() {
  // The order of the last two fields matters: with the comments first, the example's one comment
  // would meet a note with no files and be refused.
  return {"picture",
          "a picture icon at --position standing for attached files with comments",
          {picturePosition(), pictureFiles(), pictureComments()},
          {"move"},
          {"--position", "40,30", "--file", "photos/wall.jpg", "--comment", "the crack"},
          nullptr};
}

template <>
VqKindRow vqKindRow<VQNoteVoice>() {
  // Reuses the picture's three fields, with the same order of files before comments, and adds only
  // the length.
  return {
      "voice",
      "a loudspeaker icon at --position for a recording (its file) of --seconds",
      {picturePosition(),
       pictureFiles(),
       pictureComments(),
       {field("seconds", VqFieldType::kCount, "the recording's length in seconds", false, 0, 65535),
        [](const VQNoteBase* p) { return json(as<VQNoteVoice>(p)->GetSeconds()); },
        [](VQNoteBase* p, const json& v, const std::string& n) {
          // The range check keeps the value within 0 to 65535, so the narrowing to unsigned short
          // loses nothing.
          as<VQNoteVoice>(p)->SetSeconds(static_cast<unsigned short>(wholeFrom(v, n, 0, 65535)));
        }}},
      {"move"},
      {"--position", "40,30", "--file", "voice/site.m4a", "--seconds", "42"},
      nullptr};
}

// Joins each class's markup part with what can be derived from its name in the registry. The name
// turned into text here is what rowOfClass compares with the run-time class name, so both
// spellings have to be the same.
const std::vector<VqKindRow>& vqKindRows() {
#define VQNOTE_KIND_ROW(Class, Parent) \
  withEntry(vqKindRow<Class>(), OD_T(#Class), &createNote<Class>, &vqDemoNotes<Class>),
  static const auto withEntry = [](VqKindRow row, const OdChar* className,
                                   OdDbEntityPtr (*create)(), void (*demo)(VqDemoContext&)) {
    row.className = className;
    row.create = create;
    row.demo = demo;
    return row;
  };
  // Built once, at the first call, and constant from then on. The lookups below hand out pointers
  // to its rows and rely on the vector never being changed or moved.
  static const std::vector<VqKindRow> rows = {VQNOTE_FOR_EACH_CLASS(VQNOTE_KIND_ROW)};
#undef VQNOTE_KIND_ROW
  return rows;
}

namespace {

// Gives null for a name without a row; each caller turns that into its own error or empty answer.
const KindRow* rowOfClass(const OdString& className) {
  for (const KindRow& row : vqKindRows())
    if (className == row.className) return &row;
  return nullptr;
}

// Goes by the exact run-time class. An object of a derived class that has no entry of its own gets
// null and not its parent's row.
const KindRow* rowOf(const OdDbEntity* pEntity) {
  if (!pEntity || !pEntity->isA()) return nullptr;
  return rowOfClass(pEntity->isA()->name());
}

// The table is fixed when the program is built, but the classes are known to the platform only
// while they are registered. This has to be asked before a row's create is used.
bool registered(const KindRow& row) {
  return odrxFindClass(row.className) != nullptr;
}

const char* statusName(EVersionStatus s) {
  switch (s) {
    case eVersionError:
      return "error";
    case eVersionSame:
      return "same";
    case eVersionJsonOlder:
      return "json-older";
    case eVersionJsonNewer:
      return "json-newer";
    case eVersionUnknown:
      return "unknown";
  }
  // Reached only by a value that is none of the enumerators; leaving out a default case lets the
  // compiler warn when a new one is not handled.
  return "unknown";
}

// The common keys of every note, in the order they are applied. The text colour goes before
// the colour: a text note's text colour sets its entity colour too.
const char* const kCommonKeys[] = {"id",         "textColor", "color",  "fillColor", "fill",
                                   "lineWeight", "textSize",  "userId", "layer"};

// byUser: the values come from add or set, not from a notes file (which gives both colours as
// they were).
void applyCommon(const KindRow& row, VQNoteBase* pNote, const json& v, bool byUser) {
  // Walks the fixed list and not the JSON, so the order in which the caller wrote the keys has no
  // effect. A key that is absent leaves the note's value alone, and unknown keys are ignored here
  // because the callers sort them out.
  for (const char* key : kCommonKeys) {
    if (!v.contains(key)) continue;
    const json& x = v[key];
    const std::string k = key;
    if (k == "id") {
      pNote->SetID(textFrom(x, k));
    } else if (k == "textColor") {
      pNote->SetTextColorIndex(static_cast<unsigned short>(wholeFrom(x, k, 0, 256)));
    } else if (k == "color") {
      const long long color = wholeFrom(x, k, 0, 256);
      // For a text note with textColor 2 and color 1, a notes file ends with text colour 2 and
      // entity colour 1, as saved. The same pair from a user ends with 1 for the text colour,
      // since "color" comes later and replaces it.
      if (byUser && row.colorIsTextColor)
        pNote->SetTextColorIndex(static_cast<unsigned short>(color));
      else
        pNote->setColorIndex(static_cast<OdUInt16>(color));
    } else if (k == "fillColor") {
      pNote->SetHatchColorIndex(static_cast<unsigned short>(wholeFrom(x, k, 0, 256)));
    } else if (k == "fill") {
      pNote->SetDrawBackgroud(flagFrom(x, k) ? 1 : 0);
    } else if (k == "lineWeight") {
      pNote->SetLineWeight(numberFrom(x, k, 0, 1000));
    } else if (k == "textSize") {
      const double size = numberFrom(x, k, 0, kHugeCoordinate);
      // The lower limit of numberFrom is inclusive, so zero needs a test of its own.
      if (!(size > 0)) bad(k, "must be greater than 0");
      pNote->SetTextSize(size);
    } else if (k == "userId") {
      // The limits lie just inside the range of a 64-bit integer, about 9.22e18, so a whole number
      // given as a float can still be converted.
      pNote->SetUserID(wholeFrom(x, k, -9.2e18, 9.2e18));
    } else if (k == "layer") {
      const OdString layer = textFrom(x, k);
      // The layer is the one common value checked by the note itself and not by a converter: any
      // answer other than eOk becomes an error.
      if (pNote->setLayer(layer) != eOk) bad(k, "names no layer of the drawing: " + x.dump());
    }
  }
}

// Decides in changeNote which keys are common and which belong to the kind, and in makeNote which
// top-level keys are allowed.
bool isCommonKey(const std::string& key) {
  for (const char* k : kCommonKeys)
    if (key == k) return true;
  return false;
}

// Applies the fields that the version holds, in the row's order; a field the version does not
// hold is left out, a key the kind does not know is refused.
void applyFields(const KindRow& row, VQNoteBase* pNote, const json& fields, int version,
                 bool requireAll) {
  if (!fields.is_object()) bad("fields", "must be an object, not " + fields.dump());
  // All names are checked before any field is set, so a misspelt name leaves the kind's own fields
  // untouched.
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    bool known = false;
    for (const FieldRow& f : row.fields) known = known || f.info.name == it.key();
    if (!known) {
      std::string names;
      for (const FieldRow& f : row.fields) names += (names.empty() ? "" : ", ") + f.info.name;
      throw VqNoteValueError("a " + std::string(row.kind) + " note has no field \"" + it.key() +
                             "\" (its fields: " + (names.empty() ? "none" : names) + ")");
    }
  }
  for (const FieldRow& f : row.fields) {
    // Comes before the test for required fields, so a note of an older version is neither asked
    // for a field it could not hold nor given one that was supplied anyway.
    if (f.info.sinceVersion > version) continue;
    if (!fields.contains(f.info.name)) {
      // A new note must have its required fields; a change passes false here, and a field it does
      // not mention keeps its value.
      if (requireAll && f.info.required)
        throw VqNoteValueError("a " + std::string(row.kind) + " note needs \"" + f.info.name +
                               "\" (" + f.info.help + ")");
      continue;
    }
    f.set(pNote, fields[f.info.name], f.info.name);
  }
}

// Holds no data of its own: each method works from the row table and the note it is given, so one
// shared object serves all callers.
class Kinds : public VqNoteKinds {
 public:
  std::vector<VqKindInfo> kinds() const override {
    std::vector<VqKindInfo> out;
    for (const KindRow& row : vqKindRows()) {
      // Kinds whose class is not registered are left out, since a sample object of each is made
      // below.
      if (!registered(row)) continue;
      VqKindInfo k;
      k.kind = row.kind;
      k.className = OdString(row.className).toUtf8();
      k.summary = row.summary;
      for (const FieldRow& f : row.fields) k.fields.push_back(f.info);
      for (const char* g : row.grips) k.gripRoles.push_back(g);
      for (const char* a : row.example) k.example.push_back(a);
      // A throwaway object, never added to a drawing, made because the version is read from an
      // instance.
      OdDbEntityPtr pSample = row.create();
      k.classVersion = VQNoteBase::cast(pSample.get())->GetObjectVersion();
      out.push_back(k);
    }
    return out;
  }

  std::string kindOf(const OdDbEntity* pNote) const override {
    const KindRow* row = rowOf(pNote);
    return row ? row->kind : std::string();
  }

  // Finds the row from "class", "kind" or both, checks the keys and the version, and only then
  // makes the object and fills it. With forAdd the values are a user's: the kind's preparation
  // runs and the colour rule for users applies. The note is returned without being added to a
  // database.
  OdDbEntityPtr makeNote(const json& note, bool forAdd) const override {
    if (!note.is_object()) throw VqNoteValueError("a note must be an object, not " + note.dump());
    const KindRow* row = nullptr;
    if (note.contains("class")) {
      row = rowOfClass(textFrom(note["class"], "class"));
      if (!row || !registered(*row))
        bad("class", "names no note class of the loaded module: " + note["class"].dump());
    }
    if (note.contains("kind")) {
      const std::string kind = textFrom(note["kind"], "kind").toUtf8();
      const KindRow* byKind = nullptr;
      for (const KindRow& r : vqKindRows())
        if (kind == r.kind && registered(r)) byKind = &r;
      if (!byKind) bad("kind", "names no note kind: " + note["kind"].dump());
      // When both are given they have to name the same row; either alone is enough.
      if (row && row != byKind) bad("kind", "does not belong to the class " + note["class"].dump());
      row = byKind;
    }
    if (!row) throw VqNoteValueError("a note needs its \"class\"");
    for (auto it = note.begin(); it != note.end(); ++it) {
      // These keys are accepted beside the common ones. "handle", "versionInJson" and
      // "versionStatus" are allowed but not read, so JSON written by noteJson can be given back as
      // it is.
      static const char* const kOwn[] = {"class",   "kind",          "handle",       "fields",
                                         "version", "versionInJson", "versionStatus"};
      bool known = isCommonKey(it.key());
      for (const char* k : kOwn) known = known || it.key() == k;
      if (!known) throw VqNoteValueError("a note has no key \"" + it.key() + "\"");
    }

    OdDbEntityPtr pEnt = row->create();
    VQNoteBase* pNote = VQNoteBase::cast(pEnt.get());
    const int classVersion = pNote->GetObjectVersion();
    // Without a "version" the note is read as one of the loaded class's version, with all the
    // fields of that version.
    int version = classVersion;
    if (note.contains("version")) {
      version = static_cast<int>(wholeFrom(note["version"], "version", 0, 255));
      if (version > classVersion)
        throw VqNoteValueError(
            "version " + std::to_string(version) + " of " + OdString(row->className).toUtf8() +
            " is newer than the loaded module's (" + std::to_string(classVersion) + ")");
    }
    // A copy, because the preparation may rewrite the fields while the caller's note is const.
    // Fields that are not an object skip the preparation and are refused by applyFields.
    json fields = note.contains("fields") ? note["fields"] : json::object();
    if (forAdd && row->prepareAdd && fields.is_object()) row->prepareAdd(fields);
    applyCommon(*row, pNote, note, forAdd);
    applyFields(*row, pNote, fields, version, true);
    if (note.contains("version")) pNote->SetVersionInJson(version);
    return pEnt;
  }

  // The changes come as one flat object: in {"color": 1, "end": [5, 5]} the first key is common
  // and the second belongs to the kind. Anything not common is taken for a field, so "class" or
  // "version" is refused as unknown. The preparation for added notes is not run.
  void changeNote(OdDbEntity* pEntity, const json& changes) const override {
    const KindRow* row = rowOf(pEntity);
    if (!row) throw VqNoteValueError("the entity is not a note of a known kind");
    VQNoteBase* pNote = VQNoteBase::cast(pEntity);
    json fields = json::object();
    json common = json::object();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
      if (isCommonKey(it.key()))
        common[it.key()] = it.value();
      else
        fields[it.key()] = it.value();
    }
    // Values are set on the entity one after another. When a later one is refused, those before it
    // have already been applied, and undoing them is up to the caller.
    applyCommon(*row, pNote, common, true);
    applyFields(*row, pNote, fields, pNote->GetObjectVersion(), false);
  }

  json noteJson(const OdDbEntity* pEntity) const override {
    const KindRow* row = rowOf(pEntity);
    json out = json::object();
    // The nothrow form gives null for an entity that is no note, and the caller then gets an empty
    // object and not an exception.
    const VQNoteBase* pNote = VQNoteBase::cast(pEntity, std::nothrow);
    if (!pNote) return out;
    out["class"] = pEntity->isA()->name().toUtf8();
    // A note whose class has no row is still written with its common values, but with an empty
    // kind and no fields.
    out["kind"] = row ? row->kind : "";
    out["id"] = pNote->GetID().toUtf8();
    out["layer"] = pNote->layer().toUtf8();
    out["color"] = pNote->colorIndex();
    out["textColor"] = pNote->GetTextColorIndex();
    out["fillColor"] = pNote->GetHatchColorIndex();
    out["fill"] = pNote->IsDrawBackgroud() != 0;
    out["lineWeight"] = pNote->GetLineWeight();
    out["textSize"] = pNote->GetTextSize();
    out["userId"] = pNote->GetUserID();
    // The loaded class's version, which is what the fields below are written for; the version the
    // note was read with is kept apart in "versionInJson".
    out["version"] = pNote->GetObjectVersion();
    out["versionInJson"] = pNote->GetVersionInJson();
    out["versionStatus"] = statusName(pNote->GetVersionStatus());
    json fields = json::object();
    if (row)
      for (const FieldRow& f : row->fields) fields[f.info.name] = f.get(pNote);
    out["fields"] = fields;
    return out;
  }
};

}  // namespace

// The object is made at the first call and lives until the program ends, so callers may keep the
// reference.
VqNoteKinds& vqMarkupNoteKinds() {
  static Kinds kinds;
  return kinds;
}
