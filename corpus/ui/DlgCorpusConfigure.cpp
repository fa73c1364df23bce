/*
 * Shows a corpus's texts in a grid and its sort keys in a list, and edits the tcCorpus directly as
 * the user works. Each button's command arrives at RunButton, which switches on the control offset
 * and calls the method that does the work. An edit changes the corpus first and then refills the
 * grid or the list from it, so a grid row number doubles as a text index and a list item as a key
 * index. ButtonEnabled works out from the present texts and selections which commands apply. A new
 * key order is just flagged when it is made; the destructor then has the searches re-sorted once.
 */
#include "corpus/ui/DlgCorpusConfigure.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "common/DialogCommands.h"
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


// Masks in the form a wx file filter takes. OnAddSingle uses the string twice in its first filter
// entry: as the text in brackets and as the pattern itself.
const wchar_t* const kAllTextTypes = L"*.txt;*.pdf;*.htm;*.html;*.doc;*.docx;*.rtf;*.mobi;*.chm;*.epub;*.odt;*.fb2;*.srt";

// The buttons: each runs its command on the dialog that holds it (its
// button, a script's or the stress tester's run in its scope), labelled by
// its catalogue key.
struct tsConfigureButton {
  // An ID_ offset, not a window id; CDlgCorpusConfigure::Id() turns it into the id the control
  // gets.
  int offset;
  const char* command;
  const char* labelKey;
};
// A new button needs a row here, a place in one of the constructor's two offset lists, and a case
// in both RunButton and ButtonEnabled. Without the last it stays disabled, since the default rule
// is false.
const tsConfigureButton kConfigureButtons[] = {
    {CDlgCorpusConfigure::ID_ADD_SINGLE, "corpus_config.add_text", "CORPUS_TEXTS_ADD_SINGLE"},
    {CDlgCorpusConfigure::ID_ADD_MULTI, "corpus_config.add_folder", "CORPUS_TEXTS_ADD_MULTIPLE"},
    {CDlgCorpusConfigure::ID_SELECT_ALL, "corpus_config.select_all", "GENERIC_SELECTALL"},
    {CDlgCorpusConfigure::ID_REMOVE, "corpus_config.remove", "CORPUS_TEXTS_REMOVE"},
    {CDlgCorpusConfigure::ID_ENCRYPT, "corpus_config.encrypt", "CORPUS_ENCRYPT"},
    {CDlgCorpusConfigure::ID_ENCRYPT_ALL, "corpus_config.encrypt_all", "CORPUS_ENCRYPT_ALL"},
    {CDlgCorpusConfigure::ID_MOVE_UP, "corpus_config.move_up", "CORPUS_SORT_MOVE_UP"},
    {CDlgCorpusConfigure::ID_MOVE_DOWN, "corpus_config.move_down", "CORPUS_SORT_MOVE_DOWN"},
};

// The constructor dereferences the result unchecked, so each offset it lists must have a row in
// the table.
const tsConfigureButton* ButtonOf(int offset) {
  for (const tsConfigureButton& b : kConfigureButtons)
    if (b.offset == offset) return &b;
  return nullptr;
}

// The offset handed over with each command is what RunButton and ButtonEnabled later switch on.
void DeclareConfigureCommands(tcCommandDeclarations& d) {
  for (const tsConfigureButton& b : kConfigureButtons)
    tDeclareButtonCommand<CDlgCorpusConfigure>(d, b.command, b.labelKey, nullptr, nullptr, b.offset);
}

// The commands come with the dialog and go with it.
tcDialogCommands& ConfigureCommands() {
  // Built on first use and shared by all instances of the dialog, which report to it through
  // Made() and Destroyed().
  static tcDialogCommands commands(&DeclareConfigureCommands);
  return commands;
}

}  // namespace

// The corpus is kept as a plain pointer and used again in the destructor, so it must outlive the
// dialog.
CDlgCorpusConfigure::CDlgCorpusConfigure(wxWindow* parent, tcCorpus* corpus)
    : wxDialog(parent, wxID_ANY, tLocLabel("CORPUS_CONFIGURE"), wxDefaultPosition, wxSize(700, 500),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxCLIP_CHILDREN),
      m_pCorpus(corpus) {
  // Declares the preference that AddFolder writes and OnAddMulti reads as its first choice of
  // start folder.
  tPreferenceStore()->AddProperty(tTYPE_STRING, L"/CorpusConfigure", L"LastFolderAddMulti", L"",
                                  L"Last folder used to add several corpus files", tMETATYPE_FOLDER);
  ConfigureCommands().Made();
  m_pNotebook = new wxNotebook(this, wxID_ANY);
  tKeepTabPicturesBesideLabels(m_pNotebook);

  wxPanel* texts = new wxPanel(m_pNotebook);
  wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
  // The order here is the order on the tab; it differs from the enum, where the move offsets come
  // before the encrypt ones.
  for (int offset : {ID_ADD_SINGLE, ID_ADD_MULTI, ID_SELECT_ALL, ID_REMOVE, ID_ENCRYPT, ID_ENCRYPT_ALL})
    buttons->Add(new wxButton(texts, Id(offset), tLocLabel(ButtonOf(offset)->labelKey)), 1, wxALL, 1);
  m_pGrid = new wxGrid(texts, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
  // Starts without rows because InitTextList appends one per text. Selection is by whole row, as
  // the commands act on texts and not on cells.
  m_pGrid->CreateGrid(0, 3, wxGrid::wxGridSelectRows);
  // Nothing is typed into the cells; the one value that can be changed, the mark in column 2, is
  // flipped by the click handler below.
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
  for (int offset : {ID_MOVE_UP, ID_MOVE_DOWN})
    sb->Add(new wxButton(sort, Id(offset), tLocLabel(ButtonOf(offset)->labelKey)), 1, wxALL, 1);
  // Single selection, since MoveKey and ButtonEnabled look at one selected item.
  m_pSortList = new wxListCtrl(sort, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  tFrameAsTheToolkitsLists(m_pSortList);
  wxBoxSizer* ss = new wxBoxSizer(wxVERTICAL);
  ss->Add(sb, 0, wxEXPAND);
  ss->Add(m_pSortList, 1, wxEXPAND | wxALL, 1);
  sort->SetSizer(ss);
  m_pNotebook->AddPage(sort, tLocLabel("CORPUS_SORT"), false);

  wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, tLocLabel("CORPUS_PLAIN_FILES_STAY")), 0, wxALL, 4);
  top->Add(m_pNotebook, 1, wxEXPAND | wxLEFT | wxRIGHT, 1);
  SetSizer(top);

  // The buttons are the dialog's commands, run through the registry on it;
  // they follow the texts and the selections at idle time.
  for (const tsConfigureButton& b : kConfigureButtons)
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& e) { tRunClickedButtonsCommand(this, kConfigureButtons, &CDlgCorpusConfigure::Id, e.GetId()); },
        Id(b.offset));
  // Selection changes need no handlers of their own, because the button states are worked out
  // afresh here. Skip() lets other idle processing go on.
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    e.Skip();
    UpdateButtons();
  });
  // A click in column 2 flips the right-to-left mark in the cell and in the text. A cell holding
  // "0" gives on = true, so the cell becomes "1" and the text gets SetRightToLeft(true).
  m_pGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& e) {
    const int row = e.GetRow();
    if (e.GetCol() == 2) {
      tcCorpusText* t = m_pCorpus->GetText(row);
      const bool on = m_pGrid->GetCellValue(row, 2) != wxT("1");
      m_pGrid->SetCellValue(row, 2, on ? wxT("1") : wxT("0"));
      if (t) t->SetRightToLeft(on);
    } else {
      m_pGrid->SetGridCursor(row, e.GetCol());
    }
    // Lets the grid do its own click handling as well, such as selecting the row.
    e.Skip();
  });
  // Both lists are filled before the first UpdateButtons, whose rules depend on the number of
  // texts and on the selections.
  InitTextList();
  InitSortList();
  UpdateButtons();
}

CDlgCorpusConfigure::~CDlgCorpusConfigure() {
  ConfigureCommands().Destroyed();
  // MoveKey sets the flag and nothing clears it, so moving a key down and back up still leads to a
  // re-sort. However many moves were made, the searches are re-sorted once.
  if (m_bSortChanged) {
    wxBusyInfo busy(tLocLabel("CORPUS_APPLYING_SORT_ORDER"));
    m_pCorpus->ResortSearches();
  }
}

bool CDlgCorpusConfigure::ButtonEnabled(int offset) const {
  const int texts = m_pCorpus ? m_pCorpus->GetNumTexts() : 0;
  // Searching from -1 gives the first selected item, or -1 when there is none. A missing list
  // gives -1 too, so the move rules below need no extra check.
  const long key = m_pSortList ? m_pSortList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
  const long keys = m_pSortList ? m_pSortList->GetItemCount() : 0;
  switch (offset) {
    case ID_ADD_SINGLE:
    case ID_ADD_MULTI: return m_pCorpus != nullptr;
    case ID_SELECT_ALL:
    case ID_ENCRYPT_ALL: return texts > 0;
    case ID_REMOVE:
    case ID_ENCRYPT: return texts > 0 && !tGetGridSelectedRows(m_pGrid).empty();
    // With three keys and item 2 selected, up is allowed (2 > 0) and down is not (2 + 1 < 3
    // fails). Without a selection key is -1 and both fail.
    case ID_MOVE_UP: return key > 0;
    case ID_MOVE_DOWN: return key >= 0 && key + 1 < keys;
    default: return false;
  }
}

// The cases don't count on ButtonEnabled having been asked: EncryptTexts and RemoveSelected return
// on an empty list, and MoveKey returns when no key is selected.
void CDlgCorpusConfigure::RunButton(int offset) {
  switch (offset) {
    case ID_ADD_SINGLE: OnAddSingle(); break;
    case ID_ADD_MULTI: OnAddMulti(); break;
    case ID_SELECT_ALL: m_pGrid->SelectAll(); break;
    case ID_REMOVE: RemoveSelected(); break;
    case ID_ENCRYPT: EncryptTexts(GetSelectedTexts()); break;
    // Lists the indexes 0 to n - 1 so that all texts take the same path as a selection, with one
    // password prompt for the lot.
    case ID_ENCRYPT_ALL: {
      std::vector<int> all;
      for (int i = 0; i < m_pCorpus->GetNumTexts(); ++i) all.push_back(i);
      EncryptTexts(all);
      break;
    }
    case ID_MOVE_UP: MoveKey(-1); break;
    case ID_MOVE_DOWN: MoveKey(1); break;
    default: break;
  }
  // Brings the buttons up to date at once, without waiting for the next idle event.
  UpdateButtons();
}

void CDlgCorpusConfigure::UpdateButtons() {
  tEnableButtonsAsTheirRulesSay(this, kConfigureButtons, &CDlgCorpusConfigure::Id);
}

// Rebuilds the whole grid from the corpus; called after texts are added, removed or encrypted. The
// old rows go and with them the selection.
void CDlgCorpusConfigure::InitTextList() {
  if (m_pGrid->GetNumberRows()) m_pGrid->DeleteRows(0, m_pGrid->GetNumberRows());
  m_pGrid->SetColLabelValue(0, tLocLabel("CORPUS_TEXT_NAME"));
  m_pGrid->SetColLabelValue(1, tLocLabel("CORPUS_TEXT_FILE_NAME"));
  m_pGrid->SetColLabelValue(2, tLocLabel("PROPERTIES_RTL"));
  // The grid takes over the attribute and the attribute its renderer, so neither is released here
  // and each call makes a new pair.
  wxGridCellAttr* bools = new wxGridCellAttr;
  bools->SetReadOnly(true);
  bools->SetRenderer(new wxGridCellBoolRenderer);
  m_pGrid->SetColAttr(2, bools);
  const int n = m_pCorpus->GetNumTexts();
  if (n) m_pGrid->AppendRows(n);
  for (int i = 0; i < n; ++i) {
    tcCorpusText* t = m_pCorpus->GetText(i);
    // Leaves the row blank instead of dropping it, so that the rows after it still match their
    // text indexes.
    if (!t) continue;
    m_pGrid->SetCellValue(i, 0, t->GetName());
    m_pGrid->SetCellValue(i, 1, t->GetFilePath());
    m_pGrid->SetCellValue(i, 2, t->IsRightToLeft() ? wxT("1") : wxT("0"));
    wxFileName fn(t->GetFilePath());
    // A relative path is resolved against the application folder, not the working directory. This
    // affects the existence test alone; the cell shows the path as the text holds it.
    fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE, g_AppFolders.sAppPath);
    if (!fn.FileExists()) m_pGrid->SetCellTextColour(i, 1, *wxRED);
  }
  // Done after filling so that the widths fit the contents; true also makes each width the
  // column's minimum.
  for (int c = 0; c < 3; ++c) m_pGrid->AutoSizeColumn(c, true);
  m_pGrid->ForceRefresh();
}

void CDlgCorpusConfigure::InitSortList() {
  // ClearAll removes the columns as well as the items, so the column is inserted again each time.
  // The selection is lost too, which is why MoveKey restores it.
  m_pSortList->ClearAll();
  m_pSortList->InsertColumn(0, tLocLabel("GENERIC_SORTBY"));
  // Item i shows keys[i]; MoveKey relies on this when it uses the selected item as an index.
  const std::vector<int>& keys = m_pCorpus->GetSortOrders();
  for (size_t i = 0; i < keys.size(); ++i)
    m_pSortList->InsertItem(static_cast<long>(i), tGetCorpusSortKeyName(static_cast<unsigned>(keys[i])));
  m_pSortList->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

std::vector<int> CDlgCorpusConfigure::GetSelectedTexts() { return tGetGridSelectedRows(m_pGrid); }

// Cancelling and confirming an empty field come to the same: false, with the string left empty.
// Callers treat both as a wish to stop.
bool CDlgCorpusConfigure::AskPassword(std::wstring& password) {
  password.clear();
  if (!tMessages().AskPassword(tLocLabel("CORPUS_ENCRYPT_PASSWORD"),
                               tLocLabel("CORPUS_ENCRYPT_PASSWORD_CAPTION"), password, this))
    password.clear();
  return !password.empty();
}

void CDlgCorpusConfigure::EncryptTexts(const std::vector<int>& indexes) {
  // Checked first so that no password is asked for when there is nothing to encrypt.
  if (indexes.empty()) return;
  std::wstring password;
  if (!AskPassword(password)) return;
  wxBusyCursor busy;
  std::vector<std::wstring> failed;
  tEncryptCorpusTexts(m_pCorpus, indexes, password, failed);
  // Several texts may have failed; the message shows just the first entry.
  if (!failed.empty())
    tMessageBox(tLocLabel("CORPUS_ENCRYPT_FAILED") + L"\n" + failed.front(),
                tLocLabel("MESSAGETITLE_ERROR"), wxOK | tMB_ICON_ERROR, this);
  // Runs after a failure too, since other texts of the batch may have been encrypted.
  InitTextList();
}

void CDlgCorpusConfigure::RemoveSelected() {
  const std::vector<int> rows = GetSelectedTexts();
  if (rows.empty()) return;
  // The searches are dropped before the set of texts changes, as they are in AddFolder.
  m_pCorpus->ClearSearches();
  tRemoveCorpusTexts(m_pCorpus, rows);
  InitTextList();
}

// delta is -1 for up and 1 for down. With keys {5, 2, 7}, item 1 selected and delta 1, other is 2,
// the order becomes {5, 7, 2} and item 2 ends up selected.
void CDlgCorpusConfigure::MoveKey(int delta) {
  const long item = m_pSortList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  // A reference, so the swap below changes the corpus's own order and not a copy.
  std::vector<int>& keys = m_pCorpus->GetSortOrders();
  if (item < 0) return;
  const long other = item + delta;
  if (other < 0 || other >= static_cast<long>(keys.size())) return;
  // A running search is stopped before the order it sorts by changes.
  m_pCorpus->StopCurrentSearch();
  std::swap(keys[static_cast<size_t>(item)], keys[static_cast<size_t>(other)]);
  m_bSortChanged = true;
  InitSortList();
  // The refilled list has no selection. Selecting the key at its new place lets the same button
  // move it further.
  m_pSortList->SetItemState(other, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CDlgCorpusConfigure::OnAddSingle() {
  const wxString text = tLocLabel("FILETYPE_TEXT");
  // A wx filter is a row of label and pattern pairs split by bars, with semicolons between the
  // masks of one pattern. The first pair is the one preselected.
  wxString filter = text + wxT(" (") + kAllTextTypes + wxT(")|") + kAllTextTypes;
  filter += wxT("|") + text + wxT(" (*.txt)|*.txt");
  filter += wxT("|") + tLocLabel("FILETYPE_CORPUS_ENCRYPTED") + wxT(" (*.tecrypt)|*.tecrypt");
  filter += wxT("|") + tLocLabel("FILETYPE_CORPUS_TAGGED") + wxT(" (*.pos)|*.pos");
  filter += wxT("|") + tLocLabel("FILETYPE_HTML") + wxT(" (*.html;*.htm)|*.html;*.htm");
  filter += wxT("|PDF (*.pdf)|*.pdf|Microsoft Word (*.doc;*.docx;*.rtf)|*.doc;*.docx;*.rtf");
  filter += wxT("|OpenDocument Text (*.odt)|*.odt|SRT Subtitles (*.srt)|*.srt");
  filter += wxT("|") + tLocLabel("FILETYPE_ALL") + wxT(" (*.*)|*.*");
  const std::wstring path = tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(),
                                                     filter.ToStdWstring(), this);
  if (path.empty()) return;
  m_pCorpus->ClearSearches();
  std::wstring password;
  if (path.find(L".tecrypt") != std::wstring::npos && !AskPassword(password)) return;
  // An out flag from tAddCorpusFile; it decides whether the message appears, and the grid is
  // refilled either way.
  bool wrong = false;
  tAddCorpusFile(m_pCorpus, path, password, wrong);
  if (wrong) tMessageBox(tLocLabel("CORPUS_INVALID_PASSWORD"), tLocLabel("MESSAGETITLE_ERROR"), wxOK, this);
  InitTextList();
}

// Free of the folder dialog, so a caller that already has a folder and a pattern list can use it
// directly.
void CDlgCorpusConfigure::AddFolder(const std::wstring& folder, const std::wstring& patterns, bool subfolders) {
  // Stored before anything is added, so the folder is remembered even if no file in it matches.
  tPreferenceStore()->SetString(L"/CorpusConfigure", L"LastFolderAddMulti", folder);
  kwLog(L"AddMulti: ClearSearches()");
  m_pCorpus->ClearSearches();
  kwLog(L"AddMulti: ClearSearches() - Done");
  kwLog(L"AddMulti: %ls,%ls", folder.c_str(), patterns.c_str());
  // Declared outside the loop so that one password and one show flag serve all the masks.
  std::wstring password;
  bool show = true;
  // One AddTexts call for each mask, so two masks mean two passes over the same folder.
  for (const std::wstring& mask : tCorpusSplitPatterns(patterns))
    m_pCorpus->AddTexts(folder, nullptr, mask, subfolders, password, show);
  InitTextList();
}

void CDlgCorpusConfigure::OnAddMulti() {
  tcConfig* cfg = tApp()->Settings();
  kwLog(L"CDlgCorpConfigure::OnAddMulti");
  std::vector<wxString> types;
  for (const std::wstring& t : tCorpusFolderTextTypes()) types.push_back(t);
  // The last folder used, else the project folder.
  std::wstring start = tPreferenceStore()->GetString(L"/CorpusConfigure", L"LastFolderAddMulti", L"");
  if (start.empty() || !tFolderExists(start)) {
    wxString project;
    // Without settings or without this entry project stays empty, and the home folder is used
    // below.
    if (cfg) cfg->Read(wxT("/Projects/ProjectFolder"), &project);
    start = project.ToStdWstring();
  }
  // The last fallback, taken when neither the remembered folder nor the project folder exists.
  if (start.empty() || !tFolderExists(start)) start = wxGetHomeDir().ToStdWstring();
  CDlgSelectDirectory dlg(this, types, start);
  if (dlg.ShowModal() != wxID_OK) return;
  wxBusyCursor busy;
  AddFolder(dlg.GetDirectory().ToStdWstring(), tCorpusTextTypePatternList(dlg.GetChoiceSelection().ToStdWstring()),
            dlg.GetRecursive());
}

// One block of ids shared by all instances of the dialog. Its size is ID_COUNT, which therefore
// has to stay last in the enum.
const CControlIds& CDlgCorpusConfigure::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
