#pragma once
// The toolbar part of the main window: the main toolbar, built while a
// document is open (or when the icon size is changed from the
// quick-settings menu), rebuilt, never updated in place (ToolbarPart.cpp).
// Reached as frame->Toolbar().
#include "frame/ui/FramePart.h"

class CZVMainToolbar;

class CToolbarPart : public CFramePart {
 public:
  explicit CToolbarPart(CFrameWindow& host) : CFramePart(host) {}

  // Builds the toolbar anew (the old one goes first).
  void Create();
  // Removes it; nothing without one.
  void Destroy();
  CZVMainToolbar* GetMainToolbar() const { return m_pMainToolbar; }

 private:
  CZVMainToolbar* m_pMainToolbar = nullptr;
};
