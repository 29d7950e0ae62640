// Start and end of a vqnote run: platform, host, note module, markup library and drawing.
#include "Session.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "DbFiles.h"
#include "DbProxyEntity.h"
#include "Errors.h"
#include "Files.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "RxInit.h"
#include "RxObject.h"
#include "VqDxfImport.h"
#include "VqHost.h"
#include "VqMarkup.h"

namespace fs = std::filesystem;

// Brings up what a vqnote command runs on and reads drawings into it. The constructor starts the
// platform and the host, then loads the note module and the markup library; newDrawing or
// openDrawing puts one drawing at a time in m_db. The note queries deal with proxies first and
// pass real entities to m_pMarkup, which is null in a session without the module. unload undoes
// the loading in reverse and serves both the destructor and a constructor that fails.
const OdChar* const kVqNoteAppName = OD_T("VQNoteDbObject");

namespace {

const char* const kModuleFileName = "VQNoteObject.so";
const char* const kMarkupFileName = "libvqmarkup.so";

// A plug-in beside the program (the build tree), else in the installed plug-in folder.
fs::path pluginFile(const std::string& programDir, const char* name) {
  const fs::path beside = fs::path(programDir) / name;
  // With an error code, a place that cannot be looked at counts as missing instead of throwing.
  std::error_code ec;
  if (fs::exists(beside, ec)) return beside;
#ifdef VQ_PLUGIN_DIR_FROM_BIN
  const fs::path installed = fs::path(programDir) / VQ_PLUGIN_DIR_FROM_BIN / name;
  // Folds ".." out of the path by text alone: /opt/bin/../lib/x.so would become /opt/lib/x.so.
  if (fs::exists(installed, ec)) return installed.lexically_normal();
#endif
  // Returned even though nothing is there, so that the caller's error names a path.
  return beside;
}

}  // namespace

std::string VqSession::programDirectory() {
  std::error_code ec;
  // Linux's link to the running executable, which depends neither on the current folder nor on how
  // the program was called.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec).string();
  return exe.parent_path().string();
}

VqSession::VqSession(const VqSessionOptions& options) {
  odrxInitialize();
  vqHostReset();
  // A headless viewer: the command line is standard output.
  vqHostSetCaptureOutput(false);
  vqHostSetPrintToStdout(true);
  // Without the module no label function is set and m_pMarkup stays null, which the note queries
  // allow for.
  if (!options.loadModule) return;
  try {
    loadModule(options.modulePath);
    loadMarkup();
  } catch (...) {
    // The destructor does not run for a constructor that throws, so whatever was loaded has to be
    // undone here.
    unload();
    throw;
  }
  // Notes saved from now on carry their ids with their graphics, so that a reader without the
  // module can still name them.
  odSetProxyLabelFunction([this](const OdDbEntity* pEntity) {
    // An id that cannot be read costs only the label: an OdError must not leave through the
    // platform code that called back.
    try {
      return noteId(pEntity);
    } catch (const OdError&) {
      return OdString();
    }
  });
}

VqSession::~VqSession() {
  // The function holds this session's pointer and reaches the markup library through noteId, so it
  // goes before either does.
  odSetProxyLabelFunction(nullptr);
  unload();
}

void VqSession::loadModule(const std::string& path) {
  std::error_code ec;
  fs::path file = path.empty() ? pluginFile(programDirectory(), kModuleFileName) : fs::path(path);
  // An absolute path, so that the loader opens this file and searches no library path.
  file = fs::absolute(file, ec);
  const fs::file_status st = fs::status(file, ec);
  if (ec || !fs::is_regular_file(st))
    throw VqCommandError("the note module " + file.string() +
                         (fs::exists(st) ? " is not a file" : " does not exist") +
                         " (use --module PATH, or --no-module where offered)");
  // Kept in the member because unload must hand the linker the same path.
  m_modulePath = OdString::fromUtf8(file.string());
  try {
    OdRxModulePtr pModule = odrxDynamicLinker()->loadModule(m_modulePath);
    // A null module becomes an exception, so both kinds of failure get the one message below.
    if (pModule.isNull()) throw OdError(eLoadFailed);
  } catch (const OdError& e) {
    throw VqCommandError("cannot load the note module " + file.string() + ": " + e.what());
  }
  // Set only after success, so that unload does not release a module that never loaded.
  m_moduleLoaded = true;
}

void VqSession::loadMarkup() {
  const std::string file = pluginFile(programDirectory(), kMarkupFileName).string();
  // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a command;
  // RTLD_LOCAL keeps the library's symbols out of the lookup for others.
  m_markupHandle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_markupHandle) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = dlerror();
    throw VqCommandError("cannot load the markup commands " + file + ": " +
                         (why ? why : "unknown reason"));
  }
  auto instance =
      reinterpret_cast<VqMarkupInstanceFn>(dlsym(m_markupHandle, VQMARKUP_INSTANCE_SYMBOL));
  VqMarkup* pMarkup = instance ? instance() : nullptr;
  // The version is compared before any other call through the interface. On a mismatch m_pMarkup
  // stays null, and the open handle is closed by unload.
  if (!pMarkup || pMarkup->apiVersion() != VQMARKUP_API_VERSION)
    throw VqCommandError("the markup commands " + file + " do not belong to this vqnote");
  m_pMarkup = pMarkup;
}

// Each step tests its own state, so this also works after a partial load or with no drawing open.
void VqSession::unload() {
  // The drawing's notes are objects of the module: they go first.
  closeDrawing();
  // The object came from the library, so the pointer is dropped before dlclose.
  m_pMarkup = nullptr;
  if (m_markupHandle) {
    dlclose(m_markupHandle);
    m_markupHandle = nullptr;
  }
  if (m_moduleLoaded) {
    odrxDynamicLinker()->unloadModule(m_modulePath);
    m_moduleLoaded = false;
  }
}

OdDbDatabase* VqSession::newDrawing() {
  closeDrawing();
  m_db = vqHostNewDatabase();
  return m_db.get();
}

OdDbDatabase* VqSession::openDrawing(const std::string& given) {
  // The old drawing goes before the new path is checked: a path that is refused leaves the session
  // with no drawing.
  closeDrawing();
  // "-" is standard input, read into a file first: both readers take a file.
  const std::string path = vqIsStandardInput(given) ? vqStandardInputCopy() : given;
  // Messages use this name, so the path of the standard input copy does not reach the user.
  const std::string shown = vqIsStandardInput(given) ? "standard input" : given;
  const OdString name = vqPlatformPath(path);
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) throw VqCommandError("cannot open " + shown + ": no such file");
  if (!fs::is_regular_file(st)) throw VqCommandError("cannot open " + shown + ": not a file");
  if (access(path.c_str(), R_OK) != 0)
    throw VqCommandError("cannot open " + shown + ": " + std::strerror(errno));
  // A DXF drawing (of any program) is imported; anything else must be the project's own file.
  std::string head(512, '\0');
  {
    std::ifstream in(path, std::ios::binary);
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    // A file shorter than 512 bytes ends the read early; gcount gives what arrived, so a 100-byte
    // file leaves 100 characters and no zero padding.
    head.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
  }
  // The content decides, not the file name's extension.
  m_imported = vqLooksLikeDxf(head);
  // Cleared on each open, so that an earlier import's warnings are not reported again.
  m_importReport = VqDxfImportReport();
  try {
    if (m_imported) {
      m_db = vqImportDxfFile(path, &m_importReport);
      vqHostSetCurrentDatabase(m_db.get());
    } else {
      m_db = vqHostOpenDatabase(name);
    }
  } catch (const std::exception& e) {
    // The reason names the file it read; standard input's copy is no name the user gave.
    std::string why = e.what();
    // The 2 covers the ": " after the path: "/tmp/x: bad header" becomes "bad header". For a file
    // the user named, path equals given and the reason stays whole.
    if (path != given && why.compare(0, path.size() + 2, path + ": ") == 0)
      why.erase(0, path.size() + 2);
    throw vqFileError("open", shown, why);
  }
  if (m_db.isNull()) throw VqCommandError("cannot open " + shown + ": not a drawing");
  if (m_imported) {
    for (const std::string& w : m_importReport.warnings) vqWarn(shown + ": " + w);
    const std::string skipped = m_importReport.skippedLine();
    if (!skipped.empty()) vqWarn(shown + ": " + skipped);
  }
  return m_db.get();
}

void VqSession::closeDrawing() {
  // Makes a second call harmless; unload calls this whether or not a drawing is open.
  if (m_db.isNull()) return;
  vqHostCloseDatabase();
  m_db.release();
}

bool VqSession::isProxy(const OdDbEntity* pEntity) {
  return pEntity && pEntity->isA() && pEntity->isA()->isDerivedFrom(OdDbProxyEntity::desc());
}

OdString VqSession::className(const OdDbEntity* pEntity) {
  if (!pEntity) return OdString();
  // A proxy answers with the class it stands for, so a note is named alike with and without the
  // module.
  if (isProxy(pEntity)) return static_cast<const OdDbProxyEntity*>(pEntity)->originalClassName();
  return pEntity->isA() ? pEntity->isA()->name() : OdString(OD_T("OdDbEntity"));
}

bool VqSession::isNote(const OdDbEntity* pEntity) const {
  if (!pEntity) return false;
  if (isProxy(pEntity)) {
    // A proxy of a note class: the class was registered by the note module's application.
    const OdDbProxyEntity* pProxy = static_cast<const OdDbProxyEntity*>(pEntity);
    // find gives a position, so 0 is a match too; the name may stand anywhere in the application's
    // text.
    return pProxy->classInfo().appName.find(kVqNoteAppName) >= 0;
  }
  return m_pMarkup && m_pMarkup->isNote(pEntity);
}

OdString VqSession::noteId(const OdDbEntity* pEntity) const {
  if (!m_pMarkup || !pEntity || isProxy(pEntity)) return OdString();
  return m_pMarkup->noteId(pEntity);
}

bool VqSession::noteAttachments(const OdDbEntity* pEntity, std::vector<OdString>& files,
                                std::vector<OdString>& comments) const {
  // Emptied before the test, so that a false return leaves no entries from an earlier entity.
  files.clear();
  comments.clear();
  if (!m_pMarkup || !pEntity || isProxy(pEntity)) return false;
  return m_pMarkup->noteAttachments(pEntity, files, comments);
}

OdString VqSession::shownText(const OdString& text) {
  std::wstring shown;
  shown.reserve(text.str().size());
  for (OdChar ch : text.str()) {
    const unsigned code = static_cast<unsigned>(ch);
    // The C0 controls, DEL and the C1 controls: a line feed becomes <U+000A>. The highest code
    // here is 0x9F, so the text is 8 characters and fits buf.
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "<U+%04X>", code);
      for (const char* p = buf; *p; ++p) shown += static_cast<wchar_t>(*p);
    } else {
      shown += ch;
    }
  }
  return OdString(shown);
}

OdDbEntityPtr VqSession::openEntity(const OdDbObjectId& id) {
  OdDbObjectPtr obj = id.openObject(OdDb::kForRead);
  // The cast gives null for an object that is not an entity, such as a layer record.
  return obj.isNull() ? OdDbEntityPtr() : OdDbEntity::cast(obj.get());
}

std::string VqSession::handleText(const OdDbObjectId& id) {
  char buf[32];
  // The cast matches %llX. There are no leading zeros and no prefix: handle 255 gives "FF".
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(id.handle()));
  return buf;
}
