/*
 * Builds the sorting dialog and its page: a list of the document's sections with the method each
 * one uses, above a list of the configured sort methods. One table ties the page's buttons to
 * commands, and a click runs its command through the registry, which leads back to RunButton and
 * on to the action that edits the document and brings the rows in step. The actions share two
 * selected rows, m_nSection and m_nMethod, where -1 stands for none; a row's number is also the
 * index in the document. Init has to follow construction, since it makes the lists and buttons the
 * other methods use.
 */
#include "docconfig/ui/SortingConfig.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "common/ui/ControlHelpers.h"
#include "common/DataImages.h"
#include "common/DialogCommands.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "common/Services.h"
#include "common/ui/DialogHelpers.h"
#include "docconfig/SortingConfig.h"
#include "docconfig/StructureEditSupport.h"
#include "docconfig/ui/Choosers.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/collate/Sort.h"

using docconfig::Tr;

namespace {

// The buttons: each runs its command on the page that holds it (its
// button, a script's or the stress tester's run in its scope).
struct tsSortingButton {
  // Counted from the start of the page's id block; the button's control id is Id(offset).
  int offset;
  const char* command;
  const char* labelKey;  // the button's text in the catalogue
  bool needsStructure;  // refused to a user who may not change the structure
};
const tsSortingButton kSortingButtons[] = {
    {CSortingConfig::ID_SELECT, "sorting.select", "SORT_SELECT", true},
    {CSortingConfig::ID_NOSORT, "sorting.no_sort", "SORT_NO_AUTO_SORTING", true},
    // Re-sorting a user's own window stores nothing.
    {CSortingConfig::ID_RESORT, "sorting.resort", "SORT_RESORT", false},
    {CSortingConfig::ID_ADD, "sorting.add_method", "SORTMETHOD_ADD", true},
    {CSortingConfig::ID_RENAME, "sorting.rename_method", "SORTMETHOD_RENAME", true},
    {CSortingConfig::ID_DELETE, "sorting.delete_method", "SORTMETHOD_DELETE", true},
    {CSortingConfig::ID_CONFIGURE, "sorting.configure_method", "SORTMETHOD_CONFIGURE", true},
    {CSortingConfig::ID_LOAD, "sorting.load_method", "SORTMETHOD_LOAD", true},
    // Writes a file of the method, not the document.
    {CSortingConfig::ID_SAVE, "sorting.save_method", "SORTMETHOD_SAVE", false},
};

// The table keeps catalogue keys, so the text is looked up when a button is made and not when the
// table is set up.
std::wstring ButtonLabel(const tsSortingButton& b) { return Tr(b.labelKey); }

// Declares one command for each row of the table. A new button needs a row there, a case in
// RunButton and one in ButtonEnabled; without the last it stays disabled, because ButtonEnabled
// ends in false.
void DeclareSortingCommands(tcCommandDeclarations& d) {
  for (const tsSortingButton& b : kSortingButtons) {
    tDeclareButtonCommand<CSortingConfig>(d, b.command, b.labelKey, b.offset);
  }
}

// The commands come with the first sorting page and go with the last.
tcDialogCommands& SortingCommands() {
  // Made on the first call and shared by all pages, so the Made and Destroyed calls of the
  // constructor and destructor must stay in pairs.
  static tcDialogCommands commands(&DeclareSortingCommands);
  return commands;
}

// Gives null for an offset without a row, such as ID_METHODS. Init dereferences the result
// directly, so an offset passed to its labelled helper must be in the table.
const tsSortingButton* ButtonAt(int offset) {
  for (const tsSortingButton& b : kSortingButtons)
    if (b.offset == offset) return &b;
  return nullptr;
}

// The least widths of the lists' columns: the languages', then the
// methods' names and plug-ins beside their descriptions.
const std::vector<int> kSectionColumnsLeast = {130, 150};
const std::vector<int> kMethodColumnsLeast = {150, 150, 150};

}  // namespace

CSortingConfig::CSortingConfig(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
  SortingCommands().Made();
}

CSortingConfig::~CSortingConfig() {
  tcLog::LogStr("~CSortingConfig()");
  // The event holds this page as its owner. Were the handler left behind, the next change of
  // rights would call OnRightsEvent with a pointer to a destroyed page.
  g_EvtGroupRights.RemoveHandlerAll(this);
  SortingCommands().Destroyed();
}

// Static, so the page comes back through the owner pointer that was registered in Init.
void CSortingConfig::OnRightsEvent(tcEvent*, void* owner, void*, void*) {
  CSortingConfig* page = static_cast<CSortingConfig*>(owner);
  page->UpdateButtons();
  page->UpdateMethodButtons();
}

// A null document is accepted: the lists then stay empty. The controls are made first, then the
// handlers bound, then rows filled and selected, because selecting a row already updates the
// buttons.
void CSortingConfig::Init(tcDocument* doc) {
  m_pDoc = doc;
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  // A user who may not change the sort methods is told so once, above them.
  if (doc && !tCanEditDTD(doc)) {
    wxStaticText* note = new wxStaticText(this, wxID_ANY, tSortMethodsReadOnlyText());
    // The note wraps at the parent's client width less 24 pixels, or at 560 where that leaves 300
    // or less. A parent 700 wide gives 676; one 320 wide gives 296, and so 560.
    const int width = GetParent() ? GetParent()->GetClientSize().x - 24 : 0;
    note->Wrap(width > 300 ? width : 560);
    sizer->Add(note, 0, wxEXPAND | wxALL, 4);
  }
  // Stacks buttons in a vertical sizer. The count n goes up only when lineAfterFourth is set, so
  // the line falls once, after the fourth button: in the methods' column, between configuring and
  // loading.
  auto column = [this](std::initializer_list<std::pair<int, wxString>> buttons, bool lineAfterFourth) {
    wxBoxSizer* c = new wxBoxSizer(wxVERTICAL);
    int n = 0;
    for (const auto& b : buttons) {
      c->Add(new wxButton(this, b.first, b.second), 0, wxEXPAND | wxALL, 1);
      if (lineAfterFourth && ++n == 4) c->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 3);
    }
    return c;
  };
  sizer->Add(new wxStaticText(this, wxID_ANY, Tr("SORT_LANGUAGE_HEADING")), 0, wxEXPAND | wxALL, 1);
  wxBoxSizer* row1 = new wxBoxSizer(wxHORIZONTAL);
  m_pSections = new wxListCtrl(this, Id(ID_SECTIONS), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pSections);
  m_pSections->AppendColumn(Tr("SORT_LANGUAGE"), wxLIST_FORMAT_LEFT, 130);
  m_pSections->AppendColumn(Tr("SORT_LANGUAGE_USING_SORT_METHOD"), wxLIST_FORMAT_LEFT, 600);
  row1->Add(m_pSections, 1, wxEXPAND | wxALL, 1);
  // Pairs a control id with its text from the same table row that names the command, so the two
  // can't drift apart.
  auto labelled = [](int offset) { return std::make_pair(Id(offset), wxString(ButtonLabel(*ButtonAt(offset)))); };
  row1->Add(column({labelled(ID_SELECT), labelled(ID_NOSORT), labelled(ID_RESORT)}, false),
            0, wxEXPAND | wxALL, 1);
  sizer->Add(row1, 1, wxEXPAND | wxALL, 1);
  sizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
  sizer->Add(new wxStaticText(this, wxID_ANY, Tr("SORTMETHODS_CONFIGURED")), 0, wxEXPAND | wxALL, 1);
  wxBoxSizer* row2 = new wxBoxSizer(wxHORIZONTAL);
  m_pMethods = new wxListCtrl(this, Id(ID_METHODS), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pMethods);
  m_pMethods->AppendColumn(Tr("SORTMETHOD_NAME"), wxLIST_FORMAT_LEFT, 150);
  m_pMethods->AppendColumn(Tr("SORT_PLUGIN"), wxLIST_FORMAT_LEFT, 150);
  m_pMethods->AppendColumn(Tr("SORTMETHOD_DESCRIPTION"), wxLIST_FORMAT_LEFT, 600);
  // The columns fill the lists' width: a list scrolls sideways only where
  // a method or a description is wider than it, its bar then in sight.
  for (wxListCtrl* list : {m_pSections, m_pMethods}) tKeepScrollBarsInSight(list);
  tFitColumnsToClientWidth(m_pSections, kSectionColumnsLeast);
  tFitColumnsToClientWidth(m_pMethods, kMethodColumnsLeast);
  row2->Add(m_pMethods, 1, wxEXPAND | wxALL, 1);
  row2->Add(column({labelled(ID_ADD), labelled(ID_RENAME), labelled(ID_DELETE), labelled(ID_CONFIGURE),
                    labelled(ID_LOAD), labelled(ID_SAVE)},
                   true),
            0, wxEXPAND | wxALL, 1);
  sizer->Add(row2, 1, wxEXPAND | wxALL, 1);
  SetSizer(sizer);

  m_pMethods->Bind(wxEVT_LIST_ITEM_SELECTED, &CSortingConfig::OnListSortMethods, this);
  m_pSections->Bind(wxEVT_LIST_ITEM_SELECTED, &CSortingConfig::OnListLanguages, this);
  // Button events travel up from the button to its parent, so they can be bound on the page, one
  // binding for each id.
  for (const tsSortingButton& b : kSortingButtons) Bind(wxEVT_BUTTON, &CSortingConfig::OnButton, this, Id(b.offset));
  g_EvtGroupRights.AddHandlerAll(this, &CSortingConfig::OnRightsEvent);

  for (int i = 0; m_pDoc && i < m_pDoc->GetNumSortMethods(); ++i) AppendMethodRow(i);
  // Does nothing on an empty list, which is why the buttons are updated separately afterwards.
  SelectMethodRow(0);
  UpdateMethodButtons();
  // Names the row that RefreshLanguages should try to keep. It selects the first section if there
  // is one and otherwise leaves m_nSection at -1.
  m_nSection = 0;
  RefreshLanguages();
}

// The index is the method's place in the document as well as the new row. Keeping the two equal is
// what lets m_nMethod be handed to the edit functions as it stands.
void CSortingConfig::AppendMethodRow(int index) {
  const tcSortMethod* m = m_pDoc->GetSortMethod(index);
  std::wstring name, description;
  tSortPluginTexts(m, name, description);
  const long row = m_pMethods->InsertItem(index, wxString(tSortMethodLabel(m_pDoc, m)));
  m_pMethods->SetItem(row, 1, wxString(name));
  m_pMethods->SetItem(row, 2, wxString(description));
  tFitColumnsToClientWidth(m_pMethods, kMethodColumnsLeast);
}

// Writes each row's label anew from the method now at that index. After a deletion the later
// methods have moved down by one, and the list must already have lost its row, or the last index
// would lie past the document's end.
void CSortingConfig::RenumberMethods() {
  for (int i = 0; i < m_pMethods->GetItemCount(); ++i)
    m_pMethods->SetItemText(i, wxString(tSortMethodLabel(m_pDoc, m_pDoc->GetSortMethod(i))));
}

// A row outside the list is ignored and leaves the selection as it was. m_nMethod is set here as
// well as in OnListSortMethods, so it is right even if the control sends no event, as for a row
// that is already selected.
void CSortingConfig::SelectMethodRow(int row) {
  if (row < 0 || row >= m_pMethods->GetItemCount()) return;
  m_pMethods->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_pMethods->EnsureVisible(row);
  m_nMethod = row;
  UpdateMethodButtons();
}

// Rebuilds the list from the document and keeps the selection by row number. With row 3 kept and
// three sections left, 3 is out of range, so nothing is selected and m_nSection stays -1.
void CSortingConfig::RefreshLanguages() {
  const int keep = m_nSection;
  // Cleared before the rows go, so that nothing run meanwhile acts on a row that no longer exists.
  m_nSection = -1;
  m_pSections->DeleteAllItems();
  for (int i = 0; m_pDoc && i < m_pDoc->GetNumSections(); ++i) {
    const tcLanguage* s = m_pDoc->GetSection(i);
    m_pSections->InsertItem(i, wxString(tSortSectionName(s)));
    m_pSections->SetItem(i, 1, wxString(tSortSectionMethodText(m_pDoc, s)));
  }
  if (keep >= 0 && keep < m_pSections->GetItemCount()) {
    m_pSections->SetItemState(keep, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_nSection = keep;
  }
  tFitColumnsToClientWidth(m_pSections, kSectionColumnsLeast);
  UpdateButtons();
}

// Each button as its command's rule says (which reads both lists' rows).
void CSortingConfig::UpdateButtons() { tEnableButtonsAsTheirRulesSay(this, kSortingButtons, &CSortingConfig::Id); }

void CSortingConfig::UpdateMethodButtons() { UpdateButtons(); }

// Works the answer out afresh from the document and both selected rows, so it has no stored state
// to go stale. The section list governs the first three buttons, the method list the others.
bool CSortingConfig::ButtonEnabled(int offset) const {
  const tsSortSectionButtons s = tGetSortSectionButtons(m_pDoc, m_nSection);
  const tsSortMethodButtons m = tGetSortMethodButtons(m_pDoc, m_nMethod);
  switch (offset) {
    case ID_SELECT: return s.select;
    case ID_NOSORT: return s.noSort;
    case ID_RESORT: return s.resort;
    case ID_ADD: return m.add;
    case ID_RENAME: return m.rename;
    case ID_DELETE: return m.remove;
    case ID_CONFIGURE: return m.configure;
    case ID_LOAD: return m.load;
    case ID_SAVE: return m.save;
  }
  return false;
}

// An empty text means that the user's rights are not the obstacle. The button may still be
// disabled, for example because no fitting row is selected.
std::wstring CSortingConfig::ButtonRefusal(int offset) const {
  const tsSortingButton* b = ButtonAt(offset);
  if (!m_pDoc || !b || !b->needsStructure || tCanEditDTD(m_pDoc)) return std::wstring();
  return tPrivilegeRefusalText(PRIV_STRUCTURE);
}

void CSortingConfig::OnButton(wxCommandEvent& e) {
  // The button's command, run through the registry on this page.
  tRunClickedButtonsCommand(this, kSortingButtons, &CSortingConfig::Id, e.GetId());
}

// Offsets that belong to no button, such as those of the two lists, match no case and do nothing.
void CSortingConfig::RunButton(int offset) {
  switch (offset) {
    case ID_SELECT: AssignMethod(); break;
    case ID_NOSORT: NoSort(); break;
    case ID_RESORT: Resort(); break;
    case ID_ADD: AddMethod(); break;
    case ID_RENAME: RenameMethod(); break;
    case ID_DELETE: DeleteMethod(); break;
    case ID_CONFIGURE: ConfigureMethod(); break;
    case ID_LOAD: LoadMethod(); break;
    case ID_SAVE: SaveMethod(); break;
  }
}

void CSortingConfig::OnListSortMethods(wxListEvent& e) {
  m_nMethod = (int)e.GetIndex();
  UpdateMethodButtons();
}

void CSortingConfig::OnListLanguages(wxListEvent& e) {
  m_nSection = (int)e.GetIndex();
  UpdateButtons();
}

void CSortingConfig::AssignMethod() {
  tcLanguage* s = m_pDoc ? m_pDoc->GetSection(m_nSection) : nullptr;
  if (!s || m_nSection < 0) return;
  // The chooser opens on the method the section uses now. Cancelling it, or closing it without a
  // choice (a negative number), leaves the section as it is.
  CDlgSelectSortMethod chooser(m_pDoc, this, CDlgSelectSortMethod::MODE_METHODS,
                               m_pDoc->GetSortMethodIndex(s->GetSectionSortMethod()), nullptr);
  if (chooser.ShowModal() == wxID_CANCEL || chooser.GetChosen() < 0) return;
  // Made after the dialog has closed, so the busy cursor covers just the assignment; its
  // destructor restores the cursor on either return.
  wxBusyCursor busy;
  if (!tSortAssignMethod(m_pDoc, m_nSection, chooser.GetChosen())) return;
  m_pSections->SetItem(m_nSection, 1, wxString(tSortSectionMethodText(m_pDoc, s)));
  UpdateButtons();
}

// The dash and the button update wait for the edit's success, so a refused removal leaves the row
// showing the method still in force.
void CSortingConfig::NoSort() {
  if (!tSortRemoveSectionMethod(m_pDoc, m_nSection)) return;
  m_pSections->SetItem(m_nSection, 1, L"-");
  UpdateButtons();
}

void CSortingConfig::Resort() {
  wxBusyCursor busy;
  tSortResortSection(m_pDoc, m_nSection);
}

// Uses the same chooser as AssignMethod, but in its plug-in mode, so the chosen number is a
// plug-in's and not a method's. The new method is taken to be the document's last: with three
// before, it is index 3.
void CSortingConfig::AddMethod() {
  CDlgSelectSortMethod chooser(m_pDoc, this, CDlgSelectSortMethod::MODE_PLUGINS, 0, nullptr);
  if (chooser.ShowModal() == wxID_CANCEL || chooser.GetChosen() < 0) return;
  if (!tSortAddMethod(m_pDoc, chooser.GetChosen(), this)) return;
  AppendMethodRow(m_pDoc->GetNumSortMethods() - 1);
  SelectMethodRow(m_pDoc->GetNumSortMethods() - 1);
  UpdateButtons();
}

void CSortingConfig::RenameMethod() {
  if (!tSortRenameMethod(m_pDoc, m_nMethod, this)) return;
  // The sections' rows are rebuilt too, as their second column tells which method they use. This
  // leaves m_nMethod alone, so it still names the renamed row below.
  RefreshLanguages();
  m_pMethods->SetItemText(m_nMethod, wxString(tSortMethodLabel(m_pDoc, m_pDoc->GetSortMethod(m_nMethod))));
  tFitColumnsToClientWidth(m_pMethods, kMethodColumnsLeast);
}

void CSortingConfig::DeleteMethod() {
  // Kept in a local, since deleting and reselecting rows may change m_nMethod through the list's
  // events.
  const int row = m_nMethod;
  bool deleted;
  {
    wxBusyCursor busy;
    deleted = tSortDeleteMethod(m_pDoc, row, this);
  }
  if (!deleted) return;
  m_pMethods->DeleteItem(row);
  // Must come before RefreshLanguages, which updates the buttons: they would otherwise be judged
  // by the index of the deleted method. No method is selected afterwards until the user picks one.
  m_nMethod = -1;
  RefreshLanguages();
  RenumberMethods();
  UpdateMethodButtons();
}

void CSortingConfig::ConfigureMethod() {
  wxBusyCursor busy;
  tSortConfigureMethod(m_pDoc, m_nMethod);
}

void CSortingConfig::LoadMethod() {
  const std::wstring path =
      tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), tSortFileFilter(), this);
  // An empty path means that no file was chosen. A loaded method is shown just as an added one is,
  // as the last row and selected.
  if (path.empty() || !tSortLoadMethodFile(m_pDoc, path, this)) return;
  AppendMethodRow(m_pDoc->GetNumSortMethods() - 1);
  SelectMethodRow(m_pDoc->GetNumSortMethods() - 1);
  UpdateButtons();
}

void CSortingConfig::SaveMethod() {
  // Asks the button's rule before the file dialog opens, so the user isn't asked for a file when
  // there is no method to write.
  if (!tGetSortMethodButtons(m_pDoc, m_nMethod).save) return;
  const std::wstring path =
      tFileChoosers().SaveFile(Tr("DLG_FILE_SELECTOUTPUTFILE"), std::wstring(), std::wstring(), tSortFileFilter(), this);
  if (!path.empty())
    tSortSaveMethodFile(m_pDoc->GetSortMethod(m_nMethod), path, this, tReporterOf(tDocumentIO(m_pDoc)));
}

CDlgConfigureSorting::CDlgConfigureSorting(wxWindow* parent, tcDocument* doc, const wxSize& size)
    : wxDialog(parent, wxID_ANY, Tr("SORTING_TITLE"), wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX) {
  tcDebugContext context("DlgConfigureSorting");
  tcLog::LogStr("CDlgConfigureSorting::CDlgConfigureSorting");
  const std::wstring icon = tDataImageFile(g_AppFolders.sDataPath, L"Images/Menu/Sort.png");
  if (!icon.empty()) tSetWindowIcon(this, icon);
  m_pPage = new CSortingConfig(this);
  // The page has to be filled before the sizer is measured below, because the least height comes
  // from its controls.
  m_pPage->Init(doc);
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pPage, 1, wxEXPAND | wxALL, 2);
  sizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
  // With wxID_OK the dialog's standard handling closes it, so the button needs no handler here.
  wxButton* close = new wxButton(this, wxID_OK, Tr("DIALOG_CLOSE"));
  close->SetDefault();
  sizer->Add(close, 0, wxALIGN_CENTER | wxALL, 2);
  SetSizer(sizer);
  // At least as high as its buttons (and a reader's note above them) take;
  // the lists give way in width.
  const int least = sizer->ComputeFittingWindowSize(this).y;
  // A width of -1 sets no least width. For the height, a request of 900 by 400 whose contents need
  // 520 opens at 900 by 520.
  SetMinSize(wxSize(-1, least));
  SetSize(wxSize(size.x, std::max(size.y, least)));
  Layout();
  Centre();
}

CDlgConfigureSorting::~CDlgConfigureSorting() { tcLog::LogStr("~CDlgConfigureSorting()"); }

// One block of ID_COUNT ids, reserved at the first call and used by each page alike.
const CControlIds& CSortingConfig::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
