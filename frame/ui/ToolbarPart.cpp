// The toolbar part of the main window: its main toolbar, built after a
// document is loaded, rebuilt when the structure or the sort-by fields
// change, removed with the document.
#include "frame/ui/ToolbarPart.h"

#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/Toolbar.h"

void CToolbarPart::Create() {
  if (m_pMainToolbar) Destroy();
  CFrameWindow& frame = Host();
  int width = 0, height = 0;
  frame.GetClientSize(&width, &height);
  // It shows the state of this main window's document and commands.
  CFrameWindow* owner = &frame;
  m_pMainToolbar = new CZVMainToolbar(
      owner, [owner] { return owner->Documents().Document(); }, [owner] { return tFrameCommandState(*owner); });
  frame.SetToolBar(m_pMainToolbar);
  m_pMainToolbar->InitToolbar(width, height, L"MainToolbarIconSize");
  frame.SectionWindows().RepositionWindows();
}

void CToolbarPart::Destroy() {
  if (!m_pMainToolbar) return;
  Host().SetToolBar(nullptr);
  m_pMainToolbar->Destroy();
  m_pMainToolbar = nullptr;
}

