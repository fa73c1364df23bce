// The main window's toolbar: built after a document is loaded, rebuilt when
// the structure or the sort-by fields change, removed with the document.
#include "frame/ui/FrameWindow.h"
#include "frame/ui/Toolbar.h"

void CFrameWindow::TBCreate() {
  if (m_pMainToolbar) TBDestroy();
  int width = 0, height = 0;
  GetClientSize(&width, &height);
  m_pMainToolbar = new CZVMainToolbar(this);
  SetToolBar(m_pMainToolbar);
  m_pMainToolbar->InitToolbar(width, height, L"MainToolbarIconSize");
  RepositionWindows();
}

void CFrameWindow::TBDestroy() {
  if (!m_pMainToolbar) return;
  SetToolBar(nullptr);
  m_pMainToolbar->Destroy();
  m_pMainToolbar = nullptr;
}
