/*
 * Moves the selection among the main window's open document windows, to either end or to a
 * neighbour. The stepping methods choose an index and leave the switch to ShowWindow, which
 * records the selection before it touches the window. They finish by updating the menu states even
 * when no window changed; ShowWindow called directly does not.
 */
#include "frame/ui/WindowSteps.h"

#include "app/ui/ZVWindow.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Debug.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/Tabs.h"
#include "section/SnapshotCommands.h"

void CSectionWindowController::ShowWindow(int c) {
  if (!m_pFrame) return;
  CSectionWindowsPart& windows = m_pFrame->SectionWindows();
  m_pFrame->SectionWindows().SetSelected(c);
  CZVWindow* w = CZVWindow::FromBase(windows.WindowAt(c));
  if (!w) return;
  CTabs* tabs = windows.GetTabs();
  // Only with tabs are windows raised, shown and hidden here; without them the window just gets
  // the focus.
  if (tabs) {
    w->Raise();
    w->Show();
    for (int i = 0; i < windows.NumWindows(); ++i)
      if (i != c)
        if (CZVWindow* o = CZVWindow::FromBase(windows.WindowAt(i))) o->Hide();
  }
  w->SetFocus();
  if (tabs) tabs->SetSelectedTab(c, false);
}

void CSectionWindowController::SectionWindowFirst() {
  if (!m_pFrame) return;
  if (m_pFrame->SectionWindows().NumWindows() > 1) ShowWindow(0);
  m_pFrame->Menus().UpdateMenuStates();
}

void CSectionWindowController::SectionWindowLast() {
  if (!m_pFrame) return;
  const int n = m_pFrame->SectionWindows().NumWindows();
  if (n > 1) ShowWindow(n - 1);
  m_pFrame->Menus().UpdateMenuStates();
}

void CSectionWindowController::Step(int step) {
  if (!m_pFrame) return;
  CSectionWindowsPart& windows = m_pFrame->SectionWindows();
  const int n = windows.NumWindows();
  if (n >= 2) {
    CZVWindowBase* current = windows.GetSelectedWindow();
    if (current) {
      const int c = tNeighbourWindowIndex(windows.IndexOf(current), n, step);
      m_pFrame->SectionWindows().SetSelected(c);
      if (windows.WindowAt(c)) ShowWindow(c);
    } else {
      // With no window selected there is no neighbour to compute, so either direction starts at
      // window 0.
      m_pFrame->SectionWindows().SetSelected(0);
      if (CZVWindow* w = CZVWindow::FromBase(windows.WindowAt(0))) w->SetFocus();
    }
  }
  m_pFrame->Menus().UpdateMenuStates();
}

void CSectionWindowController::SectionWindowNext() {
  Step(1);
}

void CSectionWindowController::SectionWindowPrevious() {
  Step(-1);
}
