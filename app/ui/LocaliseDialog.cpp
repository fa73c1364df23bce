#include "app/ui/LocaliseDialog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "app/Catalogs.h"
#include "common/DialogCommands.h"
#include "common/FileTargets.h"
#include "common/Reporters.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Debug.h"

namespace {
// The one localisation editor open in the process, if any.
CDlgLocalise* g_pEditor = nullptr;

using loc::Tr;

// The colour of a translation the catalogue holds back, and of the note
// that says why.
wxColour HeldBackColour() { return wxColour(176, 0, 0); }

// The dialog's buttons that are its commands: each runs on the dialog that
// chose it (its button, a script's or the stress tester's run in its scope).
struct tsLocaliseButton {
  int offset;
  const char* command;
};
const tsLocaliseButton kLocaliseButtons[] = {{CDlgLocalise::ID_SAVE, "localise.save"},
                                             {CDlgLocalise::ID_SAVEAS, "localise.save_as"},
                                             {CDlgLocalise::ID_APPLY, "localise.apply"}};

void DeclareLocaliseCommands(tcCommandDeclarations& d) {
  const auto always = [](const CDlgLocalise&) { return true; };
  tOnDialog<CDlgLocalise>(d.Add("localise.save").LookedUp(L"LOCALISE_COMMAND_SAVE", L"LOCALISE_COMMAND_SAVE2"), always,
                          [](CDlgLocalise& dialog) { dialog.Save(); });
  tOnDialog<CDlgLocalise>(
      d.Add("localise.save_as").LookedUp(L"LOCALISE_COMMAND_SAVE_AS", L"LOCALISE_COMMAND_SAVE_AS2"),
      always, [](CDlgLocalise& dialog) { dialog.SaveAs(); });
  tOnDialog<CDlgLocalise>(
      d.Add("localise.apply").LookedUp(L"LOCALISE_APPLY", L"LOCALISE_COMMAND_APPLY2"),
      always, [](CDlgLocalise& dialog) { dialog.Apply(); });
}

tcDialogCommands& LocaliseCommands() {
  static tcDialogCommands commands(&DeclareLocaliseCommands);
  return commands;
}
}  // namespace

CDlgLocalise::CDlgLocalise(wxWindow* parent, bool newCatalog, int x, int y, int width, int height)
    : wxDialog(parent, wxID_ANY, Tr("LOCALISE_TITLE"), wxPoint(x < 0 || y < 0 ? -1 : x, x < 0 || y < 0 ? -1 : y),
               wxSize(width, height),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX) {
  tcDebugContext ctx("DlgLocalise");
  Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgLocalise::OnSelected, this, Id(ID_LIST));
  Bind(wxEVT_LIST_COL_CLICK, &CDlgLocalise::OnColumnClick, this, Id(ID_LIST));
  Bind(wxEVT_TEXT, &CDlgLocalise::OnTranslationText, this, Id(ID_TRANSLATION));
  Bind(wxEVT_TEXT, &CDlgLocalise::OnFilterText, this, Id(ID_FILTER));
  // Save, Save as and Apply are the dialog's commands, run through the
  // registry on it.
  LocaliseCommands().Made();
  for (const tsLocaliseButton& b : kLocaliseButtons) {
    const char* command = b.command;
    Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) { tcDialogCommands::RunOn(this, command); }, Id(b.offset));
  }
  Bind(wxEVT_BUTTON, &CDlgLocalise::OnClose, this, wxID_CANCEL);
  m_catalog.Open(g_Catalogs.sFolder, newCatalog ? std::wstring() : g_Catalogs.sChosen);

  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxButton(this, Id(ID_SAVE), Tr("LOCALISE_SAVE")), 0, wxALL, 2);
  top->Add(new wxButton(this, Id(ID_SAVEAS), Tr("LOCALISE_SAVE_AS")), 0, wxALL, 2);
  top->Add(new wxStaticText(this, wxID_ANY, Tr("LOCALISE_SEARCH_FILTER")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_pFilter = new wxTextCtrl(this, Id(ID_FILTER));
  top->Add(m_pFilter, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  top->Add(new wxButton(this, Id(ID_APPLY), Tr("LOCALISE_APPLY")), 0, wxALL, 2);
  sizer->Add(top, 0, wxEXPAND);

  m_pList = new wxListCtrl(this, Id(ID_LIST), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pList);
  m_pList->AppendColumn(Tr("LOCALISE_COLUMN_KEY"));
  m_pList->AppendColumn(Tr("LOCALISE_COLUMN_ORIGINAL"), wxLIST_FORMAT_LEFT, 300);
  m_pList->AppendColumn(Tr("LOCALISE_COLUMN_TRANSLATION"));
  sizer->Add(m_pList, 1, wxEXPAND | wxALL, 2);

  sizer->Add(new wxStaticText(this, wxID_ANY, Tr("LOCALISE_TRANSLATED_TEXT")), 0, wxALL, 2);
  m_pTranslation = new wxTextCtrl(this, Id(ID_TRANSLATION), wxEmptyString, wxDefaultPosition, wxSize(-1, 60),
                                  wxTE_MULTILINE);
  sizer->Add(m_pTranslation, 0, wxEXPAND | wxALL, 2);
  // Why the selected translation is not used, while the catalogue holds it
  // back (hidden otherwise).
  m_pHeldBack = new wxStaticText(this, wxID_ANY, Tr("LOCALISE_HELD_BACK"));
  m_pHeldBack->SetForegroundColour(HeldBackColour());
  m_pHeldBack->Hide();
  sizer->Add(m_pHeldBack, 0, wxEXPAND | wxALL, 2);
  sizer->Add(new wxStaticText(this, wxID_ANY, Tr("LOCALISE_ORIGINAL")), 0, wxALL, 2);
  m_pOriginal = new wxTextCtrl(this, Id(ID_ORIGINAL), wxEmptyString, wxDefaultPosition, wxSize(-1, 60),
                               wxTE_MULTILINE | wxTE_READONLY);
  sizer->Add(m_pOriginal, 0, wxEXPAND | wxALL, 2);
  sizer->Add(new wxButton(this, wxID_CANCEL, Tr("DIALOG_CLOSE")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
  SetSizer(sizer);
  // Never narrower than its rows need: the width it is opened at follows
  // the main window's, and a small one left the top row's buttons squeezed
  // below their labels. (The list takes what height there is.)
  const int need = sizer->ComputeFittingClientSize(this).x;
  SetMinClientSize(wxSize(need, -1));
  if (GetClientSize().x < need) SetClientSize(wxSize(need, GetClientSize().y));

  FillList(m_catalog.Filter(std::wstring()));
  // As wide as the widest text and at least the heading: the translations
  // of a new catalog are all empty, and their column was left too narrow
  // to read its heading.
  m_pList->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
  m_pList->SetColumnWidth(2, wxLIST_AUTOSIZE_USEHEADER);
  tKeepColumnsInSight(m_pList, m_pList->GetColumnWidth(0));
  UpdateTitle();
  if (x < 0 || y < 0) CentreOnParent(wxBOTH);
}

CDlgLocalise::~CDlgLocalise() {
  while (m_catalog.IsModified() &&
         tMessages().Ask(Tr("DOC_UNSAVED_CHANGES"), Tr("MESSAGETITLE_CONFIRM"), wxYES_NO,
                         this) == wxYES)
    SaveStep();
  if (g_pEditor == this) g_pEditor = nullptr;
  LocaliseCommands().Destroyed();
}

void CDlgLocalise::FillList(const std::vector<size_t>& rows) {
  m_pList->DeleteAllItems();
  m_nSelectedRow = m_nSelectedEntry = -1;
  for (size_t r = 0; r < rows.size(); ++r) {
    const tsLocEntry& e = m_catalog.GetEntry(rows[r]);
    long item = m_pList->InsertItem(static_cast<long>(r), tLocShownText(e.wkey));
    m_pList->SetItem(item, 1, tLocShownText(e.english));
    m_pList->SetItemData(item, static_cast<long>(rows[r]));
    ShowTranslation(item);
  }
  ShowSelected();
}

void CDlgLocalise::UpdateTitle() { SetTitle(m_catalog.GetTitle()); }

void CDlgLocalise::ShowTranslation(long row) {
  const tsLocEntry& e = m_catalog.GetEntry(static_cast<size_t>(m_pList->GetItemData(row)));
  const std::wstring shown = tLocShownText(e.translation);
  m_pList->SetItem(row, 2, e.formatDiffers ? loc::TrFill("LOCALISE_HELD_BACK_MARK", {shown}) : shown);
  m_pList->SetItemTextColour(row, e.formatDiffers ? HeldBackColour() : m_pList->GetTextColour());
}

void CDlgLocalise::ShowHeldBack(bool heldBack) {
  if (m_pHeldBack->IsShown() == heldBack) return;
  m_pHeldBack->Show(heldBack);
  Layout();
}

void CDlgLocalise::ShowSelected() {
  m_bUpdating = true;
  if (m_nSelectedEntry >= 0) {
    const tsLocEntry& e = m_catalog.GetEntry(static_cast<size_t>(m_nSelectedEntry));
    m_pOriginal->ChangeValue(e.english);
    m_pTranslation->ChangeValue(e.translation);
    ShowHeldBack(e.formatDiffers);
  } else {
    m_pOriginal->ChangeValue(wxEmptyString);
    m_pTranslation->ChangeValue(wxEmptyString);
    ShowHeldBack(false);
  }
  m_bUpdating = false;
}

void CDlgLocalise::OnSelected(wxListEvent& event) {
  m_nSelectedRow = event.GetIndex();
  m_nSelectedEntry = m_nSelectedRow >= 0 ? static_cast<long>(m_pList->GetItemData(m_nSelectedRow)) : -1;
  ShowSelected();
}

void CDlgLocalise::OnColumnClick(wxListEvent& event) {
  std::vector<size_t> rows;
  // The shown rows are read back from their item data, so sorting keeps the current filter without
  // running it again.
  for (long i = 0; i < m_pList->GetItemCount(); ++i) rows.push_back(static_cast<size_t>(m_pList->GetItemData(i)));
  m_catalog.Sort(rows, event.GetColumn());
  FillList(rows);
}

void CDlgLocalise::OnTranslationText(wxCommandEvent&) {
  if (m_bUpdating || m_nSelectedEntry < 0 || m_nSelectedRow < 0) return;
  const std::wstring text = m_pTranslation->GetValue().ToStdWstring();
  const bool first = m_catalog.SetTranslation(static_cast<size_t>(m_nSelectedEntry), text);
  ShowTranslation(m_nSelectedRow);
  ShowHeldBack(m_catalog.GetEntry(static_cast<size_t>(m_nSelectedEntry)).formatDiffers);
  m_pList->SetColumnWidth(2, wxLIST_AUTOSIZE_USEHEADER);
  if (first) UpdateTitle();
}

// Refilling clears the selection and the text boxes, but loses no typing, as edits go to the
// catalog at once.
void CDlgLocalise::OnFilterText(wxCommandEvent&) { FillList(m_catalog.Filter(m_pFilter->GetValue().ToStdWstring())); }

bool CDlgLocalise::SaveStep() {
  // The program's own language file belongs to no document: the dialog's
  // own reporter tells what its save tells.
  tcMessagesReporter here(this);
  std::wstring error;
  bool saved = false;
  switch (m_catalog.Save(here, &error)) {
    case tcLocaliseCatalog::SAVE_OK:
      g_Catalogs.sChosen = m_catalog.GetFileName();
      saved = true;
      break;
    case tcLocaliseCatalog::SAVE_REFUSED_ENGLISH:
      tMessages().Message(Tr("LOCALISE_CANNOT_SAVE_ENGLISH"), Tr("MESSAGETITLE_ERROR"),
                          tMB_ICON_ERROR, this);
      saved = SaveAsStep();
      break;
    case tcLocaliseCatalog::SAVE_FAILED:
      // Told once; the user is left at the editor with the edits unsaved,
      // to choose another name (Save As) or to try again.
      tMessages().Message(tCouldNotSaveText(m_catalog.GetSavePath(), error), Tr("MESSAGETITLE_ERROR"),
                          tMB_ICON_ERROR, this);
      break;
  }
  UpdateTitle();
  return saved;
}

bool CDlgLocalise::SaveAsStep() {
  const std::wstring path =
      tFileChoosers().SaveFile(Tr("DLG_FILE_SELECTOUTPUTFILE"), g_Catalogs.sFolderUser,
                               L"Untitled.lang", Tr("LOCALISE_FILE_TYPES"), nullptr);
  if (path.empty()) return false;
  // A save that fails at the chosen name leaves the catalogue under its
  // own name, as it was.
  const std::wstring before = m_catalog.GetFileName();
  m_catalog.SetFileName(path);
  if (SaveStep()) return true;
  m_catalog.SetFileName(before);
  UpdateTitle();
  return false;
}

void CDlgLocalise::Save() {
  if (m_catalog.GetFileName().empty())
    SaveAsStep();
  else
    SaveStep();
}

void CDlgLocalise::SaveAs() {
  SaveAsStep();
  UpdateTitle();
}

void CDlgLocalise::Apply() {
  m_catalog.Apply(g_LocEngine);
  wxBusyCursor busy;
  Evt_InterfaceLanguageChanged.Trigger(this, nullptr);
}

bool CDlgLocalise::TryClose() {
  while (m_catalog.IsModified()) {
    const int answer =
        tMessages().Ask(Tr("DOC_UNSAVED_CHANGES"), Tr("MESSAGETITLE_CONFIRM"),
                        wxYES_NO | wxCANCEL, this);
    if (answer == wxCANCEL) return false;
    if (answer == wxNO) {
      m_catalog.SetModified(false);
      break;
    }
    // A save refused, failed or whose Save As was cancelled keeps the
    // editor open with the edits.
    if (!SaveStep()) return false;
  }
  if (g_pEditor == this) g_pEditor = nullptr;
  Destroy();
  return true;
}

// wxDialog turns its title bar's close button and Esc into a press of wxID_CANCEL, so these come
// through here too.
void CDlgLocalise::OnClose(wxCommandEvent&) { TryClose(); }

CDlgLocalise* tOpenLocalisationEditor(wxWindow* mainWindow, bool newCatalog) {
  if (g_pEditor) {
    CDlgLocalise* old = g_pEditor;
    g_pEditor = nullptr;
    // Unsaved changes of the old editor are asked about in its destructor, where the choice is
    // only yes or no.
    old->Destroy();
  }
  wxSize main = mainWindow ? mainWindow->GetSize() : wxSize(200, 200);
  // A main window of 1200 by 900 gives 820 by 620; without one, 200 * 2 / 3 + 20 gives 153 each
  // way.
  const int w = std::max(main.GetWidth(), 200) * 2 / 3 + 20;
  const int h = std::max(main.GetHeight(), 200) * 2 / 3 + 20;
  g_pEditor = new CDlgLocalise(mainWindow, newCatalog, -1, -1, w, h);
  g_pEditor->Show();
  return g_pEditor;
}

CDlgLocalise* tGetLocalisationEditor() { return g_pEditor; }

const CControlIds& CDlgLocalise::Ids() {
  // The block of ids is made on first use and shared by every later editor.
  static const CControlIds ids(ID_COUNT);
  return ids;
}
