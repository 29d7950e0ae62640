// Walking one class level's DWG block in both directions.
//
// Every note class lists the fields of its block once, in file order, in a function template
// over the block and the note:
//
//   template <class Block, class Note>
//   void VQNoteLine::FileLineBlock(Block& block, Note& note, int /*version*/) {
//     block.point(note.startPoint);
//     block.point(note.endPoint);
//   }
//
// dwgOutFields walks it with a NoteBlockWriter over the const note, dwgInFields with a
// NoteBlockReader over the note after checking the version byte, so writer and reader cannot
// drift apart:
//
//   OdResult VQNoteLine::dwgOutFields(OdDbDwgFiler* pFiler) const {
//     assertReadEnabled();
//     OdResult res = VQNoteBase::dwgOutFields(pFiler);
//     if (res != eOk) return res;
//     NoteBlockWriter block(this, pFiler);
//     block.version(s_nVersion);
//     FileLineBlock(block, *this, s_nVersion);
//     return pFiler->filerStatus();
//   }
//   OdResult VQNoteLine::dwgInFields(OdDbDwgFiler* pFiler) {
//     assertWriteEnabled(true, true);
//     OdResult res = VQNoteBase::dwgInFields(pFiler);
//     if (res != eOk) return res;
//     NoteBlockReader block(this, pFiler);
//     int version = block.version();
//     if (version > s_nVersion) return eMakeMeProxy;  // a newer block: keep the note as a proxy
//     FileLineBlock(block, *this, version);
//     return pFiler->filerStatus();
//   }
//
// The filer's status is looked at only after the level's last field.
#pragma once

#include "DbFiler.h"
#include "DbObjectId.h"
#include "Ge/GePoint3d.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "VQNoteBase.h"

class NoteBlockWriter {
 public:
  static constexpr bool kReading = false;

  NoteBlockWriter(const VQNoteBase* pNote, OdDbDwgFiler* pFiler) : m_pNote(pNote), m_pFiler(pFiler) {}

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
