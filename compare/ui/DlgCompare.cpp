/*
 * Shows the comparison of two documents in a dialog: a two-column virtual list of rows above a
 * notebook of action, settings, batch, restriction and structure pages. The session holds the
 * rows, the selection and the settings, and calls the dialog back as its view when they change.
 * Buttons and keys don't act directly: they run named commands with this dialog as the target, and
 * the commands call back into its Run methods. The selection lives both in the list and in the
 * session, so one must be copied to the other before either is relied on. Button states and the
 * preview are marked stale by changes and brought up to date when the program is idle.
 */
#include "compare/ui/DlgCompare.h"

#include <algorithm>
#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wrapsizer.h>

#include "common/FileTargets.h"
#include "common/DialogCommands.h"
#include "common/ui/CommandKeys.h"
#include "common/Reporters.h"
#include "common/Privileges.h"
#include "common/PreferenceStore.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/PropertiesDialogs.h"
#include "common/ui/TextCtrl.h"
#include "compare/ComparePreview.h"
#include "compare/MergeDTD.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/settings/Config.h"
#include "search/ui/FieldList.h"

namespace {

using loc::Tr;
// Lets a menu's label serve on a button: wxStripMenuCodes drops the mnemonic ampersands and the
// accelerator text that follows a tab.
wxString TrStripped(const char* key) { return wxStripMenuCodes(Tr(key)); }

// Unpacks a colour held as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. Bits above the low
// 24 are ignored.
wxColour Colour(uint32_t rgb) { return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A plain function, as the HTML window is given a callback and an owner pointer. The owner comes
// back as void*, so it must be the very CDlgCompare pointer handed over in BuildActionPage.
bool PreviewLink(void* owner, const wchar_t* link) { return static_cast<CDlgCompare*>(owner)->OnPreviewLink(link); }

// With no application object the answer is false, so the questions and notices that depend on it
// are still shown.
bool NoUser() { return tApp() && tApp()->GetNoUserInteraction(); }

// Numbers sections from 1 while the index counts from 0. A null or nameless section still gets a
// row that can be told apart: index 0 without a name reads "1. -".
std::wstring SectionRow(int i, const tcLanguage* s) {
  std::wstring name = s ? s->GetName() : std::wstring();
  if (name.empty()) name = L"-";
  return std::to_wstring(i + 1) + L". " + name;
}

// Row numbers equal section indexes, which OnSectionSelected relies on. A null document leaves the
// list empty, and a selected index out of range selects nothing. Both calls come before the
// constructor binds the section lists' events, so the selection made here doesn't count as a
// choice by the user.
void FillSections(wxListCtrl* list, const tcDocument* doc, int selected) {
  list->DeleteAllItems();
  if (!doc) return;
  for (int i = 0; i < doc->GetNumSections(); ++i) list->InsertItem(i, SectionRow(i, doc->GetSection(i)));
  // Set after the rows are in, since wxLIST_AUTOSIZE measures the items the list holds at that
  // moment.
  list->SetColumnWidth(0, wxLIST_AUTOSIZE);
  if (selected >= 0 && selected < list->GetItemCount()) list->SetItemState(selected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

}  // namespace

// ---------------------------------------------------------------- list

CCompareList::CCompareList(wxWindow* parent, tcCompareSession& session)
    : wxListCtrl(parent, CompareId(ID_COMPARE_LIST), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL),
      m_Session(session) {
  // The list is virtual: it keeps no texts or colours of its own and asks the two methods below
  // for them as it draws. A change of rows therefore needs a new item count and a repaint, not
  // edits of single items.
  tFrameAsTheToolkitsLists(this);
}

wxString CCompareList::OnGetItemText(long item, long column) const {
  // Cut to its column before the toolkit draws it (tcColumnTextFitter): a
  // row's terms of many languages go on past it, in taller scripts too.
  return m_Fitter.Fit(*this, wxString(m_Session.GetCellText(m_Session.GetRowItem((int)item), (int)column)), column);
}

// The one m_Attr is filled anew at each call, so the pointer returned describes this row just
// until the next call. A row without an item gets null, which leaves it the list's default
// colours.
wxListItemAttr* CCompareList::OnGetItemAttr(long item) const {
  const tsCompareItem* it = m_Session.GetRowItem((int)item);
  if (!it) return nullptr;
  const teCompareClass c = tGetCompareClass(*it);
  m_Attr.SetTextColour(Colour(tGetCompareClassColour(c)));
  m_Attr.SetBackgroundColour(Colour(tGetCompareClassBackground(c)));
  return &m_Attr;
}

// ---------------------------------------------------------------- dialog

namespace {

// The commands of the actions on the selected rows: each runs on the
// dialog that chose it (its buttons, its key, a script's run in its scope).
struct tsRowCommand {
  const char* name;
  // One of the ID_COMPARE_ values, not a window id: CompareId turns it into the id a control
  // carries.
  int action;
  const char* label;
  const wchar_t* keys;  // its key in the dialog's key table (null: none)
};
// Read when the commands are declared, when the buttons are enabled and when a click is turned
// into a command. A new row also needs a case in RowActionEnabled and in RunRowAction, as their
// defaults keep it disabled and do nothing.
const tsRowCommand kRowCommands[] = {
    {"compare.delete", ID_COMPARE_DELETE, "MERGE_DELETE", nullptr},
    {"compare.add", ID_COMPARE_ADD, "MERGE_ADD", L"Ctrl+Insert"},
    {"compare.merge", ID_COMPARE_MERGE, "MERGE_MERGE", nullptr},
    {"compare.replace", ID_COMPARE_REPLACE, "MERGE_REPLACE", nullptr},
};

// Null for an action that isn't in the table, on which RunRowCommand does nothing.
const tsRowCommand* RowCommandOf(int action) {
  for (const tsRowCommand& c : kRowCommands)
    if (c.action == action) return &c;
  return nullptr;
}

// The commands of the structure page's buttons: the structures compared,
// the other's merged into the open document's, its users merged.
struct tsStructureCommand {
  const char* name;
  // Also the key of the button in m_ControlMap and of its tip in m_Tooltips. It must match the
  // text tested in RunStructureCommand, where an unknown name is passed over in silence.
  const wchar_t* button;  // the button's name, what RunStructureCommand does
  const wchar_t* label;  // catalogue keys of its label and its tip
  const wchar_t* tip;
};
const tsStructureCommand kStructureCommands[] = {
    {"compare.compare_structure", L"comparedtd", L"MERGE_COMPARE_DTDS", L"MERGE_COMPARE_DTDS2"},
    {"compare.merge_structure", L"mergedtd", L"MERGE_MERGE_DTD", L"MERGE_MERGE_DTD2"},
    {"compare.merge_users", L"mergeusers", L"MERGE_MERGE_USERS", L"MERGE_MERGE_USERS2"},
};

// The commands of the other buttons: Tag all on the action page, the batch
// page's Run and Script, which change the open document, Select all (its
// Ctrl+A too), which selects every row the list shows, the two reports of
// the comparison, and the settings page's Apply, which compares the
// sections chosen in its lists.
struct tsDialogCommand {
  const char* name;
  int action;
};
// Used by UpdateButtonStates to find each button and its command. The declarations themselves are
// written out in DeclareCompareCommands, so a new command goes in both places, with a case in
// DialogActionEnabled and in RunDialogAction.
const tsDialogCommand kDialogCommands[] = {
    {"compare.tag_all", ID_COMPARE_TAG},
    {"compare.batch_merge", ID_COMPARE_BATCH_RUN},
    {"compare.run_script", ID_COMPARE_SCRIPT},
    {"compare.select_all", ID_COMPARE_SELECTALL},
    {"compare.save_report", ID_COMPARE_REPORT_FULL},
    {"compare.save_report_shown", ID_COMPARE_REPORT_SHOWN},
    {"compare.apply_sections", ID_COMPARE_APPLY},
};

// Gives each command a rule that says when it is enabled and a body that runs it, both working on
// whichever dialog is the target at the time. The lambdas capture names and numbers by value,
// because they are kept and called long after this function has returned.
void DeclareCompareCommands(tcCommandDeclarations& d) {
  for (const tsStructureCommand& c : kStructureCommands) {
    const std::wstring button = c.button;
    d.Add(c.name)
        .LookedUp(c.label, c.tip)
        .When([](const tsCommandState& s) {
          // The target may be null or another kind of object; dynamic_cast gives null for both,
          // and the command is then disabled.
          CDlgCompare* dialog = dynamic_cast<CDlgCompare*>(s.target);
          // The structure commands work on two documents, so they wait for the second one to be
          // loaded.
          return dialog && dialog->GetSession().GetRight() != nullptr;
        })
        .Run([button](const tsCommandContext& context, int) {
          if (CDlgCompare* dialog = dynamic_cast<CDlgCompare*>(context.target)) dialog->RunStructureCommand(button);
        });
  }
  for (const tsRowCommand& row : kRowCommands) {
    const int action = row.action;
    tcCommandDeclarations& command = d.Add(row.name).Label(row.label);
    // The keys are optional: of the row commands just "compare.add" has one. The constructor
    // collects them from the declarations, so a key added to the table needs no binding of its
    // own.
    if (row.keys) command.Shortcut(row.keys, teShortcutScope::OwnWindow);
    tOnDialog<CDlgCompare>(
        command, [action](const CDlgCompare& c) { return c.RowActionEnabled(action); },
        [action](CDlgCompare& c) { c.RunRowAction(action); });
  }
  // Attaches the rule and the body for an action to the declarations as they stand, without naming
  // the command. Each call must therefore come straight after the d.Add of the command it belongs
  // to.
  const auto onDialog = [&d](int action) {
    tOnDialog<CDlgCompare>(
        d, [action](const CDlgCompare& c) { return c.DialogActionEnabled(action); },
        [action](CDlgCompare& c) { c.RunDialogAction(action); });
  };
  d.Add("compare.tag_all")
      .LookedUp(L"MENU_EDIT_TAG_ALL", L"MERGE_TAG_ALL2")
      .Icon(L"Tag.png");
  onDialog(ID_COMPARE_TAG);
  d.Add("compare.batch_merge")
      .Label("MERGE_DOBATCHMERGE");
  onDialog(ID_COMPARE_BATCH_RUN);
  d.Add("compare.run_script")
      .LookedUp(L"MERGE_SCRIPT", L"MERGE_SCRIPT2")
      .Icon(L"Code.png");
  onDialog(ID_COMPARE_SCRIPT);
  d.Add("compare.select_all").Label("GENERIC_SELECTALL").Shortcut(L"Ctrl+A", teShortcutScope::OwnWindow);
  onDialog(ID_COMPARE_SELECTALL);
  d.Add("compare.save_report").Label("MERGE_SAVEREPORT_FULL");
  onDialog(ID_COMPARE_REPORT_FULL);
  d.Add("compare.save_report_shown").Label("MERGE_SAVEREPORT_SHOWN");
  onDialog(ID_COMPARE_REPORT_SHOWN);
  d.Add("compare.apply_sections").Label("MERGE_APPLY_SECTIONS");
  onDialog(ID_COMPARE_APPLY);
}

// The commands come with the first dialog and go with the last.
tcDialogCommands& CompareCommands() {
  // One object shared by the dialogs, made at first use. Each constructor calls Made on it and
  // each destructor Destroyed; the two must stay balanced, or the commands would go too early or
  // stay too long.
  static tcDialogCommands commands(&DeclareCompareCommands);
  return commands;
}

}  // namespace

// Builds in a fixed order: commands, session and settings, controls, then the view link and the
// comparison, and last the event handlers. Later steps read what earlier ones made, so moving one
// means checking what it uses. An empty or null path opens the dialog without comparing anything.
CDlgCompare::CDlgCompare(const wchar_t* otherPath, wxWindow* parent, tcDocument* left, const wxSize& size,
                         bool outputText, std::unique_ptr<tiCompareHost> host, std::function<void()> onClose)
    : wxDialog(parent, wxID_ANY, Tr("MERGE_TITLE"), wxDefaultPosition, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_pHost(std::move(host)), m_OnClose(std::move(onClose)) {
  tcDebugInfo scope("CDlgCompare::CDlgCompare");
  const std::wstring path = otherPath ? otherPath : L"";
  kwLog(L"CDlgCompare::CDlgCompare");
  kwLogN(L"CMP:");
  kwLog(L"CDlgCompare(%ls)", path.c_str());
  // Comes before the controls, since the button states and the key table further down look the
  // commands up by name.
  CompareCommands().Made();
  // The session works with a plain pointer to the host; the dialog keeps the ownership.
  m_pSession = std::make_unique<tcCompareSession>(left, path, outputText, m_pHost.get());
  // Must precede the settings page, which ticks its boxes from the session's settings once, as it
  // is built.
  m_pSession->ReadSettings(tApp()->Settings(), tPreferenceStore());
  {
    wxBusyCursor wait;
    m_pList = new CCompareList(this, *m_pSession);
    // Its bar in sight: GTK draws it over the rows only under the pointer,
    // and a list of hundreds of rows read as ending at its foot.
    tKeepScrollBarsInSight(m_pList);
    m_pList->SetFont(tMakeInterfaceFont(tGUID()));  // the default interface font item
    std::wstring leftSource;
    if (tcIO* io = tDocumentIO(left)) leftSource = io->GetDatasource();
    // Column 0 is the open document and column 1 the other one. OnGetItemText passes these numbers
    // on to the session, so the order of the two calls matters.
    m_pList->AppendColumn(tCompareHeaderText(leftSource));
    m_pList->AppendColumn(tCompareHeaderText(path));

    m_pNotebook = new wxNotebook(this, CompareId(ID_COMPARE_NOTEBOOK));
    tKeepTabPicturesBesideLabels(m_pNotebook);
    wxPanel* action = new wxPanel(m_pNotebook);
    // The settings are taller than the half of the window the book gets:
    // their page scrolls, and its list of properties keeps its least height.
    wxScrolledWindow* settings =
        new wxScrolledWindow(m_pNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxTAB_TRAVERSAL);
    settings->SetScrollRate(0, 10);
    // Its bar in sight: GTK draws it over the page only under the pointer,
    // and the list below read as cut at the page's foot.
    tKeepScrollBarsInSight(settings);
    m_pBatch = new CBatchMerge(m_pNotebook, this);
    // The batch page gets its controls here, not in its constructor; with a null document it stays
    // empty.
    m_pBatch->Init(left);
    m_pNotebook->AddPage(action, Tr("MERGE_TAB_ACTION"), true);
    m_pNotebook->AddPage(settings, Tr("MERGE_TAB_SETTINGS"), false);
    m_pNotebook->AddPage(m_pBatch, Tr("MERGE_TAB_BATCHMERGE"), false);
    m_pRestrict = new CRestrict(m_pNotebook, this, left);
    m_pNotebook->AddPage(m_pRestrict, Tr("MERGE_TAB_RESTRICTIONS"), false);
    wxPanel* structure = new wxPanel(m_pNotebook);
    BuildStructurePage(structure);
    m_pNotebook->AddPage(structure, Tr("MERGE_TAB_STRUCTURE"), false);

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pList, 1, wxEXPAND | wxALL, 1);
    top->Add(m_pNotebook, 1, wxEXPAND);
    BuildActionPage(action);
    BuildSettingsPage(settings);
    m_pNotebook->SetSelection(0);
    // GTK gives a page its size only as it shows it: laid out at its
    // default size till then, the settings' list had less room than its
    // scroll bars need.
    for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i) tRoomForScrollBars(m_pNotebook->GetPage(i));
    SetSizer(top);
    CentreOnParent(wxBOTH);
  }
  // From here on the session can call the dialog back. Those calls touch the list, the buttons and
  // the section controls, so this has to wait until they exist.
  m_pSession->SetView(this);
  // Runs before the handlers are bound, so events the list raises while its rows are filled don't
  // reach OnListSelect and its fellows.
  if (!path.empty()) m_pSession->LoadAndDoCompare();
  // Null when no path was given or no second document came of it. The right section list and the
  // restriction attributes then stay empty.
  if (m_pSession->GetRight()) {
    FillSections(m_pSectionsRight, m_pSession->GetRight(), m_pSession->m_nSectionRight);
    m_pRestrict->FillListAttributes();
  }
  UpdateSectionControls();
  // The dialog's keys are those its commands declare as its own (Ctrl+Insert
  // adds the selected rows, Ctrl+A selects every row the list shows): each
  // runs its command on the dialog.
  const std::vector<wxAcceleratorEntry> keys = tCommandKeysOf(CompareCommands().Names());
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
  // An accelerator arrives as a menu event that carries the command's id, so each key needs its
  // own binding for that id.
  for (const wxAcceleratorEntry& key : keys) Bind(wxEVT_MENU, &CDlgCompare::OnCommandKey, this, key.GetCommand());

  Bind(wxEVT_IDLE, &CDlgCompare::OnIdle, this);
  Bind(wxEVT_SIZE, &CDlgCompare::OnSize, this);
  Bind(wxEVT_CLOSE_WINDOW, &CDlgCompare::OnClose, this);
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgCompare::OnListSelect, this);
  m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, &CDlgCompare::OnListDeselect, this);
  // A range selected with Shift (and a selection made with the keys) is
  // told only as a change of the focused row.
  m_pList->Bind(wxEVT_LIST_ITEM_FOCUSED, &CDlgCompare::OnListFocus, this);
  // Binds a whole range of ids, so it depends on the order of the ID_COMPARE_ values: a button
  // whose value lies between these two reaches OnButton, which skips those it doesn't know. The
  // script button is bound by itself in the next call.
  Bind(wxEVT_BUTTON, &CDlgCompare::OnButton, this, CompareId(ID_COMPARE_DELETE), CompareId(ID_COMPARE_SELECTALL));
  Bind(wxEVT_BUTTON, &CDlgCompare::OnButton, this, CompareId(ID_COMPARE_SCRIPT));
  // Again a range: the five show boxes and the four option boxes must keep their values between
  // these two ends, or their clicks would go unheard.
  Bind(wxEVT_CHECKBOX, &CDlgCompare::OnCheck, this, CompareId(ID_COMPARE_SHOW_ONLYLEFT), CompareId(ID_COMPARE_DIFFCOUNTS));
  m_pSectionsLeft->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgCompare::OnSectionSelected, this);
  m_pSectionsRight->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgCompare::OnSectionSelected, this);
  // The event group outlives the dialog and keeps this pointer, so the destructor has to take the
  // handler out again.
  g_EvtGroupRights.AddHandlerAll(this, &CDlgCompare::OnRightsEvent);
  // Done here in any case: when no comparison ran, nothing has yet given the list its row count,
  // the window its title or the buttons their states.
  RowsRebuilt();
  StateChanged();
  SizeColumns();
}

// Cuts the links through which others could still call the dialog, before its members go. The
// session is a member and is destroyed after this body, so it must have lost its view by then.
CDlgCompare::~CDlgCompare() {
  kwLog(L"~DlgCompare()");
  g_EvtGroupRights.RemoveHandlerAll(this);
  CompareCommands().Destroyed();
  m_pSession->SetView(nullptr);
  if (m_pHtml) DeleteHTMLWindow(m_pHtml);
}

// wxWidgets puts off deleting a top-level window, so the object can live on for a while after this
// call. The session is detached at once instead of waiting for the destructor.
bool CDlgCompare::Destroy() {
  m_pSession->Detach();
  return wxDialog::Destroy();
}

void CDlgCompare::BuildActionPage(wxWindow* page) {
  wxBoxSizer* v = new wxBoxSizer(wxVERTICAL);
  // The report, delete, tag and select-all buttons, then the add, merge and
  // replace buttons; the row wraps when the page is narrow.
  wxWrapSizer* row = new wxWrapSizer(wxHORIZONTAL);
  // The enabled state given here lasts until the first UpdateButtonStates, which asks the
  // command's rule; the constructor gets there through StateChanged.
  auto button = [page, row](int id, const wxString& label, bool enabled) {
    wxButton* b = new wxButton(page, id, label);
    b->Enable(enabled);
    row->Add(b, 0, wxALL, 1);
  };
  button(CompareId(ID_COMPARE_REPORT_FULL), Tr("MERGE_SAVEREPORT_FULL"), false);
  button(CompareId(ID_COMPARE_REPORT_SHOWN), Tr("MERGE_SAVEREPORT_SHOWN"), false);
  button(CompareId(ID_COMPARE_DELETE), Tr("MERGE_DELETE"), false);
  button(CompareId(ID_COMPARE_TAG), TrStripped("MENU_EDIT_TAG_ALL"), true);
  button(CompareId(ID_COMPARE_SELECTALL), TrStripped("GENERIC_SELECTALL"), true);
  row->AddSpacer(16);
  // The key in the label is written by hand, while the key that works comes from kRowCommands.
  // Change the two together.
  button(CompareId(ID_COMPARE_ADD), Tr("MERGE_ADD") + " (Ctrl+Ins)", false);
  button(CompareId(ID_COMPARE_MERGE), Tr("MERGE_MERGE"), false);
  button(CompareId(ID_COMPARE_REPLACE), Tr("MERGE_REPLACE"), false);
  v->Add(row, 0, wxEXPAND);
  // May come back null. The page is then built without a preview, and UpdatePreview and the
  // destructor test for it.
  m_pHtml = CreateHTMLWindow(page, this, PreviewLink, nullptr);
  if (m_pHtml) v->Add(m_pHtml->GetWindow(), 1, wxEXPAND | wxALL, 1);
  page->SetSizer(v);
}

void CDlgCompare::BuildSettingsPage(wxWindow* page) {
  const tsCompareSettings& s = m_pSession->m_Settings;
  wxBoxSizer* v = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
  wxFlexGridSizer* grid = new wxFlexGridSizer(5, 2, 1, 1);
  struct tsShow {
    int id;
    const char* key;
    teCompareClass cls;
    bool value;
  };
  // Ties each show flag to the class of rows it governs, so the sample beside the box has the text
  // colour those rows have in the list. Five entries fill the five rows of the grid.
  const tsShow shows[] = {
      {CompareId(ID_COMPARE_SHOW_ONLYLEFT), "MERGE_SHOW_ONLYLEFT", tCompareOnlyInCurrent, s.bShowOnlyInCurrent},
      {CompareId(ID_COMPARE_SHOW_ONLYRIGHT), "MERGE_SHOW_ONLYRIGHT", tCompareOnlyInOther, s.bShowOnlyInOther},
      {CompareId(ID_COMPARE_SHOW_DIFFERENT), "MERGE_SHOW_DIFFERENT_OLDER", tCompareDifferentOlder, s.bShowDifferent},
      {CompareId(ID_COMPARE_SHOW_NEWER), "MERGE_SHOW_DIFFERENT_NEWER", tCompareDifferentNewer, s.bShowDifferentNewer},
      {CompareId(ID_COMPARE_SHOW_SAME), "MERGE_SHOW_SAME", tCompareSame, s.bShowSame},
  };
  for (const tsShow& sh : shows) {
    wxStaticText* swatch = new wxStaticText(page, wxID_ANY, "[A]");
    swatch->SetForegroundColour(Colour(tGetCompareClassColour(sh.cls)));
    // The sample's background is a fixed white or grey, not the class's background from the list.
    swatch->SetBackgroundColour(sh.cls == tCompareSame ? wxColour(255, 255, 255) : wxColour(200, 200, 200));
    grid->Add(swatch, 0, wxALL, 4);
    wxCheckBox* box = new wxCheckBox(page, sh.id, Tr(sh.key));
    box->SetValue(sh.value);
    grid->Add(box, 0, wxALL, 4);
  }
  row->Add(grid, 0, wxALL, 2);
  wxStaticBoxSizer* box = new wxStaticBoxSizer(wxVERTICAL, page, Tr("MERGE_SELECTLANGUAGES"));
  wxBoxSizer* pair = new wxBoxSizer(wxHORIZONTAL);
  // Makes one labelled section list and stores it through the reference in the dialog's member.
  // Label and list also go into m_aSectionControls, which UpdateSectionControls enables and
  // disables as a group.
  auto column = [&](const char* key, int id, wxListCtrl*& list) {
    wxBoxSizer* c = new wxBoxSizer(wxVERTICAL);
    wxStaticText* label = new wxStaticText(box->GetStaticBox(), wxID_ANY, Tr(key));
    // A section's name is short: the two lists share the box, however wide.
    list = new wxListCtrl(box->GetStaticBox(), id, wxDefaultPosition, wxSize(120, 60),
                          wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    tFrameAsTheToolkitsLists(list);
    list->AppendColumn("");
    c->Add(label, 0, wxEXPAND | wxALL, 2);
    c->Add(list, 1, wxEXPAND | wxALL, 2);
    pair->Add(c, 1, wxALL, 2);
    m_aSectionControls.push_back(label);
    m_aSectionControls.push_back(list);
  };
  column("MERGE_LEFTLANGUAGE", CompareId(ID_COMPARE_SECTIONS_LEFT), m_pSectionsLeft);
  column("MERGE_RIGHTLANGUAGE", CompareId(ID_COMPARE_SECTIONS_RIGHT), m_pSectionsRight);
  box->Add(pair, 1, wxEXPAND);
  wxButton* apply = new wxButton(box->GetStaticBox(), CompareId(ID_COMPARE_APPLY), Tr("DIALOG_APPLY"));
  box->Add(apply, 0, wxALL, 2);
  m_aSectionControls.push_back(box->GetStaticBox());
  // Apply is switched with the group too, though its own rule is stricter; UpdateSectionControls
  // sets it a second time for that reason.
  m_aSectionControls.push_back(apply);
  row->Add(box, 1, wxEXPAND | wxALL, 2);
  // The open document is there from the start, so its sections can be listed now. The right list
  // is filled by the constructor after the other document has been loaded.
  FillSections(m_pSectionsLeft, m_pSession->m_pDocLeft, 0);
  v->Add(row, 0, wxEXPAND);
  v->Add(new wxStaticLine(page), 0, wxEXPAND | wxALL, 4);
  struct tsFlag {
    int id;
    wxString label;
    bool value;
  };
  const tsFlag flags[] = {
      {CompareId(ID_COMPARE_SAMEID), Tr("MERGE_REPLACE_SAMEID"), s.bSameID},
      {CompareId(ID_COMPARE_STRICT), Tr("MERGE_ATTR_TYPES_STRICT"), s.bAttrTypesStrict},
      {CompareId(ID_COMPARE_AUTOSELECT), Tr("MERGE_AUTOSELECT"), s.bAutoSelect},
      {CompareId(ID_COMPARE_DIFFCOUNTS), Tr("MERGE_DIFF_COUNTS"), s.bDiffCounts},
  };
  for (const tsFlag& f : flags) {
    wxCheckBox* b = new wxCheckBox(page, f.id, f.label);
    b->SetValue(f.value);
    v->Add(b, 0, wxALL, 4);
  }
  m_pProperties = new CPropertiesPanel(page, tPreferenceStore(), kCompareMergeGroup);
  // The panel and the session work from the same preference store, so the changed variable isn't
  // looked at: the session is handed the whole store.
  m_pProperties->AddChangeListener([this](const tcVar&) {
    wxBusyCursor wait;
    m_pSession->OnPropertyEdited(tPreferenceStore());
  });
  // Narrower than its columns (it scrolls them), never lower than its
  // heading, a few rows and its scroll bar.
  m_pProperties->SetMinSize(wxSize(200, 120));
  v->Add(m_pProperties, 3, wxEXPAND | wxALL, 2);
  page->SetSizer(v);
}

// These buttons have ids of wxWidgets' choosing, so they can't be found by CompareId as the others
// are. UpdateButtonStates gets at them through m_ControlMap, under the names put in here.
void CDlgCompare::BuildStructurePage(wxWindow* page) {
  wxBoxSizer* v = new wxBoxSizer(wxVERTICAL);
  v->Add(new wxStaticText(page, wxID_ANY, Tr("MERGE_STRUCTURE_NOTE")), 0, wxALL, 2);
  // Each button runs its command on this dialog.
  for (const tsStructureCommand& c : kStructureCommands) {
    wxButton* button = new wxButton(page, wxID_ANY, g_LocEngine.FindTranslation(std::wstring(c.label)));
    const std::wstring tip = g_LocEngine.FindTranslation(std::wstring(c.tip));
    button->SetToolTip(tip);
    m_ControlMap.AddControl(c.button, button, button->GetId());
    m_Tooltips[c.button] = tip;
    // The handler runs long after the loop, so it captures a string of its own.
    const std::string name = c.name;
    button->Bind(wxEVT_BUTTON, [this, name](wxCommandEvent&) { RunDialogCommand(name); });
    v->Add(button, 0, wxALL, 2);
  }
  page->SetSizer(v);
}

// Gives each column half the client width, rounded down: 1001 pixels make two columns of 500. It
// runs at each resize, so widths the user has dragged last until the next one.
void CDlgCompare::SizeColumns() {
  if (!m_pList) return;
  const int w = GetClientSize().GetWidth() / 2;
  m_pList->SetColumnWidth(0, w);
  m_pList->SetColumnWidth(1, w);
}

// ---------------------------------------------------------------- view

void CDlgCompare::ApplySelectionToList() {
  // Copies the session's selection to the list. Each SetItemState raises a list event, and the
  // flag makes the handlers ignore it. Otherwise they would read the half-changed list back and
  // deselect items in the session while this loop still needs them.
  m_bSyncing = true;
  const long n = m_pList->GetItemCount();
  // Clears just the rows that are selected, going on from the last one found, instead of walking
  // the whole list.
  for (long r = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
       r = m_pList->GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    m_pList->SetItemState(r, 0, wxLIST_STATE_SELECTED);
  // An item whose row isn't shown can't be marked and is passed over. Each marked row takes the
  // focus in turn, so the item selected last ends up focused and in view.
  for (tsCompareItem* item : m_pSession->GetSelection()) {
    const int row = m_pSession->FindRow(item);
    if (row >= 0 && row < n) {
      m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      m_pList->EnsureVisible(row);
    }
  }
  m_bSyncing = false;
}

// The count has to be set first, because ApplySelectionToList tests its rows against it. The
// buttons are just marked stale, so a run of many row changes updates them once, in OnIdle.
void CDlgCompare::RowsRebuilt() {
  if (!m_pList) return;
  m_pList->SetItemCount(m_pSession->GetNumRows());
  ApplySelectionToList();
  m_pList->Refresh();
  m_bButtonsStale = true;
}

// A virtual list has no single rows to insert or delete, so the row number isn't needed and the
// whole list is taken anew.
void CDlgCompare::RowInserted(int) { RowsRebuilt(); }
void CDlgCompare::RowDeleted(int) { RowsRebuilt(); }
// The set of rows is the same, so repainting one is enough. A row outside the list, such as -1 for
// an item that isn't shown, is ignored, but the buttons are still looked at again.
void CDlgCompare::RowChanged(int row) {
  if (m_pList && row >= 0 && row < m_pList->GetItemCount()) m_pList->RefreshItem(row);
  m_bButtonsStale = true;
}

// The owner is the dialog pointer registered in the constructor. A change of rights can alter
// which actions are allowed; just the flag is set here, and OnIdle does the work.
void CDlgCompare::OnRightsEvent(tcEvent*, void* owner, void*, void*) {
  static_cast<CDlgCompare*>(owner)->m_bButtonsStale = true;
}

void CDlgCompare::StateChanged() {
  UpdateTitle();
  UpdateButtonStates();
  UpdateSectionControls();
}

void CDlgCompare::UpdateTitle() { SetTitle(m_pSession->GetTitle()); }

void CDlgCompare::UpdateButtonStates() {
  // Each button is enabled as its command's rule says on this dialog.
  tcCommandRegistry& registry = tCommands();
  // The rules look at the registry's current target. The scope makes this dialog the target while
  // they are asked, so with several comparisons open each one's buttons follow its own session.
  tcCommandRegistry::tcTargetScope on(registry, this);
  for (const tsRowCommand& row : kRowCommands) {
    const tsCommand* command = registry.Find(row.name);
    if (wxWindow* w = FindWindow(CompareId(row.action))) w->Enable(command && registry.Enabled(*command));
  }
  for (const tsStructureCommand& c : kStructureCommands) {
    const tsCommand* command = registry.Find(c.name);
    if (wxWindow* w = m_ControlMap.GetControl(c.button)) w->Enable(command && registry.Enabled(*command));
  }
  for (const tsDialogCommand& c : kDialogCommands) {
    const tsCommand* command = registry.Find(c.name);
    // FindWindow searches the child windows at any depth, so it finds the batch page's buttons as
    // well. A button that was never made is passed over, and one whose command isn't found is
    // disabled.
    if (wxWindow* w = FindWindow(CompareId(c.action))) w->Enable(command && registry.Enabled(*command));
  }
  m_bButtonsStale = false;
}

// The rules behind the commands of kDialogCommands. They look at the session alone, not at the
// controls, so they give the same answer to a button, a key or a script.
bool CDlgCompare::DialogActionEnabled(int action) const {
  const tcCompareSession& s = *m_pSession;
  switch (action) {
    case ID_COMPARE_TAG: return s.HasShownLeftEntry();
    // The batch adds and changes entries of the open document.
    case ID_COMPARE_BATCH_RUN:
      return s.GetRight() && s.MayChangeEntries();
    // Needs just the two documents, unlike the batch, which also asks whether entries may be
    // changed.
    case ID_COMPARE_SCRIPT: return s.m_pDocLeft && s.GetRight();
    case ID_COMPARE_SELECTALL: return s.GetNumRows() > 0;
    // A report of the comparison once there is one; Apply while another
    // pair of sections is chosen than the one compared.
    case ID_COMPARE_REPORT_FULL:
    case ID_COMPARE_REPORT_SHOWN: return s.m_bCompared;
    case ID_COMPARE_APPLY: return s.AreSectionControlsEnabled() && s.IsApplyEnabled();
    default: return false;
  }
}

// The body of the dialog commands. Nothing here tests the rules of DialogActionEnabled again, so
// callers should go through the command.
void CDlgCompare::RunDialogAction(int action) {
  tcDebugInfo scope("CmpCmd");
  switch (action) {
    case ID_COMPARE_TAG: m_pSession->TagShown(); break;
    case ID_COMPARE_BATCH_RUN: {
      // What would only be refused is refused before the question.
      tsBatchMergeOptions options = m_pBatch->m_Options;
      // Despite its name the call returns true when the run may go on; on false the user isn't
      // asked and nothing runs.
      if (m_pSession->RefuseBatchRules(options) &&
          tAskYesNo(Tr("MERGE_BATCH_AREYOUSURE"), Tr("MESSAGETITLE_CONFIRM"), this))
        RunBatchMerge(options);
      break;
    }
    case ID_COMPARE_SCRIPT: {
      const std::wstring path = tFileChoosers().OpenFile(
          L"", L"", L"", tScriptFileWildcard(true, true), this);
      // An empty path means the chooser was cancelled.
      if (!path.empty()) m_pSession->RunCompareScript(path);
      break;
    }
    case ID_COMPARE_SELECTALL: SelectAll(); break;
    case ID_COMPARE_REPORT_FULL:
      kwLog(L"CDlgCompare::OnSaveHTMLReportFull");
      // The last argument chooses the rows: true reports the whole comparison, false what the list
      // shows under its filters.
      SaveHTMLReport(L"Compare results.html", true);
      break;
    case ID_COMPARE_REPORT_SHOWN:
      kwLog(L"CDlgCompare::OnSaveHTMLReport");
      SaveHTMLReport(L"Compare results (Filtered).html", false);
      break;
    case ID_COMPARE_APPLY: m_pSession->ApplySections(); break;
    default: break;
  }
}

bool CDlgCompare::RowActionEnabled(int action) const {
  const tsCompareButtons b = m_pSession->GetButtonStates();
  switch (action) {
    case ID_COMPARE_DELETE: return b.bDelete;
    case ID_COMPARE_ADD: return b.bAdd;
    case ID_COMPARE_MERGE: return b.bMerge;
    case ID_COMPARE_REPLACE: return b.bReplace;
    default: return false;
  }
}

// The event's id is the command's id. RunRowAction reads the selection from the list as well, but
// here it is done before the registry does anything with the command.
void CDlgCompare::OnCommandKey(wxCommandEvent& e) {
  // The rows the user sees selected are the ones acted on.
  if (m_pList) SyncSelectionFromList();
  if (const tsCommand* command = tCommands().Find(e.GetId())) RunDialogCommand(command->name);
}

void CDlgCompare::RunRowCommand(int action) {
  if (const tsRowCommand* row = RowCommandOf(action)) RunDialogCommand(row->name);
}

// The way by which buttons, keys and the batch page reach a command. The target scope spans the
// run, so the command's body finds this dialog and no other. An unknown name does nothing.
void CDlgCompare::RunDialogCommand(const std::string& name) {
  const tsCommand* command = tCommands().Find(name);
  if (!command) return;
  tcCommandRegistry::tcTargetScope on(tCommands(), this);
  tCommands().Run(command->id, true);
}

// The list's selection wins over the session's here. Code that selects rows in the session must
// therefore also mark them in the list, as SelectRows does, or this would undo its choice.
void CDlgCompare::RunRowAction(int action) {
  tcDebugInfo scope("CmpCmd");
  // The rows the user sees selected are the ones acted on.
  if (m_pList) SyncSelectionFromList();
  switch (action) {
    case ID_COMPARE_DELETE: DeleteSelected(); break;
    case ID_COMPARE_ADD: AddSelected(); break;
    case ID_COMPARE_MERGE: MergeSelected(); break;
    case ID_COMPARE_REPLACE: ReplaceSelected(); break;
    default: break;
  }
}

void CDlgCompare::MergeSelected() {
  kwLog(L"CDlgCompare::OnMerge");
  tcCompareSession& s = *m_pSession;
  if (s.GetSelection().size() != 1) return;
  // The restrictions page doesn't tell the session of its ticks as they change, so they are
  // fetched just before each merge.
  s.m_aIgnoreFields = m_pRestrict->GetIgnoredFields();
  s.DoMerge(s.GetSelection()[0]);
}

// The ignored fields aren't fetched here, as they belong to merging: for units, ReplaceOrMerge
// leaves them out when it replaces. With none or several rows selected just the title is
// refreshed.
void CDlgCompare::ReplaceSelected() {
  tcCompareSession& s = *m_pSession;
  if (s.GetSelection().size() == 1) s.DoReplace(s.GetSelection()[0]);
  UpdateTitle();
}

void CDlgCompare::UpdateSectionControls() {
  const bool on = m_pSession->AreSectionControlsEnabled();
  // Apply is among these windows and is switched on with them, so its own rule has to be applied
  // after the loop. In the other order it would be enabled with nothing new to apply.
  for (wxWindow* w : m_aSectionControls) w->Enable(on);
  // Apply is enabled as its command's rule says.
  if (wxWindow* apply = FindWindow(CompareId(ID_COMPARE_APPLY)))
    apply->Enable(tcDialogCommands::EnabledOn(this, "compare.apply_sections"));
}

void CDlgCompare::UpdatePreview() {
  wxBusyCursor wait;
  m_sPreviewPage = tBuildComparePreviewPage(*m_pSession);
  if (m_pHtml) m_pHtml->SetPage8(m_sPreviewPage);
}

// ---------------------------------------------------------------- events

void CDlgCompare::OnIdle(wxIdleEvent& e) {
  // Does the work that other methods put off. The selection test compares counts, so it catches
  // changes for which no event came; an exchange of one row for another leaves the count as it was
  // and is left to the select events.
  e.Skip();
  // Whatever way the rows were selected, the title and the buttons count
  // the rows shown selected.
  if (m_pList && !m_bSelectingAll && !m_bSyncing &&
      m_pList->GetSelectedItemCount() != (int)m_pSession->GetSelection().size()) {
    SyncSelectionFromList();
    UpdateButtonStates();
    UpdateTitle();
  }
  // A batch of row changes refreshes the buttons once.
  if (m_bButtonsStale) UpdateButtonStates();
  // The session's parts, such as the unit actions, set this flag as they change the document.
  // However many changes a batch makes, the page is built when the program next falls idle.
  if (m_pSession->m_bPreviewStale) {
    kwLog(L"OnIdle:UpdatePreview");
    UpdatePreview();
  }
}

void CDlgCompare::OnSize(wxSizeEvent& e) {
  // Lets the dialog's own handler run too; without it the sizer would not lay the controls out to
  // the new size.
  e.Skip();
  SizeColumns();
}

// The event isn't skipped, so the dialog destroys itself here. The owner's callback comes first,
// while the dialog is still whole.
void CDlgCompare::OnClose(wxCloseEvent&) {
  kwLog(L"DlgCompare::OnClose()");
  if (m_OnClose) m_OnClose();
  Destroy();
}

// Brings the session's selection into line with the list and keeps the order in which rows were
// chosen. With B and C selected in the session and A and C in the list, B is dropped and A goes
// last, giving C, A.
void CDlgCompare::SyncSelectionFromList() {
  std::set<tsCompareItem*> selected;
  std::vector<tsCompareItem*> inRowOrder;
  for (long r = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
       r = m_pList->GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    if (tsCompareItem* item = m_pSession->GetRowItem((int)r)) {
      selected.insert(item);
      inRowOrder.push_back(item);
    }
  // A copy, because Deselect changes the session's own selection while the loop runs.
  const std::vector<tsCompareItem*> before = m_pSession->GetSelection();
  for (tsCompareItem* item : before)
    if (!selected.count(item)) m_pSession->Deselect(item);
  for (tsCompareItem* item : inRowOrder) m_pSession->Select(item);  // new ones go last
}

void CDlgCompare::OnListSelect(wxListEvent& e) {
  if (m_bSyncing) return;
  kwLogN(L"CMP:");
  kwLog(L"ListSel(%d,%d)", (int)e.GetIndex(), m_pList->GetSelectedItemCount());
  SyncSelectionFromList();
  // While everything is being selected the buttons, the title and the jump wait, or they would be
  // redone for each row.
  if (m_bSelectingAll) return;
  UpdateButtonStates();
  UpdateTitle();
  // Done for a selected row alone; a row deselected or merely focused doesn't make the session
  // jump.
  m_pSession->JumpToLeftEntry(m_pSession->GetRowItem((int)e.GetIndex()));
}

void CDlgCompare::OnListFocus(wxListEvent& e) {
  e.Skip();
  if (m_bSyncing || m_bSelectingAll) return;
  SyncSelectionFromList();
  UpdateButtonStates();
  UpdateTitle();
}

void CDlgCompare::OnListDeselect(wxListEvent& e) {
  if (m_bSyncing) return;
  kwLogN(L"CMP:");
  kwLog(L"Desel:%d,%d", (int)e.GetIndex(), m_pList->GetSelectedItemCount());
  SyncSelectionFromList();
  UpdateButtonStates();
  UpdateTitle();
}

// Selects the rows in the session first and then marks them in the list in one pass. The
// auto-select setting is held off meanwhile and put back afterwards, so no return may be added in
// between.
void CDlgCompare::SelectAll() {
  const bool autoSelect = m_pSession->m_Settings.bAutoSelect;
  m_pSession->m_Settings.bAutoSelect = false;
  m_bSelectingAll = true;
  for (int r = 0; r < m_pSession->GetNumRows(); ++r) m_pSession->Select(m_pSession->GetRowItem(r));
  ApplySelectionToList();
  m_bSelectingAll = false;
  m_pSession->m_Settings.bAutoSelect = autoSelect;
  UpdateButtonStates();
  UpdateTitle();
}

// Replaces the selection, in the order given. It must be written to the list too, since the row
// actions read it back from there.
void CDlgCompare::SelectRows(const std::vector<int>& rows) {
  m_pSession->ClearSelection();
  for (int r : rows) m_pSession->Select(m_pSession->GetRowItem(r));
  ApplySelectionToList();
  UpdateButtonStates();
  UpdateTitle();
}

// Asks nothing: the question belongs to RunDialogAction. The ignored fields are fetched from the
// restrictions page first, as for a single merge.
void CDlgCompare::RunBatchMerge(const tsBatchMergeOptions& options) {
  m_pSession->m_aIgnoreFields = m_pRestrict->GetIgnoredFields();
  tcProgressDialog progress;
  const tsBatchMergeResult r = m_pSession->DoBatchMerge(options, progress);
  progress.Update(100);
  if (r.bCancelled && !NoUser()) tMessageBox(Tr("MERGE_BATCH_CANCELLED"), Tr("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION, this);
  UpdateTitle();
  tMessageBox(tBatchSummaryText(r), Tr("MERGE_BATCH_SUMMARY"), tMB_ICON_INFORMATION, this);
}

// A given path skips the chooser, which lets a report be saved without a question. False means
// that the chooser was cancelled or the report wasn't saved.
bool CDlgCompare::SaveHTMLReport(const std::wstring& defaultName, bool all, const std::wstring& given) {
  std::wstring path = given;
  if (path.empty()) {
    const std::wstring wildcard = Tr("FILETYPE_HTML") + L" (*.html;*.htm)|*.html;*.htm|" +
                                  Tr("FILETYPE_ALL") + L" (*.*)|*.*";
    path = tFileChoosers().SaveFile(Tr("DLG_FILE_SELECTOUTPUTFILE"), L"", defaultName, wildcard, this);
  }
  if (path.empty()) return false;
  std::wstring leftSource;
  if (tcIO* io = tDocumentIO(m_pSession->m_pDocLeft)) leftSource = io->GetDatasource();
  tcProgressDialog progress;
  progress.Init(Tr("MERGE_GENERATING_REPORT"), Tr("MERGE_GENERATING_REPORT"), 100, 7);
  std::wstring error;
  const bool ok = tSaveCompareReport(*m_pSession, path, all, leftSource, &progress, error, m_pSession->Reporter());
  // A user who cancelled knows why there is no report, so just real failures are told.
  if (!ok && !progress.IsCancelled()) {
    kwLog(L"Compare report: %ls", error.c_str());
    tMessageBox(tCouldNotSaveText(path, error), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, this);
  }
  return ok;
}

bool CDlgCompare::OnPreviewLink(const wchar_t* link) {
  const std::wstring l = link ? link : L"";
  kwLogN(L"CMP:");
  kwLog(L"%ls", l.c_str());
  if (l.rfind(L"http://", 0) == 0 || l.rfind(L"https://", 0) == 0) {
    tShellExecute(l);
    return true;
  }
  return false;
}

// Both documents are used without a test, since the command's rule holds it back until the second
// one is there; a direct caller has to see to that. The two merges ask first unless no user is
// present, and comparing asks nothing.
void CDlgCompare::RunStructureCommand(const std::wstring& name) {
  tcMergeDTD merge(m_pSession->Reporter());
  tcDocument* left = m_pSession->m_pDocLeft;
  tcDocument* right = m_pSession->GetRight();
  if (name == L"mergedtd") {
    if (!NoUser() && !tAskYesNo(Tr("MERGE_DTD_BACKUP_FIRST"),
                                Tr("MESSAGETITLE_CONFIRM"), this))
      return;
    merge.DoMergeDTD(left, right);
  } else if (name == L"comparedtd") {
    merge.DoCompareDTD(left, right);
  } else if (name == L"mergeusers") {
    if (!NoUser() && !tAskYesNo(Tr("MERGE_USERS_ASK"),
                                Tr("MESSAGETITLE_CONFIRM"), this))
      return;
    merge.DoMergeUsers(left, right);
  }
}

// Works on the part of the selection that can be deleted, which may be smaller than what is
// selected. The question tells the user about the rest.
void CDlgCompare::DeleteSelected() {
  tcCompareSession& s = *m_pSession;
  const std::vector<tsCompareItem*> deletable = s.DeletableSelection();
  if (deletable.empty()) return;
  const size_t selected = s.GetSelection().size();
  // Tests the number selected, not the number deletable: with two entries selected of which one
  // can go, the question below is asked, so that the other one is mentioned.
  if (selected == 1 && !s.ComparesUnits()) {
    // One entry: the document window asks about it by its name.
    s.DoDeleteLeft(deletable[0]);
    return;
  }
  // Units are asked about here, one by its label.
  const std::wstring count = std::to_wstring(deletable.size());
  std::wstring question = !s.ComparesUnits()       ? loc::TrFill("MERGE_DELETE_ENTRIES", {count})
                          : deletable.size() == 1 ? loc::TrFill("MERGE_DELETE_UNIT", {s.GetCellText(deletable[0], 0)})
                                                  : loc::TrFill("MERGE_DELETE_UNITS", {count});
  // With 5 rows selected and 3 deletable, the question names 3 and this paragraph the other 2.
  if (deletable.size() < selected)
    question += L"\n\n" + loc::TrFill(s.ComparesUnits() ? "MERGE_DELETE_OTHERS_UNITS" : "MERGE_DELETE_OTHERS_ENTRIES",
                                       {std::to_wstring(selected - deletable.size())});
  if (tMessages().Ask(question, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | tMB_ICON_QUESTION, this) !=
      wxYES)
    return;
  s.DeleteLeftEntries(deletable, true);
}

// Settles whether selected items that already have a twin here are added again, then leaves the
// adding to the session. With no twins there is no question.
void CDlgCompare::AddSelected() {
  tcCompareSession& s = *m_pSession;
  const int selected = (int)s.GetSelection().size();
  const int twins = s.SelectedTwins();
  bool twinsToo = true;
  // Where nothing can be added, the session says why without a question.
  if (twins > 0 && !s.EntriesAreWholeFiles()) {
    // Adding an entry that is already here makes a second copy of it.
    std::wstring question;
    long style = wxYES_NO | wxNO_DEFAULT | tMB_ICON_QUESTION;
    if (twins == selected) {
      question = twins == 1 ? Tr("MERGE_ADD_TWIN") : loc::TrFill("MERGE_ADD_TWINS", {std::to_wstring(twins)});
    } else {
      question = loc::TrFill(twins == 1 ? "MERGE_ADD_TWIN_TOO" : "MERGE_ADD_TWINS_TOO",
                             {std::to_wstring(twins), std::to_wstring(selected), std::to_wstring(selected - twins)});
      // Cancel is needed just for a mixed selection. With 5 selected and 2 twins, Yes goes on with
      // all 5, No with the other 3, and Cancel with none.
      style |= wxCANCEL;
    }
    const int answer = tMessages().Ask(question, Tr("MESSAGETITLE_CONFIRM"), style, this);
    // Where the whole selection is twins, No leaves nothing to add and ends here as Cancel does.
    if (answer == wxCANCEL || (answer != wxYES && twins == selected)) return;
    twinsToo = answer == wxYES;
  }
  s.AddSelected(twinsToo);
  UpdateTitle();
}

void CDlgCompare::OnButton(wxCommandEvent& e) {
  tcDebugInfo scope("CmpCmd");
  // The rows the user sees selected are the ones acted on.
  if (m_pList) SyncSelectionFromList();
  // Index turns the window id back into its ID_COMPARE_ value, which the cases need, as the ids
  // themselves aren't constants.
  switch (CompareControlIds().Index(e.GetId())) {
    case ID_COMPARE_DELETE:
    case ID_COMPARE_ADD:
    case ID_COMPARE_MERGE:
    case ID_COMPARE_REPLACE:
      // The actions on the rows are the dialog's commands.
      RunRowCommand(CompareControlIds().Index(e.GetId()));
      break;
    case ID_COMPARE_TAG:
      // Tagging is the dialog's command.
      RunDialogCommand("compare.tag_all");
      break;
    case ID_COMPARE_REPORT_FULL: RunDialogCommand("compare.save_report"); break;
    case ID_COMPARE_REPORT_SHOWN: RunDialogCommand("compare.save_report_shown"); break;
    case ID_COMPARE_APPLY: RunDialogCommand("compare.apply_sections"); break;
    case ID_COMPARE_SELECTALL:
      // Selecting all (the button, Ctrl+A) is the dialog's command.
      RunDialogCommand("compare.select_all");
      break;
    case ID_COMPARE_SCRIPT:
      RunDialogCommand("compare.run_script");
      break;
    default:
      // Buttons not handled here are passed on, so the dialog's standard handling still sees them.
      e.Skip();
  }
}

// Takes the show flags and the options together. The show flags change which rows are listed and
// so rebuild the list; the other options are stored without that.
void CDlgCompare::OnCheck(wxCommandEvent& e) {
  tsCompareSettings& st = m_pSession->m_Settings;
  const bool on = e.IsChecked();
  bool rebuild = false;
  switch (CompareControlIds().Index(e.GetId())) {
    case ID_COMPARE_SHOW_ONLYLEFT: st.bShowOnlyInCurrent = on, rebuild = true; break;
    case ID_COMPARE_SHOW_ONLYRIGHT: st.bShowOnlyInOther = on, rebuild = true; break;
    case ID_COMPARE_SHOW_DIFFERENT: st.bShowDifferent = on, rebuild = true; break;
    case ID_COMPARE_SHOW_NEWER: st.bShowDifferentNewer = on, rebuild = true; break;
    case ID_COMPARE_SHOW_SAME: st.bShowSame = on, rebuild = true; break;
    case ID_COMPARE_SAMEID: st.bSameID = on; break;
    case ID_COMPARE_AUTOSELECT: st.bAutoSelect = on; break;
    case ID_COMPARE_DIFFCOUNTS: st.bDiffCounts = on; break;
    case ID_COMPARE_STRICT: {
      wxBusyCursor wait;
      m_pSession->SetAttrTypesStrict(on, tPreferenceStore());
      // Returns before the save below, because the session is handed the preference store for this
      // setting, while the view flags go to the application's settings.
      return;
    }
    default: return;
  }
  wxBusyCursor wait;
  tSaveCompareViewFlags(st, tApp()->Settings());
  if (rebuild) m_pSession->UpdateList();
}

// Notes the choice as pending and compares nothing; ApplySections does that later. The side that
// wasn't clicked keeps its pending section, and a negative index counts as the first row.
void CDlgCompare::OnSectionSelected(wxListEvent& e) {
  tcCompareSession& s = *m_pSession;
  const int row = std::max(0, (int)e.GetIndex());
  if (e.GetEventObject() == m_pSectionsLeft)
    s.SetPendingSections(row, s.m_nPendingSectionRight);
  else
    s.SetPendingSections(s.m_nPendingSectionLeft, row);
  UpdateSectionControls();
}

// ---------------------------------------------------------------- batch page

CBatchMerge::CBatchMerge(wxWindow* parent, CDlgCompare* dialog) : wxPanel(parent), m_pDialog(dialog) {}

// Without a document no control is made, so m_apBoxes and m_pRun are not to be used then.
void CBatchMerge::Init(tcDocument* doc) {
  if (!doc) {
    kwLog(L"pDoc!=NULL");
    return;
  }
  wxBoxSizer* v = new wxBoxSizer(wxVERTICAL);
  // The order of the entries counts: OnCheck reaches the three pair rules as m_apBoxes[2] to [4].
  // The ids must also stay within the range bound below.
  const struct {
    int id;
    const char* key;
    bool value;
  } boxes[] = {{CompareId(ID_COMPARE_BATCH_SELECTION), "MERGE_SELECTION", m_Options.bSelectionOnly},
               {CompareId(ID_COMPARE_BATCH_ADDALL), "MERGE_ADDALL", m_Options.bAddAll},
               {CompareId(ID_COMPARE_BATCH_REPLACEALWAYS), "MERGE_REPLACEALL_ALWAYS", m_Options.bReplaceAlways},
               {CompareId(ID_COMPARE_BATCH_REPLACENEWER), "MERGE_REPLACEALL", m_Options.bReplaceNewer},
               {CompareId(ID_COMPARE_BATCH_MERGEALL), "MERGE_MERGEALL", m_Options.bMergeAll}};
  for (int i = 0; i < 5; ++i) {
    m_apBoxes[i] = new wxCheckBox(this, boxes[i].id, Tr(boxes[i].key));
    m_apBoxes[i]->SetValue(boxes[i].value);
    v->Add(m_apBoxes[i], 0, wxEXPAND | wxALL, 2);
    if (i == 0) v->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 4);
  }
  // Enabled as its command's rule says (CDlgCompare::UpdateButtonStates).
  m_pRun = new wxButton(this, CompareId(ID_COMPARE_BATCH_RUN), Tr("MERGE_DOBATCHMERGE"));
  m_pRun->Enable(false);
  v->Add(m_pRun, 0, wxALL, 2);
  v->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 4);
  v->Add(new wxStaticText(this, wxID_ANY, Tr("MERGE_SCRIPT2")), 0, wxALL, 2);
  // Not bound on this page: the click travels up through the parent windows to the dialog, which
  // has OnButton bound for this id.
  v->Add(new wxButton(this, CompareId(ID_COMPARE_SCRIPT), Tr("MERGE_SCRIPT")), 0, wxALL, 2);
  SetSizer(v);
  Bind(wxEVT_CHECKBOX, &CBatchMerge::OnCheck, this, CompareId(ID_COMPARE_BATCH_SELECTION), CompareId(ID_COMPARE_BATCH_MERGEALL));
  m_pRun->Bind(wxEVT_BUTTON, &CBatchMerge::OnRun, this);
}

// The first two options stand alone and return at once. The other three are set through
// tSetBatchPairRule, where ticking one may change the others, so their boxes are then set from the
// options.
void CBatchMerge::OnCheck(wxCommandEvent& e) {
  const bool on = e.IsChecked();
  switch (CompareControlIds().Index(e.GetId())) {
    case ID_COMPARE_BATCH_SELECTION: m_Options.bSelectionOnly = on; return;
    case ID_COMPARE_BATCH_ADDALL: m_Options.bAddAll = on; return;
    case ID_COMPARE_BATCH_REPLACEALWAYS: tSetBatchPairRule(m_Options, 0, on); break;
    case ID_COMPARE_BATCH_REPLACENEWER: tSetBatchPairRule(m_Options, 1, on); break;
    case ID_COMPARE_BATCH_MERGEALL: tSetBatchPairRule(m_Options, 2, on); break;
    default: return;
  }
  // SetValue raises no check box event in wxWidgets, so this doesn't call OnCheck again.
  m_apBoxes[2]->SetValue(m_Options.bReplaceAlways);
  m_apBoxes[3]->SetValue(m_Options.bReplaceNewer);
  m_apBoxes[4]->SetValue(m_Options.bMergeAll);
}

void CBatchMerge::OnRun(wxCommandEvent&) { m_pDialog->RunDialogCommand("compare.batch_merge"); }

// ---------------------------------------------------------------- restrictions page

CRestrict::CRestrict(wxWindow* parent, CDlgCompare* dialog, tcDocument* left) : wxPanel(parent), m_pDialog(dialog) {
  wxBoxSizer* h = new wxBoxSizer(wxHORIZONTAL);
  m_pFields = new CFieldList(left, false, true, this, CompareId(ID_COMPARE_RESTRICT_FIELDS), false);
  h->Add(m_pFields, 1, wxEXPAND | wxALL, 2);
  wxBoxSizer* v = new wxBoxSizer(wxVERTICAL);
  // The note wraps at the column's width: on one line it asked for some
  // 1700 pixels in English, wider than the screen.
  v->Add(tWrappingText(this, Tr("MERGE_RESTRICT_NOTE"), wxBORDER_STATIC), 0, wxEXPAND | wxALL, 2);
  wxBoxSizer* pair = new wxBoxSizer(wxHORIZONTAL);
  // A list of the toolkit's own, framed as the lists beside it are: the
  // report list it was had no frame, and empty it showed nothing of where
  // it lay. Long names scroll.
  m_pAttrs = new wxListBox(this, CompareId(ID_COMPARE_RESTRICT_ATTRS), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxLB_SINGLE | wxLB_HSCROLL);
  // Without a least width of its own the list asks for the width of its
  // longest name, and the page's columns, which share its width equally,
  // each as much: the page stood wider than a small screen.
  m_pAttrs->SetMinSize(wxSize(24 * GetCharWidth(), -1));
  m_pValues = new wxCheckListBox(this, CompareId(ID_COMPARE_RESTRICT_VALUES));
  // Both lists keep their bars in sight, as the compare list does.
  tKeepScrollBarsInSight(m_pAttrs);
  tKeepScrollBarsInSight(m_pValues);
  pair->Add(m_pAttrs, 1, wxEXPAND | wxALL, 2);
  pair->Add(m_pValues, 1, wxEXPAND | wxALL, 2);
  v->Add(pair, 1, wxEXPAND);
  h->Add(v, 1, wxEXPAND);
  SetSizer(h);
  // Fires for the user's choices; a selection made by code raises no event, so FillListAttributes
  // calls ShowValuesOf itself.
  m_pAttrs->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { ShowValuesOf(e.GetSelection()); });
  m_pValues->Bind(wxEVT_CHECKLISTBOX, &CRestrict::OnValueToggled, this);
}

// Keeps the attributes in m_apOffered in the order of the list's rows, as a row number is later
// used as the index. The list must therefore stay unsorted. Called again, it starts over with the
// first attribute.
void CRestrict::FillListAttributes() {
  m_apOffered = m_pDialog->GetSession().GetOfferedListAttributes();
  m_pAttrs->Clear();
  for (const tcAttribute* a : m_apOffered)
    m_pAttrs->Append((a->GetElement() ? a->GetElement()->GetName() : std::wstring()) + L"::" + a->GetName());
  // The first chosen, its values beside it.
  if (!m_apOffered.empty()) m_pAttrs->SetSelection(0);
  ShowValuesOf(m_apOffered.empty() ? -1 : 0);
}

// Collects the fields the user has unticked. Ticked ones, those without an element and text items
// are passed over. An attribute id of 0 stands for the element itself: element 12 alone gives {12,
// 0}, its attribute 7 gives {12, 7}.
std::vector<tcCloneContext::tcField> CRestrict::GetIgnoredFields() const {
  std::vector<tcCloneContext::tcField> out;
  for (const tsFieldListItem& f : m_pFields->GetFields()) {
    if (f.bTicked || !f.pElement || f.nKind == FIELDLIST_TEXT) continue;
    out.push_back({f.pElement->GetID(), f.pAttribute ? f.pAttribute->GetID() : 0u});
  }
  return out;
}

// The row is stored before it is tested, so that after -1 or a row out of range OnValueToggled
// finds no attribute and does nothing.
void CRestrict::ShowValuesOf(int row) {
  m_nSelectedAttr = row;
  kwLogN(L"CMP:");
  kwLog(L"CRestrict::ShowValuesOf(%d)", m_nSelectedAttr);
  m_pValues->Clear();
  if (m_nSelectedAttr < 0 || m_nSelectedAttr >= (int)m_apOffered.size()) return;
  const tcAttribute* a = m_apOffered[m_nSelectedAttr];
  const tcAttrList* list = a->GetList();
  if (!list) return;
  // Each value ticked where it is a condition already: chosen again, an
  // attribute showed its values unticked, the conditions still on.
  const auto& conditions = m_pDialog->GetSession().m_aConditions;
  for (const tcListItem& item : list->GetItems()) {
    // Each value is appended in the order of the attribute's own list, so a row's number is also
    // its index there, which OnValueToggled counts on.
    const int row = m_pValues->Append(item.sText);
    if (std::find(conditions.begin(), conditions.end(), std::make_pair(a, item.nID)) != conditions.end())
      m_pValues->Check(row);
  }
}

// By the time the event comes the box has its new state, so IsChecked says whether the value
// becomes a condition or ceases to be one.
void CRestrict::OnValueToggled(wxCommandEvent& e) {
  if (m_nSelectedAttr < 0 || m_nSelectedAttr >= (int)m_apOffered.size()) return;
  const tcAttribute* a = m_apOffered[m_nSelectedAttr];
  const tcAttrList* list = a->GetList();
  const int i = e.GetInt();
  if (!list || i < 0 || i >= list->GetNumItems()) return;
  m_pDialog->GetSession().SetCondition(a, list->GetItems()[i].nID, m_pValues->IsChecked(i));
}

// Made once, at first use, and kept while the program runs, so the ids stay the same from one
// dialog to the next. ID_COMPARE_COUNT sets how many there are.
const CControlIds& CompareControlIds() {
  static const CControlIds ids(ID_COMPARE_COUNT);
  return ids;
}
