// One record of a DXF file presented to an entity's own DXF reader.
#include "DxfRecordFiler.h"

namespace vqdxf {

bool RecordFiler::atEndOfObject() {
  if (!m_fields) return true;
  // Looks ahead with its own index, so asking does not move the reading position.
  size_t i = m_next;
  while (i < m_r.groups.size() && !shown(m_r.groups[i].code)) ++i;
  return i >= m_r.groups.size();
}

int RecordFiler::nextItem() {
  m_current = 0;
  if (!m_fields) return -1;
  while (m_next < m_r.groups.size() && !shown(m_r.groups[m_next].code)) ++m_next;
  if (m_next >= m_r.groups.size()) return -1;
  // Both are one past the group's index, so 0 can mean no current group: groups[4] gives 5.
  m_current = ++m_next;
  return m_r.groups[m_current - 1].code;
}

void RecordFiler::pushBackItem() {
  // Works once per item; a second call finds m_current at 0 and does nothing.
  if (m_current != 0 && m_next == m_current) {
    --m_next;
    m_current = 0;
  }
}

bool RecordFiler::atSubclassData(const OdString& className) {
  // The entity's own data starts at the first marker after the entity's common part.
  if (className != OD_T("AcDbEntity")) m_fields = true;
  m_current = 0;
  return true;
}

const Group* RecordFiler::current() {
  if (m_current == 0) {
    // The first error stays in m_status. The value readers then return zero or empty values
    // instead of throwing, while an unreadable number throws through m_in.
    if (m_status == eOk) m_status = eBadDxfSequence;
    return nullptr;
  }
  return &m_r.groups[m_current - 1];
}

OdString RecordFiler::rdString() {
  const Group* g = current();
  return g ? g->value : OdString();
}

long RecordFiler::integer(long lo, long hi) {
  const Group* g = current();
  return g ? m_in.integer(*g, m_r, lo, hi) : 0;
}

double RecordFiler::rdDouble() {
  const Group* g = current();
  return g ? m_in.number(*g, m_r) : 0.0;
}

OdGePoint3d RecordFiler::rdPoint3d() {
  if (!current()) return OdGePoint3d();
  size_t i = m_current - 1;
  const OdGePoint3d p = m_in.point(m_r, i);
  // Moves past the y and z groups that the point took, so nextItem() does not return them as items
  // of their own.
  m_current = m_next = i + 1;
  return p;
}

OdGePoint2d RecordFiler::rdPoint2d() {
  const OdGePoint3d p = rdPoint3d();
  return OdGePoint2d(p.x, p.y);
}

OdGeVector3d RecordFiler::rdVector3d() {
  const OdGePoint3d p = rdPoint3d();
  const OdGeVector3d v(p.x, p.y, p.z);
  // A direction of zero length is replaced by the z axis, as in normalOf(), but other vectors keep
  // their length.
  return v.isZeroLength() ? OdGeVector3d::kZAxis : v;
}

}  // namespace vqdxf
