/*
 * Keeps the open windows as raw pointers in one vector that is reached only through List().
 * Adding, inserting and removing change it, and the lookups scan it from the front. An index
 * shifts when a window before it comes or goes, so it holds only until the next change of the
 * list.
 */
#include "app/ZVWindowList.h"

#include <algorithm>
#include <vector>

#include "fendcore/log/Log.h"

namespace {

// The list is made on the first call, so it exists whenever one of the functions below is used,
// even during static initialisation.
std::vector<CZVWindowBase*>& List() {
  static std::vector<CZVWindowBase*> s_list;
  return s_list;
}

}  // namespace

CZVWindowBase::~CZVWindowBase() = default;
void CZVWindowBase::RefreshControls() {}
void CZVWindowBase::OnWindowClosing() { tcLog::LogStr("OnWindowClosing", true); }
void CZVWindowBase::OnZVSetFocus() {}

void tAddZVWindow(CZVWindowBase* w) { List().push_back(w); }

void tInsertZVWindow(int32_t index, CZVWindowBase* w) {
  std::vector<CZVWindowBase*>& l = List();
  // Out-of-range positions are a caller's fault; clamp rather than corrupt.
  if (index < 0) index = 0;
  // With three windows, index 7 becomes 3 and appends; -2 has already become 0 and inserts at the
  // front.
  if ((size_t)index > l.size()) index = (int32_t)l.size();
  l.insert(l.begin() + index, w);
}

void tRemoveZVWindow(CZVWindowBase* w) {
  std::vector<CZVWindowBase*>& l = List();
  auto it = std::find(l.begin(), l.end(), w);
  if (it != l.end()) l.erase(it);
}

int tGetNumZVWindows() { return (int)List().size(); }

int tGetNumZVWindowsOfType(int32_t type) {
  int n = 0;
  for (size_t i = 0; i < List().size(); ++i)
    if (List()[i]->GetWindowType() == type) ++n;
  return n;
}

CZVWindowBase* tGetZVWindow(uint32_t index) { return index < List().size() ? List()[index] : nullptr; }

int tGetZVWindowIndex(const CZVWindowBase* w) {
  const std::vector<CZVWindowBase*>& l = List();
  auto it = std::find(l.begin(), l.end(), w);
  return it == l.end() ? -1 : (int)(it - l.begin());
}

CZVWindowBase* tGetZVWindowOfType(int n, int32_t type) {
  if (n < 0) return nullptr;
  for (size_t i = 0; i < List().size(); ++i) {
    if (List()[i]->GetWindowType() != type) continue;
    // n counts down over the matches only: for types 0, 1, 0 with n = 1 and type 0, the first
    // window lowers n to 0 and the third is returned.
    if (n-- == 0) return List()[i];
  }
  return nullptr;
}

void tRefreshAllZVWindows() {
  // A refresh may open or close windows: read the count on every pass.
  for (size_t i = 0; i < List().size(); ++i) List()[i]->RefreshControls();
}
