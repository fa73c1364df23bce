#pragma once
// Control and menu ids for a dialog, allocated by wxWidgets instead of being
// numbered by hand. A dialog lists its controls as an enum of offsets
// (0, 1, 2, ... ending in a count) and asks its block for the real id:
//
//   enum { ID_ADD, ID_REMOVE, ID_COUNT };
//   static const CControlIds& Ids();          // one block per dialog class
//   new wxButton(this, Ids().Id(ID_ADD), ...);
//   switch (Ids().Index(event.GetId())) { case ID_ADD: ... }
//
// The block reserves its ids once per process and keeps a reference to each,
// so they stay the same for every dialog of that class opened in turn and are
// never handed out again by wxWindow::NewControlId(), even after the last
// window using them is gone. The ids are consecutive and ascending, so a range
// Bind(type, handler, this, Ids().Id(first), Ids().Id(last)) works.
#include <wx/windowid.h>

#include <vector>

class CControlIds {
 public:
  explicit CControlIds(int count);
  CControlIds(const CControlIds&) = delete;
  CControlIds& operator=(const CControlIds&) = delete;

  // The id of the offset (0 <= offset < Count()).
  int Id(int offset) const;
  // The offset of an id of this block, or -1 for any other id.
  int Index(int id) const;
  int First() const { return m_first; }
  int Last() const { return m_first + Count() - 1; }
  int Count() const { return static_cast<int>(m_refs.size()); }

 private:
  int m_first;
  std::vector<wxWindowIDRef> m_refs;
};
