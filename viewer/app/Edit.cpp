// new, add, erase, set, grips, list --json, export and import.
//
// Every edit reads the drawing, checks everything it was given, makes its change in memory and
// only then saves (safely, to OUT or back to FILE): bad input leaves every file as it was.
#include "Edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Arguments.h"
#include "Cli.h"
#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbFiles.h"
#include "Errors.h"
#include "Files.h"
#include "GripEngine.h"
#include "JsonBounds.h"
#include "OdError.h"
#include "Output.h"
#include "PdfImport.h"
#include "Plot.h"
#include "Render.h"
#include "Session.h"
#include "VqHost.h"
#include "VqMarkup.h"
#include "Xfdf.h"

namespace fs = std::filesystem;

namespace {

using json = nlohmann::ordered_json;

// The notes file's own marks: a JSON file without them is not ours.
const char* const kFormatName = "vqnote-notes";
// Written by notesDocument and checked by vqImport, which accepts this number or a lower one and
// refuses a higher one, so raising it shuts out programs that still hold the old number.
const int kFormatVersion = 1;

// Coordinates beyond this are typing mistakes (the markup refuses them too).
const double kHuge = 1e12;
// A notes file nests five levels deep (notes, a note, its fields, a list of points, a point).
const size_t kMaxJsonDepth = 64;

// The command line's module choice in the form VqSession takes; an empty path is passed on as it
// is.
VqSessionOptions sessionOptions(const VqModuleChoice& module) {
  VqSessionOptions o;
  o.loadModule = module.load;
  o.modulePath = module.path;
  return o;
}

// The separator goes in only once there is text before it, so a, b gives "a, b" and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& words, const char* sep = ", ") {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : sep) + w;
  return out;
}

// --- values from the command line ------------------------------------------------------------

double number(const std::string& text, const std::string& what) {
  // The option's name goes along so that a parse error can say which option was wrong; kHuge is
  // the limit for the value.
  return vqParseNumber(text, what, kHuge);
}

// A number as JSON: whole numbers as integers, so that colours and counts read as such.
json numberJson(const std::string& text, const std::string& what) {
  // "7" becomes the integer 7 and "22.5" stays 22.5. The bound of 9e15 lies just under 2^53, up to
  // which a double holds whole numbers exactly, so the cast to long long neither overflows nor
  // rounds.
  const double v = number(text, what);
  if (std::floor(v) == v && std::fabs(v) < 9e15) return json(static_cast<long long>(v));
  return json(v);
}

// X,Y or X,Y,Z.
json pointJson(const std::string& text, const std::string& what) {
  // Splits at each comma and keeps empty parts: "10,20" gives two parts and "10,20," gives three,
  // the last one empty and handed to number() like the others.
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The count is checked before any part is parsed, so "5" is reported as a bad point and not as a
  // bad number.
  if (parts.size() < 2 || parts.size() > 3)
    throw VqUsageError(what + " must be a point X,Y or X,Y,Z, not \"" + text + "\"");
  json p = json::array();
  for (const std::string& s : parts) p.push_back(number(s, what));
  // A point leaves here with three coordinates in each case: "10,20" becomes [10, 20, 0].
  if (p.size() == 2) p.push_back(0.0);
  return p;
}

// Points separated by spaces or semicolons: "0,0 10,0 10,10".
json pointsJson(const std::string& text, const std::string& what) {
  json points = json::array();
  std::string item;
  // An empty item is skipped, so doubled separators such as "0,0;  10,0" make no empty points. A
  // space after a comma does split the point, as the separators are looked for before the commas.
  auto flush = [&] {
    if (!item.empty()) points.push_back(pointJson(item, what));
    item.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == ';' || c == '\t')
      flush();
    else
      item += c;
  }
  // The last point has no separator behind it, so it is still waiting in item when the loop ends.
  flush();
  // Reached for an empty text or one of separators alone. How many points a kind needs is not
  // checked here.
  if (points.empty())
    throw VqUsageError(what + " must list points \"X,Y X,Y ...\", not \"" + text + "\"");
  return points;
}

// The two characters \n start a new line (the note's CR LF); \\ is one backslash.
json textJson(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both characters are consumed together, which is what lets \\n mean a backslash followed by
    // the letter n: the first pair gives the backslash and the n is then read by itself. A
    // backslash before another character, or at the very end, stays as typed.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? "\r\n" : "\\";
      ++i;
    } else {
      out += text[i];
    }
  }
  return json(out);
}

// The value of one field option as the field's JSON.
json fieldJson(const VqFieldInfo& f, const std::vector<std::string>& values) {
  // The values must hold at least one entry, since front() is taken below. More than one is
  // accepted only for a field that is a list of texts; elsewhere a repeated option is an error
  // instead of the last one winning.
  const std::string what = "--" + f.option;
  if (f.type != VqFieldType::kTexts && values.size() > 1)
    throw VqUsageError(what + " is given " + std::to_string(values.size()) + " times");
  const std::string& v = values.front();
  switch (f.type) {
    case VqFieldType::kPoint:
      return pointJson(v, what);
    case VqFieldType::kPoints:
      return pointsJson(v, what);
    case VqFieldType::kAngle:
      // Angles are typed in degrees and stored in radians: 90 becomes about 1.5708.
      return json(number(v, what) * 3.14159265358979323846 / 180.0);
    case VqFieldType::kNumber:
    case VqFieldType::kCount:
      return numberJson(v, what);
    case VqFieldType::kText:
      return textJson(v);
    case VqFieldType::kTexts: {
      json list = json::array();
      // The order on the command line is kept, because comments are matched to files by their
      // place in the list.
      for (const std::string& t : values) list.push_back(textJson(t));
      return list;
    }
    case VqFieldType::kFlag:
      // Just the exact word "true" sets the flag; another value gives false.
      return json(v == "true");
  }
  // A field type without a case above ends up here as JSON null.
  return json();
}

// The common values of add and set as the note's JSON keys.
void commonJson(const VqNoteValues& values, json& note) {
  // Only what was given is written, and vqSet relies on that: it takes an object that is still
  // empty to mean there is nothing to change. The id has its own flag because an empty id is a
  // value too, while an empty string in the other values means not given.
  if (values.hasId) note["id"] = values.id;
  if (!values.textColor.empty()) note["textColor"] = numberJson(values.textColor, "--text-color");
  if (!values.color.empty()) note["color"] = numberJson(values.color, "--color");
  if (!values.fillColor.empty()) {
    note["fillColor"] = numberJson(values.fillColor, "--fill-color");
    note["fill"] = true;  // a fill colour asks for the fill, unless --fill off says otherwise
  }
  // Must come after the fill colour, so that --fill-color 3 --fill off ends with the colour stored
  // and fill false.
  if (!values.fill.empty()) note["fill"] = vqParseOnOff(values.fill, "--fill");
  if (!values.weight.empty()) note["lineWeight"] = numberJson(values.weight, "--weight");
  if (!values.textSize.empty()) note["textSize"] = numberJson(values.textSize, "--text-size");
}

// --- the drawing's notes ---------------------------------------------------------------------

struct NoteRef {
  // Ids and not open entities, so a list of these keeps no entity open while a command opens one
  // of them for writing.
  OdDbObjectId objectId;
  std::string id;  // empty for a proxy
  bool proxy = false;
};

// Collects the notes of model space first and then those of paper space, each in the order of the
// space's entity ids. Entities that cannot be opened and those that are not notes are passed over;
// proxies of notes are included and marked, and the callers decide what to do with them.
std::vector<NoteRef> notesOf(const VqSession& session) {
  std::vector<NoteRef> notes;
  OdDbDatabase* pDb = session.drawing();
  for (const OdDbObjectId& space : {pDb->getModelSpaceId(), pDb->getPaperSpaceId()}) {
    for (const OdDbObjectId& id : pDb->entityIds(space)) {
      OdDbEntityPtr pEnt = VqSession::openEntity(id);
      if (pEnt.isNull() || !session.isNote(pEnt.get())) continue;
      notes.push_back(
          NoteRef{id, session.noteId(pEnt.get()).toUtf8(), VqSession::isProxy(pEnt.get())});
    }
  }
  return notes;
}

// The handles as one comma-separated list for error messages, in the order of the ids.
std::string handlesOf(const std::vector<OdDbObjectId>& ids) {
  std::vector<std::string> h;
  for (const OdDbObjectId& id : ids) h.push_back(VqSession::handleText(id));
  return joined(h);
}

}  // namespace

// Returns the one note chosen by id or by handle and throws when there is none or more than one.
// The verb completes the sentence "nothing was ...", so callers pass a participle such as
// "erased". Call it before changing anything, because the message promises that nothing was done.
OdDbObjectId vqFindNote(const VqSession& session, const VqNoteChoice& choice,
                        const std::string& file, const std::string& verb) {
  const std::vector<NoteRef> notes = notesOf(session);
  std::vector<OdDbObjectId> matches;
  for (const NoteRef& n : notes) {
    // A proxy can be found by its handle but not by its id, since its NoteRef carries no readable
    // id.
    const bool match = choice.byHandle ? VqSession::handleText(n.objectId) == choice.handle
                                       : (!n.proxy && n.id == choice.id);
    if (match) matches.push_back(n.objectId);
  }
  if (matches.empty()) {
    // Lists what could have been chosen, each entry once and in the notes' order: with ids a, a
    // and b the message names "a", "b". Proxies appear only when the search is by handle.
    std::vector<std::string> there;
    for (const NoteRef& n : notes) {
      const std::string w =
          choice.byHandle ? VqSession::handleText(n.objectId) : "\"" + n.id + "\"";
      if (std::find(there.begin(), there.end(), w) == there.end() && (choice.byHandle || !n.proxy))
        there.push_back(w);
    }
    const std::string what = choice.byHandle ? "no note with the handle " + choice.handle
                                             : "no note with the id \"" + choice.id + "\"";
    throw VqCommandError(what + " in " + file +
                         (there.empty() ? " (it has no notes)"
                                        : std::string(" (its notes' ") +
                                              (choice.byHandle ? "handles" : "ids") + ": " +
                                              joined(there) + ")"));
  }
  // Several notes may share an id in a drawing, whereas a handle belongs to one object, so the
  // message speaks of ids and gives the handles to choose between.
  if (matches.size() > 1)
    throw VqCommandError(std::to_string(matches.size()) + " notes have the id \"" + choice.id +
                         "\" in " + file + " (handles " + handlesOf(matches) + "); nothing was " +
                         verb + " (choose one with --handle)");
  return matches.front();
}

namespace {

// The wording for a note in messages, such as "arrow-1" followed by its class and handle. The id
// must be that of an entity that can be opened: the pointer is used without a test. An erased note
// therefore has to be described beforehand.
std::string describe(const VqSession& session, const OdDbObjectId& id) {
  OdDbEntityPtr pEnt = VqSession::openEntity(id);
  const std::string cls = VqSession::className(pEnt.get()).toUtf8();
  if (VqSession::isProxy(pEnt.get()))
    return "proxy of " + cls + " (handle " + VqSession::handleText(id) + ")";
  return "\"" + session.noteId(pEnt.get()).toUtf8() + "\" " + cls + " (handle " +
         VqSession::handleText(id) + ")";
}

void saveTo(OdDbDatabase* pDb, const std::string& target);

// Saves an edit; one back into FILE keeps FILE as it was in FILE.bak first (unless asked not to).
// A drawing imported from DXF is not written back as DXF: notes keep only their class markers
// there, so the edit would be lost.
void saveEdit(const VqSession& session, const std::string& file, const std::string& target,
              const VqEditSave& save) {
  OdDbDatabase* pDb = session.drawing();
  std::error_code ec;
  // Catches a second spelling of the same path, such as plan.vqd and ./plan.vqd. With an error
  // code fs::equivalent returns false instead of throwing, so an OUT that does not exist yet
  // counts as a different file.
  const bool inPlace = target == file || fs::equivalent(file, target, ec);
  if (inPlace && session.imported())
    throw VqUsageError(file +
                       " is a DXF drawing, where notes keep only their class markers; "
                       "save the edit to a drawing file with -o OUT.vqd");
  // The backup has to be made before saveTo, which replaces the contents it is meant to keep. An
  // edit saved to another file leaves FILE alone and makes no backup.
  if (inPlace && save.backup) vqStatus("kept the drawing as it was in " + vqKeepBackup(file));
  saveTo(pDb, target);
}

// Turns a failed save into an exception, reading the reason directly after the failure, before
// another save could replace it.
void saveTo(OdDbDatabase* pDb, const std::string& target) {
  if (odSaveDatabase(pDb, vqPlatformPath(target)) != eOk)
    throw vqFileError("save", target, odLastSaveError().toUtf8());
}

// An edit back into the drawing is a read-modify-write: the drawing stays locked from before it
// is read until the edit is saved, so that a second editor waits instead of one edit being lost.
void lockForEdit(const std::string& file, const std::string& target, int waitMs,
                 OdDbFileLock& lock) {
  std::error_code ec;
  // The same test as in saveEdit, so an edit that will overwrite FILE is also one that holds the
  // lock. Keep the two alike.
  const bool inPlace = target == file || fs::equivalent(file, target, ec);
  // With a separate OUT nothing is written back to FILE, so no lock is needed. A FILE that does
  // not exist is left to the openDrawing call that follows.
  if (!inPlace || !fs::exists(file, ec)) return;
  OdString why;
  // The lock object belongs to the caller and is declared in the command's own scope, so it is
  // still there when the edit is saved; a local one here would be gone on return.
  if (lock.lock(vqPlatformPath(file), waitMs, &why) != eOk)
    throw vqFileError("edit", file, why.toUtf8());
}

// Where an edit goes: OUT, or back to FILE. OUT must be a drawing file.
std::string editTarget(const std::string& file, const std::string& out, const char* command) {
  // The path checks run before the drawing is locked or read, so a wrong OUT is reported before
  // that work begins.
  vqCheckEditHasTarget(file, out, command);
  if (out.empty()) return file;
  vqCheckOutputIsNoDirectory(out);
  vqOutputFormat(out, std::string(), {VqFormat::kDrawing}, command);
  return out;
}

// New notes take their pixel sizes from the view they are made in: the view that fits the
// drawing, as a user would have it on screen.
void fitTheView(OdDbDatabase* pDb) {
  // Call this after openDrawing, whose drawing it measures, and before makeNote, changeNote or the
  // grip engine, which work in the view set here.
  VqHostView view;
  vqFitView(pDb, view.widthPx, view.heightPx, view.centre, view.unitsPerPixel);
  vqHostSetView(view);
}

// The one way the commands reach the note kinds. Without the module there is no markup and this
// throws, so add, set, grips and kinds end with that message instead of using a null pointer. The
// reference comes from the session's markup and should not be kept beyond the session.
VqNoteKinds& kindsOf(const VqSession& session) {
  if (!session.markup()) throw VqCommandError("the note module is not loaded");
  return session.markup()->noteKinds();
}

// The kinds' names in their given order, for the list and the suggestion in an error message.
std::vector<std::string> kindNames(const std::vector<VqKindInfo>& kinds) {
  std::vector<std::string> names;
  for (const VqKindInfo& k : kinds) names.push_back(k.kind);
  return names;
}

// A note as the notes file and list --json give it: the markup's JSON with the handle after the
// class and kind; a proxy only with what a proxy knows.
json noteEntry(const VqSession& session, const OdDbObjectId& id) {
  OdDbEntityPtr pEnt = VqSession::openEntity(id);
  json out = json::object();
  // Without the module, notes get the same short entry as proxies, which lets list --json run
  // there too. The key "proxy" is also what vqImport looks for when it refuses such an entry.
  if (VqSession::isProxy(pEnt.get()) || !session.markup()) {
    out["class"] = VqSession::className(pEnt.get()).toUtf8();
    out["handle"] = VqSession::handleText(id);
    out["proxy"] = true;
    return out;
  }
  const json note = session.markup()->noteKinds().noteJson(pEnt.get());
  // Copied key by key because ordered_json keeps the order of insertion: this is how the handle
  // lands right behind "kind". If the markup's JSON had no "kind", the entry would have no handle.
  for (auto it = note.begin(); it != note.end(); ++it) {
    out[it.key()] = it.value();
    if (it.key() == "kind") out["handle"] = VqSession::handleText(id);
  }
  return out;
}

// Builds the document both for list --json and for export. A listing shows proxies; an export
// leaves them out with a warning, since import could not make notes from them.
json notesDocument(const VqSession& session, bool forExport) {
  json doc = json::object();
  doc["format"] = kFormatName;
  doc["formatVersion"] = kFormatVersion;
  json notes = json::array();
  for (const NoteRef& n : notesOf(session)) {
    if (forExport && n.proxy) {
      vqWarn("the proxy note " + VqSession::handleText(n.objectId) +
             " is left out: its class is not in the loaded module, its data cannot be read");
      continue;
    }
    notes.push_back(noteEntry(session, n.objectId));
  }
  doc["notes"] = notes;
  return doc;
}

std::string readText(const std::string& given) {
  // Standard input is first copied to a file, so that the rest of the function reads a path in
  // both cases.
  const std::string path = vqIsStandardInput(given) ? vqStandardInputCopy() : given;
  // Binary mode keeps the bytes as they are, which matters because a PDF comes through here as
  // well as JSON and XFDF.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw VqCommandError("cannot read " + path + ": no such file or not readable");
  std::ostringstream s;
  s << in.rdbuf();
  // Tells a read that broke off from one that reached the end. An empty file is no error here and
  // gives an empty string, which the caller's format checks then refuse.
  if (in.bad()) throw VqCommandError("cannot read " + path);
  return s.str();
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest says where.
std::string jsonWhy(const std::exception& e) {
  std::string why = e.what();
  const size_t close = why.find("] ");
  // Text without the bracketed prefix is returned unchanged.
  if (!why.empty() && why[0] == '[' && close != std::string::npos) why = why.substr(close + 2);
  return why;
}

std::string noteName(const json& note, size_t index) {
  // Counts from 1 for the reader, so index 0 is "note 1". The entry may be the very one that was
  // found malformed, so its type and its id are tested before they are used.
  std::string name = "note " + std::to_string(index + 1);
  if (note.is_object() && note.contains("id") && note["id"].is_string())
    name += " (" + vqJsonName(note["id"]) + ")";
  return name;
}

}  // namespace

// The options marked true at the end, file and comment, are the ones meant to be repeated;
// fieldJson accepts a repeated option only for a kTexts field. vqAdd compares these names with the
// option names of the kind's fields, so a name changed here must change there too.
const std::vector<VqFieldOption>& vqFieldOptions() {
  // The help says what the option gives; vqnote kinds says which kinds take it.
  static const std::vector<VqFieldOption> options = {
      {"start", "X,Y[,Z]", "the start point", false},
      {"end", "X,Y[,Z]", "the end point (an arrow's head)", false},
      {"arrow-size", "PX", "the head's length in screen pixels (default 22.5)", false},
      {"corners", "\"X,Y X,Y\"", "two opposite corners", false},
      {"rotation", "DEG", "the turn in degrees, counter-clockwise", false},
      {"points", "\"X,Y X,Y ...\"", "the stroke's points", false},
      {"closed", "", "close the stroke", false},
      {"position", "X,Y[,Z]", "a text's anchor, or the point an icon stands on", false},
      {"text", "TEXT", "the text; \\n starts a new line", false},
      {"leader", "X,Y[,Z]", "where the leader line starts", false},
      {"file", "PATH", "an attached file (repeat for more)", true},
      {"comment", "TEXT", "the comment of the file at the same place", true},
      {"seconds", "S", "the recording's length in seconds", false},
  };
  return options;
}

// Checks the spelling only: one to sixteen hexadecimal digits, as many as 64 bits need. Whether a
// note has that handle is for vqFindNote to find out.
void vqCheckHandle(const std::string& handle) {
  if (handle.empty() || handle.size() > 16 ||
      handle.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw VqUsageError("--handle must be a hexadecimal handle as list shows it, not \"" + handle +
                       "\"");
}

int vqNew(const std::string& out, const VqModuleChoice& module) {
  vqCheckOutputIsNoDirectory(out);
  vqOutputFormat(out, std::string(), {VqFormat::kDrawing}, "new");
  VqSession session(sessionOptions(module));
  // There is no input drawing to lock or to back up, so this calls saveTo directly and not
  // saveEdit.
  saveTo(session.newDrawing(), out);
  vqStatus("wrote " + out + ": an empty drawing");
  return kExitOk;
}

int vqAdd(const std::string& kind, const std::string& file, const VqNoteValues& values,
          const VqEditSave& save, const VqModuleChoice& module) {
  const std::string target = editTarget(file, save.out, "add");
  // The session comes before the lock here, unlike in erase and set, because the loaded module
  // says which options the kind has. Wrong options are thus reported without locking or reading
  // the drawing, which happens further down.
  VqSession session(sessionOptions(module));
  // The list is kept for the whole function, since info and the field pointers below point into
  // it.
  const std::vector<VqKindInfo> kinds = kindsOf(session).kinds();
  const VqKindInfo* info = nullptr;
  for (const VqKindInfo& k : kinds)
    if (k.kind == kind) info = &k;
  if (!info) {
    const std::string near = vqSuggest(kind, kindNames(kinds));
    throw VqUsageError("no note kind \"" + kind + "\"" +
                       (near.empty() ? "" : " (did you mean \"" + near + "\"?)") +
                       "; kinds: " + joined(kindNames(kinds)));
  }
  // The kind's options: each given option must be one of its fields, each required field given.
  json fields = json::object();
  // The kind's own options, gathered for the error message about an option it does not take.
  std::vector<std::string> own;
  for (const VqFieldInfo& f : info->fields) own.push_back("--" + f.option);
  for (const auto& given : values.fields) {
    const VqFieldInfo* field = nullptr;
    for (const VqFieldInfo& f : info->fields)
      if (f.option == given.first) field = &f;
    if (!field)
      throw VqUsageError("a " + kind + " note takes no --" + given.first +
                         " (its options: " + joined(own) + ")");
    // Stored under the field's name, not under the option's: the two may differ, and makeNote is
    // given the names of the fields.
    fields[field->name] = fieldJson(*field, given.second);
  }
  for (const VqFieldInfo& f : info->fields)
    if (f.required && !fields.contains(f.name))
      throw VqUsageError("a " + kind + " note needs --" + f.option + " (" + f.help + ")");

  OdDbFileLock lock;
  // Locked before the drawing is read: the search for a free id below depends on no other editor
  // adding a note between the read and the save.
  lockForEdit(file, target, save.lockWaitMs, lock);
  OdDbDatabase* pDb = session.openDrawing(file);
  const std::vector<NoteRef> notes = notesOf(session);
  json note = json::object();
  note["kind"] = kind;
  commonJson(values, note);
  if (!values.hasId) {
    // A new id of the kind's word and the first free number.
    for (int n = 1;; ++n) {
      // With arrow-1 and arrow-3 in the drawing, a new arrow becomes arrow-2: the lowest gap is
      // used, not the highest number plus one. A proxy's id is empty and so matches no candidate,
      // and the loop ends because the drawing has finitely many notes.
      const std::string id = kind + "-" + std::to_string(n);
      if (std::none_of(notes.begin(), notes.end(), [&](const NoteRef& r) { return r.id == id; })) {
        note["id"] = id;
        break;
      }
    }
  } else {
    // An id given by the user is not altered to fit; if a readable note has it already, the
    // command stops before anything is made.
    std::vector<OdDbObjectId> same;
    for (const NoteRef& r : notes)
      if (!r.proxy && r.id == values.id) same.push_back(r.objectId);
    if (!same.empty())
      throw VqCommandError("the id \"" + values.id + "\" is taken in " + file + " (handle " +
                           handlesOf(same) + "); nothing was added");
  }
  note["fields"] = fields;

  fitTheView(pDb);
  OdDbEntityPtr pNote;
  try {
    // The module checks the values themselves, and its complaint is passed on as a usage error.
    // The note is not in the drawing at this point, so a failure leaves the drawing unchanged even
    // in memory.
    pNote = kindsOf(session).makeNote(note, true);
  } catch (const VqNoteValueError& e) {
    throw VqUsageError(std::string("the ") + kind + " note: " + e.what());
  }
  // The note goes into the drawing's current space, which may be a paper space; notesOf looks in
  // both.
  const OdDbObjectId id = pDb->addEntity(pNote.get(), pDb->currentSpaceId());
  if (id.isNull()) throw VqCommandError("the note could not be added to the drawing");
  // Gives up the pointer to the new note before the drawing is saved and before describe opens the
  // note again by its id.
  pNote.release();
  saveEdit(session, file, target, save);
  vqStatus("added " + describe(session, id) + "; saved to " + target);
  return kExitOk;
}

int vqErase(const std::string& file, const VqNoteChoice& choice, const VqEditSave& save,
            const VqModuleChoice& module) {
  const std::string target = editTarget(file, save.out, "erase");
  OdDbFileLock lock;
  // Lock, read, change, save: the order that erase and set share. Moving openDrawing ahead of the
  // lock would let another editor's save slip in between and then be overwritten.
  lockForEdit(file, target, save.lockWaitMs, lock);
  VqSession session(sessionOptions(module));
  session.openDrawing(file);
  const OdDbObjectId id = vqFindNote(session, choice, file, "erased");
  // Taken while the note can still be opened; the closing message needs its class and id after it
  // is gone.
  const std::string what = describe(session, id);
  {
    // The inner scope ends the write access to the note before saveEdit writes the drawing.
    OdDbObjectPtr pObj = id.openObject(OdDb::kForWrite);
    if (pObj.isNull() || pObj->erase() != eOk)
      throw VqCommandError("the note " + what + " cannot be erased; nothing was saved");
  }
  saveEdit(session, file, target, save);
  vqStatus("erased " + what + "; saved to " + target);
  return kExitOk;
}

int vqSet(const std::string& file, const VqNoteChoice& choice, const VqNoteValues& values,
          const VqEditSave& save, const VqModuleChoice& module) {
  const std::string target = editTarget(file, save.out, "set");
  // Values are converted and an empty request is refused before the lock is taken, so a typing
  // mistake does not wait for another editor.
  json changes = json::object();
  commonJson(values, changes);
  // An empty text counts as not given and changes nothing.
  if (!values.text.empty()) changes["text"] = textJson(values.text);
  if (changes.empty())
    throw VqUsageError(
        "nothing to set: give --color, --text-color, --fill, --fill-color, "
        "--weight, --text, --id or --text-size");
  OdDbFileLock lock;
  lockForEdit(file, target, save.lockWaitMs, lock);
  VqSession session(sessionOptions(module));
  OdDbDatabase* pDb = session.openDrawing(file);
  const OdDbObjectId id = vqFindNote(session, choice, file, "changed");
  if (values.hasId) {
    // The chosen note itself is left out of the comparison, so setting a note's id to the one it
    // already has is accepted.
    std::vector<OdDbObjectId> same;
    for (const NoteRef& r : notesOf(session))
      if (!r.proxy && r.id == values.id && r.objectId != id) same.push_back(r.objectId);
    if (!same.empty())
      throw VqCommandError("the id \"" + values.id + "\" is taken in " + file + " (handle " +
                           handlesOf(same) + "); nothing was changed");
  }
  // Described before the change, so an error names the note by the id the user knows. The closing
  // message describes it afresh and shows the new id if there is one.
  const std::string what = describe(session, id);
  {
    OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject(OdDb::kForWrite).get());
    // A proxy can get this far when it was chosen by handle, and without its class there is no
    // note to change.
    if (pEnt.isNull() || VqSession::isProxy(pEnt.get()))
      throw VqCommandError("the note " + what + " cannot be changed: its class is not loaded");
    fitTheView(pDb);
    try {
      // If a value is refused, the exception leaves the function before saveEdit, so whatever was
      // changed in memory is not written.
      kindsOf(session).changeNote(pEnt.get(), changes);
    } catch (const VqNoteValueError& e) {
      throw VqUsageError("the note " + what + ": " + e.what());
    }
  }
  saveEdit(session, file, target, save);
  vqStatus("changed " + describe(session, id) + "; saved to " + target);
  return kExitOk;
}

int vqGrips(const std::string& file, const VqNoteChoice& choice, const VqModuleChoice& module) {
  // Only reads, so it takes no lock and has no target.
  VqSession session(sessionOptions(module));
  OdDbDatabase* pDb = session.openDrawing(file);
  const OdDbObjectId id = vqFindNote(session, choice, file, "shown");
  fitTheView(pDb);
  std::vector<std::string> roles;
  {
    OdDbEntityPtr pEnt = VqSession::openEntity(id);
    // The kind links the entity to its list of grip roles; if no kind matches, roles stays empty
    // and the grips are shown under the plain name "grip".
    const std::string kind = kindsOf(session).kindOf(pEnt.get());
    for (const VqKindInfo& k : kindsOf(session).kinds())
      if (k.kind == kind) roles = k.gripRoles;
  }
  // Declared after the session and therefore destroyed before it, so the engine does not outlive
  // the drawing whose note it has selected.
  GripEngine engine;
  OdArray<OdDbObjectId> selection;
  selection.push_back(id);
  engine.select(selection);
  const GripEngine::GripList& grips = engine.grips();
  std::printf("%s: %zu grip%s\n", describe(session, id).c_str(), grips.size(),
              grips.size() == 1 ? "" : "s");
  for (size_t i = 0; i < grips.size(); ++i) {
    // The role is looked up by the grip's own index, not by its place in the list, and that index
    // is what gets printed. With three roles, index 2 gets the third; a negative index or one from
    // 3 up shows as "grip".
    const int n = grips[i].index;
    const std::string role =
        n >= 0 && static_cast<size_t>(n) < roles.size() ? roles[static_cast<size_t>(n)] : "grip";
    std::printf("  %d  %-20s %.4f, %.4f, %.4f\n", n, role.c_str(), grips[i].point.x,
                grips[i].point.y, grips[i].point.z);
  }
  // Comes after the printing because grips is a reference to the engine's own list.
  engine.clearSelection();
  return kExitOk;
}

int vqListJson(const std::vector<std::string>& files, const VqModuleChoice& module) {
  json all = json::array();
  for (const std::string& file : files) {
    // A session for each file, gone before the next one is opened, so no two of the drawings are
    // open here together.
    VqSession session(sessionOptions(module));
    session.openDrawing(file);
    json doc = notesDocument(session, false);
    json withName = json::object();
    withName["drawing"] = file;
    for (auto it = doc.begin(); it != doc.end(); ++it) withName[it.key()] = it.value();
    all.push_back(withName);
  }
  // One file gives the object itself and several give an array of them, so a script must expect
  // both forms. Nothing is printed until all files are read: if the third cannot be opened,
  // standard output has received nothing instead of half a JSON text.
  const json& out = files.size() == 1 ? all.front() : all;
  std::fputs((out.dump(2) + "\n").c_str(), stdout);
  return kExitOk;
}

int vqExport(const std::string& file, const std::string& out, const VqModuleChoice& module) {
  // Standard output is no path, so the path checks are skipped for it. For a file they refuse a
  // directory and the drawing itself as the output.
  if (!vqIsStandardOutput(out)) {
    vqCheckOutputIsNoDirectory(out);
    vqCheckOutputIsNotInput(file, out);
  }
  VqSession session(sessionOptions(module));
  session.openDrawing(file);
  if (vqOutputFormat(out, std::string(), {VqFormat::kJson, VqFormat::kXfdf}, "export") ==
      VqFormat::kXfdf) {
    // The annotations a PDF render carries, with the page's view, as XFDF.
    VqRenderOptions o;
    o.format = VqFormat::kPdf;
    o.annotations = VqRenderOptions::Annotations::kOnly;
    std::string pdf;
    // The page is plotted to memory and its annotations are read back from those bytes by the
    // reader that import uses for a PDF, so the XFDF describes what the PDF would carry and no
    // temporary output is written here.
    vqPlotBytes(session, o, pdf);
    int skipped = 0;
    const std::vector<VqReviewSheet> sheets = vqReadPdfReview(pdf, "the rendered page", skipped);
    vqWriteOutput(out, vqXfdfOfSheets(sheets));
    size_t n = 0;
    // Counted over all sheets, as each has its own list of annotations.
    for (const VqReviewSheet& s : sheets) n += s.annots.size();
    vqStatus("wrote " + out + ": " + std::to_string(n) + " annotations");
    return kExitOk;
  }
  const json doc = notesDocument(session, true);
  vqWriteOutput(out, doc.dump(2) + "\n");
  // Proxies left out of the document are not in this count.
  vqStatus("wrote " + out + ": " + std::to_string(doc["notes"].size()) + " notes");
  return kExitOk;
}

// A reviewed PDF's annotations applied to the drawing.
static int importReview(const std::string& file, const std::string& target,
                        const std::string& pdfFile, const std::string& bytes,
                        const VqEditSave& save, const VqModuleChoice& module, bool erase,
                        bool xfdf) {
  // Read before the drawing is locked or opened: a file that cannot be read changes nothing.
  int skipped = 0;
  // Both readers give the same sheets, so from here on only the messages depend on the format.
  const std::vector<VqReviewSheet> sheets =
      xfdf ? vqReadXfdf(bytes, pdfFile, skipped) : vqReadPdfReview(bytes, pdfFile, skipped);
  OdDbFileLock lock;
  lockForEdit(file, target, save.lockWaitMs, lock);
  VqSession session(sessionOptions(module));
  session.openDrawing(file);
  // The number of annotations the reader skipped is handed on, and the closing message takes its
  // count from the result.
  const VqReviewResult r = vqApplyReview(session, sheets, pdfFile, erase, skipped);
  for (const std::string& c : r.comments) vqStatus("comment on note " + c);
  // A note whose annotation is gone is erased only when asked for; otherwise it is kept and the
  // message says which option would erase it.
  for (const std::string& id : r.missing)
    vqStatus(std::string(erase ? "erased" : "kept") + " note " + id +
             ": its annotation was deleted" + (erase ? "" : " (--delete erases it)"));
  // Saved once, after the whole review has been applied, so an exception on the way leaves the
  // drawing file as it was.
  saveEdit(session, file, target, save);
  vqStatus("from " + pdfFile + ": " + std::to_string(r.updated) + " notes updated, " +
           std::to_string(r.added) + " added, " + std::to_string(r.erased) + " erased, " +
           std::to_string(r.missing.size()) + " deleted in the " + (xfdf ? "XFDF, " : "PDF, ") +
           std::to_string(r.skipped) + " annotations skipped; saved to " + target);
  return kExitOk;
}

int vqImport(const std::string& file, const std::string& jsonFile, const VqEditSave& save,
             const VqModuleChoice& module, bool deleteMissing) {
  const std::string target = editTarget(file, save.out, "import");
  // Without this check an output path naming the notes file would replace the notes with a
  // drawing.
  vqCheckOutputIsNotInput(jsonFile, target);
  // Standard input can be read through only once, so it cannot supply two files.
  if (vqIsStandardInput(file) && vqIsStandardInput(jsonFile))
    throw VqUsageError("the drawing and the notes cannot both come from standard input");
  const std::string text = readText(jsonFile);
  // The contents decide, not the file's extension. Text that passes for both counts as a PDF,
  // because the last argument asks only whether it looks like one.
  if (vqLooksLikePdf(text) || vqLooksLikeXfdf(text))
    return importReview(file, target, jsonFile, text, save, module, deleteMissing,
                        !vqLooksLikePdf(text));
  if (deleteMissing)
    throw VqUsageError("--delete applies to a reviewed PDF or XFDF, and " + jsonFile +
                       " is neither");
  json doc;
  try {
    // The depth limit stops a deeply nested file with an error of its own, apart from the one for
    // text that is not JSON.
    doc = vqParseJson<json>(text, kMaxJsonDepth);
  } catch (const json::exception& e) {
    throw VqCommandError(jsonFile + " is not valid JSON: " + jsonWhy(e));
  } catch (const VqJsonTooDeep& e) {
    throw VqCommandError(jsonFile + " is not a vqnote notes file: " + e.what());
  }
  // The order of the tests matters: doc["format"] is read only once doc is known to be an object
  // that has the key, since on a json that is not const the brackets would add a missing key.
  if (!doc.is_object() || !doc.contains("format") || doc["format"] != kFormatName)
    throw VqCommandError(jsonFile + " is not a vqnote notes file (it has no \"format\": \"" +
                         kFormatName + "\")");
  // Must be an integer, so 1.0 or "1" is refused and the conversion in the next test cannot fail
  // on the type.
  if (!doc.contains("formatVersion") || !doc["formatVersion"].is_number_integer())
    throw VqCommandError(jsonFile + " has no \"formatVersion\"");
  if (doc["formatVersion"].get<long long>() > kFormatVersion)
    throw VqCommandError(jsonFile + " is of notes format version " + doc["formatVersion"].dump() +
                         ", newer than this vqnote reads (" + std::to_string(kFormatVersion) + ")");
  if (!doc.contains("notes") || !doc["notes"].is_array())
    throw VqCommandError(jsonFile + " has no \"notes\" list");

  // Taken only after the notes file has passed its checks, so a wrong file is reported without
  // waiting for another editor.
  OdDbFileLock lock;
  lockForEdit(file, target, save.lockWaitMs, lock);
  VqSession session(sessionOptions(module));
  OdDbDatabase* pDb = session.openDrawing(file);
  fitTheView(pDb);
  // Every note is made before any joins the drawing: one bad note, and nothing is imported.
  std::vector<OdDbEntityPtr> made;
  const json& notes = doc["notes"];
  for (size_t i = 0; i < notes.size(); ++i) {
    try {
      // Thrown inside the try so that it gets the same message as a bad value, with the entry's
      // number: for the second entry, "note 2 (...): is a proxy". The mere presence of the key is
      // enough, whatever its value.
      if (notes[i].is_object() && notes[i].contains("proxy"))
        throw VqNoteValueError("is a proxy: its data was not exported");
      // Each entry either adds one note or ends the import, so made[i] belongs to notes[i]. The
      // loop over the ids relies on this for its messages.
      made.push_back(kindsOf(session).makeNote(notes[i], false));
    } catch (const VqNoteValueError& e) {
      throw VqCommandError(jsonFile + ": " + noteName(notes[i], i) + ": " + e.what() +
                           "; nothing was imported");
    }
  }
  // Ids name one note each, as add keeps them: none already in the drawing, none twice in the
  // file (the empty id of notes made without one excepted).
  std::map<std::string, std::string> taken;
  // Maps an id to the words that say where it is in use, so one lookup serves both the test and
  // the message.
  for (const NoteRef& r : notesOf(session))
    if (!r.proxy && !r.id.empty())
      taken[r.id] = "the drawing (handle " + handlesOf({r.objectId}) + ")";
  for (size_t i = 0; i < made.size(); ++i) {
    // The id is asked of the finished note and not of the JSON, so the test covers what would
    // really be saved.
    const std::string id = session.noteId(made[i].get()).toUtf8();
    if (id.empty()) continue;
    const auto it = taken.find(id);
    // With ids a, b, a in the file, the third note fails and the message points to note 1 as the
    // holder of the id.
    if (it != taken.end())
      throw VqCommandError(jsonFile + ": " + noteName(notes[i], i) + ": the id is taken in " +
                           it->second + "; nothing was imported");
    taken[id] = jsonFile + " (" + noteName(notes[i], i) + ")";
  }
  // All checks are done by now. Should adding fail halfway, the earlier notes exist only in memory
  // and the exception comes before the save.
  for (OdDbEntityPtr& pNote : made) {
    if (pDb->addEntity(pNote.get(), pDb->currentSpaceId()).isNull())
      throw VqCommandError("a note could not be added to the drawing; nothing was saved");
    // As in add, the pointer is given up before the drawing is saved.
    pNote.release();
  }
  saveEdit(session, file, target, save);
  vqStatus("imported " + std::to_string(made.size()) + " notes from " + jsonFile + "; saved to " +
           target);
  return kExitOk;
}

int vqKinds(const VqModuleChoice& module) {
  VqSession session(sessionOptions(module));
  // Everything printed comes from the loaded module, so a kind the module gains appears here
  // without a change to this function.
  for (const VqKindInfo& k : kindsOf(session).kinds()) {
    std::printf("%s (%s, version %d): %s\n", k.kind.c_str(), k.className.c_str(), k.classVersion,
                k.summary.c_str());
    for (const VqFieldInfo& f : k.fields)
      std::printf("    --%-18s %s%s\n", f.option.c_str(), f.help.c_str(),
                  f.required ? " (needed)" : "");
    std::vector<std::string> grips;
    // Numbered from 0, as vqGrips numbers the roles when it looks one up.
    for (size_t i = 0; i < k.gripRoles.size(); ++i)
      grips.push_back(std::to_string(i) + " " + k.gripRoles[i]);
    std::printf("    grips: %s\n", grips.empty() ? "none" : joined(grips).c_str());
    std::vector<std::string> args;
    // An argument with a space is put in quotes, so that a list of points such as "0,0 10,10"
    // stays one argument when the example is typed into a shell.
    for (const std::string& a : k.example)
      args.push_back(a.find(' ') == std::string::npos ? a : "\"" + a + "\"");
    std::printf("    e.g.   vqnote add %s FILE %s -o OUT\n", k.kind.c_str(),
                joined(args, " ").c_str());
  }
  return kExitOk;
}
