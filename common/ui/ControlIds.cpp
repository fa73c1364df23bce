/*
 * Reserves a run of consecutive window ids and converts between an id and its offset.
 */
#include "common/ui/ControlIds.h"

#include <wx/debug.h>
#include <wx/window.h>

#include <stdexcept>

CControlIds::CControlIds(int count) {
  if (count <= 0) throw std::invalid_argument("a block of control ids needs at least one id");
  m_first = wxIdManager::ReserveId(count);
  if (m_first == wxID_NONE) throw std::runtime_error("no free control ids are left for a dialog");
  m_refs.reserve(count);
  for (int k = 0; k < count; ++k) m_refs.emplace_back(m_first + k);
}

int CControlIds::Id(int offset) const {
  wxCHECK_MSG(offset >= 0 && offset < Count(), wxID_NONE, "control id offset outside its block");
  return m_first + offset;
}

// With m_first at -3000 and three ids, -2998 gives 2 and -2997 gives -1.
int CControlIds::Index(int id) const { return id >= m_first && id <= Last() ? id - m_first : -1; }
