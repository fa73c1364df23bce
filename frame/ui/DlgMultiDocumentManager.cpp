#include "frame/ui/DlgMultiDocumentManager.h"
#include "frame/ui/FrameWindow.h"
#include "common/CommandRegistry.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/srchctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "app/LaunchInterfaces.h"
#include "app/ui/CommandMenus.h"
#include "app/ui/TextCommandMenus.h"
#include "common/CommandItem.h"
#include "common/DialogCommands.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/registry/Interface.h"
#include "frame/MultiDocLoader.h"
#include "frame/ToolbarPlan.h"
#include "fendcore/loc/Localisation.h"
#include "search/MultiDocManager.h"

namespace {

const wchar_t* const kPartialWord = L"option/partial_term_matches/toggle";

// A picture file of the data folders, else the desktop theme's icon for it.
wxBitmap ToolPicture(const std::wstring& path, const std::wstring& image, int size) {
  wxBitmap bitmap;
  if (wxFileExists(path)) bitmap.LoadFile(path, wxBITMAP_TYPE_PNG);
  if (bitmap.IsOk()) return bitmap;
  const std::wstring themed = tToolThemeIconName(image);
  if (!themed.empty()) bitmap = wxArtProvider::GetBitmap(wxString(themed), wxART_TOOLBAR, wxSize(size, size));
  if (!bitmap.IsOk()) bitmap = wxArtProvider::GetBitmap(wxART_FIND, wxART_TOOLBAR, wxSize(size, size));
  return bitmap;
}

}  // namespace

// ---------------------------------------------------------------- search panel

CPanelMultiDocumentManagerSearch::CPanelMultiDocumentManagerSearch(wxWindow* parent, tOpenDocumentSource openDocument)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      m_fnOpenDocument(std::move(openDocument)) {
  m_fnTextCommands = [this](const std::wstring& text) { DoGeneralTextCommandMenuHelper(this, text, L""); };
}

CPanelMultiDocumentManagerSearch::~CPanelMultiDocumentManagerSearch() {
  tcLog::Log(L"CPanelMultiDocumentManagerSearch::Done");
  if (m_pView) DeleteHTMLWindow(m_pView);
}

void CPanelMultiDocumentManagerSearch::Init() {
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  m_pToolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
  m_pSearch = new wxSearchCtrl(m_pToolBar, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                               wxTE_PROCESS_ENTER | wxTE_NOHIDESEL);
  m_pSearch->ShowCancelButton(true);
  m_Controls.AddControl(L"search_text", m_pSearch, m_pSearch->GetId());
  wxMenu* options = new wxMenu;
  const int optionId = wxWindow::NewControlId();
  options->AppendCheckItem(optionId, wxString(loc::Tr("MULTIDOC_MANAGER_PARTIAL_MATCHES")), wxEmptyString)
      ->Check(tMultiDocuments().GetSearchOptions().bPartialTermMatches);
  m_MenuWords[optionId] = kPartialWord;
  m_pSearch->SetMenu(options);
  m_pToolBar->AddControl(m_pSearch, wxEmptyString);
  m_pToolBar->AddSeparator();
  // The show-all tool is the command "multidoc.show_all" (what scripts and
  // pages call as "multidoc" "show_all"): the tool's id is the command's,
  // which the registry runs.
  const tsCommand* showAll = tCommands().Find(std::string("multidoc.show_all"));
  if (showAll) {
    const wxBitmap picture = ToolPicture(g_AppFolders.sAppDataPath + L"Images/Toolbar/32/Search.png", L"Search.png", 24);
    m_pToolBar->AddTool(showAll->id, wxEmptyString, picture, wxString(loc::Tr("MULTIDOC_MANAGER_SHOW_ALL_HELP")));
    m_Controls.AddControl(L"multidoc/show_all", m_pToolBar, showAll->id);
    // It runs for the main window that opened the manager.
    m_pToolBar->Bind(
        wxEVT_TOOL,
        [this](wxCommandEvent& e) {
          wxWindow* manager = wxGetTopLevelParent(this);
          tcCommandRegistry::tcHostScope host(tCommands(), manager ? tFrameWindowOf(manager->GetParent()) : nullptr);
          tCommands().Run(e.GetId(), true);
        },
        showAll->id);
  } else {
    kwLog(L"Multi-document search: no command multidoc.show_all: no tool");
  }
  m_pToolBar->Realize();
  sizer->Add(m_pToolBar, 0, wxLEFT | wxRIGHT, 0);

  m_pView = CreateHTMLWindow(this, this, &CPanelMultiDocumentManagerSearch::OnLinkClicked, nullptr);
  if (m_pView && m_pView->GetWindow()) sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
  SetSizer(sizer);

  m_pSearch->Bind(wxEVT_TEXT_ENTER, &CPanelMultiDocumentManagerSearch::OnSearch, this);
  m_pSearch->Bind(wxEVT_SEARCHCTRL_SEARCH_BTN, &CPanelMultiDocumentManagerSearch::OnSearch, this);
  Bind(wxEVT_MENU, &CPanelMultiDocumentManagerSearch::OnSearchMenu, this, optionId);
  m_pSearch->Bind(wxEVT_MENU, &CPanelMultiDocumentManagerSearch::OnSearchMenu, this, optionId);
}

void CPanelMultiDocumentManagerSearch::ShowPage(const std::wstring& query, const tsSearchOptions* options) {
  m_sLastPage = tMultiDocResultsPage(m_Results, query, options, options ? &m_SearchInterface : nullptr,
                                     OpenDocument());
  if (m_pView) m_pView->SetPage8(m_sLastPage);
}

void CPanelMultiDocumentManagerSearch::DoSearch(const std::wstring& query) {
  tcDebugInfo scope("CPanelMultiDocumentManagerSearch::DoSearch");
  wxBusyCursor busy;
  m_sLastQuery = query;
  m_SearchInterface.SetMatches({});
  tMultiDocSearch(OpenDocument(), query, m_Results);
  ShowPage(query, &tMultiDocuments().GetSearchOptions());
}

void CPanelMultiDocumentManagerSearch::ShowAll() {
  tcDebugInfo scope("CPanelMultiDocumentManagerSearch::ShowAll");
  wxBusyCursor busy;
  // The page's tag and filter links keep acting on the last search.
  const std::vector<tsMatchInfo> kept = m_SearchInterface.GetMatches();
  tMultiDocShowAll(m_Results);
  m_sLastPage = tMultiDocResultsPage(m_Results, L"", nullptr, &m_SearchInterface, OpenDocument());
  m_SearchInterface.SetMatches(kept);
  if (m_pView) m_pView->SetPage8(m_sLastPage);
}

void CPanelMultiDocumentManagerSearch::OnSearch(wxCommandEvent&) {
  DoSearch(m_pSearch ? m_pSearch->GetValue().ToStdWstring() : std::wstring());
}

void CPanelMultiDocumentManagerSearch::OnSearchMenu(wxCommandEvent& evt) {
  auto it = m_MenuWords.find(evt.GetId());
  if (it == m_MenuWords.end() || it->second != kPartialWord) return;
  bool& flag = tMultiDocuments().GetSearchOptions().bPartialTermMatches;
  flag = !flag;
  if (wxMenu* menu = m_pSearch ? m_pSearch->GetMenu() : nullptr)
    if (wxMenuItem* item = menu->FindItem(evt.GetId())) item->Check(flag);
  if (!m_sLastQuery.empty()) DoSearch(m_sLastQuery);
}

bool CPanelMultiDocumentManagerSearch::OnLinkClicked(void* owner, const wchar_t* link) {
  CPanelMultiDocumentManagerSearch* panel = static_cast<CPanelMultiDocumentManagerSearch*>(owner);
  return panel && link && panel->LinkClicked(link);
}

bool CPanelMultiDocumentManagerSearch::LinkClicked(const std::wstring& link) {
  tcLog::LogStr("CPanelMultiDocumentManagerSearch::OnLinkClicked");
  std::wstring l = link;
  if (tStrStartsWithW(l, L"plov://")) l = l.substr(7);
  // The page's words (a result's and the query's text commands, a new
  // entry of a result's lines), commands' links and stored command lists.
  return DoMultiDocTextCommandMenuHelper(l, m_Results.aMatches, m_fnTextCommands, OpenDocument(), this,
                                         &m_SearchInterface, m_sLastQuery);
}

// ---------------------------------------------------------------- tool window

namespace {

// The buttons of the list of documents: each runs its command on the window
// that chose it (its button, a script's or the stress tester's run in its
// scope).
struct tsManagerButton {
  const wchar_t* control;  // its name in the control map
  const char* command;
  const char* label;  // the catalogue key of its label (and of its help, with "2")
  void (CDlgMultiDocumentManager::*run)();
};
const tsManagerButton kManagerButtons[] = {
    {L"load", "multidoc.load", "MULTIDOC_MANAGER_LOAD", &CDlgMultiDocumentManager::LoadChosenFiles},
    {L"add_folder_recursive", "multidoc.add_folder", "MULTIDOC_MANAGER_ADD_FOLDER",
     &CDlgMultiDocumentManager::LoadChosenFolder}};

const char* const kManagerSearchCommand = "multidoc.search_documents";

void DeclareManagerCommands(tcCommandDeclarations& d) {
  for (const tsManagerButton& b : kManagerButtons) {
    void (CDlgMultiDocumentManager::*run)() = b.run;
    d.Add(b.command).Label(b.label);
    tOnDialog<CDlgMultiDocumentManager>(
        d, [](const CDlgMultiDocumentManager&) { return true; },
        [run](CDlgMultiDocumentManager& w) { (w.*run)(); });
  }
  // The search a script or a page asks of the window ("multidoc.search"):
  // the query searched in the window's documents.
  d.Add(kManagerSearchCommand).Label("MULTIDOC_MANAGER_SEARCH");
  d.When([](const tsCommandState& s) { return dynamic_cast<const CDlgMultiDocumentManager*>(s.target) != nullptr; });
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        CDlgMultiDocumentManager* w = dynamic_cast<CDlgMultiDocumentManager*>(c.target);
        if (w && w->GetSearchPanel()) w->GetSearchPanel()->DoGenericCommandTest(a.Text(0));
      },
      {teArgumentKind::Text}, 1);
}

// The commands come with the window and go with it.
tcDialogCommands& ManagerCommands() {
  static tcDialogCommands commands(&DeclareManagerCommands);
  return commands;
}

}  // namespace

CDlgMultiDocumentManager::CDlgMultiDocumentManager(wxWindow* parent, tOpenDocumentSource openDocument)
    : wxMiniFrame(parent, wxID_ANY, "Multi-Document Smart-Search", wxDefaultPosition, wxSize(800, 600),
                  wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_fnOpenDocument(std::move(openDocument)) {
  tcLog::Log(L"CDlgMultiDocumentManager::CDlgMultiDocumentManager");
  ManagerCommands().Made();
  Init();
}

CDlgMultiDocumentManager::~CDlgMultiDocumentManager() {
  tcLog::Log(L"CDlgMultiDocumentManager::Done");
  tMultiDocuments().RemoveListener(m_nListener);
  ManagerCommands().Destroyed();
}

void CDlgMultiDocumentManager::Init() {
  tSetWindowIcon(this, g_AppFolders.sDataPath + L"Images/Menu/MultiDocument.png");
  wxPanel* root = new wxPanel(this, wxID_ANY);
  wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* upper = new wxBoxSizer(wxHORIZONTAL);
  top->Add(upper, 1, wxEXPAND | wxALL);
  wxStaticBoxSizer* docs =
      new wxStaticBoxSizer(wxVERTICAL, root, wxString(loc::Tr("MULTIDOC_MANAGER_DOCUMENTS_BOX")));
  // The list of documents takes the width of its label and the search the
  // rest: shared out by proportions (one to four), the row asked for five
  // times the label's width, some 2000 px, and the window squeezed both
  // boxes to the edge of its 800 px, their sides on its frame. A margin
  // keeps each box's sides in sight.
  upper->Add(docs, 0, wxEXPAND | wxALL, 2);
  // The box is at least as wide as its label (GTK clips it otherwise).
  docs->SetMinSize(wxSize(docs->GetStaticBox()->GetTextExtent(docs->GetStaticBox()->GetLabel()).x + 24, -1));
  wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
  docs->Add(buttons, 0, wxEXPAND);
  wxButton* load = new wxButton(docs->GetStaticBox(), wxID_ANY, wxString(loc::Tr(kManagerButtons[0].label)));
  wxButton* folder = new wxButton(docs->GetStaticBox(), wxID_ANY, wxString(loc::Tr(kManagerButtons[1].label)));
  buttons->Add(load, 0, wxALL, 0);
  buttons->Add(folder, 0, wxALL, 0);
  m_Controls.AddControl(L"load", load, load->GetId());
  m_Controls.AddControl(L"add_folder_recursive", folder, folder->GetId());
  m_pList = new wxListCtrl(docs->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
  tFrameAsTheToolkitsLists(m_pList);
  m_pList->InsertColumn(0, wxString(loc::Tr("MULTIDOC_MANAGER_FILE_COLUMN")), wxLIST_FORMAT_LEFT, 350);
  // Framed, the list takes a few pixels more than the room it is given:
  // it is given that much less, clear of the box's edges.
  docs->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);
  wxStaticBoxSizer* search = new wxStaticBoxSizer(wxVERTICAL, root, wxString(loc::Tr("MULTIDOC_MANAGER_SEARCH_BOX")));
  upper->Add(search, 1, wxEXPAND | wxALL, 2);
  m_pSearchPanel = new CPanelMultiDocumentManagerSearch(search->GetStaticBox(), m_fnOpenDocument);
  m_pSearchPanel->Init();
  search->Add(m_pSearchPanel, 1, wxEXPAND | wxALL);
  m_pHelp = new wxTextCtrl(root, wxID_ANY, loc::Tr("MULTIDOC_MANAGER_HELP"), wxDefaultPosition, wxSize(-1, 90),
                           wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
  // Its note is longer than its lines in sight: the bar tells it scrolls.
  tKeepScrollBarsInSight(m_pHelp);
  top->Add(m_pHelp, 0, wxEXPAND | wxALL, 2);
  root->SetSizer(top);
  wxBoxSizer* frameSizer = new wxBoxSizer(wxVERTICAL);
  frameSizer->Add(root, 1, wxEXPAND);
  SetSizer(frameSizer);

  tApplyButtonImages(g_AppFolders.sDataPath + L"Images/Menu/", {{L"load", L"AddMulti.png"}, {L"add_folder_recursive", L"folder.png"}},
                     m_Controls);
  if (!folder->GetBitmap().IsOk()) folder->SetBitmap(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_BUTTON));
  m_Tooltips = {{L"load", loc::Tr("MULTIDOC_MANAGER_LOAD2")},
                {L"add_folder_recursive", loc::Tr("MULTIDOC_MANAGER_ADD_FOLDER2")}};
  tApplyControlTooltipsByName(m_Controls, m_Tooltips);
  // The buttons' commands, run through the registry on this window.
  load->Bind(wxEVT_BUTTON, &CDlgMultiDocumentManager::OnCommand, this);
  folder->Bind(wxEVT_BUTTON, &CDlgMultiDocumentManager::OnCommand, this);
  m_pList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CDlgMultiDocumentManager::OnListRightClick, this);
  Bind(wxEVT_CLOSE_WINDOW, &CDlgMultiDocumentManager::OnClose, this);

  // Rows for the documents loaded before the window was made, then one per
  // new document.
  for (int i = 0; i < tMultiDocuments().GetNumDocuments(); ++i)
    OnDocumentAdded(i, tMultiDocuments().GetPath(i));
  m_nListener =
      tMultiDocuments().AddListener([this](int index, const std::wstring& path) { OnDocumentAdded(index, path); });
  Layout();
}

void CDlgMultiDocumentManager::OnDocumentAdded(int, const std::wstring& path) {
  const long row = m_pList->InsertItem(m_pList->GetItemCount(), path);
  m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CDlgMultiDocumentManager::Search(const std::vector<std::wstring>& query) {
  tcDialogCommands::RunOn(this, kManagerSearchCommand, query);
}

void CDlgMultiDocumentManager::ShowAll() {
  if (m_pSearchPanel) m_pSearchPanel->ShowAll();
}

void CDlgMultiDocumentManager::RunButtonCommand(const std::wstring& control) {
  for (const tsManagerButton& b : kManagerButtons)
    if (control == b.control) return tcDialogCommands::RunOn(this, b.command);
}

void CDlgMultiDocumentManager::LoadChosenFiles() {
  const std::vector<std::wstring> paths =
      tFileChoosers().OpenFiles(std::wstring(), std::wstring(), tcMultiDocumentController::FileFilter(), this);
  if (paths.empty()) return;
  tcMultiDocumentController::LoadDocuments(paths, nullptr, m_Reporter, m_fnOpenDocument ? m_fnOpenDocument() : nullptr);
}

void CDlgMultiDocumentManager::LoadChosenFolder() {
  const std::wstring folder = tFileChoosers().Folder(L"", L"", this);
  if (folder.empty()) return;
  std::vector<std::wstring> paths;
  {
    wxBusyCursor busy;
    paths = tcMultiDocumentController::CollectFolder(folder);
  }
  tcMultiDocumentController::LoadDocuments(paths, nullptr, m_Reporter, m_fnOpenDocument ? m_fnOpenDocument() : nullptr);
}

void CDlgMultiDocumentManager::OnCommand(wxCommandEvent& evt) {
  RunButtonCommand(m_Controls.GetControlNameFromID(evt.GetId()));
}

std::vector<std::wstring> CDlgMultiDocumentManager::GetSelectedPaths() const {
  std::vector<std::wstring> paths;
  for (long row = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = m_pList->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    const std::wstring text = m_pList->GetItemText(row, 0).ToStdWstring();
    if (!text.empty()) paths.push_back(text);
  }
  return paths;
}

namespace {

// A row of the list's menu: the registered command with its label and help.
tcCommandItem ListMenuRow(const char* name, const std::vector<std::wstring>& arguments) {
  const tsCommand* command = tCommands().Find(name);
  tcCommandItem item = tcCommandItem::Command(name, command ? tCommandLabel(*command) : std::wstring(), arguments);
  if (command) item.SetProperty(L"description", tCommandHelp(*command));
  return item;
}

}  // namespace

std::vector<tcCommandItem> CDlgMultiDocumentManager::ListMenuItems() const {
  // The additions are the registry's commands, into the document of their
  // context; the one for the selected documents is greyed without any.
  std::vector<tcCommandItem> items;
  items.push_back(ListMenuRow("multidoc.auto_add_selected", GetSelectedPaths()));
  items.push_back(ListMenuRow("multidoc.auto_add_all", {}));
  items.emplace_back();
  items.push_back(ListMenuRow(kCancelMenuCommand, {}));
  return items;
}

void CDlgMultiDocumentManager::OnListRightClick(wxListEvent&) {
  tcEvtHandlerTest* handler = new tcEvtHandlerTest;
  PushEventHandler(handler);
  wxMenu menu;
  tCreateCommandMenuItems2(&menu, ListMenuItems(), handler);
  if (m_listMenuChooser) {
    const int id = m_listMenuChooser(&menu);
    if (id != 0) tChooseMenuItem(&menu, this, id);
  } else {
    PopupMenu(&menu);
  }
  // The chosen command runs once the menu has closed, from what the
  // handler bound.
  PopEventHandler(true);
}

void CDlgMultiDocumentManager::OnClose(wxCloseEvent& evt) {
  if (!evt.CanVeto()) {
    evt.Skip();
    return;
  }
  evt.Veto();
  // GTK window managers may not iconize a tool window: hide it instead; the
  // next open request shows it again.
  Hide();
}

