// Walking one class level's DWG block in both directions.
//
// A note class that files data of its own lists its block's fields once, in file order, in
// one static function template over the block and the note, which reads the fields from the
// note and gets the block version (the version read, or the class's own when writing):
//
//   // VQNoteLine.h, in the class body
//   VQNOTE_DECLARE_BLOCK();
//
//   // VQNoteLine.cpp
//   VQNOTE_DEFINE_MEMBERS(VQNoteLine, VQNoteBase, 2)
//   VQNOTE_DEFINE_BLOCK(VQNoteLine, VQNoteBase)
//
//   template <class Block, class Note>
//   void VQNoteLine::FileBlock(Block& block, Note& note, int /*version*/) {
//     block.point(note.startPoint);
//     block.point(note.endPoint);
//   }
//
// dwgOutFields walks FileBlock with a NoteBlockWriter over the const note, dwgInFields with a
// NoteBlockReader over the note; NoteFiling does the rest for every class level: the open-state
// check, the parent level first (its failure ends the call), the version byte, the
// make-me-proxy result for a block newer than the class, and the filer's status after the
// level's last field (never between single fields). A class without a block of its own
// (VQNoteEllipse, VQNoteCloudLine) declares nothing and inherits its parent's filing.
//
// DXF carries only the subclass markers, which VQNoteBase derives from the runtime class chain;
// no class restates them.
#pragma once

#include "DbFiler.h"
#include "DbObjectId.h"
#include "Ge/GePoint3d.h"
#include "NoteLimits.h"
#include "OdError.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "VQNoteBase.h"

class NoteBlockWriter {
 public:
  static constexpr bool kReading = false;

  NoteBlockWriter(const VQNoteBase* pNote, OdDbDwgFiler* pFiler)
      : m_pNote(pNote), m_pFiler(pFiler) {}

  void version(unsigned char v) { m_pFiler->wrUInt8(v); }
  void uint8(const OdUInt8& v) { m_pFiler->wrUInt8(v); }
  void uint16(const OdUInt16& v) { m_pFiler->wrUInt16(v); }
  void int32(const OdInt32& v) { m_pFiler->wrInt32(v); }
  void uint32(const OdUInt32& v) { m_pFiler->wrUInt32(v); }
  void int64(const OdInt64& v) { m_pFiler->wrInt64(v); }
  void int64(const long long& v) { m_pFiler->wrInt64(static_cast<OdInt64>(v)); }
  void real(const double& v) { m_pFiler->wrDouble(v); }
  void point(const OdGePoint3d& v) { m_pFiler->wrPoint3d(v); }
  void string(const OdString& v) { m_pNote->DwgOutString(m_pFiler, v); }
  void objectId(const OdDbObjectId& v) { m_pFiler->wrHardPointerId(v); }

  OdDbDwgFiler* filer() const { return m_pFiler; }

 private:
  const VQNoteBase* m_pNote;
  OdDbDwgFiler* m_pFiler;
};

class NoteBlockReader {
 public:
  static constexpr bool kReading = true;

  NoteBlockReader(VQNoteBase* pNote, OdDbDwgFiler* pFiler) : m_pNote(pNote), m_pFiler(pFiler) {}

  int version() { return m_pFiler->rdUInt8(); }
  void uint8(OdUInt8& v) { v = m_pFiler->rdUInt8(); }
  void uint16(OdUInt16& v) { v = m_pFiler->rdUInt16(); }
  void int32(OdInt32& v) { v = m_pFiler->rdInt32(); }
  void uint32(OdUInt32& v) { v = m_pFiler->rdUInt32(); }
  void int64(OdInt64& v) { v = m_pFiler->rdInt64(); }
  void int64(long long& v) { v = static_cast<long long>(m_pFiler->rdInt64()); }
  // A 32-bit value of an older layout, widened with its sign (read with the filer's second
  // 32-bit reader).
  void int32AsInt64(long long& v) { v = static_cast<long long>(m_pFiler->rdLong()); }
  void real(double& v) { v = m_pFiler->rdDouble(); }
  void point(OdGePoint3d& v) { v = m_pFiler->rdPoint3d(); }
  void string(OdString& v) { m_pNote->DwgInString(m_pFiler, v); }
  void objectId(OdDbObjectId& v) { v = m_pFiler->rdHardPointerId(); }

  OdDbDwgFiler* filer() const { return m_pFiler; }

 private:
  VQNoteBase* m_pNote;
  OdDbDwgFiler* m_pFiler;
};

// A value outside its range (NoteLimits.h) in a file: refused both ways, since written it would
// draw into graphics that the next reader refuses, and a reader would refuse the record. why()
// says which value and why. Copies and undo keep whatever the note holds; a filer that has
// already failed reports its own error.
template <class Block, class Why>
void NoteRefuseUnless(Block& block, bool inRange, const Why& why) {
  if (inRange) return;
  OdDbDwgFiler* pFiler = block.filer();
  if (pFiler->filerType() != OdDbDwgFiler::kFileFiler || pFiler->filerStatus() != eOk) return;
  throw OdError(Block::kReading ? eBadFileFormat : eInvalidInput, why());
}

// The two directions of one class level, shared by every note class.
struct NoteFiling {
  template <class Class, class Parent>
  static OdResult out(const Class* pNote, OdDbDwgFiler* pFiler) {
    pNote->assertReadEnabled();
    const OdResult res = pNote->Parent::dwgOutFields(pFiler);
    if (res != eOk) return res;
    NoteBlockWriter block(pNote, pFiler);
    block.version(Class::GetCurVersion());
    Class::FileBlock(block, *pNote, Class::GetCurVersion());
    return pFiler->filerStatus();
  }

  template <class Class, class Parent>
  static OdResult in(Class* pNote, OdDbDwgFiler* pFiler) {
    pNote->assertWriteEnabled(true, true);
    const OdResult res = pNote->Parent::dwgInFields(pFiler);
    if (res != eOk) return res;
    NoteBlockReader block(pNote, pFiler);
    const int version = block.version();
    // A block from a newer module: this level and the ones below stay unread, and the
    // database keeps the note as a proxy.
    if (version > Class::GetCurVersion()) return eMakeMeProxy;
    Class::FileBlock(block, *pNote, version);
    return pFiler->filerStatus();
  }
};

// In the class's source file, after VQNOTE_DEFINE_MEMBERS; FileBlock's definition follows.
#define VQNOTE_DEFINE_BLOCK(Class, ParentClass)               \
  OdResult Class::dwgOutFields(OdDbDwgFiler* pFiler) const {  \
    return NoteFiling::out<Class, ParentClass>(this, pFiler); \
  }                                                           \
  OdResult Class::dwgInFields(OdDbDwgFiler* pFiler) {         \
    return NoteFiling::in<Class, ParentClass>(this, pFiler);  \
  }
