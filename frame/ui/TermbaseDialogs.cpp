/*
 * Builds the dialogs for a termbase's properties and a document's users, and adds languages to an
 * existing termbase. The properties panels edit the dialog's own copy, which reaches the caller on
 * OK; the users dialog has no such copy, and its commands change the document at once. User
 * buttons and switches go through registered commands, so a click and a script pass the same
 * permission checks before a handler runs. List rows double as indexes into the language, field,
 * right and user collections, so both sides must change together. After a change the controls are
 * filled again from the data, not from what was clicked.
 */
#include "frame/ui/TermbaseDialogs.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/gdicmn.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "app/InterfaceFonts.h"
#include "common/Services.h"
#include "app/Privileges.h"
#include "common/DialogCommands.h"
#include "common/DocumentHelpers.h"
#include "storage/ODBC.h"
#include "common/Privileges.h"
#include "common/TextInput.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/PanelLangSelector.h"
#include "common/ui/TextCtrl.h"
#include "common/ui/TextInputDialogs.h"
#include "common/ui/ViewSourceDialog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Files.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Users.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "frame/Authentication.h"
#include "frame/DocumentName.h"
#include "frame/ui/FrameServices.h"
#include "frame/ui/FrameWindow.h"
#include "frame/Termbase.h"
#include "common/ui/PropertiesDialogs.h"
#include <wx/utils.h>

namespace {
using loc::Tr;

// A localisation key's text without a trailing ":" (column titles).
std::wstring Column(const char* key) {
  // One colon is dropped at most: "Name:" becomes "Name", "Name::" would become "Name:". The empty
  // test has to come first, since back() on an empty string is undefined.
  std::wstring t = Tr(key);
  if (!t.empty() && t.back() == L':') t.pop_back();
  return t;
}

// Gives the button its picture from the data folder's images, when there.
void ButtonImage(wxButton* button, const std::wstring& relative) {
  const std::wstring path = g_AppFolders.sAppDataPath + relative;
  // A missing data folder or file leaves the button with its label alone. Testing for the file
  // first also keeps wxWidgets from reporting a failed load for a picture that is merely absent.
  if (g_AppFolders.sAppDataPath.empty() || !tFileExists(path)) return;
  wxBitmap bitmap(wxString(path), wxBITMAP_TYPE_PNG);
  if (bitmap.IsOk()) button->SetBitmap(bitmap);
}

bool StressTestRunning() { return tIsStressTestRunning(); }

void Inform(const std::wstring& text, wxWindow* parent) {
  tMessageBox(text, Tr("MESSAGETITLE_INFO"), wxOK, parent);
}

bool Confirm(const std::wstring& text, wxWindow* parent) {
  // No is the preselected answer, and whatever comes back other than wxYES counts as a refusal, so
  // a dialog that is dismissed changes nothing.
  return tMessages().Ask(text, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT, parent) == wxYES;
}

// Handles both texts of a field because the password loops copy the typed result into the default
// before asking again, so after one retry the password stands in both places.
void WipeField(tcTextInputField& f) {
  std::wstring a = f.m_sResult.ToStdWstring(), b = f.m_sDefault.ToStdWstring();
  tWipeText(a);
  tWipeText(b);
  f.m_sResult = a;
  f.m_sDefault = b;
}

// The user list's name and full name columns as wide as their longest text
// (within a limit), never narrower than they start: the users of one
// organisation often share the start of their names ("translator.agency-1",
// "translator.agency-2"), and names cut at their common start look alike.
void FitUserNameColumns(wxListCtrl* list) {
  // The widths the two columns are created with in CUsers::Init; keep them in step with the
  // InsertColumn calls there.
  const int starting[] = {100, 140};
  for (int c = 0; c < 2; ++c) {
    int width = starting[c];
    // The 24 pixels are margin around the text. A widest name of 200 pixels gives a column of 224,
    // one of 50 gives 74 and so stays at the starting 100, and one of 400 gives 424, which the
    // limit below cuts to 320.
    for (long i = 0; i < list->GetItemCount(); ++i)
      width = std::max(width, list->GetTextExtent(list->GetItemText(i, c)).x + 24);
    list->SetColumnWidth(c, std::min(width, 320));
  }
}
}  // namespace

// ---------------------------------------------------------------- CPanelBasic

CPanelBasic::CPanelBasic(tsTermbaseProperties& props, wxWindow* parent) : wxPanel(parent, wxID_ANY), m_Props(props) {
  // Lays out one label and one text field per property. The table's offsets tie everything
  // together: the control id, the key in m_Fields and the string chosen by Target all come from
  // the same offset.
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);
  column->Add(new wxStaticText(this, wxID_ANY, Tr("TERMBASE_OPTIONAL_PROPERTIES")), 0, wxALL, 2);
  auto* grid = new wxFlexGridSizer(5, 2, 2, 2);
  grid->AddGrowableCol(1);
  const std::pair<int, const char*> rows[] = {{ID_TERMPROPS_NAME, "PROPERTIES_NAME"},
                                              {ID_TERMPROPS_DESCRIPTION, "PROPERTIES_DESCRIPTION"},
                                              {ID_TERMPROPS_COPYRIGHT, "PROPERTIES_COPYRIGHT"},
                                              {ID_TERMPROPS_URL, "PROPERTIES_URL"},
                                              {ID_TERMPROPS_SOUNDPATH, "PROPERTIES_SOUND_PATH"}};
  for (const auto& row : rows) {
    grid->Add(new wxStaticText(this, wxID_ANY, wxString(Tr(row.second))), 0, wxALIGN_CENTER_VERTICAL);
    // The field gets its starting text here, before OnText is bound below, so filling the form
    // does not write back into the properties.
    auto* field = new CTextCtrl(this, TermPropsId(row.first), false, wxString(*Target(row.first)), UI_ID_DEFAULT,
                                wxDefaultPosition, wxDefaultSize, false, false, nullptr, 0);
    grid->Add(field, 1, wxEXPAND);
    m_Fields[row.first] = field;
    // Bound on the panel by control id: text events are command events and travel up from the
    // field to its parent.
    Bind(wxEVT_TEXT, &CPanelBasic::OnText, this, TermPropsId(row.first));
  }
  column->Add(grid, 1, wxEXPAND | wxALL, 4);
  SetSizer(column);
}

CPanelBasic::~CPanelBasic() = default;

// Null for an offset that has no field; OnText relies on this to ignore events from other
// controls.
wxTextCtrl* CPanelBasic::GetField(int offset) const {
  auto it = m_Fields.find(offset);
  return it == m_Fields.end() ? nullptr : it->second;
}

// Maps an offset to the string it edits. The default case stands for the sound path, so an unknown
// offset would also land there; callers must pass an offset known to have a field.
std::wstring* CPanelBasic::Target(int offset) {
  switch (offset) {
    case ID_TERMPROPS_NAME:
      return &m_Props.m_sName;
    case ID_TERMPROPS_DESCRIPTION:
      return &m_Props.m_sDescription;
    case ID_TERMPROPS_COPYRIGHT:
      return &m_Props.m_sCopyright;
    case ID_TERMPROPS_URL:
      return &m_Props.m_sURL;
    default:
      return &m_Props.m_sSoundPath;
  }
}

void CPanelBasic::OnText(wxCommandEvent& e) {
  // Turns the control id back into its offset, the reverse of TermPropsId. The GetField test keeps
  // an id without a field from reaching Target's default case and overwriting the sound path.
  const int offset = TermPropsControlIds().Index(e.GetId());
  if (wxTextCtrl* field = GetField(offset)) *Target(offset) = field->GetValue().ToStdWstring();
}

// ---------------------------------------------------------------- CPanelLanguages

CPanelLanguages::CPanelLanguages(tsTermbaseProperties& props, wxWindow* parent)
    : wxPanel(parent, wxID_ANY), m_Props(props) {
  // Two rows of three columns: headings above, then the language list, its buttons and the field
  // checklist. Growth goes to the second row, so the headings keep their height.
  auto* grid = new wxFlexGridSizer(2, 3, 2, 2);
  grid->AddGrowableRow(1);
  for (int c = 0; c < 3; ++c) grid->AddGrowableCol(c);
  grid->Add(new wxStaticText(this, wxID_ANY, Tr("TERMBASE_LANGUAGES") + L":"));
  grid->Add(new wxStaticText(this, wxID_ANY, ""));
  grid->Add(new wxStaticText(this, wxID_ANY, Tr("TERMBASE_PER_TERM_FIELDS")));

  m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(180, 120), wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pList);
  m_pList->SetFont(tMakeInterfaceFont(UI_ID_DEFAULT));
  m_pList->InsertColumn(0, Tr("TERMBASE_LANGUAGES"), wxLIST_FORMAT_LEFT, 115);
  m_pList->InsertColumn(1, Tr("TERMBASE_LANGUAGE_CODE"), wxLIST_FORMAT_LEFT, 60);
  // Row i shows m_aLanguages[i]. Adding, moving and removing keep to this, because the selected
  // row numbers are handed straight to the functions that change the vector.
  for (long i = 0; i < (long)m_Props.m_aLanguages.size(); ++i) {
    m_pList->InsertItem(i, "");
    FillRow(i);
  }
  grid->Add(m_pList, 1, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  auto* add = new wxButton(this, wxID_ANY, Tr("TERMBASE_ADD_LANGUAGE"));
  m_pRemove = new wxButton(this, wxID_ANY, Tr("TERMBASE_REMOVE_LANGUAGE"));
  m_pUp = new wxButton(this, wxID_ANY, Tr("TERMBASE_MOVE_UP"));
  m_pDown = new wxButton(this, wxID_ANY, Tr("TERMBASE_MOVE_DOWN"));
  const std::pair<wxButton*, const wchar_t*> named[] = {
      {add, L"add"}, {m_pRemove, L"remove"}, {m_pUp, L"move_up"}, {m_pDown, L"move_down"}};
  // In the same order as the buttons in named; the loop pairs the two arrays by index, so a button
  // added to one needs an entry in the other and a new loop limit.
  const wchar_t* images[] = {L"Images/Menu/NewEntry.png", L"Images/Menu/Dustbin.png", L"Images/Menu/Up.png",
                             L"Images/Menu/Down.png"};
  for (size_t i = 0; i < 4; ++i) {
    m_Controls.AddControl(named[i].second, named[i].first, named[i].first->GetId());
    ButtonImage(named[i].first, images[i]);
    buttons->Add(named[i].first, 0, wxEXPAND | wxBOTTOM, 2);
  }
  grid->Add(buttons, 0, wxEXPAND);

  m_pFields = new wxCheckListBox(this, wxID_ANY);
  // Entries go in by field order, since OnFields takes the index of a ticked box as an index into
  // m_aFields.
  for (size_t i = 0; i < m_Props.m_aFields.size(); ++i) {
    m_pFields->Append(wxString(m_Props.m_aFields[i].m_sName));
    m_pFields->Check((unsigned)i, m_Props.m_aFields[i].m_bSelected);
  }
  m_Controls.AddControl(L"list_fields", m_pFields, m_pFields->GetId());
  m_Tooltips[L"list_fields"] = Tr("TERMBASE_PER_TERM_FIELDS2");
  // Tooltips are attached by control name, so the controls must have been added to m_Controls by
  // now; a name with no control is passed over.
  for (const auto& tip : m_Tooltips)
    if (wxWindow* w = m_Controls.GetControl(tip.first)) w->SetToolTip(wxString(tip.second));
  grid->Add(m_pFields, 1, wxEXPAND);
  SetSizer(grid);

  // Nothing is selected at the start, and these three act on a selected row. OnSelected brings
  // them back through UpdateButtons.
  m_pRemove->Disable();
  m_pUp->Disable();
  m_pDown->Disable();
  add->Bind(wxEVT_BUTTON, &CPanelLanguages::OnAdd, this);
  m_pRemove->Bind(wxEVT_BUTTON, &CPanelLanguages::OnRemove, this);
  m_pUp->Bind(wxEVT_BUTTON, &CPanelLanguages::OnUp, this);
  m_pDown->Bind(wxEVT_BUTTON, &CPanelLanguages::OnDown, this);
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CPanelLanguages::OnSelected, this);
  m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, &CPanelLanguages::OnDeselected, this);
  // A new list width changes the room for the name column. Skip lets the list do its own layout,
  // and CallAfter puts the fitting off until this event has been dealt with, so that FitColumns
  // reads the settled client width.
  m_pList->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    CallAfter([this] { FitColumns(); });
  });
  m_pFields->Bind(wxEVT_CHECKLISTBOX, &CPanelLanguages::OnFields, this);
}

CPanelLanguages::~CPanelLanguages() = default;

// Writes an existing row's two texts from the language at the same index. The row must have been
// inserted in the list already; the check here covers the vector alone.
void CPanelLanguages::FillRow(long row) {
  if (row < 0 || row >= (long)m_Props.m_aLanguages.size()) return;
  m_pList->SetItem(row, 0, wxString(m_Props.m_aLanguages[row].m_sName));
  m_pList->SetItem(row, 1, wxString(m_Props.m_aLanguages[row].m_sCode));
  FitColumns();
}

void CPanelLanguages::FitColumns() {
  // Each column as wide as its widest text (a region's name, "zh-Hans",
  // its header) and no narrower than it starts; the names take what the list has
  // to spare beside the codes, so that a long name is not cut while the
  // list shows room.
  const int pad = 16;
  // Starting widths, the same as in the constructor's InsertColumn calls.
  int name = 115, code = 60;
  int* widths[] = {&name, &code};
  for (int c = 0; c < 2; ++c) {
    wxListItem header;
    header.SetMask(wxLIST_MASK_TEXT);
    if (m_pList->GetColumn(c, header))
      *widths[c] = std::max(*widths[c], m_pList->GetTextExtent(header.GetText()).x + pad);
  }
  for (const tsTermbaseLanguage& l : m_Props.m_aLanguages) {
    name = std::max(name, m_pList->GetTextExtent(wxString(l.m_sName)).x + pad);
    code = std::max(code, m_pList->GetTextExtent(wxString(l.m_sCode)).x + pad);
  }
  // What is left once the codes have their width. With a client width of 200 and codes at 60, room
  // is 140, so a name column of 115 grows to 140. With a width of 170, room is 110 and the names
  // keep 115, leaving the list to scroll.
  const int room = m_pList->GetClientSize().x - code;
  if (room > name) name = room;
  // Widths are set just where they differ, so the many calls from FillRow and from size events
  // leave a list that already fits alone.
  if (m_pList->GetColumnWidth(0) != name) m_pList->SetColumnWidth(0, name);
  if (m_pList->GetColumnWidth(1) != code) m_pList->SetColumnWidth(1, code);
}

void CPanelLanguages::SelectRow(long row, bool on) {
  // The mask names both states, so turning a row off clears its selection and its focus together
  // and leaves its other states as they are.
  const long mask = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
  m_pList->SetItemState(row, on ? mask : 0, mask);
}

// Collects the selected rows from top to bottom. The search starts at -1, before the first row,
// and returns -1 when there is none left. RemoveSelectedLanguages depends on the ascending order.
void CPanelLanguages::GetSelectedLanguages(std::vector<int>& rows) const {
  rows.clear();
  for (long i = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = m_pList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back((int)i);
}

// Returns false, with the list untouched, when tTermbaseAddLanguage does not accept the language.
bool CPanelLanguages::AddLanguage(const std::wstring& name, const std::wstring& code) {
  if (!tTermbaseAddLanguage(m_Props, name, code)) return false;
  // The count before insertion is the index of the new last row. FillRow then reads the language
  // at that index, so this counts on new languages being appended to m_aLanguages.
  const long row = m_pList->GetItemCount();
  m_pList->InsertItem(row, "");
  FillRow(row);
  SelectRow(row, true);
  UpdateButtons();
  return true;
}

void CPanelLanguages::RemoveSelectedLanguages() {
  std::vector<int> rows;
  GetSelectedLanguages(rows);
  // Deleted from the bottom up, as each deletion shifts the rows below it: for rows 1 and 3,
  // removing 1 first would turn 3 into 2. The same row numbers then go to the properties, which
  // still hold the full vector.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_pList->DeleteItem(*it);
  tTermbaseRemoveLanguages(m_Props, rows);
  FitColumns();
  // The selection went with the deleted rows, so the buttons that need one are switched off.
  m_pRemove->Disable();
  m_pUp->Disable();
  m_pDown->Disable();
}

// Moves the one selected language by step, -1 for up and 1 for down. No selection, or a move that
// tTermbaseMoveLanguage turns down, leaves the list as it is.
void CPanelLanguages::MoveSelectedLanguage(int step) {
  std::vector<int> rows;
  GetSelectedLanguages(rows);
  if (rows.size() != 1 || !tTermbaseMoveLanguage(m_Props, rows[0], step)) return;
  // The languages have changed places in the vector, so rewriting the two rows concerned is
  // enough: for row 2 moved up, rows 2 and 1.
  FillRow(rows[0]);
  FillRow(rows[0] + step);
  // The old row is released before the new one is taken, so the selection follows the language and
  // the same button can be pressed again. UpdateButtons comes last, as a row that has reached an
  // end of the list may no longer move that way.
  SelectRow(rows[0], false);
  SelectRow(rows[0] + step, true);
  UpdateButtons();
}

void CPanelLanguages::UpdateButtons() {
  std::vector<int> rows;
  GetSelectedLanguages(rows);
  // The choice depends on both the selected rows and the number of rows, so this has to run again
  // after either changes.
  const tsLanguageButtons b = tTermbaseLanguageButtons(rows, m_pList->GetItemCount());
  m_pRemove->Enable(b.bRemove);
  m_pUp->Enable(b.bUp);
  m_pDown->Enable(b.bDown);
}

void CPanelLanguages::OnAdd(wxCommandEvent&) {
  std::wstring name, code;
  // A dialog that is cancelled leaves name and code unused, and AddLanguage is not reached.
  if (tService<tiFrameDialogs>().ChooseLanguage(this, name, code)) AddLanguage(name, code);
}

void CPanelLanguages::OnRemove(wxCommandEvent&) { RemoveSelectedLanguages(); }
void CPanelLanguages::OnUp(wxCommandEvent&) { MoveSelectedLanguage(-1); }
void CPanelLanguages::OnDown(wxCommandEvent&) { MoveSelectedLanguage(1); }

void CPanelLanguages::OnSelected(wxListEvent&) {
  kwLog(L"OnLanguagesItemSelected");
  UpdateButtons();
}

void CPanelLanguages::OnDeselected(wxListEvent&) {
  kwLog(L"OnLanguagesItemDeselected");
  // The list allows a single selection, so once its row is deselected there is nothing left for
  // these buttons to act on.
  m_pRemove->Disable();
  m_pUp->Disable();
  m_pDown->Disable();
}

void CPanelLanguages::OnFields(wxCommandEvent& e) {
  const int i = e.GetInt();
  kwLog(L"CPanelLanguages::OnFields: %d", i);
  // The tick is read back from the box instead of being flipped in the data, so the two cannot
  // drift apart. The range check keeps a stray index out of the vector.
  if (i >= 0 && i < (int)m_Props.m_aFields.size()) m_Props.m_aFields[i].m_bSelected = m_pFields->IsChecked(i);
}

// ---------------------------------------------------------------- CDlgTermProperties

CDlgTermProperties::CDlgTermProperties(const wxString& title, wxWindow* parent, const tsTermbaseProperties& props)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(590, 455),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_Props(props) {
  // Both panels are given the dialog's m_Props, a copy of the caller's properties, and edit that.
  // The caller's own stay untouched however the dialog ends.
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_pLanguages = new CPanelLanguages(m_Props, this);
  m_pBasic = new CPanelBasic(m_Props, this);
  column->Add(m_pLanguages, 1, wxEXPAND | wxALL, 1);
  column->Add(m_pBasic, 1, wxEXPAND | wxALL, 1);
  auto* ok = new wxButton(this, wxID_OK, wxString(Tr("DIALOG_OK")));
  auto* cancel = new wxButton(this, wxID_CANCEL, wxString(Tr("DIALOG_CANCEL")));
  ok->SetDefault();
  m_Controls.AddControl(L"ok", ok, wxID_OK);
  column->Add(tDialogButtonRow({ok, cancel}), 0, wxEXPAND | wxALL, 1);
  SetSizer(column);
  tFitToMinSize(this, 590, 455);
  CentreOnParent();
}

CDlgTermProperties::~CDlgTermProperties() = default;

// During a stress test no window is shown, since nobody would close it: test languages are added
// to the copy and the dialog reports OK, so callers go on as after a real confirmation.
int CDlgTermProperties::ShowModal() {
  if (StressTestRunning()) {
    tTermbaseAppendTestLanguages(m_Props);
    return wxID_OK;
  }
  return wxDialog::ShowModal();
}

// Returns true with props replaced after OK; after a cancel props keeps its old contents.
bool tRunTermbasePropertiesDialog(wxWindow* parent, tsTermbaseProperties& props) {
  CDlgTermProperties dialog(wxString(Tr("PROPERTIES_NEW_TITLE")), parent, props);
  if (dialog.ShowModal() != wxID_OK) return false;
  props = dialog.GetProperties();
  return true;
}

// ---------------------------------------------------------------- CUsers

namespace {

// The user buttons: each runs its command on the page that chose it (its
// button, a script's or the stress tester's run in its scope).
struct tsUsersButton {
  // Identifies the button in three places: it gives the control id through UsersId, the key in
  // m_Buttons and the case in RunButton.
  int offset;
  const char* label;
  const wchar_t* image;
  // The name the command is registered under, and the one a click runs; both read it from here, so
  // they cannot differ.
  const char* command;
};
// The order is that of the buttons from top to bottom. A new entry also needs a case in RunButton,
// otherwise its command runs and does nothing.
const tsUsersButton kUsersButtons[] = {
    {ID_USERS_ADD, "USERS_ADD", L"Images/UserAdd.png", "users.add"},
    {ID_USERS_EDIT, "USERS_EDIT", L"Images/UserEdit.png", "users.edit"},
    {ID_USERS_DELETE, "USERS_DELETE", L"Images/UserDelete.png", "users.delete"},
    {ID_USERS_PURGE, "USERS_PURGE", L"Images/UserPurge.png", "users.purge"},
    {ID_USERS_PASSWORD, "USERS_PASSWORD", L"Images/UserPassword.png", "users.password"}};

// Registers a command for each button and for All and None. Every command gets a label, a text
// saying why it is refused, and, through tOnDialog, a test for being enabled and the action on the
// page.
void DeclareUsersCommands(tcCommandDeclarations& d) {
  for (const tsUsersButton& b : kUsersButtons) {
    // Copied into a local so that the lambdas hold the value itself; they are called long after
    // this loop has ended.
    const int offset = b.offset;
    d.Add(b.command).Label(b.label).RefusedWith([offset](const tsCommandState& s, int) {
      // The command's target may be something other than a users page. The cast then yields null
      // and the reason given is empty.
      const CUsers* page = dynamic_cast<const CUsers*>(s.target);
      return page ? page->ButtonRefusal(offset) : std::wstring();
    });
    tOnDialog<CUsers>(
        d, [offset](const CUsers& p) { return p.ButtonEnabled(offset); }, [offset](CUsers& p) { p.RunButton(offset); });
  }
  // The rights list's All and None: every right of the selected user given
  // or taken at once.
  for (const bool all : {true, false}) {
    d.Add(all ? "users.privileges_all" : "users.privileges_none")
        .Label(all ? "USERS_PRIVILEGES_ALL" : "USERS_PRIVILEGES_NONE")
        .RefusedWith([](const tsCommandState& s, int) {
          const CUsers* page = dynamic_cast<const CUsers*>(s.target);
          return page ? page->ButtonRefusal(0) : std::wstring();
        });
    // Enabled by the same test as the rights list itself, so these commands and the single ticks
    // are available under the same conditions.
    tOnDialog<CUsers>(
        d, [](const CUsers& p) { return p.MayChangeSelectedRights(); },
        [all](CUsers& p) { all ? p.GiveAllRights() : p.TakeAllRights(); });
  }
}

// The commands come with the first users page and go with the last.
tcDialogCommands& UsersCommands() {
  static tcDialogCommands commands(&DeclareUsersCommands);
  return commands;
}

// The users dialog's two switches of the document, user management and
// opening without logging on: each command flips its switch on the dialog
// that chose it (its box, a script's or the stress tester's run in its
// scope), by a user who may manage the users of a document of its own.
const tsDialogSwitch kUsersSwitches[] = {
    {"users.enable", "USERS_ENABLE", ID_USERS_ENABLE},
    {"users.allow_without_logon", "USERS_ALLOW", ID_USERS_ALLOW},
};

void DeclareUsersSwitches(tcCommandDeclarations& d) {
  for (const tsDialogSwitch& sw : kUsersSwitches) tDeclareSwitchCommand<CDlgUsers>(d, sw);
}

// The commands come with the first users dialog and go with the last.
tcDialogCommands& UsersSwitchCommands() {
  static tcDialogCommands commands(&DeclareUsersSwitches);
  return commands;
}

}  // namespace

// Registers the commands but creates no controls. Init has to follow before other methods are
// called, as they use the list and the buttons without checking that they exist.
CUsers::CUsers(wxWindow* parent) : wxPanel(parent, wxID_ANY) { UsersCommands().Made(); }

CUsers::~CUsers() {
  // The event group holds this page's address; left in place, the next rights event would call
  // into a destroyed page.
  g_EvtGroupRights.RemoveHandlerAll(this);
  UsersCommands().Destroyed();
}

// Builds the page for one document and fills it. It creates its controls each time it runs, so it
// is meant to be called once per page. A null document gives an empty list with the user buttons
// disabled.
void CUsers::Init(tcDocument* doc) {
  m_pDoc = doc;
  m_pUsers = doc ? doc->GetUserManager() : nullptr;
  m_Change = tcUsersChange(doc);
  auto* row = new wxBoxSizer(wxHORIZONTAL);

  m_pList = new wxListCtrl(this, UsersId(ID_USERS_LIST), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pList);
  m_pList->SetFont(tMakeInterfaceFont(UI_ID_DEFAULT));
  m_pList->InsertColumn(0, wxString(Column("USERINFO_NAME")), wxLIST_FORMAT_LEFT, 100);
  m_pList->InsertColumn(1, wxString(Column("USERINFO_FULLNAME")), wxLIST_FORMAT_LEFT, 140);
  m_pList->InsertColumn(2, wxString(Column("USERINFO_DESCRIPTION")), wxLIST_FORMAT_LEFT, 160);
  m_pList->InsertColumn(3, wxString(Tr("USERS_STATUS")), wxLIST_FORMAT_LEFT, 100);
  // Column order must match the order of texts returned by tUserRowTexts, which RefreshUserRow
  // writes by index.
  m_pList->InsertColumn(4, wxString(Tr("USERS_ID")), wxLIST_FORMAT_LEFT, 60);
  // The list scrolls where its columns are wider than its room: asking for
  // their whole width, it would leave the rights beside it none on a
  // narrow screen. Its bars stay in sight, telling that the columns past
  // its right edge are there to scroll to.
  m_pList->SetMinSize(wxSize(320, -1));
  tKeepScrollBarsInSight(m_pList);
  row->Add(m_pList, 1, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  for (const tsUsersButton& b : kUsersButtons) {
    auto* button = new wxButton(this, UsersId(b.offset), wxString(Tr(b.label)));
    ButtonImage(button, b.image);
    // Kept by offset so that the update methods can find the button without searching by control
    // id.
    m_Buttons[b.offset] = button;
    buttons->Add(button, 0, wxEXPAND | wxALL, 2);
    // The button's command, run through the registry on this page.
    const char* name = b.command;
    // The lambda copies the pointer to a string literal, which outlives the page, so the name
    // stays valid whenever the button is pressed.
    button->Bind(wxEVT_BUTTON, [this, name](wxCommandEvent&) { tcDialogCommands::RunOn(this, name); });
  }
  row->Add(buttons, 0, wxEXPAND | wxALL, 2);

  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxString(Tr("USERS_PRIVILEGES")));
  m_pPrivileges = new wxCheckListBox(box->GetStaticBox(), UsersId(ID_USERS_PRIVILEGES));
  // The line at index i belongs to checkbox i. OnPriv and UpdatePrivileges depend on that, so
  // m_aLines must not be reordered once the list is filled.
  m_aLines = tUserPrivilegeLines(doc);
  for (const tsPrivilegeLine& line : m_aLines) m_pPrivileges->Append(wxString(line.sLabel));
  box->Add(m_pPrivileges, 1, wxEXPAND);
  // More rights than the list shows: its last row in sight shows cut.
  tCutLastRowInSight(m_pPrivileges);
  auto* all = new wxButton(box->GetStaticBox(), UsersId(ID_USERS_ALL), wxString(Tr("USERS_PRIVILIGES_ALL")));
  auto* none = new wxButton(box->GetStaticBox(), UsersId(ID_USERS_NONE), wxString(Tr("USERS_PRIVILIGES_NONE")));
  // All and None share the map with the table's buttons. UpdatePrivilegeControls uses them without
  // a null test, so they must be entered before the first update.
  m_Buttons[ID_USERS_ALL] = all;
  m_Buttons[ID_USERS_NONE] = none;
  box->Add(all, 0, wxEXPAND | wxTOP, 2);
  box->Add(none, 0, wxEXPAND | wxTOP, 2);
  // The rights take the width of their longest line and the list the rest:
  // shared out by proportions, the row asked for each part's least width
  // times its share, wider than an 800 px screen. The margin keeps the
  // box's side off the frame of the book's page, where it was drawn on it.
  row->Add(box, 0, wxEXPAND | wxALL, 2);
  SetSizer(row);
  m_pPrivileges->Disable();
  all->Disable();
  none->Disable();

  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CUsers::OnUserSelected, this);
  // All and None are the page's commands too.
  all->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { tcDialogCommands::RunOn(this, "users.privileges_all"); });
  none->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { tcDialogCommands::RunOn(this, "users.privileges_none"); });
  m_pPrivileges->Bind(wxEVT_CHECKLISTBOX, &CUsers::OnPriv, this);
  // A change of rights elsewhere can decide what this page may do, so the page listens for as long
  // as it lives.
  g_EvtGroupRights.AddHandlerAll(this, &CUsers::OnRightsEvent);
  // Filling comes after all controls exist. With no user selected the refresh leaves the buttons
  // alone, which is why their states are set separately on the next line.
  RefreshUserList();
  UpdateButtonStates();
}

// The event group calls a plain function, so the page comes back as the owner pointer that was
// registered in Init.
void CUsers::OnRightsEvent(tcEvent*, void* owner, void*, void*) { static_cast<CUsers*>(owner)->UpdateButtonStates(); }

bool CUsers::MayManage() const { return m_pUsers && m_Change.May(); }

// Three steps: the right to manage users at all; then Add, which needs no selection; then a
// selected user for the others. Delete and Purge must also find no reason against removing that
// particular user.
bool CUsers::ButtonEnabled(int offset) const {
  if (!MayManage()) return false;
  if (offset == ID_USERS_ADD) return true;
  const tcUser* user = SelectedUser();
  if (!user) return false;
  return !RemovesUser(offset) || tRemovingUserRefusal(m_Change, user).empty();
}

bool CUsers::RemovesUser(int offset) { return offset == ID_USERS_DELETE || offset == ID_USERS_PURGE; }

// Gives the reason that belongs to the test in ButtonEnabled: for Delete and Purge one about the
// selected user, for the rest the general one about changing users.
std::wstring CUsers::ButtonRefusal(int offset) const {
  if (RemovesUser(offset)) return tRemovingUserRefusal(m_Change, SelectedUser());
  return m_Change.Refusal();
}

void CUsers::UpdateButtonStates() {
  // The state is asked of the command and not of the page directly, so the button and a script's
  // view of the command agree.
  for (const tsUsersButton& b : kUsersButtons)
    if (wxButton* button = GetButton(b.offset)) button->Enable(tcDialogCommands::EnabledOn(this, b.command));
  // The rights list and All and None change the selected user at once.
  UpdatePrivilegeControls();
}

void CUsers::TellRefusal() {
  const std::wstring why = m_Change.Refusal();
  if (!why.empty()) Inform(why, this);
}

void CUsers::TellRemovingRefusal(const tcUser* user) {
  // Separate from TellRefusal because removing can be refused on account of the user concerned,
  // even where the general right is there.
  const std::wstring why = tRemovingUserRefusal(m_Change, user);
  if (!why.empty()) Inform(why, this);
}

void CUsers::RunButton(int offset) {
  // The handlers hold the right themselves, whoever runs them.
  if (!ButtonEnabled(offset)) return;
  switch (offset) {
    case ID_USERS_ADD: AddUser(); break;
    case ID_USERS_EDIT: EditUser(); break;
    case ID_USERS_DELETE: ToggleUserDeleted(); break;
    case ID_USERS_PURGE: PurgeUser(); break;
    case ID_USERS_PASSWORD: SetUserPassword(); break;
    default: break;
  }
  // The action may have changed the users or the rights behind the enabling rules, so the states
  // are worked out afresh, also after a form was cancelled.
  UpdateButtonStates();
}

wxButton* CUsers::GetButton(int offset) const {
  auto it = m_Buttons.find(offset);
  return it == m_Buttons.end() ? nullptr : it->second;
}

// The list row is used as the user's index, with -1 for no selection passed on as it is. Callers
// test the result for null before using it.
tcUser* CUsers::SelectedUser() const { return m_pUsers ? m_pUsers->GetUser((int)m_nSelected) : nullptr; }

void CUsers::RefreshUserList() {
  // Rebuilt from nothing, so the old row numbers no longer mean anything. A selection is therefore
  // reset to -1 below and the controls that hang on it are updated.
  m_pList->DeleteAllItems();
  const int n = m_pUsers ? m_pUsers->GetNumUsers() : 0;
  for (long i = 0; i < n; ++i) {
    m_pList->InsertItem(i, "");
    RefreshUserRow(i);
  }
  FitUserNameColumns(m_pList);
  if (m_nSelected != -1) {
    m_nSelected = -1;
    OnSelectedChange();
  }
}

void CUsers::RefreshUserRow(long row) {
  // The row is checked against the list, so it must have been inserted first; AddUser and
  // RefreshUserList both insert an empty row and then fill it here.
  if (!m_pUsers || row < 0 || row >= m_pList->GetItemCount()) return;
  const std::vector<std::wstring> texts = tUserRowTexts(m_pUsers->GetUser((int)row));
  for (int c = 0; c < (int)texts.size(); ++c) m_pList->SetItem(row, c, wxString(texts[c]));
}

// Highlights the row and scrolls it into view. The callers follow it with SelectUser, which sets
// m_nSelected and updates the controls itself, without depending on a list event to do so.
void CUsers::ShowRow(long row) {
  const long mask = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
  m_pList->SetItemState(row, mask, mask);
  m_pList->EnsureVisible(row);
}

void CUsers::SelectUser(long row) {
  m_nSelected = row;
  OnSelectedChange();
}

void CUsers::OnUserSelected(wxListEvent& e) { SelectUser(e.GetIndex()); }

void CUsers::OnSelectedChange() {
  UpdateButtonStates();
  const tcUser* user = SelectedUser();
  // The one button serves both ways, so its label follows the selected user's state; with nobody
  // selected it reads as delete.
  GetButton(ID_USERS_DELETE)->SetLabel(wxString(Tr(user && user->IsDeleted() ? "USERS_UNDELETE" : "USERS_DELETE")));
  UpdatePrivileges();
}

bool CUsers::MayChangeSelectedRights() const {
  const tcUser* user = SelectedUser();
  // A deleted user's rights can be looked at but not changed: the list still shows the ticks while
  // it is disabled.
  return user && !user->IsDeleted() && MayManage();
}

void CUsers::UpdatePrivilegeControls() {
  m_pPrivileges->Enable(MayChangeSelectedRights());
  GetButton(ID_USERS_ALL)->Enable(tcDialogCommands::EnabledOn(this, "users.privileges_all"));
  GetButton(ID_USERS_NONE)->Enable(tcDialogCommands::EnabledOn(this, "users.privileges_none"));
}

// Sets the ticks from the selected user. Check does not send a checklist event, so this cannot set
// off OnPriv and write rights back. With nobody selected, tUserHasLine is asked with a null user.
void CUsers::UpdatePrivileges() {
  UpdatePrivilegeControls();
  const tcUser* user = SelectedUser();
  for (size_t i = 0; i < m_aLines.size(); ++i) {
    const tsPrivilegeLine& line = m_aLines[i];
    if (line.nElement)
      kwLog(L"%d,%d,%d", (int)line.nElement, (int)line.nAttribute, line.nKind);
    m_pPrivileges->Check((unsigned)i, tUserHasLine(user, line));
  }
}

void CUsers::OnPriv(wxCommandEvent& e) {
  tcUser* user = SelectedUser();
  const int i = e.GetInt();
  if (!user || i < 0 || i >= (int)m_aLines.size()) return;
  // The click has already flipped the box, so this is the state wanted, not the one the user has.
  const bool on = m_pPrivileges->IsChecked(i);
  kwLog(L"OnPrivileges(%d %ls)", i, on ? L"ON" : L"OFF");
  const tsPrivilegeLine& line = m_aLines[i];
  if (line.nElement)
    kwLog(L"CHECK:[%d],%d,%d,%d,%ls", i, (int)line.nElement, (int)line.nAttribute, line.nKind, on ? L"on" : L"off");
  // When the change is not made, the box still shows the click. The lines below put back what the
  // user really has before the reason is told.
  if (tSetUserLine(m_Change, user, line, on)) return;
  m_pPrivileges->Check(i, tUserHasLine(user, line));
  TellRefusal();
}

void CUsers::GiveAllRights() {
  tcUser* user = SelectedUser();
  if (!user) return;
  if (!tUserPrivilegesAll(m_Change, user)) TellRefusal();
  // Runs after success and failure alike, so the ticks show what the user holds now and not what
  // was asked for.
  UpdatePrivileges();
}

void CUsers::TakeAllRights() {
  tcUser* user = SelectedUser();
  if (!user) return;
  // Taking rights needs the page's lines as well, unlike giving them, so the call works from the
  // same list that is on show.
  if (!tUserPrivilegesNone(m_Change, user, m_aLines)) TellRefusal();
  UpdatePrivileges();
}

bool CUsers::Ask(std::vector<tcTextInputField>& fields, const std::wstring& message, const std::wstring& image) {
  // Without user interaction the form is cancelled.
  return tMessages().AskForm(fields, message, Tr("USERINFO_TITLE"), g_AppFolders.sAppDataPath + image);
}

// Asks for a new user until one is added or the form is cancelled. Fields 0 to 2 are name, full
// name and description; 3 and 4 are the password and its repetition, and the code below addresses
// them by these numbers.
void CUsers::AddUser() {
  if (!m_pUsers) return;
  std::vector<tcTextInputField> fields = {
      tcTextInputField(Tr("USERINFO_NAME").c_str(), L""), tcTextInputField(Tr("USERINFO_FULLNAME").c_str(), L""),
      tcTextInputField(Tr("USERINFO_DESCRIPTION").c_str(), L""),
      tcTextInputField(Tr("USERINFO_PASSWORD").c_str(), L"", true),
      tcTextInputField(Tr("USERINFO_PASSCONFIRM").c_str(), L"", true)};
  while (Ask(fields, Tr("USERINFO_NEWUSER"), L"Images/CrystalProject/32x32/actions/edit_user.png")) {
    // What was typed becomes the default, so that after a name already taken or two differing
    // passwords the form opens again with its contents and not empty.
    for (tcTextInputField& f : fields) f.m_sDefault = f.m_sResult;
    const std::wstring name = fields[0].m_sResult.ToStdWstring();
    std::wstring password = fields[3].m_sResult.ToStdWstring(), confirm = fields[4].m_sResult.ToStdWstring();
    const tsNewUserCheck check = tCheckNewUser(m_pUsers, name, password, confirm);
    // Both faults are told if both apply, so one more round can mend them together.
    if (check.bNameTaken) Inform(Tr("USERINFO_NAME_TAKEN"), this);
    if (check.bPasswordMismatch) Inform(Tr("USERINFO_PASS_MISMATCH"), this);
    tcUser* user = check.Ok() ? tAddDocumentUser(m_Change, name, password, fields[1].m_sResult.ToStdWstring(),
                                                 fields[2].m_sResult.ToStdWstring(), this)
                              : nullptr;
    // The local copies are dealt with before the loop branches, so a failed attempt and a
    // successful one both pass here.
    tWipeText(password);
    tWipeText(confirm);
    // Goes back to the loop's condition, which shows the form again; cancelling there is the way
    // out.
    if (!user) continue;
    // The new user is taken to be the last one: with four users after adding, the row is 3. This
    // keeps list rows and user indexes equal.
    const long row = m_pUsers->GetNumUsers() - 1;
    m_pList->InsertItem(row, "");
    RefreshUserRow(row);
    ShowRow(row);
    SelectUser(row);
    break;
  }
  // Reached on success and on cancel; index 3 is the first password field, and the plain texts
  // before it are left alone.
  for (size_t i = 3; i < fields.size(); ++i) WipeField(fields[i]);
}

void CUsers::EditUser() {
  tcUser* user = SelectedUser();
  if (!user) return;
  std::vector<tcTextInputField> fields = {
      tcTextInputField(Tr("USERINFO_NAME").c_str(), user->GetName().c_str()),
      tcTextInputField(Tr("USERINFO_FULLNAME").c_str(), user->GetFullName().c_str()),
      tcTextInputField(Tr("USERINFO_DESCRIPTION").c_str(), user->GetNotes().c_str())};
  if (!Ask(fields, Tr("USERINFO_MODIFY"), L"Images/CrystalProject/32x32/actions/edit_user.png")) return;
  // One case per outcome. The row is redrawn after a real edit; a taken name and a refusal are
  // told; an empty name closes the matter without a message. Unlike AddUser, the form is not shown
  // again.
  switch (tEditDocumentUser(m_Change, user, fields[0].m_sResult.ToStdWstring(), fields[1].m_sResult.ToStdWstring(),
                            fields[2].m_sResult.ToStdWstring())) {
    case teUserEdit::Edited: RefreshUserRow(m_nSelected); break;
    case teUserEdit::NameTaken: Inform(Tr("USERINFO_NAME_TAKEN"), this); break;
    case teUserEdit::Refused: TellRefusal(); break;
    case teUserEdit::NameEmpty: break;
  }
}

void CUsers::ToggleUserDeleted() {
  tcUser* user = SelectedUser();
  if (!user) return;
  kwLog(L"CUsers::ToggleUserDeleted");
  // The question depends on the user's present state, since the same button deletes and restores.
  if (!Confirm(Tr(user->IsDeleted() ? "USER_UNDELETE_CONFIRM" : "USER_DELETE_CONFIRM"), this)) return;
  if (!tToggleUserDeleted(m_Change, user)) {
    TellRemovingRefusal(user);
    return;
  }
  RefreshUserRow(m_nSelected);
  // IsDeleted is asked again after the change, so the label now offers the opposite action. The
  // rights controls follow, as a deleted user's rights cannot be changed.
  GetButton(ID_USERS_DELETE)->SetLabel(wxString(Tr(user->IsDeleted() ? "USERS_UNDELETE" : "USERS_DELETE")));
  UpdatePrivilegeControls();
}

void CUsers::PurgeUser() {
  tcUser* user = SelectedUser();
  if (!user) return;
  kwLog(L"CUsers::PurgeUser");
  if (!Confirm(Tr("USER_PURGE_CONFIRM"), this)) return;
  // Saved now, because m_nSelected is reset below while the row is still needed to delete the line
  // and to pick the next user.
  const long row = m_nSelected;
  // From here on, after a successful purge, user must not be used; the code below works with row
  // numbers alone.
  if (!tPurgeDocumentUser(m_Change, user)) {
    TellRemovingRefusal(user);
    return;
  }
  m_pList->DeleteItem(row);
  // Cleared before looking for a successor, so that purging the last remaining user leaves the
  // buttons and rights in the state for no selection.
  m_nSelected = -1;
  OnSelectedChange();
  const long count = m_pList->GetItemCount();
  if (count == 0) return;
  // The user below moves up into the freed row and is selected. With five users, purging row 1
  // selects the new row 1; purging row 4 leaves a count of 4, so row 3 is taken.
  const long next = row < count ? row : count - 1;
  ShowRow(next);
  SelectUser(next);
}

// Asks for a password and its repetition until they match or the form is cancelled.
void CUsers::SetUserPassword() {
  tcUser* user = SelectedUser();
  if (!user) return;
  std::vector<tcTextInputField> fields = {tcTextInputField(Tr("USERINFO_PASSWORD").c_str(), L"", true),
                                          tcTextInputField(Tr("USERINFO_PASSCONFIRM").c_str(), L"", true)};
  while (Ask(fields, L"", L"Images/CrystalProject/48x48/apps/password.png")) {
    for (tcTextInputField& f : fields) f.m_sDefault = f.m_sResult;
    std::wstring password = fields[0].m_sResult.ToStdWstring(), confirm = fields[1].m_sResult.ToStdWstring();
    const bool match = password == confirm;
    // The document is asked to set the password just when both texts agree; a mismatch never gets
    // that far.
    const bool set = match && tSetDocumentUserPassword(m_Change, user, password);
    tWipeText(password);
    tWipeText(confirm);
    // A match that could not be set ends the loop with the reason, as typing again would not help.
    // A mismatch falls through to the message below and the form opens again.
    if (match && !set) TellRefusal();
    if (match) break;
    Inform(Tr("USERINFO_PASS_MISMATCH"), this);
  }
  for (tcTextInputField& f : fields) WipeField(f);
}

// ---------------------------------------------------------------- CDlgUsers

CDlgUsers::CDlgUsers(tcDocument* doc, bool shared, wxWindow* parent, int width, int height)
    : wxDialog(parent, wxID_ANY, wxString(Tr("USERS_TITLE")), wxDefaultPosition, wxSize(width, height),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(doc),
      m_pUsers(doc ? doc->GetUserManager() : nullptr),
      m_bShared(shared),
      m_Change(doc) {
  // Must come before the boxes are made: their labels and help are looked up from the commands
  // registered here.
  UsersSwitchCommands().Made();
  auto* column = new wxBoxSizer(wxVERTICAL);
  // The switches' boxes, under their commands' labels and help.
  auto box = [this](const tsDialogSwitch& sw) {
    // Without a registered command the box falls back to the label of the switch table and has no
    // tooltip.
    const tsCommand* command = tCommands().Find(sw.name);
    auto* b = new wxCheckBox(this, UsersId(sw.offset), command ? wxString(tCommandLabel(*command)) : wxString(Tr(sw.label)));
    if (command) b->SetToolTip(wxString(tCommandHelp(*command)));
    return b;
  };
  m_pEnable = box(kUsersSwitches[0]);
  m_pAllow = box(kUsersSwitches[1]);
  UpdateSwitches();
  column->Add(m_pEnable, 0, wxEXPAND | wxALL, 2);
  column->Add(m_pAllow, 0, wxEXPAND | wxALL, 2);
  m_pNotebook = new wxNotebook(this, UsersId(ID_USERS_NOTEBOOK));
  tKeepTabPicturesBesideLabels(m_pNotebook);
  m_pPage = new CUsers(m_pNotebook);
  m_pPage->Init(doc);
  m_pNotebook->AddPage(m_pPage, wxString(Tr("USERS_TAB_USERS")));
  column->Add(m_pNotebook, 1, wxEXPAND | wxALL, 2);
  column->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 4);
  auto* close = new wxButton(this, wxID_OK, wxString(Tr("DIALOG_CLOSE")));
  close->SetDefault();
  column->Add(close, 0, wxALIGN_RIGHT | wxALL, 2);
  SetSizer(column);
  tSetWindowIcon(this, g_AppFolders.sAppDataPath + L"Images/Menu/Users.png");
  const wxSize screen = wxGetDisplaySize();
  // Five sixths of the screen, held between 640 and 1200 across and 440 and 800 down. A 1920 by
  // 1080 screen gives 1600 by 900, cut to 1200 by 800; an 800 by 600 one gives 666 by 500. A
  // larger size asked for by the caller wins on the next line.
  const int w = std::min(1200, std::max(640, screen.x * 5 / 6)), h = std::min(800, std::max(440, screen.y * 5 / 6));
  tFitToMinSize(this, std::max(w, width), std::max(h, height));
  Centre();
  // A tick runs the switch's command on this dialog; the box then shows
  // what the document keeps, also where the command did not run.
  for (const tsDialogSwitch& sw : kUsersSwitches) {
    const char* name = sw.name;
    (sw.offset == ID_USERS_ENABLE ? m_pEnable : m_pAllow)->Bind(wxEVT_CHECKBOX, [this, name](wxCommandEvent&) {
      tcDialogCommands::RunOn(this, name);
      UpdateSwitches();
    });
  }
  // Rights can change while the dialog is open, so the switches are kept up to date in the same
  // way as the users page; the destructor takes the handler out again.
  g_EvtGroupRights.AddHandlerAll(this, &CDlgUsers::OnRightsEvent);
}

CDlgUsers::~CDlgUsers() {
  g_EvtGroupRights.RemoveHandlerAll(this);
  UsersSwitchCommands().Destroyed();
}

void CDlgUsers::OnRightsEvent(tcEvent*, void* owner, void*, void*) {
  static_cast<CDlgUsers*>(owner)->UpdateSwitches();
}

void CDlgUsers::UpdateSwitches() {
  // Setting a box from code sends no checkbox event, so refreshing here cannot run a switch
  // command. Without a user manager both boxes are unticked and disabled.
  m_pEnable->SetValue(m_pUsers && m_pUsers->IsEnabled());
  m_pAllow->SetValue(m_pUsers && m_pUsers->GetAllowWithoutLogon());
  // A shared document's users are managed where it is stored.
  const bool editable = m_pUsers && !m_bShared && m_Change.May();
  m_pEnable->Enable(editable);
  m_pAllow->Enable(editable);
}

// Answers for a change about to be made, and on a refusal first returns the boxes to the
// document's state and then tells the reason, if there is one.
bool CDlgUsers::MayChange() {
  if (MaySwitch(0)) return true;
  UpdateSwitches();
  const std::wstring why = m_Change.Refusal();
  if (!why.empty()) Inform(why, this);
  return false;
}

// The switch's number is ignored: both switches follow the same rule, which is why MayChange can
// pass 0.
bool CDlgUsers::MaySwitch(int) const { return m_pUsers && !m_bShared && m_Change.May(); }

std::wstring CDlgUsers::SwitchRefusal(int) const { return m_pUsers && !m_bShared ? m_Change.Refusal() : std::wstring(); }

// Turns user management on without a click, for tRunFirstUsersDialog. The box is set from what the
// manager then says, so it stays unticked if the change was not accepted.
void CDlgUsers::ForceEnableUserManagement() {
  if (!m_pUsers) return;
  tSetUserManagementOn(m_Change, true);
  m_pEnable->SetValue(m_pUsers->IsEnabled());
  OnEnableChange();
}

void CDlgUsers::FlipSwitch(int offset, const tsCommandContext&) {
  // The rule asks it too: a run that comes anyway changes nothing.
  if (!MayChange()) return;
  if (offset == ID_USERS_ENABLE) {
    // The new value is the opposite of what the document holds, not of the box, so the command
    // works the same for a script that never touched the box.
    tSetUserManagementOn(m_Change, !m_pUsers->IsEnabled());
    OnEnableChange();
  } else if (offset == ID_USERS_ALLOW) {
    tSetUsersAllowedWithoutLogon(m_Change, !m_pUsers->GetAllowWithoutLogon());
  }
  UpdateSwitches();
}

void CDlgUsers::OnEnableChange() {
  // The order of the tests matters: turning management off must not create attributes. Where the
  // call reports that it added some, the document's structure has changed, so the structure and
  // style notices below are sent too.
  if (m_pUsers && m_pUsers->IsEnabled() && tCreateUserTrackingAttributesIfNotExist(m_pDoc)) {
    tMarkUsersChanged(m_pDoc);
    tDTDStructureHasChanged(m_pDoc, false, nullptr);
    tStyleSetsChanged(m_pDoc, false, false);
  }
  tMarkUsersChanged(m_pDoc);
}

namespace {
// Whether the users' rights apply to the document now.
bool UsersApply(const tcDocument* doc) {
  // Null at either step counts as not applying, so this can be asked before it is known whether
  // the document has a user manager.
  return doc && doc->GetUserManager() && doc->GetUserManager()->ManagementApplies();
}
// He who turned user management on keeps working, logged on as the
// administrator he made, and is told so; where he made nobody who may
// manage users, the management is not turned on, and he is told why.
void KeepTheSetterAtWork(tcDocument* doc, bool shared, bool applied, wxWindow* parent) {
  if (shared) return;
  // The second call is tried when nobody could be logged on; it is told the earlier state through
  // applied, and the warning appears if it reports having turned the management off.
  if (const tcUser* u = tLogOnTheSetterOfUsers(doc, applied))
    Inform(loc::TrFill("USERS_SETTER_LOGGED_ON", {u->GetName()}), parent);
  else if (tTurnOffUnmanagedUsers(doc, applied))
    tTellWarning(loc::Tr("USERS_NO_MANAGER_NOT_TURNED_ON"), parent);
}
}  // namespace

void tRunUsersDialog(tcDocument* doc, bool shared, wxWindow* parent, int width, int height) {
  // Read before the dialog opens, because the dialog changes the document directly; afterwards the
  // earlier state could no longer be found out.
  const bool applied = UsersApply(doc);
  {
    CDlgUsers dialog(doc, shared, parent, width, height);
    // The result is not looked at: the changes are already in the document, and closing the dialog
    // by any means keeps them.
    dialog.ShowModal();
  }
  // Runs after the inner block has destroyed the dialog, so its event handlers are gone before the
  // logon state may change, and the messages appear over the parent.
  KeepTheSetterAtWork(doc, shared, applied, parent);
}

void tRunFirstUsersDialog(tcDocument* doc, bool shared, wxWindow* parent) {
  const bool applied = UsersApply(doc);
  {
    CDlgUsers dialog(doc, shared, parent, 620, 440);
    // Done before ShowModal, so the user first sees the dialog with the management already
    // switched and can go straight on to adding users.
    dialog.ForceEnableUserManagement();
    dialog.Raise();
    dialog.ShowModal();
  }
  KeepTheSetterAtWork(doc, shared, applied, parent);
}

// ---------------------------------------------------------------- more languages

void TermbaseAddAdditionalLanguages(tcDocument* doc, wxWindow* parent) {
  tcLog::Log(L"TermbaseAddAdditionalLanguages");
  if (!doc) return;
  // Whatever route asks (the properties dialog's button, a script): a
  // termbase of a file or a server, by a user who may change its structure
  // and its entries.
  if (!tIsTermDocument(doc) || tIsODBCDocument(doc))
    return Inform(Tr("TERMBASE_ADD_LANGUAGES_NOT_ODBC"), nullptr);
  // The checks run from the kind of document to the rights, and the first that fails is the one
  // told; nothing has been changed by then.
  if (!tCanEditDTD(doc)) return Inform(tPrivilegeRefusalText(PRIV_STRUCTURE), nullptr);
  if (!tCanEditEntries(doc)) return Inform(tEntryEditsRefusedText(doc), nullptr);
  tsTermbaseProperties props;
  // The properties are fitted to the document before the choice is offered, so the dialog starts
  // from the fields this termbase has. The chosen languages come back in the same object.
  tFitAddedLanguageFields(doc, props);
  if (!tService<tiFrameDialogs>().ChooseAddedLanguages(parent, props)) return;
  // Shown until the function returns, and created after the dialog has closed so that the choosing
  // itself is not done under a busy cursor.
  wxBusyCursor busy;
  SetupTermbaseLanguages(doc, props);
}

const CControlIds& TermPropsControlIds() {
  // Built at the first call and then shared by all properties dialogs, so the ids given to
  // controls and the lookup in OnText come from the same block.
  static const CControlIds ids(ID_TERMPROPS_COUNT);
  return ids;
}

const CControlIds& UsersControlIds() {
  // Likewise one block for the users dialog and its page together, so the offsets of both must
  // differ from each other and stay below ID_USERS_COUNT.
  static const CControlIds ids(ID_USERS_COUNT);
  return ids;
}
