// One run of vqnote: the platform and the host set up for a headless viewer, the note module
// loaded through the platform's dynamic linker (unless the command runs without it), the markup
// library opened beside it, and the current drawing. Tearing down goes in the reverse order:
// the drawing (its notes are the module's objects) before the markup library, and that before
// the module.
#pragma once

#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "OdString.h"
#include "VqDxfImport.h"

class VqMarkup;

struct VqSessionOptions {
  bool loadModule = true;
  // Path of the note module; empty: the module beside the program.
  std::string modulePath;
};

class VqSession {
 public:
  // Throws VqCommandError when the module or the markup library cannot be loaded.
  explicit VqSession(const VqSessionOptions& options);
  ~VqSession();
  VqSession(const VqSession&) = delete;
  VqSession& operator=(const VqSession&) = delete;

  bool moduleLoaded() const { return m_moduleLoaded; }
  // The markup commands; null when the module is not loaded.
  VqMarkup* markup() const { return m_pMarkup; }

  // A new empty drawing (with the note layer) as the current document.
  OdDbDatabase* newDrawing();
  // Reads a drawing and makes it the current document: the project's own file, or a DXF file
  // of any program (imported; what is skipped is named in one warning). A missing, unreadable or
  // damaged file gives a VqCommandError naming the file and what is wrong; the file is never
  // written. A file name that is not UTF-8 is refused (VqUsageError).
  OdDbDatabase* openDrawing(const std::string& path);
  OdDbDatabase* drawing() const { return m_db.get(); }
  // Whether the current drawing was imported from DXF, and what the import made and skipped
  // (the skipped entities and other warnings have been reported on standard error).
  bool imported() const { return m_imported; }
  const VqDxfImportReport& importReport() const { return m_importReport; }
  // Drops the current drawing (its objects are released).
  void closeDrawing();

  // Notes: entities of the module's classes, and proxies of them when the module is not loaded.
  bool isNote(const OdDbEntity* pEntity) const;
  static bool isProxy(const OdDbEntity* pEntity);
  // The class name an entity was made as (for a proxy, the class it stands for).
  static OdString className(const OdDbEntity* pEntity);
  // The note's id; empty for a proxy or an entity that is not a note.
  OdString noteId(const OdDbEntity* pEntity) const;
  // The files and comments of a picture or voice note; false for other entities and proxies.
  bool noteAttachments(const OdDbEntity* pEntity, std::vector<OdString>& files,
                       std::vector<OdString>& comments) const;

  // A stored text (a path, a comment) as vqnote shows it: control characters, which could fake
  // a line or drive a terminal, become <U+XXXX>; everything else is kept.
  static OdString shownText(const OdString& text);

  // The entity opened for read; null when the id names no entity.
  static OdDbEntityPtr openEntity(const OdDbObjectId& id);
  // The handle in hexadecimal, as listings show it.
  static std::string handleText(const OdDbObjectId& id);

  // The directory that holds the running program.
  static std::string programDirectory();

 private:
  void loadModule(const std::string& path);
  void loadMarkup();
  void unload();

  bool m_moduleLoaded = false;
  OdString m_modulePath;
  void* m_markupHandle = nullptr;
  VqMarkup* m_pMarkup = nullptr;
  OdDbDatabasePtr m_db;
  bool m_imported = false;
  VqDxfImportReport m_importReport;
};

// Name of the application that note classes register with (proxies of notes carry it).
extern const OdChar* const kVqNoteAppName;
