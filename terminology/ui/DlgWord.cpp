#include "terminology/ui/DlgWord.h"

#include <wx/display.h>
#include <wx/statbmp.h>

#include "common/DialogCommands.h"
#include "common/DocumentHelpers.h"
#include "common/HtmlPages.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/settings/Config.h"

namespace {

// The owner is the CDlgWord given to CreateHTMLWindow. A null link must stop here, because OnLink
// takes a std::wstring and one cannot be built from a null pointer.
bool LinkCallback(void* owner, const wchar_t* link) {
  if (!link) {
    tcLog::LogStr("(szHref NULL)", false);
    return false;
  }
  return static_cast<CDlgWord*>(owner)->OnLink(link);
}

// Shared by four events and told apart by address: a changed entry sets the countdown to 1000, the
// other three set it to 1, as Start does.
void OnCoreEvent(tcEvent* evt, void* owner, void*, void*) {
  CDlgWord* self = static_cast<CDlgWord*>(owner);
  self->GetLookup().SetCountdown(evt == &Evt_EntryChanged ? 1000 : 1);
}

// Gives -1 both for a value that was never saved and when there are no settings, so on a first run
// tPlaceWordWindow gets -1 four times.
int ReadInt(const wchar_t* key) {
  tcConfig* cfg = tApp()->Settings();
  long v = -1;
  if (cfg) cfg->Read(wxString(CDlgWord::kWindowGroup) + L"/" + key, &v, -1L);
  return static_cast<int>(v);
}

bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

tcDialogCommands& WordLinkCommands();

}  // namespace

const wchar_t* const CDlgWord::kWindowGroup = L"/MSWordIntegration/Window";

CDlgWord::CDlgWord(wxWindow* mainFrame, std::function<tcDocument*()> openDocument,
                   std::unique_ptr<tiWordSource> source)
    // No caption to show it, but the title names the window wherever the
    // desktop lists its windows (the window switcher, a pager).
    : wxFrame(nullptr, wxID_ANY, tStripMenuCodes(g_LocEngine.FindTranslation("MENU_TOOLS_MICROSOFT_WORD_INTEGRATION")),
              wxDefaultPosition, wxDefaultSize, wxSTAY_ON_TOP | wxRESIZE_BORDER | wxFRAME_NO_TASKBAR),
      m_pMainFrame(mainFrame),
      m_pSource(source ? std::move(source) : std::unique_ptr<tiWordSource>(new tcMSWord)),
      m_Lookup(m_pSource.get(), tCommands()),
      m_Timer(this) {
  tcDebugInfo scope("CDlgWord::CDlgWord");
  WordLinkCommands().Made();
  tcLog::Log(L"CDlgWord::CDlgWord");
  m_pPane = CreateHTMLWindow(this, this, &LinkCallback, nullptr, -1);
  if (m_pPane) m_pPane->SetPage8("<html><body></body></html>");

  // The drag handle: a small borderless frame over the top left corner.
  m_pHandle = new wxFrame(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(12, 12),
                          wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR);
  wxImage grip;
  const wxString move = wxString(g_AppFolders.sDataPath) + wxT("Images/Move.png");
  wxStaticBitmap* bitmap = nullptr;
  if (tFileExists(move.ToStdWstring()) && grip.LoadFile(move, wxBITMAP_TYPE_PNG))
    bitmap = new wxStaticBitmap(m_pHandle, wxID_ANY, wxBitmap(grip));
  for (wxWindow* w : {static_cast<wxWindow*>(m_pHandle), static_cast<wxWindow*>(bitmap)}) {
    if (!w) continue;
    w->Bind(wxEVT_LEFT_DOWN, &CDlgWord::OnHandleDown, this);
    w->Bind(wxEVT_LEFT_UP, &CDlgWord::OnHandleUp, this);
    w->Bind(wxEVT_MOTION, &CDlgWord::OnHandleMove, this);
  }

  const int x = ReadInt(L"XPos"), y = ReadInt(L"YPos"), w = ReadInt(L"XSize"), h = ReadInt(L"YSize");
  kwLog(L"OverlayPosAndSize:%d,%d,%d,%d", x, y, w, h);
  const wxRect area = wxDisplay(0u).GetClientArea();
  const tsWordRect r = tPlaceWordWindow(x, y, w, h, area.GetLeft(), area.GetTop(), area.GetRight() + 1,
                                        area.GetBottom() + 1);
  SetSize(r.x, r.y, r.w, r.h);
  m_pHandle->Move(r.x + 4, r.y + 4);
  m_pHandle->SetSize(12, 12);

  // The window follows the word processor from the start; the spreadsheet
  // waits for its switch.
  m_Lookup.bWordOn = true;
  m_Lookup.CurrentDocument = std::move(openDocument);
  m_Lookup.m_nHTMLEngine = m_pPane && m_pPane->CanRunScripts() ? 2 : 0;
  m_Lookup.m_sImageFolder = tPathCombineW(g_AppFolders.sDataPath, L"Images/Menu");
  m_Lookup.FileURL = [](const std::wstring& path) { return tMakeHTMLFileURL(path); };
  m_pSource->Init();
  for (tcEvent* e : {&Evt_EntryChanged, &Evt_DocumentLoaded, &Evt_ChangeIndexBy, &Evt_IndexBy})
    e->AddHandler(this, &OnCoreEvent);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { DoTick(); }, m_Timer.GetId());
  Bind(wxEVT_SIZE, &CDlgWord::OnSize, this);
  // The window manager's close does nothing: the toggle command or the
  // page's "Close" ends the window.
  Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent&) {});
  Start();
}

CDlgWord::~CDlgWord() {
  tcDebugInfo scope("CDlgWord::~CDlgWord");
  tcLog::Log(L"CDlgWord::~CDlgWord");
  Stop();
  for (tcEvent* e : {&Evt_EntryChanged, &Evt_DocumentLoaded, &Evt_ChangeIndexBy, &Evt_IndexBy})
    e->RemoveHandler(this);
  if (tcMSWord* word = dynamic_cast<tcMSWord*>(m_pSource.get())) word->SetInitialised(false);
  if (m_pPane) DeleteHTMLWindow(m_pPane);
  WordLinkCommands().Destroyed();
}

// wxFrame::Destroy defers the deletion, so without Stop the timer could still tick in between. The
// destructor's second Stop changes nothing.
bool CDlgWord::Destroy() {
  Stop();
  return wxFrame::Destroy();
}

void CDlgWord::Start() {
  tcLog::LogStr("Start Word plugin", false);
  m_Lookup.SetCountdown(1);
  m_Timer.Start(200);
  Show();
  if (m_pHandle) m_pHandle->Show();
}

void CDlgWord::Stop() {
  tcLog::LogStr("Stop Word plugin", false);
  m_Timer.Stop();
  Hide();
  if (m_pHandle) m_pHandle->Hide();
}

void CDlgWord::DoTick() {
  // Tick comes first in the test, so the lookup advances even when there is no pane to show its
  // page.
  if (!m_Lookup.Tick() || !m_pPane) return;
  m_pPane->SetPage8(m_Lookup.GetPage());
}

void CDlgWord::SavePlacement() {
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return;
  const wxRect r = GetRect();
  const wxString g(kWindowGroup);
  cfg->Write(g + wxT("/XPos"), static_cast<long>(r.x));
  cfg->Write(g + wxT("/YPos"), static_cast<long>(r.y));
  cfg->Write(g + wxT("/XSize"), static_cast<long>(r.width));
  cfg->Write(g + wxT("/YSize"), static_cast<long>(r.height));
}

void CDlgWord::OnSize(wxSizeEvent& e) {
  e.Skip();
  if (m_pPane && m_pPane->GetWindow()) m_pPane->GetWindow()->SetSize(0, 0, e.GetSize().x, e.GetSize().y);
  if (m_pHandle) m_pHandle->Move(GetPosition() + wxPoint(4, 4));
  // Size changes while the window is hidden are not saved.
  if (IsShown()) SavePlacement();
}

void CDlgWord::OnHandleDown(wxMouseEvent& e) {
  if (m_nPopupDepth > 0) return;
  wxWindow* w = dynamic_cast<wxWindow*>(e.GetEventObject());
  // Capture keeps motion events coming when the mouse leaves the 12 pixel handle, and it is also
  // the sign of a running drag that OnHandleMove tests.
  if (w && !w->HasCapture()) w->CaptureMouse();
  m_DragFrom = e.GetPosition() + wxPoint(2, 2);
}

void CDlgWord::OnHandleUp(wxMouseEvent& e) {
  wxWindow* w = dynamic_cast<wxWindow*>(e.GetEventObject());
  if (w && w->HasCapture()) w->ReleaseMouse();
}

void CDlgWord::OnHandleMove(wxMouseEvent& e) {
  wxWindow* w = dynamic_cast<wxWindow*>(e.GetEventObject());
  if (!w || !w->HasCapture() || m_nPopupDepth > 0) return;
  // The window follows the mouse by the distance it moved over the handle.
  const wxPoint offset = e.GetPosition() - m_DragFrom;
  Move(GetPosition() + offset);
  // The handle must move along, since mouse positions are relative to it. With m_DragFrom (7,7)
  // and the mouse at (10,7) the window goes 3 right, and the next position reads (7,7) again; a
  // handle left behind would add the 3 once more on the next event.
  if (m_pHandle) m_pHandle->Move(GetPosition() + wxPoint(4, 4));
  SavePlacement();
}

bool CDlgWord::GenericCommandTest(const std::string& command, const std::vector<std::wstring>& parameters) {
  tcDebugInfo scope("CDlgWord::GenericCommandTest");
  tcLog::Log(L"CDlgWord::GenericCommandTest");
  if (command == "inserttext" && !parameters.empty() && m_pSource) return m_pSource->InsertText(parameters[0]);
  return false;
}

// ---------------------------------------------------------------- links

namespace {

CDlgWord* WordWindowOf(tiCommandTarget* target) { return dynamic_cast<CDlgWord*>(target); }

// The page's links: the word, its command, its label (a catalogue key; the
// help is the key with "2"), what its argument is (none: it takes none)
// and what it does on the window. A run refused names nothing of the
// window's to act on.
struct tsWordLink {
  const wchar_t* word;
  const char* command;
  const char* label;
  bool argument;
  teArgumentKind kind;
  teCommandNeed need;
  unsigned rights;
  void (*run)(CDlgWord& window, const tsCommandArguments& a);
};

void RunToolbarCommand(CDlgWord& w, const tsCommandArguments& a) {
  if (!w.DoPseudoToolbarCommand(a.Text(0))) a.Refuse("word_integration.toolbar", L"no command of the bar");
}

void SetOption(CDlgWord& w, const tsCommandArguments& a) {
  // "<option>/<ON or OFF>".
  const std::wstring& text = a.Text(0);
  const size_t slash = text.find(L'/');
  if (slash == std::wstring::npos || !w.GetLookup().SetOption(text.substr(0, slash), tStrIsTrueHelper(text.substr(slash + 1))))
    a.Refuse("word_integration.option", L"no option of the window");
}

const tsWordLink kWordLinks[] = {
    {L"EDIT", "word_integration.edit_entry", "WORD_INTEGRATION_LINK_EDIT", true, teArgumentKind::Entry,
     teCommandNeed::Document, 0, [](CDlgWord& w, const tsCommandArguments& a) { w.EditEntry(a.Entry(0)); }},
    {L"ADD", "word_integration.add_entry", "WORD_INTEGRATION_LINK_ADD", false, teArgumentKind::Text,
     teCommandNeed::Document, kRightAddEntries, [](CDlgWord& w, const tsCommandArguments&) { w.AddNew(); }},
    {L"CLOSE", "word_integration.close", "WORD_INTEGRATION_LINK_CLOSE", false, teArgumentKind::Text,
     teCommandNeed::Nothing, 0, [](CDlgWord& w, const tsCommandArguments&) { w.CloseIntegration(); }},
    // The application's name on the bar.
    {L"OPEN", "word_integration.show_main_window", "WORD_INTEGRATION_LINK_OPEN", false, teArgumentKind::Text,
     teCommandNeed::Nothing, 0, [](CDlgWord& w, const tsCommandArguments&) { w.ShowMainWindow(); }},
    {L"RESULTSTRING_POPUP", "word_integration.result_text_commands", "WORD_INTEGRATION_LINK_RESULT", true,
     teArgumentKind::Number, teCommandNeed::Nothing, 0,
     [](CDlgWord& w, const tsCommandArguments& a) {
       if (a.Number(0) < 0 || !w.ResultStringCommands(static_cast<size_t>(a.Number(0))))
         a.Refuse("word_integration.result_text_commands", L"no result string of the page");
     }},
    {L"OPTION", "word_integration.option", "WORD_INTEGRATION_LINK_OPTION", true, teArgumentKind::Text,
     teCommandNeed::Nothing, 0, &SetOption},
    {L"DOCOMMAND", "word_integration.toolbar", "WORD_INTEGRATION_LINK_TOOLBAR", true, teArgumentKind::Text,
     teCommandNeed::Nothing, 0, &RunToolbarCommand},
};

// The pseudo-toolbar's commands, by the name its links give them.
struct tsToolbarCommand {
  const wchar_t* name;
  const char* command;
  const char* label;
  bool popup;
  void (CDlgWord::*run)();
};
const tsToolbarCommand kToolbarCommands[] = {
    {L"F6", "word_integration.search_f6", "WORD_INTEGRATION_F6", false, &CDlgWord::SearchF6},
    {L"F3", "word_integration.search_f3", "WORD_INTEGRATION_F3", false, &CDlgWord::SearchF3},
    {L"MDM", "word_integration.multi_document_search", "WORD_INTEGRATION_MDM", false, &CDlgWord::MultiDocumentSearch},
    {L"EXCELVALUE_MENU", "word_integration.spreadsheet_value_commands", "WORD_INTEGRATION_SPREADSHEET_VALUE", true,
     &CDlgWord::SpreadsheetValueCommands},
    {L"WORDVALUE_MENU", "word_integration.word_commands", "WORD_INTEGRATION_WORD", true, &CDlgWord::WordCommands},
};

bool OnWordWindow(const tsCommandState& s) { return WordWindowOf(s.target) != nullptr; }

void DeclareWordLinks(tcCommandDeclarations& d) {
  for (const tsWordLink& row : kWordLinks) {
    void (*run)(CDlgWord&, const tsCommandArguments&) = row.run;
    d.Add(row.command).Link(kWordIntegrationPage, row.word).Label(row.label).Needs(row.need).Rights(row.rights);
    d.When(&OnWordWindow);
    d.RunWith(
        [run](const tsCommandContext& c, const tsCommandArguments& a) {
          if (CDlgWord* w = WordWindowOf(c.target)) run(*w, a);
        },
        row.argument ? std::vector<teArgumentKind>{row.kind} : std::vector<teArgumentKind>{}, row.argument ? 1 : 0);
  }
  for (const tsToolbarCommand& row : kToolbarCommands) {
    void (CDlgWord::*run)() = row.run;
    d.Add(row.command).Label(row.label).When(&OnWordWindow);
    if (row.popup) d.Popup();
    d.Run([run](const tsCommandContext& c, int) {
      if (CDlgWord* w = WordWindowOf(c.target)) (w->*run)();
    });
  }
}

// The commands come with the first window and go with the last.
tcDialogCommands& WordLinkCommands() {
  static tcDialogCommands commands(&DeclareWordLinks);
  return commands;
}

}  // namespace

bool CDlgWord::DoPseudoToolbarCommand(const std::wstring& command) {
  tcDebugInfo scope("CDlgWord::DoPseudoToolbarCommand");
  kwLog(L"DOCOMMAND:%ls", command.c_str());
  for (const tsToolbarCommand& row : kToolbarCommands)
    if (command == row.name) {
      tcCommandRegistry& registry = tCommands();
      tcCommandRegistry::tcTargetScope on(registry, this);
      registry.Run(row.command, tsCommandArguments(), true);
      return true;
    }
  return false;
}

void CDlgWord::EditEntry(uint32_t entryID) { tService<tiWordWindowLinks>().EditEntry(m_pMainFrame, entryID); }

void CDlgWord::AddNew() { tService<tiWordWindowLinks>().AddNew(m_pMainFrame, m_Lookup.GetAddWord()); }

void CDlgWord::CloseIntegration() { tService<tiWordWindowLinks>().CloseIntegration(m_pMainFrame); }

void CDlgWord::ShowMainWindow() {
  if (!m_pMainFrame) return;
  m_pMainFrame->Show();
  m_pMainFrame->Raise();
}

void CDlgWord::SearchF6() { tService<tiWordWindowLinks>().SearchF6(m_pMainFrame, m_Lookup.GetLastWord()); }

void CDlgWord::SearchF3() { tService<tiWordWindowLinks>().SearchF3(m_pMainFrame, m_Lookup.GetLastWord()); }

void CDlgWord::MultiDocumentSearch() { tService<tiWordWindowLinks>().MultiDocumentSearch(m_pMainFrame); }

void CDlgWord::SpreadsheetValueCommands() {
  ++m_nPopupDepth;
  tService<tiWordWindowLinks>().TextCommands(m_pMainFrame, m_pMainFrame, m_Lookup.GetExcelValue());
  --m_nPopupDepth;
}

void CDlgWord::WordCommands() {
  ++m_nPopupDepth;
  tService<tiWordWindowLinks>().TextCommands(m_pMainFrame, m_pMainFrame, m_Lookup.GetLastWord());
  --m_nPopupDepth;
}

bool CDlgWord::ResultStringCommands(size_t r) {
  if (r >= m_Lookup.GetResultStrings().size()) return false;
  ++m_nPopupDepth;
  tService<tiWordWindowLinks>().TextCommands(m_pMainFrame, this, m_Lookup.GetResultStrings()[r]);
  --m_nPopupDepth;
  return true;
}

bool CDlgWord::OnLink(const std::wstring& address) {
  tcDebugInfo scope("DlgWord_OnHtmlLinkClick");
  if (address.empty()) return false;
  const std::wstring shortForm = StartsWith(address, L"plov://") ? address.substr(7) : address;
  kwLog(L"Ref:%ls", address.c_str());
  tiWordWindowLinks& h = tService<tiWordWindowLinks>();
  // The matches' text-commands links, the multi-document results' own.
  if (h.MultiDocLink(m_pMainFrame, shortForm, m_Lookup.Matches())) return true;
  // A word of the page: its command, run on the window.
  if (tRunPageLink(tCommands(), address, this, kWordIntegrationPage) != teCommandRun::Unknown) return true;
  // Else a link of a section's entry, for the document window of the section.
  int section = 0;
  uint32_t entry = 0;
  std::wstring rest;
  if (!tParseWordSectionLink(address, section, entry, rest)) return false;
  kwLog(L"nPos=%d", static_cast<int>(address.find(L'[')));
  const int handled = h.SectionLink(m_pMainFrame, section, entry, rest);
  if (handled == 1 && m_pMainFrame) {
    m_pMainFrame->Show();
    m_pMainFrame->Raise();
  }
  return handled == 1;
}
