/*
 * Edits a corpus in a modal dialog with one page for its texts and one for its sort keys. Changes
 * go straight into the tcCorpus as they are made, so there is nothing to confirm or cancel at
 * closing. After each change to the texts the grid is filled again from the corpus, which keeps
 * row numbers equal to text indexes; the selection and click handlers rely on that. Searches are
 * cleared before texts are added or removed, while a new sort order is applied to the results just
 * once, in the destructor.
 */
#include "corpus/ui/DlgCorpusConfigure.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "common/PreferenceStore.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/SmallDialogs.h"
#include "corpus/Corpus.h"
#include "corpus/CorpusOptions.h"
#include "corpus/CorpusPage.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"

namespace {


// Masks joined by semicolons, as a wxFileDialog filter needs them. OnAddSingle uses the string
// twice, as the text shown and as the filter itself.
const wchar_t* const kAllTextTypes = L"*.txt;*.pdf;*.htm;*.html;*.doc;*.docx;*.rtf;*.mobi;*.chm;*.epub;*.odt;*.fb2;*.srt";

}  // namespace

// Builds both pages, binds the buttons and fills the lists. The corpus is not owned and must
// outlive the dialog, because the destructor still uses it.
CDlgCorpusConfigure::CDlgCorpusConfigure(wxWindow* parent, tcCorpus* corpus)
    : wxDialog(parent, wxID_ANY, tLocLabel("CORPUS_CONFIGURE"), wxDefaultPosition, wxSize(700, 500),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxCLIP_CHILDREN),
      m_pCorpus(corpus) {
  // Registers the preference, empty by default, before OnAddMulti reads it or AddFolder writes it.
  tPreferenceStore()->AddProperty(tTYPE_STRING, L"/CorpusConfigure", L"LastFolderAddMulti", L"",
                                  L"Remember last-used folder for adding multiple files");
  m_pNotebook = new wxNotebook(this, wxID_ANY);

  wxPanel* texts = new wxPanel(m_pNotebook);
  wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
  // Each row gives one button its id and the key of its label. A new button also needs a Bind call
  // below to do anything.
  const struct {
    int id;
    const char* key;
  } kButtons[] = {{Id(ID_ADD_SINGLE), "CORPUS_TEXTS_ADD_SINGLE"}, {Id(ID_ADD_MULTI), "CORPUS_TEXTS_ADD_MULTIPLE"},
                  {Id(ID_SELECT_ALL), "GENERIC_SELECTALL"},       {Id(ID_REMOVE), "CORPUS_TEXTS_REMOVE"},
                  {Id(ID_ENCRYPT), "CORPUS_ENCRYPT"},             {Id(ID_ENCRYPT_ALL), "CORPUS_ENCRYPT_ALL"}};
  for (const auto& b : kButtons) buttons->Add(new wxButton(texts, b.id, tLocLabel(b.key)), 1, wxALL, 1);
  m_pGrid = new wxGrid(texts, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
  m_pGrid->CreateGrid(0, 3, wxGrid::wxGridSelectRows);
  m_pGrid->EnableEditing(false);
  m_pGrid->DisableDragRowSize();
  m_pGrid->SetRowLabelSize(40);
  wxBoxSizer* ts = new wxBoxSizer(wxVERTICAL);
  ts->Add(buttons, 0, wxEXPAND);
  ts->Add(m_pGrid, 1, wxEXPAND | wxALL, 1);
  texts->SetSizer(ts);
  m_pNotebook->AddPage(texts, tLocLabel("CORPUS_TEXTS"), true);

  wxPanel* sort = new wxPanel(m_pNotebook);
  wxBoxSizer* sb = new wxBoxSizer(wxHORIZONTAL);
  sb->Add(new wxButton(sort, Id(ID_MOVE_UP), tLocLabel("CORPUS_SORT_MOVE_UP")), 1, wxALL, 1);
  sb->Add(new wxButton(sort, Id(ID_MOVE_DOWN), tLocLabel("CORPUS_SORT_MOVE_DOWN")), 1, wxALL, 1);
  // Single selection, because MoveKey moves one key at a time.
  m_pSortList = new wxListCtrl(sort, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  wxBoxSizer* ss = new wxBoxSizer(wxVERTICAL);
  ss->Add(sb, 0, wxEXPAND);
  ss->Add(m_pSortList, 1, wxEXPAND | wxALL, 1);
  sort->SetSizer(ss);
  m_pNotebook->AddPage(sort, tLocLabel("CORPUS_SORT"), false);

  wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, tLocLabel("CORPUS_PLAIN_FILES_STAY")), 0, wxALL, 4);
  top->Add(m_pNotebook, 1, wxEXPAND | wxLEFT | wxRIGHT, 1);
  SetSizer(top);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddSingle(); }, Id(ID_ADD_SINGLE));
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddMulti(); }, Id(ID_ADD_MULTI));
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pGrid->SelectAll(); }, Id(ID_SELECT_ALL));
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveSelected(); }, Id(ID_REMOVE));
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EncryptTexts(GetSelectedTexts()); }, Id(ID_ENCRYPT));
  Bind(wxEVT_BUTTON,
       [this](wxCommandEvent&) {
         // The indexes are gathered at the click, so texts added while the dialog was open are
         // included.
         std::vector<int> all;
         for (int i = 0; i < m_pCorpus->GetNumTexts(); ++i) all.push_back(i);
         EncryptTexts(all);
       },
       Id(ID_ENCRYPT_ALL));
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveKey(-1); }, Id(ID_MOVE_UP));
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveKey(1); }, Id(ID_MOVE_DOWN));
  m_pGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& e) {
    const int row = e.GetRow();
    // The grid is not editable, so a click on the right-to-left column is handled by hand: "0"
    // becomes "1" and the text is set to right-to-left, and the next click reverses both. Clicks
    // in other columns just move the cursor.
    if (e.GetCol() == 2) {
      tcCorpusText* t = m_pCorpus->GetText(row);
      const bool on = m_pGrid->GetCellValue(row, 2) != wxT("1");
      m_pGrid->SetCellValue(row, 2, on ? wxT("1") : wxT("0"));
      if (t) t->SetRightToLeft(on);
    } else {
      m_pGrid->SetGridCursor(row, e.GetCol());
    }
    e.Skip();
  });
  InitTextList();
  InitSortList();
}

// Sorting the results may take a while, so it waits until the dialog closes: ten moves of a key
// cost one sort. The page must therefore destroy the dialog before it shows the results again.
CDlgCorpusConfigure::~CDlgCorpusConfigure() {
  if (m_bSortChanged) {
    wxBusyInfo busy(wxT("Applying sort order changes to corpus results..."));
    m_pCorpus->ResortSearches();
  }
}

// Rebuilds the grid from the corpus, with row i for text i. The method runs again after each
// change, so it first removes the old rows.
void CDlgCorpusConfigure::InitTextList() {
  if (m_pGrid->GetNumberRows()) m_pGrid->DeleteRows(0, m_pGrid->GetNumberRows());
  m_pGrid->SetColLabelValue(0, wxT("Name"));
  m_pGrid->SetColLabelValue(1, wxT("File name"));
  m_pGrid->SetColLabelValue(2, tLocLabel("PROPERTIES_RTL"));
  wxGridCellAttr* bools = new wxGridCellAttr;
  bools->SetReadOnly(true);
  bools->SetRenderer(new wxGridCellBoolRenderer);
  // The grid takes over the attribute and the attribute its renderer, so neither is deleted here.
  // The renderer draws "1" as a ticked box.
  m_pGrid->SetColAttr(2, bools);
  const int n = m_pCorpus->GetNumTexts();
  if (n) m_pGrid->AppendRows(n);
  for (int i = 0; i < n; ++i) {
    tcCorpusText* t = m_pCorpus->GetText(i);
    // A missing text leaves its row blank instead of dropping it, so later rows keep the right
    // index.
    if (!t) continue;
    m_pGrid->SetCellValue(i, 0, t->GetName());
    m_pGrid->SetCellValue(i, 1, t->GetFilePath());
    m_pGrid->SetCellValue(i, 2, t->IsRightToLeft() ? wxT("1") : wxT("0"));
    wxFileName fn(t->GetFilePath());
    // A relative path is looked up from the program's folder: "texts/a.txt" under "/opt/app" is
    // tested as "/opt/app/texts/a.txt". The result serves this test alone; the corpus keeps the
    // path as it was. A file that is not found has its name in red.
    fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE, g_AppFolders.sAppPath);
    if (!fn.FileExists()) m_pGrid->SetCellTextColour(i, 1, *wxRED);
  }
  // The second argument also makes the fitted width the column's minimum.
  for (int c = 0; c < 3; ++c) m_pGrid->AutoSizeColumn(c, true);
  m_pGrid->ForceRefresh();
}

// Item i shows key i of the corpus, and MoveKey uses item numbers as indexes into the keys.
// ClearAll removes the column as well as the items, so the column is inserted anew.
void CDlgCorpusConfigure::InitSortList() {
  m_pSortList->ClearAll();
  m_pSortList->InsertColumn(0, tLocLabel("GENERIC_SORTBY"));
  const std::vector<int>& keys = m_pCorpus->GetSortOrders();
  for (size_t i = 0; i < keys.size(); ++i)
    m_pSortList->InsertItem(static_cast<long>(i), tGetCorpusSortKeyName(static_cast<unsigned>(keys[i])));
  m_pSortList->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

std::vector<int> CDlgCorpusConfigure::GetSelectedTexts() { return tGetGridSelectedRows(m_pGrid); }

// Returns false both when the user cancels and when the password is left empty, so callers treat
// the two alike. In either case password is empty afterwards.
bool CDlgCorpusConfigure::AskPassword(std::wstring& password) {
  password.clear();
  if (!tMessages().AskPassword(tLocLabel("CORPUS_ENCRYPT_PASSWORD"),
                               tLocLabel("CORPUS_ENCRYPT_PASSWORD_CAPTION"), password, this))
    password.clear();
  return !password.empty();
}

// Asks once and uses the one password for all the given texts. With nothing selected it returns
// before asking.
void CDlgCorpusConfigure::EncryptTexts(const std::vector<int>& indexes) {
  if (indexes.empty()) return;
  std::wstring password;
  if (!AskPassword(password)) return;
  wxBusyCursor busy;
  std::vector<std::wstring> failed;
  tEncryptCorpusTexts(m_pCorpus, indexes, password, failed);
  // The message names the first failure and no others. The list is filled again whether or not
  // something failed.
  if (!failed.empty())
    tMessageBox(tLocLabel("CORPUS_ENCRYPT_FAILED") + L"\n" + failed.front(),
                tLocLabel("MESSAGETITLE_ERROR"), wxOK | tMB_ICON_ERROR, this);
  InitTextList();
}

void CDlgCorpusConfigure::RemoveSelected() {
  const std::vector<int> rows = GetSelectedTexts();
  if (rows.empty()) return;
  // The searches go first, so none is left with results from a text that has been removed.
  m_pCorpus->ClearSearches();
  tRemoveCorpusTexts(m_pCorpus, rows);
  InitTextList();
}

// Swaps the selected key with its neighbour, above for -1 and below for 1. Item 2 with -1 changes
// places with item 1; item 0 with -1 would give -1 and is ignored, as is a move past the end or a
// click with no selection.
void CDlgCorpusConfigure::MoveKey(int delta) {
  const long item = m_pSortList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  std::vector<int>& keys = m_pCorpus->GetSortOrders();
  if (item < 0) return;
  const long other = item + delta;
  if (other < 0 || other >= static_cast<long>(keys.size())) return;
  // The search is stopped before the keys change. The page starts it again after the dialog
  // closes.
  m_pCorpus->StopCurrentSearch();
  // keys refers to the corpus's own vector, so the swap takes effect there at once.
  std::swap(keys[static_cast<size_t>(item)], keys[static_cast<size_t>(other)]);
  m_bSortChanged = true;
  InitSortList();
  // Refilling the list lost the selection. Selecting the key at its new place lets repeated clicks
  // carry the same key further.
  m_pSortList->SetItemState(other, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CDlgCorpusConfigure::OnAddSingle() {
  const wxString text = tLocLabel("FILETYPE_TEXT");
  // A filter is a chain of description and mask pairs separated by "|", so each addition must
  // bring both halves. The first pair, with all the text types, is the one the dialog opens with.
  wxString filter = text + wxT(" (") + kAllTextTypes + wxT(")|") + kAllTextTypes;
  filter += wxT("|") + text + wxT(" (*.txt)|*.txt");
  filter += wxT("|") + tLocLabel("FILETYPE_CORPUS_ENCRYPTED") + wxT(" (*.tecrypt)|*.tecrypt");
  filter += wxT("|") + tLocLabel("FILETYPE_CORPUS_TAGGED") + wxT(" (*.pos)|*.pos");
  filter += wxT("|") + tLocLabel("FILETYPE_HTML") + wxT(" (*.html;*.htm)|*.html;*.htm");
  filter += wxT("|PDF (*.pdf)|*.pdf|Microsoft Word (*.doc;*.docx;*.rtf)|*.doc;*.docx;*.rtf");
  filter += wxT("|OpenDocument Text (*.odt)|*.odt|SRT Subtitles (*.srt)|*.srt");
  filter += wxT("|") + tLocLabel("FILETYPE_ALL") + wxT(" (*.*)|*.*");
  wxFileDialog dlg(this, wxEmptyString, wxEmptyString, wxEmptyString, filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return;
  const std::wstring path = dlg.GetPath().ToStdWstring();
  m_pCorpus->ClearSearches();
  std::wstring password;
  // An encrypted text needs its password before it can be added; without one nothing is added. For
  // other files the password stays empty.
  if (path.find(L".tecrypt") != std::wstring::npos && !AskPassword(password)) return;
  bool wrong = false;
  tAddCorpusFile(m_pCorpus, path, password, wrong);
  // wrong is set by tAddCorpusFile when the password does not fit.
  if (wrong) tMessageBox(L"Invalid Password", tLocLabel("MESSAGETITLE_ERROR"), wxOK, this);
  InitTextList();
}

// Adds the files of one folder, with a separate AddTexts call for each mask. The folder is stored
// first, so the next OnAddMulti starts there.
void CDlgCorpusConfigure::AddFolder(const std::wstring& folder, const std::wstring& patterns, bool subfolders) {
  tPreferenceStore()->SetString(L"/CorpusConfigure", L"LastFolderAddMulti", folder);
  kwLog(L"AddMulti: ClearSearches()");
  m_pCorpus->ClearSearches();
  kwLog(L"AddMulti: ClearSearches() - Done");
  kwLog(L"AddMulti: %ls,%ls", folder.c_str(), patterns.c_str());
  // Declared outside the loop, so the same password and flag serve all the masks instead of
  // starting afresh with each.
  std::wstring password;
  bool show = true;
  for (const std::wstring& mask : tCorpusSplitPatterns(patterns))
    m_pCorpus->AddTexts(folder, nullptr, mask, subfolders, password, show);
  InitTextList();
}

// Picks a starting folder, asks for folder, file type and recursion, and leaves the adding to
// AddFolder.
void CDlgCorpusConfigure::OnAddMulti() {
  tcConfig* cfg = tApp()->Settings();
  kwLog(L"CDlgCorpConfigure::OnAddMulti");
  std::vector<wxString> types;
  for (const std::wstring& t : tCorpusFolderTextTypes()) types.push_back(t);
  // The last folder used, else the project folder.
  std::wstring start = tPreferenceStore()->GetString(L"/CorpusConfigure", L"LastFolderAddMulti", L"");
  // The stored folder may have been deleted since, so it is tested and not just read. If it fails,
  // the project folder is tried, and if that is unset or missing too, the home directory.
  if (start.empty() || !tFolderExists(start)) {
    wxString project;
    if (cfg) cfg->Read(wxT("/Projects/ProjectFolder"), &project);
    start = project.ToStdWstring();
  }
  if (start.empty() || !tFolderExists(start)) start = wxGetHomeDir().ToStdWstring();
  CDlgSelectDirectory dlg(this, types, start);
  if (dlg.ShowModal() != wxID_OK) return;
  // Set after the dialog has been answered, so the busy cursor covers the adding and not the
  // user's choice.
  wxBusyCursor busy;
  AddFolder(dlg.GetDirectory().ToStdWstring(), tCorpusTextTypePatternList(dlg.GetChoiceSelection().ToStdWstring()),
            dlg.GetRecursive());
}

// The ids are made at the first call and shared by later dialogs. ID_COUNT is the size of the
// block, so a new id must be placed before it.
const CControlIds& CDlgCorpusConfigure::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
