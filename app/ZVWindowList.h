#pragma once
// The document windows as the rest of the program sees them, and the one
// ordered list of the open ones.
//
// CZVWindowBase is the window-independent half of every document window
// (CZVWindow, app/ui/ZVWindow.h, adds the panel). The list does not own the
// windows and does not check for duplicates; the main window appends a
// window right after creating it and takes it out before destroying it.
// GUI thread only.
#include <cstdint>

class tcSectionWindowOps;

class CZVWindowBase {
 public:
  virtual ~CZVWindowBase();
  // 0 for section windows (the only type in use).
  virtual int GetWindowType() = 0;
  // Rebuilds the window's controls; nothing in the base.
  virtual void RefreshControls();
  // Told before the window leaves the list and is destroyed; the base
  // writes "OnWindowClosing" to the log.
  virtual void OnWindowClosing();
  // The window gained the focus; nothing in the base.
  virtual void OnZVSetFocus();
  // What the application core asks of a section window (app/SectionWindowOps.h);
  // null in the base (a window that shows no section).
  virtual tcSectionWindowOps* SectionOps() { return nullptr; }
};

void tAddZVWindow(CZVWindowBase* w);
// Inserts before position index (0 <= index <= count; count appends).
void tInsertZVWindow(int32_t index, CZVWindowBase* w);
// Removes the first position holding w; nothing when it is not listed.
void tRemoveZVWindow(CZVWindowBase* w);
int tGetNumZVWindows();
int tGetNumZVWindowsOfType(int32_t type);
// Null when index is not below the count.
CZVWindowBase* tGetZVWindow(uint32_t index);
// The first index holding w, or -1.
int tGetZVWindowIndex(const CZVWindowBase* w);
// The n-th window (from 0, in list order) of that type, or null.
CZVWindowBase* tGetZVWindowOfType(int n, int32_t type);
void tRefreshAllZVWindows();
