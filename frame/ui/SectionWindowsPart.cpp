// The section windows of the open document and their arrangement in the
// main window: side by side, tabbed or expanded, the tab strip, the
// selection frames and the Window-menu commands.
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "app/InterfaceFonts.h"
#include "app/SectionWindowOps.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/RecentDocuments.h"
#include "app/ZVWindowList.h"
#include "app/ui/ZVWindow.h"
#include "common/DatasourceSettings.h"
#include "common/DocHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/System.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/settings/Config.h"
#include "section/SectionWindowNodes.h"
#include "common/CommandIds.h"
#include "frame/FrameLayout.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/WindowSteps.h"
#include "frame/ui/SectionHost.h"
#include "frame/ui/Tabs.h"

using namespace frameid;

namespace {

// Every listed document window that is a panel, in list order.
std::vector<CZVWindow*> DocumentWindows() {
  std::vector<CZVWindow*> out;
  for (int i = 0; i < tGetNumZVWindows(); ++i)
    if (CZVWindow* w = CZVWindow::FromBase(tGetZVWindow(i))) out.push_back(w);
  return out;
}

// The position of a window's node among its siblings, 0 when it has none.
int NodeIndex(CZVWindowBase* w) {
  const tcNode* node = tSectionWindowNode(w);
  const int index = node ? node->FindOurIndex() : 0;
  return index < 0 ? 0 : index;
}

wxFont TabFont() {
  const UIConfigItem item = g_Options.GetUIConfig(UI_ID_DEFAULT);
  wxFont font = *wxNORMAL_FONT;
  if (item.fSize >= 1) font.SetPointSize(static_cast<int>(item.fSize));
  if (!item.sFace.empty()) font.SetFaceName(wxString(item.sFace));
  return font;
}

// The pixel height of text in the font, measured on the window.
int FontPixelHeight(const wxWindow* window, const wxFont& font) {
  int w = 0, h = 0;
  window->GetTextExtent("Xg", &w, &h, nullptr, nullptr, &font);
  return h;
}

// Tells a document window it closes, takes it off the list and destroys it.
void CloseDocumentWindow(CZVWindowBase* w) {
  w->OnWindowClosing();
  tRemoveZVWindow(w);
  if (CZVWindow* panel = CZVWindow::FromBase(w))
    panel->Destroy();
  else
    delete w;
}

}  // namespace

bool CFrameWindow::UsesTabs() const {
  // The whole-document view has one window whatever the number of sections.
  if (!g_pDoc || tIsWholeDocumentView(g_pDoc)) return false;
  return tFrameUsesTabs(true, g_pDoc->GetNumSections(), m_bTabbedMode);
}

void CFrameWindow::BindArrangementHandlers() {
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { RepositionWindows(); });
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    UpdateSelectedWindow(true, &dc);
    m_pLastSelectedWindow = nullptr;
  });
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    tcDebugInfo scope("FrmIdle");
    UpdateSelectedWindow(false, nullptr);
    e.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (CZVWindow* w = GetSelectedSectionWindow()) tSectionWindowEscapeKey(w, e);
    e.Skip();
  });
  // The Window menu's commands.
  const auto add = [this](int id, const char* name, std::function<void()> run) {
    tsCommand c;
    c.id = id;
    c.name = name;
    c.run = [run](int) { run(); };
    tRegisterFrameCommand(this, std::move(c));
  };
  add(kWindowNext, "window.next", [this] { ActivateNeighbourWindow(1); });
  add(kWindowPrevious, "window.previous", [this] {
    tcDebugInfo scope("CFrameWindow::WindowPrevious");
    ActivateNeighbourWindow(-1);
  });
  add(kWindowTabbed, "window.tabbed", [this] {
    SetUseTabbedView();
    if (wxMenuBar* bar = GetMenuBar())
      if (bar->FindItem(kWindowTabbed)) bar->Check(kWindowTabbed, m_bTabbedMode);
  });
  add(kWindowSwop, "window.swap", [this] {
    if (tGetNumZVWindows() != 2) return;
    CZVWindowBase* second = tGetZVWindow(1);
    tRemoveZVWindow(second);
    tInsertZVWindow(0, second);
    RepositionWindows();
    for (CZVWindow* w : DocumentWindows()) w->Refresh(false);
  });
  add(kWindowExpanded, "window.expanded", [this] {
    tcDebugInfo scope("ExpView");
    ToggleExpandedView();
  });
  add(kWindowAlwaysOnTop, "window.always_on_top", [this] {
    tcDebugInfo scope("AlwaysOnTop");
    kwLog(L"AlwaysOnTop");
    SetWindowStyleFlag(GetWindowStyleFlag() ^ wxSTAY_ON_TOP);
    if (wxMenuBar* bar = GetMenuBar())
      if (bar->FindItem(kWindowAlwaysOnTop))
        bar->Check(kWindowAlwaysOnTop, (GetWindowStyleFlag() & wxSTAY_ON_TOP) != 0);
  });
}

void CFrameWindow::ActivateNeighbourWindow(int step) {
  if (!m_pWindowSteps) return;
  if (step > 0)
    m_pWindowSteps->SectionWindowNext();
  else
    m_pWindowSteps->SectionWindowPrevious();
}

void CFrameWindow::CreateSectionWindows(tcDocument* doc) {
  tcDebugInfo scope("CreateSectionWindows");
  if (!doc || !doc->GetDictionary()) return;
  Freeze();
  for (tcNode* node : tSectionWindowNodes(doc)) {
    CZVWindow* w = tCreateSectionWindow(this, doc, node);
    if (w) tAddZVWindow(w);
  }
  tSectionStartupCountdown() = doc->GetNumSections();
  wxStopWatch watch;
  const std::vector<CZVWindow*> windows = DocumentWindows();
  int selected = 0;
  if (!windows.empty()) {
    std::wstring path;
    if (g_pConfig && doc->GetNumSections() >= 2 && GetPerDatasourceSettingsPath(path)) {
      long stored = 0;
      g_pConfig->Read(wxString(path + L"/SelectedSection"), &stored, 0L);
      selected = tFrameRepairSelectedSection(stored, static_cast<int>(windows.size()));
    }
    tApp()->SetSelectedSection(selected);
    windows[selected]->SetFocus();
    if (UsesTabs()) {
      for (size_t i = 0; i < windows.size(); ++i)
        if (static_cast<int>(i) != selected) windows[i]->Hide();
      windows[selected]->Raise();
      windows[selected]->Refresh();
      windows[selected]->SetFocus();
    }
  } else {
    tApp()->SetSelectedSection(-1);
  }
  kwLog(L"Load time SetSelectedSection(0): %d ms", static_cast<int>(watch.Time()));
  if (UsesTabs()) {
    tcDebugInfo marker("crTabs");
    DeleteTabs();
    CreateTabs(selected);
  }
  Thaw();
}

void CFrameWindow::DestroySectionWindows() {
  DeleteTabs();
  while (tGetNumZVWindows() > 0) {
    CloseDocumentWindow(tGetZVWindow(0));
  }
  m_pLastSelectedWindow = nullptr;
}

void CFrameWindow::OnSectionsChanged() {
  tcDebugInfo scope("OnSectionsChanged");
  if (!g_pDoc) return;
  DestroySectionWindows();
  tApp()->SetSelectedSection(-1);
  tApp()->aSections.clear();
  if (tIsWholeDocumentView(g_pDoc)) {
    tApp()->aSections.push_back(tcSection());
  } else {
    for (int i = 0; i < g_pDoc->GetNumSections(); ++i) {
      tcSection slot;
      slot.pLanguage = g_pDoc->GetSection(i);
      tApp()->aSections.push_back(slot);
    }
  }
  CreateSectionWindows(g_pDoc);
  UpdateWindowMenuStates();
  UpdateEntryMenuStates();
  UpdateDatasourceName();
  RepositionWindows();
}

void CFrameWindow::UpdateWindowMenuStates() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  const int n = tGetNumZVWindows();
  for (int id : {kWindowNext, kWindowSwop})
    if (bar->FindItem(id)) bar->Enable(id, n > 1);
  if (bar->FindItem(kWindowExpanded)) bar->Enable(kWindowExpanded, n >= 1);
}

// ---------------------------------------------------------------- tabs

std::wstring CFrameWindow::GetTabTitle(int section) const { return tFrameTabTitle(g_pDoc, section); }

void CFrameWindow::CreateTabs(int selected) {
  if (!g_pDoc) return;
  std::vector<std::wstring> titles;
  for (int i = 0; i < g_pDoc->GetNumSections(); ++i) titles.push_back(GetTabTitle(i));
  const wxFont font = TabFont();
  const int pixelHeight = FontPixelHeight(this, font);
  const int height = tFrameTabStripHeight(pixelHeight);
  const int width = GetSize().GetWidth() - 20;
  kwLog(L"Tab configured font size / height: %f %d; Tab size: %d,%d",
        static_cast<double>(g_Options.GetUIConfig(UI_ID_DEFAULT).fSize), pixelHeight, width, height);
  m_pTabs = new CTabs(this, wxPoint(0, 0), wxSize(width, height));
  m_pTabs->SetFont(font);
  m_pTabs->InitTabs(titles, selected);
  m_pTabChangedCallback = m_pTabs->AddCallback([this](int o, int n) { OnSelectedTabChanged(o, n); });
}

void CFrameWindow::DeleteTabs() {
  tcDebugInfo scope("CFrameWindow::DeleteTabs");
  if (!m_pTabs) return;
  m_pTabs->RemoveCallback(m_pTabChangedCallback);
  m_pTabs->Destroy();
  m_pTabs = nullptr;
  m_pTabChangedCallback.reset();
}

void CFrameWindow::UpdateTabTitles() {
  if (!m_pTabs || !g_pDoc) return;
  std::vector<std::wstring> titles;
  for (int i = 0; i < g_pDoc->GetNumSections(); ++i) titles.push_back(GetTabTitle(i));
  m_pTabs->UpdateTabLabels(titles);
}

void CFrameWindow::SetSelectedTabBySectionWindow(CZVWindowBase* w) {
  if (!w || w == GetSelectedWindow() || !g_pDoc || !m_pTabs) return;
  const int sections = g_pDoc->GetNumSections();
  if (!(sections > 2 || (m_bTabbedMode && sections >= 1))) return;
  const tcNode* node = tSectionWindowNode(w);
  for (int i = 0; i < sections; ++i)
    if (g_pDoc->GetSection(i) == node) {
      m_pTabs->SetSelectedTab(i, true);
      return;
    }
}

void CFrameWindow::OnSelectedTabChanged(int, int newIndex) {
  tcDebugInfo scope("CFrameWindow::OnSelectedTabChanged");
  kwLog(L"CFrameWindow::OnSelectedTabChanged");
  const std::vector<CZVWindow*> windows = DocumentWindows();
  if (windows.size() < 2) return;
  tApp()->SetSelectedSection(newIndex);
  if (newIndex >= 0 && static_cast<size_t>(newIndex) < windows.size()) {
    CZVWindow* w = windows[newIndex];
    if (m_pTabs) {
      w->Raise();
      w->Show();
      for (CZVWindow* other : windows)
        if (other != w) other->Hide();
    }
    w->SetFocus();
    if (m_pTabs) m_pTabs->SetSelectedTab(newIndex, false);
  }
  UpdateEntryMenuStates();
}

// ---------------------------------------------------------------- layout

void CFrameWindow::PositionWindows(int width, int height) {
  int strip = -1;
  if (m_pTabs) {
    const wxFont font = TabFont();
    m_pTabs->SetFont(font);
    strip = tFrameTabStripHeight(FontPixelHeight(this, font));
    m_pTabs->SetSize(0, 0, width, strip);
    m_pTabs->Refresh();
    strip = m_pTabs->GetSize().GetHeight();
  }
  const std::vector<CZVWindow*> windows = DocumentWindows();
  if (!windows.empty()) {
    const std::vector<tsRect> rects =
        tFrameSectionRects(width, height, static_cast<int>(windows.size()), strip);
    for (size_t i = 0; i < windows.size(); ++i)
      windows[i]->SetSize(rects[i].x, rects[i].y, rects[i].w, rects[i].h);
    UpdateSelectedWindow(true, nullptr);
  } else if (m_pStartPage) {
    m_pStartPage->SetSize(0, 0, width, height);
  }
}

void CFrameWindow::RepositionWindows() {
  int w = 1, h = 1;
  GetClientSize(&w, &h);
  PositionWindows(w > 0 ? w : 1, h > 0 ? h : 1);
}

void CFrameWindow::UpdateSelectedWindow(bool force, wxDC* context) {
  CZVWindowBase* s = GetSelectedWindow();
  if (!force && s == m_pLastSelectedWindow) return;
  if (s && s->GetWindowType() == 0) tApp()->SetSelectedSection(NodeIndex(s));
  UpdateEntryMenuStates();
  std::unique_ptr<wxClientDC> own;
  if (!context) {
    own = std::make_unique<wxClientDC>(this);
    context = own.get();
  }
  context->SetBrush(*wxTRANSPARENT_BRUSH);
  m_pLastSelectedWindow = s;
  const std::vector<CZVWindow*> windows = DocumentWindows();
  if (windows.empty()) {
    context->Clear();
    return;
  }
  if (windows.size() != 2 || m_pTabs) return;
  for (size_t i = 0; i < windows.size(); ++i) {
    const wxRect r = windows[i]->GetRect();
    const bool selected = tGetZVWindow(static_cast<int>(i)) == s;
    context->SetPen(selected ? *wxBLUE_PEN : *wxLIGHT_GREY_PEN);
    context->DrawRectangle(r.x - 1, r.y - 1, r.width + 2, r.height + 2);
    context->DrawRectangle(r.x - 2, r.y - 2, r.width + 4, r.height + 4);
  }
}

// ---------------------------------------------------------------- views

void CFrameWindow::SwitchFromSideBySideToTabbed() {
  if (!g_pDoc || g_pDoc->GetNumSections() != 2 || m_pTabs) return;
  CZVWindowBase* selected = GetSelectedWindow();
  for (int i = 0; i < tGetNumZVWindows(); ++i)
    if (tGetZVWindow(i) != selected)
      if (CZVWindow* w = CZVWindow::FromBase(tGetZVWindow(i))) w->Hide();
  const int index = selected ? tGetZVWindowIndex(selected) : 0;
  CreateTabs(index < 0 ? 0 : index);
  RepositionWindows();
}

void CFrameWindow::SwitchFromTabbedViewToSideBySide() {
  if (!g_pDoc || g_pDoc->GetNumSections() != 2 || !m_pTabs) return;
  DeleteTabs();
  for (CZVWindow* w : DocumentWindows()) w->Show();
  RepositionWindows();
}

void CFrameWindow::SetUseTabbedView() {
  tcDebugInfo scope("CFrameWindow::SetUseTabbedView");
  kwLog(L"CFrameWindow::SetUseTabbedView");
  m_bTabbedMode = !m_bTabbedMode;
  if (g_pDoc && g_pDoc->GetNumSections() == 2) {
    const bool two = tGetNumZVWindows() == 2;
    if (two && m_pTabs && !m_bTabbedMode)
      SwitchFromTabbedViewToSideBySide();
    else if (two && !m_pTabs && m_bTabbedMode)
      SwitchFromSideBySideToTabbed();
    else
      OnSectionsChanged();
  }
  if (tcProperties* options = tOptions()) options->SetBool(L"/UserInterface", L"TabbedMode", m_bTabbedMode);
}

void CFrameWindow::ToggleExpandedView() {
  kwLog(L"CFrameWindow::ToggleExpandedView");
  wxBusyCursor busy;
  ToggleExpandedViewSteps();
}

void CFrameWindow::EnsureNotInExpandedView() {
  kwLog(L"CFrameWindow::EnsureNotInExpandedView");
  int sectionWindows = 0;
  for (int i = 0; i < tGetNumZVWindows(); ++i)
    if (tGetZVWindow(i)->GetWindowType() == 0) ++sectionWindows;
  if (!g_pDoc || sectionWindows >= g_pDoc->GetNumSections()) return;
  tcDebugInfo scope("EnsureNotInExpandedView");
  kwLog(L"CFrameWindow::ToggleExpandedView");
  wxBusyCursor busy;
  ToggleExpandedViewSteps();
}

void CFrameWindow::ToggleExpandedViewSteps() {
  if (tGetNumZVWindows() < 1 || !g_pDoc) return;
  if (g_pDoc->GetNumSections() == 2 && m_bTabbedMode) {
    if (tGetNumZVWindows() == 2) {
      if (m_pTabs)
        SwitchFromTabbedViewToSideBySide();
      else
        SwitchFromSideBySideToTabbed();
    } else {
      kwLogVisibleWarning(L"Should be two windows, there are %d - recreating", tGetNumZVWindows());
      tcDebugInfo scope("ToggleExRecreate");
      OnSectionsChanged();
    }
    return;
  }
  if (m_pTabs) return;
  CZVWindowBase* kept = GetSelectedWindow();
  if (!kept) kept = tGetZVWindow(0);
  if (!kept) return;
  if (tGetNumZVWindows() == 1) {
    // Expanded back to a window per section, each at its own list position.
    if (kept->GetWindowType() == 0) {
      const tcNode* keptNode = tSectionWindowNode(kept);
      for (int j = 0; j < g_pDoc->GetNumSections(); ++j) {
        tcNode* section = g_pDoc->GetSection(j);
        if (section == keptNode) continue;
        if (CZVWindow* w = tCreateSectionWindow(this, g_pDoc, section)) tInsertZVWindow(j, w);
      }
    }
    RepositionWindows();
    if (CZVWindow* w = CZVWindow::FromBase(kept)) w->SetFocus();
  } else {
    for (int i = 0; i < tGetNumZVWindows();) {
      CZVWindowBase* w = tGetZVWindow(i);
      if (w == kept) {
        tApp()->SetSelectedSection(NodeIndex(w));
        ++i;
        continue;
      }
      CloseDocumentWindow(w);
    }
    m_pLastSelectedWindow = nullptr;
    RepositionWindows();
  }
  UpdateWindowMenuStates();
  UpdateEntryMenuStates();
}
