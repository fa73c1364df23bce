/*
 * Selects a document window by its index and then refreshes the menus. The commands work out a
 * target index and pass it to ShowWindow, which records the selection in the application before it
 * looks the window up. Next and previous share Step and differ only in the sign.
 */
#include "frame/ui/WindowSteps.h"

#include "app/ZVWindowList.h"
#include "app/ui/ZVWindow.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Debug.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/Tabs.h"
#include "section/SnapshotCommands.h"

void CSectionWindowController::ShowWindow(int c) {
  tApp()->SetSelectedSection(c);
  CZVWindow* w = CZVWindow::FromBase(tGetZVWindow(static_cast<uint32_t>(c)));
  if (!w) return;
  CTabs* tabs = m_pFrame ? m_pFrame->SectionWindows().GetTabs() : nullptr;
  if (tabs) {
    // The target is shown before the others are hidden, so a document window stays visible
    // throughout.
    w->Raise();
    w->Show();
    for (int i = 0; i < tGetNumZVWindows(); ++i)
      if (i != c)
        if (CZVWindow* o = CZVWindow::FromBase(tGetZVWindow(static_cast<uint32_t>(i)))) o->Hide();
  }
  w->SetFocus();
  if (tabs) tabs->SetSelectedTab(c, false);
}

void CSectionWindowController::SectionWindowFirst() {
  if (tGetNumZVWindows() > 1 && tGetZVWindow(0)) ShowWindow(0);
  if (m_pFrame) m_pFrame->Menus().UpdateMenuStates();
}

void CSectionWindowController::SectionWindowLast() {
  const int n = tGetNumZVWindows();
  if (n > 1 && tGetZVWindow(static_cast<uint32_t>(n - 1))) ShowWindow(n - 1);
  if (m_pFrame) m_pFrame->Menus().UpdateMenuStates();
}

void CSectionWindowController::Step(int step) {
  const int n = tGetNumZVWindows();
  if (n >= 2 && m_pFrame) {
    CZVWindowBase* current = m_pFrame->SectionWindows().GetSelectedWindow();
    if (current) {
      const int c = tNeighbourWindowIndex(tGetZVWindowIndex(current), n, step);
      tApp()->SetSelectedSection(c);
      if (tGetZVWindow(static_cast<uint32_t>(c))) ShowWindow(c);
    } else {
      // Without a selected window there is no index to step from, so either direction goes to the
      // first window, which only gets the focus here.
      tApp()->SetSelectedSection(0);
      if (CZVWindow* w = CZVWindow::FromBase(tGetZVWindow(0))) w->SetFocus();
    }
  }
  if (m_pFrame) m_pFrame->Menus().UpdateMenuStates();
}

void CSectionWindowController::SectionWindowNext() {
  Step(1);
}

void CSectionWindowController::SectionWindowPrevious() {
  Step(-1);
}
