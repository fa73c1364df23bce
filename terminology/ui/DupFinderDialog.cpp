/*
 * Searches one document for duplicate entries and shows the groups in a modeless dialog, from
 * which the search can be run again. The controller's DoFind is the centre: it searches, has the
 * document windows filter on the result and refills the list from the shared tcDupResults. The
 * Re-apply button takes the longer way, through the command registry to the dialog and from there
 * back to DoFind. A list row keeps a number for its entry instead of a pointer, and the number is
 * resolved on selection, because entries can go while the dialog is open.
 */
#include "terminology/ui/DupFinderDialog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "common/DialogCommands.h"
#include "common/DocumentHelpers.h"
#include "common/PreferenceStore.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "terminology/DupFinder.h"

namespace {
const char* const kReapplyCommand = "duplicates.reapply";

void DeclareDupFinderCommands(tcCommandDeclarations& d) {
  // The first function is the rule for when the command is enabled, the second its action. Both
  // work on the registry's current target, which is why the button's handler and
  // UpdateButtonStates set a tcTargetScope first.
  tOnDialog<CDlgDupFinder>(
      d.Add(kReapplyCommand)
          .Label("DUPFINDER_REAPPLY"),
      [](const CDlgDupFinder& f) { return f.ReapplyEnabled(); }, [](CDlgDupFinder& f) { f.Reapply(); });
}

// The command comes with the first dialog and goes with the last (a
// toggle makes the new dialog before the old one is deleted).
tcDialogCommands& DupFinderCommands() {
  // One static object serves the dialogs of different documents, so that the constructor's Made
  // and the destructor's Destroyed meet on the same one.
  static tcDialogCommands commands(&DeclareDupFinderCommands);
  return commands;
}

}  // namespace

// ---------------------------------------------------------------- controller


CDupFinderController::CDupFinderController() { tcLog::Log(L"CDupFinderController::CDupFinderController"); }

CDupFinderController::~CDupFinderController() {
  tcLog::Log(L"CDupFinderController::~CDupFinderController");
  DoneDupFinder();
  // The results name this document's entries: they go with it.
  if (tcDupResults::Get().GetDocument() == m_pDoc) tcDupResults::Get().Clear();
}

void CDupFinderController::InitDupFinder(wxWindow* parent, tcDocument* doc) {
  DoneDupFinder();
  // Set before the dialog is made: its constructor ends in UpdateButtonStates, whose rule reads
  // the document through GetDocument. With the old value there, the Re-apply button would be
  // enabled or disabled for the wrong document.
  m_pDoc = doc;
  m_pDialog = new CDlgDupFinder(parent, this);
  m_pDialog->Show();
  // Last, because UpdateList finds the list through m_pDialog; a search before that assignment
  // would fill nothing.
  DoFind();
}

void CDupFinderController::DoneDupFinder() {
  if (!m_pDialog) return;
  CDlgDupFinder* dialog = m_pDialog.get();
  // Cleared before Destroy: wxWidgets may delete a top-level window only at idle time, and until
  // then the controller must not reach the dying dialog through the weak reference.
  m_pDialog = nullptr;
  dialog->Destroy();
}

void CDupFinderController::DoFind() {
  // A refused load ends the call with the list and the filters as they were. tDupDone applies the
  // filter and refills the list; another result skips the filter but still refills the list, so
  // that it shows what tcDupResults holds now.
  const teDupFindResult result = tDupFind(m_pDoc, tIndexByOf(m_pDoc), tsDupFinderSettings::Read(tPreferenceStore()),
                                           [this] { return tRequestLoadAll(m_pDoc, nullptr, true, nullptr, nullptr); });
  if (result == tDupLoadRefused) return;
  if (result == tDupDone) {
    tcLog::Log(L"Apply as filter");
    wxBusyCursor busy;
    // Passes a factory, not a filter: each call makes a new object, so two windows of the document
    // need not share one.
    tService<tiDupFinderWindows>().ApplyFilterToWindows(
        m_pDoc, [] { return static_cast<tcFilter*>(new tcFilterDuplicates); });
  }
  UpdateList();
}

void CDupFinderController::UpdateList() {
  tcLog::Log(L"Update list");
  // Null when the dialog is gone, also when its parent destroyed it. DoFind has applied the filter
  // by then, and only the list is skipped.
  wxListCtrl* list = m_pDialog && m_pDialog->GetPanel() ? m_pDialog->GetPanel()->GetDuplicateListCtrl() : nullptr;
  if (!list) return;
  wxBusyCursor busy;
  // Needs the Thaw below on every path, so no return may come between the two.
  list->Freeze();
  list->DeleteAllItems();
  // The columns go too, not just the rows: those after the fifth follow the document's languages,
  // which may differ from the last search.
  list->DeleteAllColumns();
  const wchar_t* titles[] = {L"#", L"#/#", L"Dup-match-string", L"EntryID", L"Created"};
  const int widths[] = {30, 40, 300, 60, 60};
  for (int c = 0; c < 5; ++c) list->AppendColumn(titles[c], wxLIST_FORMAT_LEFT, widths[c]);
  const std::vector<std::wstring> languages = tDupLanguageColumns(m_pDoc);
  for (const std::wstring& l : languages) list->AppendColumn(l, wxLIST_FORMAT_LEFT, 120);
  long row = 0;
  for (const tsDupRow& r : tDupResultRows(m_pDoc)) {
    list->InsertItem(row, r.sGroup);
    list->SetItem(row, 1, r.sPosition);
    list->SetItem(row, 2, r.sMatch);
    list->SetItem(row, 3, r.sEntryID);
    list->SetItem(row, 4, r.sCreated);
    // The language texts start after the five fixed columns, 0 to 4: language 0 goes to column 5,
    // language 2 to column 7. The order must be that of tDupLanguageColumns, which gave the
    // headings.
    for (size_t c = 0; c < r.aLanguages.size(); ++c) list->SetItem(row, 5 + static_cast<long>(c), r.aLanguages[c]);
    // SelectRow reads this number back and resolves it to the entry, so it has to be set for each
    // row.
    list->SetItemPtrData(row, static_cast<wxUIntPtr>(r.nEntry));
    if (r.bShaded) list->SetItemBackgroundColour(row, wxColour(220, 220, 220));
    ++row;
  }
  // Each column as wide as its heading and its texts ("Created" had 60 px
  // for a heading of 61): a date or a term is read whole.
  for (int c = 0; c < list->GetColumnCount(); ++c) tFitColumnToTexts(list, c, c < 5 ? widths[c] : 120);
  list->Thaw();
  if (CPropertiesPanel* settings = m_pDialog->GetPanel()->GetSettings()) settings->UpdateColumnWidths();
}

// ---------------------------------------------------------------- panel

CDupFinderPanel::CDupFinderPanel(wxWindow* parent, CDupFinderController* controller, std::function<void()> reapply)
    : wxPanel(parent), m_pController(controller), m_Reapply(std::move(reapply)) {
  tcLog::Log(L"CDupFinderPanel::CDupFinderPanel");
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  wxListCtrl* list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(list);
  // The names "List" and "Apply" are the keys by which the methods below find the controls again;
  // a name changed here has to change there too.
  m_Controls.AddControl(L"List", list, list->GetId());
  // A column for each language of the termbase: those past the list's
  // right edge are reached by its scroll bar, in sight.
  tKeepScrollBarsInSight(list);
  // The proportions 2 here and 1 for the settings share the height that the button and the help
  // text leave: of 450 spare pixels the list gets 300.
  sizer->Add(list, 2, wxEXPAND);
  wxButton* apply = new wxButton(this, wxID_ANY, loc::Tr("DUPFINDER_REAPPLY"));
  m_Controls.AddControl(L"Apply", apply, apply->GetId());
  sizer->Add(apply, 0);
  m_pSettings = new CPropertiesPanel(this, tPreferenceStore(), L"/DuplicateFinder");
  sizer->Add(m_pSettings, 1, wxEXPAND);
  wxTextCtrl* help = new wxTextCtrl(this, wxID_ANY, loc::Tr("DUPFINDER_HELP"), wxDefaultPosition, wxSize(-1, 90),
                                    wxTE_MULTILINE | wxTE_READONLY);
  sizer->Add(help, 0, wxEXPAND);
  SetSizer(sizer);
  apply->Bind(wxEVT_BUTTON, &CDupFinderPanel::OnCommandGeneric, this);
  list->Bind(wxEVT_LIST_ITEM_SELECTED, &CDupFinderPanel::OnListItemSelected, this);
}

CDupFinderPanel::~CDupFinderPanel() { tcLog::Log(L"CDupFinderPanel::~CDupFinderPanel"); }

wxListCtrl* CDupFinderPanel::GetDuplicateListCtrl() const {
  // Null when the map has no control of that name or it is no list control; both callers test for
  // it.
  return dynamic_cast<wxListCtrl*>(m_Controls.GetControl(L"List"));
}

void CDupFinderPanel::OnCommandGeneric(wxCommandEvent& e) {
  tcLog::Log(L"CDupFinderPanel::OnCommandGeneric");
  // The id is turned back into the control's name, and an empty m_Reapply is passed over, since
  // calling an empty std::function throws.
  if (m_Controls.GetControlNameFromID(e.GetId()) == L"Apply" && m_Reapply) m_Reapply();
}

void CDupFinderPanel::EnableReapply(bool on) {
  if (wxWindow* apply = m_Controls.GetControl(L"Apply")) apply->Enable(on);
}

void CDupFinderPanel::OnListItemSelected(wxListEvent& e) {
  tcLog::Log(L"CDupFinderPanel::OnListItemSelected");
  SelectRow(e.GetIndex());
}

void CDupFinderPanel::SelectRow(long row) {
  wxListCtrl* list = GetDuplicateListCtrl();
  // The method is public and can be given a row that is not there, such as -1 or a row of a
  // longer, earlier list.
  if (!list || row < 0 || row >= list->GetItemCount()) return;
  tcNode* entry = tcDupResults::Resolve(static_cast<uint64_t>(list->GetItemData(row)));
  // Two ways to be out of date: the number resolves to no entry, or the entry exists but is not
  // among the current results.
  if (!entry || !tcDupResults::Get().Contains(entry)) {
    // The row's entry went meanwhile (another user, another window): the
    // click selects nothing, and says so.
    tTellWarning(loc::Tr("DUPFINDER_ENTRY_DELETED"), this);
    return;
  }
  Evt_SelectEntry.Trigger(nullptr, entry);
}

// ---------------------------------------------------------------- dialog

CDlgDupFinder::CDlgDupFinder(wxWindow* parent, CDupFinderController* controller)
    : wxDialog(parent, wxID_ANY, wxT("Duplicate Finder [beta]"), wxDefaultPosition, wxSize(800, 600),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_pController(controller) {
  tcLog::Log(L"CDlgDupFinder::CDlgDupFinder");
  // Has to come before UpdateButtonStates at the end of the constructor: while the command is not
  // declared, Find gives null and the button is disabled.
  DupFinderCommands().Made();
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  // Re-apply is the dialog's command, run through the registry on it.
  m_pPanel = new CDupFinderPanel(this, controller, [this] {
    const tsCommand* command = tCommands().Find(kReapplyCommand);
    if (!command) return;
    // Makes this dialog the command's target until the function returns; the scope has to outlive
    // the Run call.
    tcCommandRegistry::tcTargetScope on(tCommands(), this);
    tCommands().Run(command->id, true);
  });
  sizer->Add(m_pPanel, 1, wxEXPAND);
  wxButton* close = new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("DIALOG_CLOSE"));
  sizer->Add(close, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 4);
  close->SetDefault();
  close->SetFocus();
  SetSizer(sizer);
  CentreOnParent();
  // Close hides; the controller destroys the dialog.
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
  // The event is not skipped, so the default handling does not run: the dialog stays in memory
  // with its list, and the controller's reference to it stays valid.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
  UpdateButtonStates();
}

CDlgDupFinder::~CDlgDupFinder() {
  tcLog::Log(L"CDlgDupFinder::~CDlgDupFinder");
  DupFinderCommands().Destroyed();
}

void CDlgDupFinder::Reapply() {
  if (m_pController) m_pController->DoFind();
}

bool CDlgDupFinder::ReapplyEnabled() const {
  // The search works on termbases only; the finder closes when the
  // document's structure changes, so this holds while the dialog lives.
  return m_pController && tIsTermDocument(m_pController->GetDocument());
}

void CDlgDupFinder::UpdateButtonStates() {
  tcCommandRegistry& registry = tCommands();
  tcCommandRegistry::tcTargetScope on(registry, this);
  const tsCommand* command = registry.Find(kReapplyCommand);
  // Enabled asks the command's own rule, ReapplyEnabled, on this dialog, so the button and the
  // command cannot disagree at this moment. Nothing here repeats the check later; a changed state
  // needs another call.
  m_pPanel->EnableReapply(command && registry.Enabled(*command));
}
