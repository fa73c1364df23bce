// The section windows part of the main window: the open document's section
// windows or the start page in the client area, their arrangement (side by
// side, tabbed or expanded), the tab strip, the selected window with its
// selection frames, and the Window menu's commands.
#include "frame/ui/SectionWindowsPart.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "app/InterfaceFonts.h"
#include "app/SectionWindowOps.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/RecentDocuments.h"
#include "app/ZVWindowList.h"
#include "app/ui/ZVWindow.h"
#include "common/DatasourceSettings.h"
#include "common/DocumentHelpers.h"
#include "fendcore/io/CheckoutController.h"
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
#include "frame/ui/StartPage.h"
#include "frame/ui/Tabs.h"
#include "section/ui/Section.h"

using namespace frameid;

namespace {

// The position of a window's node among its siblings, 0 when it has none.
int NodeIndex(CZVWindowBase* w) {
  // A negative result from FindOurIndex is folded to 0 as well. The value can therefore be
  // published as a section index, but 0 alone does not prove that the node is the first one.
  const tcNode* node = tSectionWindowNode(w);
  const int index = node ? node->FindOurIndex() : 0;
  return index < 0 ? 0 : index;
}

wxFont TabFont() {
  // A configured size below 1 or an empty face name leaves that property of the normal font as it
  // is. The cast drops fractions, so a size of 9.75 becomes 9 points.
  const UIConfigItem item = tInterfaceOptions().GetUIConfig(UI_ID_DEFAULT);
  wxFont font = *wxNORMAL_FONT;
  if (item.fSize >= 1) font.SetPointSize(static_cast<int>(item.fSize));
  if (!item.sFace.empty()) font.SetFaceName(wxString(item.sFace));
  return font;
}

// The pixel height of text in the font, measured on the window.
int FontPixelHeight(const wxWindow* window, const wxFont& font) {
  int w = 0, h = 0;
  // The font is handed to the call, so the window's own font is neither measured nor changed.
  window->GetTextExtent("Xg", &w, &h, nullptr, nullptr, &font);
  return h;
}

// The section windows part of the main window a command runs for (null:
// none).
CSectionWindowsPart* SectionWindowsOf(CFrameWindow* frame) { return frame ? &frame->SectionWindows() : nullptr; }
}  // namespace

// ---------------------------------------------------------------- the window's list

CZVWindowBase* CSectionWindowsPart::WindowAt(int index) const {
  return index >= 0 && index < NumWindows() ? m_aWindows[static_cast<size_t>(index)] : nullptr;
}

int CSectionWindowsPart::IndexOf(const CZVWindowBase* w) const {
  auto it = std::find(m_aWindows.begin(), m_aWindows.end(), w);
  return it == m_aWindows.end() ? -1 : static_cast<int>(it - m_aWindows.begin());
}

std::vector<CZVWindow*> CSectionWindowsPart::DocumentWindows() const {
  std::vector<CZVWindow*> out;
  for (CZVWindowBase* w : m_aWindows)
    if (CZVWindow* panel = CZVWindow::FromBase(w)) out.push_back(panel);
  return out;
}

void CSectionWindowsPart::PlaceOnProgramList(CZVWindowBase* w) {
  tRemoveZVWindow(w);
  const int own = IndexOf(w);
  if (own < 0) return;
  for (int i = own + 1; i < NumWindows(); ++i)
    if (const int at = tGetZVWindowIndex(WindowAt(i)); at >= 0) return tInsertZVWindow(at, w);
  for (int i = own - 1; i >= 0; --i)
    if (const int at = tGetZVWindowIndex(WindowAt(i)); at >= 0) return tInsertZVWindow(at + 1, w);
  tAddZVWindow(w);
}

void CSectionWindowsPart::InsertWindow(int index, CZVWindowBase* w) {
  if (!w) return;
  index = std::max(0, std::min(index, NumWindows()));
  m_aWindows.insert(m_aWindows.begin() + index, w);
  PlaceOnProgramList(w);
}

void CSectionWindowsPart::RemoveWindow(CZVWindowBase* w) {
  auto it = std::find(m_aWindows.begin(), m_aWindows.end(), w);
  if (it != m_aWindows.end()) m_aWindows.erase(it);
  tRemoveZVWindow(w);
}

void CSectionWindowsPart::MoveWindow(CZVWindowBase* w, int index) {
  if (IndexOf(w) < 0) return;
  m_aWindows.erase(m_aWindows.begin() + IndexOf(w));
  InsertWindow(index, w);
}

void CSectionWindowsPart::SetSelected(int index) { tApp()->SetSelectedSection(index, m_pSlots.get()); }

void CSectionWindowsPart::PublishSelection() {
  // The one last selected here, by the user's click into a window too.
  tApp()->SetSelectedSection(tApp()->SelectedSectionOf(m_pSlots.get()), m_pSlots.get());
}

int CSectionWindowsPart::SelectedIndex() const {
  // While another main window's section is the selected one, this main
  // window's own stays its commands' and keys' target.
  return tApp()->SelectedSectionIn(m_pSlots.get());
}

void CSectionWindowsPart::CloseDocumentWindow(CZVWindowBase* w) {
  w->OnWindowClosing();
  RemoveWindow(w);
  if (CZVWindow* panel = CZVWindow::FromBase(w))
    panel->Destroy();
  else
    delete w;
}

// Answers from the document and the preference, not from the strip that exists right now, which is
// what m_pTabs tells. The two can differ: ToggleExpandedViewSteps adds or removes the strip of a
// two-section document without touching m_bTabbedMode.
bool CSectionWindowsPart::UsesTabs() const {
  // The whole-document view has one window whatever the number of sections.
  if (!Host().Documents().Document() || tIsWholeDocumentView(Host().Documents().Document())) return false;
  return tFrameUsesTabs(true, Host().Documents().Document()->GetNumSections(), m_bTabbedMode);
}

CSectionWindowsPart::CSectionWindowsPart(CFrameWindow& host, const tcIORegistry& formats)
    : CFramePart(host), m_Formats(formats), m_pSlots(std::make_shared<std::vector<tcSection>>()) {
  tApp()->AddSectionSlots(m_pSlots.get());
}

CSectionWindowsPart::~CSectionWindowsPart() { tApp()->RemoveSectionSlots(m_pSlots.get()); }

void CSectionWindowsPart::Init() {
  tcProperties* options = tOptions();
  m_bTabbedMode = options ? options->GetBool(L"/UserInterface", L"TabbedMode", true) : true;
  m_pWindowSteps.reset(new CSectionWindowController(&Host()));

  CFrameWindow& frame = Host();
  frame.Bind(wxEVT_SIZE, [this](wxSizeEvent&) { RepositionWindowsAfterSize(); });
  frame.Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(&Host());
    UpdateSelectedWindow(true, &dc);
    m_pLastSelectedWindow = nullptr;
  });
  frame.Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    tcDebugInfo scope("FrmIdle");
    TakeBackStrayFocus();
    UpdateSelectedWindow(false, nullptr);
    e.Skip();
  });
  frame.Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (CZVWindow* w = GetSelectedSectionWindow()) tSectionWindowEscapeKey(w, e);
    e.Skip();
  });
  // The Window menu's commands, declared once for every main window: each
  // runs on the windows of the main window its context names (a check
  // mark: of the one whose menus show their states). Stepping needs
  // another window to step to.
  if (!Host().DeclaresCommands()) return;
  tcCommandDeclarations d(tCommands(), tMainWindowCommandsOwner());
  const auto another = [](const tsCommandState& s) { return s.windows > 1; };
  const auto stepUsage = [](const char* step) { return std::string("cmd,CSectionWindowController::") + step; };
  // Scripts call the steps as the methods of "WindowCommands".
  d.Add("window.next", kWindowNext).Label("MENU_WINDOW_NEXT").When(another).Usage(stepUsage("SectionWindowNext"));
  d.Method("WindowCommands", "SectionWindowNext").Run([](const tsCommandContext& c, int) {
    CSectionWindowsPart* p = SectionWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->ActivateNeighbourWindow(1);
  });
  d.Add("window.previous", kWindowPrevious).Label("MENU_WINDOW_PREVIOUS").When(another).Scope("CSectionWindowsPart::WindowPrevious");
  d.Usage(stepUsage("SectionWindowPrevious")).Method("WindowCommands", "SectionWindowPrevious");
  d.Run([](const tsCommandContext& c, int) {
    CSectionWindowsPart* p = SectionWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->ActivateNeighbourWindow(-1);
  });
  d.Add("window.first_section").Label("CMD_WINDOW_FIRST_SECTION");
  d.When(another).Usage(stepUsage("SectionWindowFirst")).Method("WindowCommands", "SectionWindowFirst");
  d.Run([](const tsCommandContext& c, int) {
    CSectionWindowsPart* p = SectionWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->m_pWindowSteps->SectionWindowFirst();
  });
  d.Add("window.last_section").Label("CMD_WINDOW_LAST_SECTION");
  d.When(another).Usage(stepUsage("SectionWindowLast")).Method("WindowCommands", "SectionWindowLast");
  d.Run([](const tsCommandContext& c, int) {
    CSectionWindowsPart* p = SectionWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->m_pWindowSteps->SectionWindowLast();
  });
  // Posted when the sections changed.
  d.Add("window.sections_changed", kSectionsChanged).Label("COMMAND_SECTIONS_CHANGED").Run([](const tsCommandContext& c, int) {
    CSectionWindowsPart* p = SectionWindowsOf(tCommandFrame(c));
    // Without a document there are no windows to make again.
    if (!p || !p->OnSectionsChanged()) c.NotDone(L"no document");
  });
  d.Add("window.tabbed", kWindowTabbed).Label("CMD_WINDOW_TABBED");
  d.Check([](const tsCommandContext& c) {
     CSectionWindowsPart* p = SectionWindowsOf(tCommandFrame(c));
     return p && p->m_bTabbedMode;
   }).Run([](const tsCommandContext& c, int) {
    CSectionWindowsPart* p = SectionWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->SetUseTabbedView();
  });
  // Swapping puts the second of two windows first.
  d.Add("window.swap", kWindowSwop).Label("MENU_WINDOW_SWOP").When([](const tsCommandState& s) { return s.windows == 2; });
  d.Run([](const tsCommandContext& c, int) {
    CSectionWindowsPart* p = SectionWindowsOf(tCommandFrame(c));
    if (!p) return;
    if (p->NumWindows() != 2) return;
    p->MoveWindow(p->WindowAt(1), 0);
    p->RepositionWindows();
    for (CZVWindow* w : p->DocumentWindows()) w->Refresh(false);
  });
  d.Add("window.expanded", kWindowExpanded).Label("MENU_WINDOW_EXPANDED").Icon(L"SideBySideView.png");
  // One window of a document of several sections at full size, or all
  // again (a document of one section, or one shown whole, has one window).
  d.When([](const tsCommandState& s) { return s.document && tExpandedViewApplies(s.sections, s.wholeDocumentView); });
  d.Scope("ExpView").Run([](const tsCommandContext& c, int) {
    CSectionWindowsPart* p = SectionWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->ToggleExpandedView();
  });
  d.Add("window.always_on_top", kWindowAlwaysOnTop).Label("MENU_WINDOW_ALWAYSONTOP").Scope("AlwaysOnTop");
  d.Check([](const tsCommandContext& c) {
     CFrameWindow* frame = tCommandFrame(c);
     return frame && (frame->GetWindowStyleFlag() & wxSTAY_ON_TOP) != 0;
   }).Run([](const tsCommandContext& c, int) {
    CSectionWindowsPart* p = SectionWindowsOf(tCommandFrame(c));
    if (!p) return;
    kwLog(L"AlwaysOnTop");
    p->Host().SetWindowStyleFlag(p->Host().GetWindowStyleFlag() ^ wxSTAY_ON_TOP);
  });
}

bool tExpandedViewApplies(int sections, bool wholeDocumentView) { return sections > 1 && !wholeDocumentView; }

void CSectionWindowsPart::ActivateNeighbourWindow(int step) {
  // There are no steps before Init or after Done, and the call then does nothing. A step of 0
  // would count as backwards.
  if (!m_pWindowSteps) return;
  if (step > 0)
    m_pWindowSteps->SectionWindowNext();
  else
    m_pWindowSteps->SectionWindowPrevious();
}

void CSectionWindowsPart::CreateSectionWindows(tcDocument* doc) {
  tcDebugInfo scope("CreateSectionWindows");
  tcConfig* cfg = tApp()->Settings();
  if (!doc || !doc->GetDictionary()) return;
  ResetSlots(doc);
  // The main window draws again however this ends: a window left frozen
  // draws nothing, and neither does anything made in it later.
  wxWindowUpdateLocker frozen(&Host());
  for (tcNode* node : tSectionWindowNodes(doc)) {
    CZVWindow* w = tCreateSectionWindow(&Host(), doc, node, m_pSlots);
    if (w) InsertWindow(NumWindows(), w);
  }
  Host().SectionStartupCountdown() = doc->GetNumSections();
  wxStopWatch watch;
  const std::vector<CZVWindow*> windows = DocumentWindows();
  int selected = 0;
  if (!windows.empty()) {
    std::wstring path;
    if (cfg && doc->GetNumSections() >= 2 && GetPerDatasourceSettingsPath(tDocumentIO(doc), path)) {
      long stored = 0;
      cfg->Read(wxString(path + L"/SelectedSection"), &stored, 0L);
      selected = tFrameRepairSelectedSection(stored, static_cast<int>(windows.size()));
    }
    SetSelected(selected);
    windows[selected]->SetFocus();
    if (UsesTabs()) {
      for (size_t i = 0; i < windows.size(); ++i)
        if (static_cast<int>(i) != selected) windows[i]->Hide();
      windows[selected]->Raise();
      windows[selected]->Refresh();
      windows[selected]->SetFocus();
    }
  } else {
    SetSelected(-1);
  }
  kwLog(L"Load time SetSelectedSection(0): %d ms", static_cast<int>(watch.Time()));
  if (UsesTabs()) {
    tcDebugInfo marker("crTabs");
    DeleteTabs();
    CreateTabs(selected);
  }
}

void CSectionWindowsPart::DestroySectionWindows() {
  DeleteTabs();
  while (NumWindows() > 0) CloseDocumentWindow(WindowAt(0));
  m_pLastSelectedWindow = nullptr;
  // No window is left to keep an entry of its document selected.
  m_pSlots->clear();
}

void CSectionWindowsPart::ResetSlots(const tcDocument* doc) {
  std::vector<tcSection>& slots = *m_pSlots;
  slots.clear();
  if (tIsWholeDocumentView(doc)) {
    slots.push_back(tcSection());
    return;
  }
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    tcSection slot;
    slot.pLanguage = doc->GetSection(i);
    slots.push_back(slot);
  }
}

void CSectionWindowsPart::SwapSlots(int a, int b) {
  std::vector<tcSection>& slots = *m_pSlots;
  if (a >= 0 && b >= 0 && static_cast<int>(slots.size()) > std::max(a, b)) std::swap(slots[a], slots[b]);
}

bool CSectionWindowsPart::OnSectionsChanged() {
  tcDebugInfo scope("OnSectionsChanged");
  if (!Host().Documents().Document()) return false;
  DestroySectionWindows();
  SetSelected(-1);
  CreateSectionWindows(Host().Documents().Document());
  Host().Menus().UpdateMenuStates();
  Host().Status().UpdateDatasourceName();
  RepositionWindows();
  return true;
}

// ---------------------------------------------------------------- selection

std::vector<CZVWindowBase*> CSectionWindowsPart::List() const {
  std::vector<CZVWindowBase*> out;
  for (CZVWindowBase* w : m_aWindows)
    if (w && w->GetWindowType() == 0) out.push_back(w);
  return out;
}

CZVWindow* CSectionWindowsPart::GetSelectedSectionWindow() {
  const std::vector<CZVWindowBase*> windows = List();
  const int selected = SelectedIndex();
  if (selected < 0 || selected >= (int)windows.size()) return nullptr;
  return CZVWindow::FromBase(windows[selected]);
}

tcNode* CSectionWindowsPart::GetSelectedSection() {
  if (CZVWindow* w = GetSelectedSectionWindow())
    if (tcNode* node = tSectionWindowNode(w)) return node;
  if (Host().Documents().Document() && Host().Documents().Document()->GetDictionary() && Host().Documents().Document()->GetNumSections() > 0) return Host().Documents().Document()->GetSection(0);
  return nullptr;
}

CZVWindowBase* CSectionWindowsPart::GetSelectedWindow() {
  wxWindow* focus = wxWindow::FindFocus();
  for (CZVWindowBase* base : m_aWindows) {
    CZVWindow* w = CZVWindow::FromBase(base);
    // A window behind another tab is not the one the user works in, even
    // with the focus left in it.
    if (!w || !w->IsShown()) continue;
    for (wxWindow* f = focus; f; f = f->GetParent())
      if (f == w) return base;
  }
  return nullptr;
}

void CSectionWindowsPart::TakeBackStrayFocus() {
  // The keyboard can stay in a window the tab strip hides: a progress window
  // that closes hands the focus back to the main window's last focused
  // control, which may be a control of a window behind another tab. The
  // shown tab's window takes it back, so that keys, menus and the status
  // bar act on the window the user sees.
  if (!m_pTabs) return;
  CZVWindow* shown = GetSelectedSectionWindow();
  wxWindow* focus = wxWindow::FindFocus();
  if (!shown || !shown->IsShown() || !focus) return;
  for (CZVWindow* w : DocumentWindows()) {
    if (w == shown || w->IsShown()) continue;
    for (wxWindow* f = focus; f; f = f->GetParent())
      if (f == w) {
        shown->SetFocus();
        return;
      }
  }
}

CZVWindowBase* CSectionWindowsPart::GetSectionWindow(tcNode* node) {
  if (!node) return nullptr;
  for (CZVWindowBase* w : List()) {
    tcNode* section = tSectionWindowNode(w);
    // Any node will do, not just a section: an entry deep inside a section finds the window
    // showing that section, because the window's node is its ancestor.
    if (section && (node == section || node->IsDescendantOf(section))) return w;
  }
  return nullptr;
}

CZVWindowBase* CSectionWindowsPart::GetSectionWindowByIndex(int section) {
  // A valid index can still give null, for example when the expanded view has closed that
  // section's window.
  if (!Host().Documents().Document() || section < 0 || section >= Host().Documents().Document()->GetNumSections()) return nullptr;
  return GetSectionWindow(Host().Documents().Document()->GetSection(section));
}

// ---------------------------------------------------------------- tabs

std::wstring CSectionWindowsPart::GetTabTitle(int section) const { return tFrameTabTitle(Host().Documents().Document(), section); }

void CSectionWindowsPart::CreateTabs(int selected) {
  if (!Host().Documents().Document()) return;
  // The strip gets one title per section in document order, so a tab's index is a section index.
  // Callers make sure that no strip exists.
  std::vector<std::wstring> titles;
  for (int i = 0; i < Host().Documents().Document()->GetNumSections(); ++i) titles.push_back(GetTabTitle(i));
  const wxFont font = TabFont();
  const int pixelHeight = FontPixelHeight(&Host(), font);
  const int height = tFrameTabStripHeight(pixelHeight);
  // Only a starting width; PositionWindows later sets the strip to the full client width.
  const int width = Host().GetSize().GetWidth() - 20;
  kwLog(L"Tab configured font size / height: %f %d; Tab size: %d,%d",
        static_cast<double>(tInterfaceOptions().GetUIConfig(UI_ID_DEFAULT).fSize), pixelHeight, width, height);
  m_pTabs = new CTabs(&Host(), wxPoint(0, 0), wxSize(width, height));
  m_pTabs->SetFont(font);
  m_pTabs->InitTabs(titles, selected);
  // Added after InitTabs, so choosing the first tab does not run OnSelectedTabChanged. The
  // returned handle is kept because DeleteTabs needs it to remove the callback.
  m_pTabChangedCallback = m_pTabs->AddCallback([this](int o, int n) { OnSelectedTabChanged(o, n); });
}

void CSectionWindowsPart::DeleteTabs() {
  tcDebugInfo scope("CSectionWindowsPart::DeleteTabs");
  if (!m_pTabs) return;
  // The callback captures this part, so it is removed before the strip is destroyed. A null
  // m_pTabs is then how the other methods know that there is no strip.
  m_pTabs->RemoveCallback(m_pTabChangedCallback);
  m_pTabs->Destroy();
  m_pTabs = nullptr;
  m_pTabChangedCallback.reset();
}

void CSectionWindowsPart::UpdateTabTitles() {
  if (!m_pTabs || !Host().Documents().Document()) return;
  // Same order and count as in CreateTabs, so that each label lands on its own tab.
  std::vector<std::wstring> titles;
  for (int i = 0; i < Host().Documents().Document()->GetNumSections(); ++i) titles.push_back(GetTabTitle(i));
  m_pTabs->UpdateTabLabels(titles);
}

void CSectionWindowsPart::SetSelectedTabBySectionWindow(CZVWindowBase* w) {
  // A window that already contains the focus is left alone, as its tab needs no bringing forward.
  if (!w || w == GetSelectedWindow() || !Host().Documents().Document() || !m_pTabs) return;
  const int sections = Host().Documents().Document()->GetNumSections();
  // Two sections or one count only in tabbed mode, more than two in either mode: with the
  // preference off, 3 sections go on and 2 return here.
  if (!(sections > 2 || (m_bTabbedMode && sections >= 1))) return;
  const tcNode* node = tSectionWindowNode(w);
  for (int i = 0; i < sections; ++i)
    if (Host().Documents().Document()->GetSection(i) == node) {
      m_pTabs->SetSelectedTab(i, true);
      return;
    }
}

void CSectionWindowsPart::OnSelectedTabChanged(int, int newIndex) {
  tcDebugInfo scope("CSectionWindowsPart::OnSelectedTabChanged");
  kwLog(L"CSectionWindowsPart::OnSelectedTabChanged");
  const std::vector<CZVWindow*> windows = DocumentWindows();
  if (windows.size() < 2) return;
  SetSelected(newIndex);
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
  Host().Menus().UpdateMenuStates();
}

// ---------------------------------------------------------------- layout

void CSectionWindowsPart::PositionWindows(int width, int height) {
  // -1 tells tFrameSectionRects that there is no strip, as distinct from a strip of some height.
  int strip = -1;
  if (m_pTabs) {
    // The font is fetched again on each layout, so a changed interface font takes effect here
    // without rebuilding the strip.
    const wxFont font = TabFont();
    m_pTabs->SetFont(font);
    strip = tFrameTabStripHeight(FontPixelHeight(&Host(), font));
    m_pTabs->SetSize(0, 0, width, strip);
    m_pTabs->Refresh();
    // Read back from the control, so that the windows are placed by the height it really has and
    // not by the one asked for.
    strip = m_pTabs->GetSize().GetHeight();
  }
  const std::vector<CZVWindow*> windows = DocumentWindows();
  if (!windows.empty()) {
    const std::vector<tsRect> rects =
        tFrameSectionRects(width, height, static_cast<int>(windows.size()), strip);
    // Needs one rectangle per window, in list order.
    for (size_t i = 0; i < windows.size(); ++i)
      windows[i]->SetSize(rects[i].x, rects[i].y, rects[i].w, rects[i].h);
    // Forced, because the frames surround the windows and must be drawn again at the new places
    // even though the selection is the same.
    UpdateSelectedWindow(true, nullptr);
  } else if (m_pStartPage) {
    m_pStartPage->SetSize(0, 0, width, height);
  }
}

// GTK sends the main window's size event from inside its allocation of the
// main window's client area, after it has placed the windows in it at their
// old sizes. A window given a new size there asks for a new layout that GTK
// drops (it takes no requests while allocating) yet marks as asked for, and
// a window so marked passes on no later request of its own or of anything
// inside it: fields, labels and headings made in a document window later on
// would stand unplaced, at no size, until the main window was resized. The
// windows are therefore placed just after the allocation, once per run of
// the event loop however many size events came.
void CSectionWindowsPart::RepositionWindowsAfterSize() {
  if (m_bRepositionPosted) return;
  m_bRepositionPosted = true;
  Host().CallAfter([this] {
    m_bRepositionPosted = false;
    RepositionWindows();
  });
}

void CSectionWindowsPart::RepositionWindows() {
  int w = 1, h = 1;
  Host().GetClientSize(&w, &h);
  // A client area can be empty, for instance in a minimised window; 0 by 0 is laid out as 1 by 1
  // so that no size is zero or negative.
  PositionWindows(w > 0 ? w : 1, h > 0 ? h : 1);
}

void CSectionWindowsPart::UpdateSelectedWindow(bool force, wxDC* context) {
  CZVWindowBase* s = GetSelectedWindow();
  if (!force && s == m_pLastSelectedWindow) return;
  if (s && s->GetWindowType() == 0) SetSelected(NodeIndex(s));
  Host().Menus().UpdateMenuStates();
  std::unique_ptr<wxClientDC> own;
  if (!context) {
    own = std::make_unique<wxClientDC>(&Host());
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
    const bool selected = WindowAt(static_cast<int>(i)) == s;
    context->SetPen(selected ? *wxBLUE_PEN : *wxLIGHT_GREY_PEN);
    context->DrawRectangle(r.x - 1, r.y - 1, r.width + 2, r.height + 2);
    context->DrawRectangle(r.x - 2, r.y - 2, r.width + 4, r.height + 4);
  }
}

// ---------------------------------------------------------------- views

void CSectionWindowsPart::SwitchFromSideBySideToTabbed() {
  if (!Host().Documents().Document() || Host().Documents().Document()->GetNumSections() != 2 || m_pTabs) return;
  CZVWindowBase* selected = GetSelectedWindow();
  for (CZVWindowBase* w : m_aWindows)
    if (w != selected)
      if (CZVWindow* panel = CZVWindow::FromBase(w)) panel->Hide();
  const int index = selected ? IndexOf(selected) : 0;
  CreateTabs(index < 0 ? 0 : index);
  RepositionWindows();
}

void CSectionWindowsPart::SwitchFromTabbedViewToSideBySide() {
  if (!Host().Documents().Document() || Host().Documents().Document()->GetNumSections() != 2 || !m_pTabs) return;
  // The strip goes before the layout, because PositionWindows reserves room for it and
  // UpdateSelectedWindow draws no frames while m_pTabs is set.
  DeleteTabs();
  for (CZVWindow* w : DocumentWindows()) w->Show();
  RepositionWindows();
}

void CSectionWindowsPart::SetUseTabbedView() {
  tcDebugInfo scope("CSectionWindowsPart::SetUseTabbedView");
  kwLog(L"CSectionWindowsPart::SetUseTabbedView");
  m_bTabbedMode = !m_bTabbedMode;
  if (Host().Documents().Document() && Host().Documents().Document()->GetNumSections() == 2) {
    const bool two = NumWindows() == 2;
    if (two && m_pTabs && !m_bTabbedMode)
      SwitchFromTabbedViewToSideBySide();
    else if (two && !m_pTabs && m_bTabbedMode)
      SwitchFromSideBySideToTabbed();
    else
      OnSectionsChanged();
  }
  if (tcProperties* options = tOptions()) options->SetBool(L"/UserInterface", L"TabbedMode", m_bTabbedMode);
}

void CSectionWindowsPart::ToggleExpandedView() {
  kwLog(L"CSectionWindowsPart::ToggleExpandedView");
  wxBusyCursor busy;
  ToggleExpandedViewSteps();
}

void CSectionWindowsPart::EnsureNotInExpandedView() {
  kwLog(L"CSectionWindowsPart::EnsureNotInExpandedView");
  int sectionWindows = 0;
  for (CZVWindowBase* w : m_aWindows)
    if (w->GetWindowType() == 0) ++sectionWindows;
  if (!Host().Documents().Document() || sectionWindows >= Host().Documents().Document()->GetNumSections()) return;
  tcDebugInfo scope("EnsureNotInExpandedView");
  kwLog(L"CSectionWindowsPart::ToggleExpandedView");
  wxBusyCursor busy;
  ToggleExpandedViewSteps();
}

void CSectionWindowsPart::ToggleExpandedViewSteps() {
  if (NumWindows() < 1 || !Host().Documents().Document()) return;
  if (Host().Documents().Document()->GetNumSections() == 2 && m_bTabbedMode) {
    if (NumWindows() == 2) {
      if (m_pTabs)
        SwitchFromTabbedViewToSideBySide();
      else
        SwitchFromSideBySideToTabbed();
    } else {
      kwLogVisibleWarning(L"Should be two windows, there are %d - recreating", NumWindows());
      tcDebugInfo scope("ToggleExRecreate");
      OnSectionsChanged();
    }
    return;
  }
  if (m_pTabs) return;
  CZVWindowBase* kept = GetSelectedWindow();
  if (!kept) kept = WindowAt(0);
  if (!kept) return;
  if (NumWindows() == 1) {
    // Expanded back to a window per section, each at its own list position.
    if (kept->GetWindowType() == 0) {
      const tcNode* keptNode = tSectionWindowNode(kept);
      for (int j = 0; j < Host().Documents().Document()->GetNumSections(); ++j) {
        tcNode* section = Host().Documents().Document()->GetSection(j);
        if (section == keptNode) continue;
        if (CZVWindow* w = tCreateSectionWindow(&Host(), Host().Documents().Document(), section, m_pSlots))
          InsertWindow(j, w);
      }
    }
    RepositionWindows();
    if (CZVWindow* w = CZVWindow::FromBase(kept)) w->SetFocus();
  } else {
    for (int i = 0; i < NumWindows();) {
      CZVWindowBase* w = WindowAt(i);
      if (w == kept) {
        SetSelected(NodeIndex(w));
        ++i;
        continue;
      }
      CloseDocumentWindow(w);
    }
    m_pLastSelectedWindow = nullptr;
    RepositionWindows();
  }
  Host().Menus().UpdateMenuStates();
}

// ---------------------------------------------------------------- start page

void CSectionWindowsPart::ShowStartPage() {
  CStartPage* page = dynamic_cast<CStartPage*>(m_pStartPage);
  if (!page) {
    // A new page has made its content already: it is only centred, not
    // made and loaded a second time.
    tcLog::LogStr("[Frm:CreateStartPage]");
    page = new CStartPage(&Host(), m_Formats, wxID_ANY, wxSize(540, 405));
    m_pStartPage = page;
    tcLog::LogStr("[Frm:CreateStartPage:Done]");
    page->Centre(wxBOTH);
  } else {
    tcLog::LogStr("[Frm:UpdateStartPage]");
    page->UpdateAndCentre();
  }
  tcLog::LogStr("[Frm:ShowStartPage]");
  page->Show();
  // While no document windows are listed, this stretches the page over the whole client area.
  RepositionWindows();
  tcLog::LogStr("[Frm:ShowStartPage:Done]");
}

void CSectionWindowsPart::ShowStartPageOnceShown() {
  // A call the window holds: it goes with the window.
  Host().CallAfter([this] {
    if (!Host().IsClosing() && !Host().Documents().Document() && !m_pStartPage) ShowStartPage();
  });
}

void CSectionWindowsPart::HideStartPage() {
  // The page is kept hidden for reuse; ShowStartPage rebuilds its content before showing it again.
  if (m_pStartPage) m_pStartPage->Hide();
}

CStartPage* CSectionWindowsPart::GetStartPage() const { return dynamic_cast<CStartPage*>(m_pStartPage); }

void CSectionWindowsPart::CloseStartPage() {
  if (m_pStartPage) m_pStartPage->Destroy();
  // Without this, PositionWindows and ShowStartPage would go on using the destroyed page.
  m_pStartPage = nullptr;
}

void CSectionWindowsPart::Done() {
  // The controller was given the host's address, so it is dropped before the host goes.
  m_pWindowSteps.reset();
}
