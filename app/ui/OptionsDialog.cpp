/*
 * Builds the tabbed options dialog and puts its result into force. The dialog copies the interface
 * options, and the general, keyboard and fonts pages write their edits into that one copy through
 * references, so leaving the dialog without OK drops those edits. On OK, tRunOptionsDialog hands
 * the dialog to tApplyOptionsDialog, which replaces the live options, saves them and tells the
 * rest of the program. The catalog choice and the improvement program's check box bypass the copy
 * and take effect at once. A page's constructor binds its events; its Init then builds the
 * controls and fills them.
 */
#include "app/ui/OptionsDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <map>

#include "app/Catalogs.h"
#include "app/Preferences.h"
#include "common/Reporters.h"
#include "common/KeyNames.h"
#include "common/TextProbes.h"
#include "common/UsageLog.h"
#include "app/ui/KeyboardShortcutChooser.h"
#include "app/ui/LocaliseDialog.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/PropertiesDialogs.h"
#include "common/ui/TextCtrl.h"
#include "terminology/AIController.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/unicode/Fonts.h"

namespace {
using loc::Tr;

// A read-only note in the menu background colour.
wxTextCtrl* MakeNote(wxWindow* parent, const wxString& text) {
  // The width of -1 leaves the width to the sizer; 90 pixels is the height the note starts from,
  // and the pages give it a stretch of 1 so that it grows into the room left over.
  wxTextCtrl* note = new wxTextCtrl(parent, wxID_ANY, text, wxDefaultPosition, wxSize(-1, 90),
                                    wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
  note->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
  // A note longer than its room (a small screen) tells that it scrolls.
  tKeepScrollBarsInSight(note);
  return note;
}

// The keyboard page's note: its paragraphs, one a line.
wxString ShortcutsNote() {
  wxString note;
  // The line break goes before a paragraph and only once the note has some text, so five keys give
  // four breaks and no empty line at the top or the bottom.
  for (const char* key : {"OPTIONS_SHORTCUTS_NOTE_REPLACE", "OPTIONS_SHORTCUTS_NOTE_MAC", "OPTIONS_SHORTCUTS_NOTE_LOCAL",
                          "OPTIONS_SHORTCUTS_NOTE_TAG", "OPTIONS_SHORTCUTS_NOTE_LUA"})
    note += (note.empty() ? wxString() : wxString("\r\n")) + wxString(Tr(key));
  return note;
}

// The default interface item's face and size.
wxFont DefaultItemFont() {
  // The font comes from the options in force, not from the dialog's working copy, so a face picked
  // on the fonts page does not change the lists of the dialog it was picked in. A size below 1
  // counts as not set and gives the toolkit's normal size; a fraction is cut, 9.7 giving 9.
  const UIConfigItem item = tInterfaceOptions().GetUIConfig(UI_ID_DEFAULT);
  const int size = item.fSize >= 1 ? static_cast<int>(item.fSize) : wxNORMAL_FONT->GetPointSize();
  return wxFont(wxFontInfo(size).FaceName(item.sFace).Encoding(kwGetEncoding(kwDEFAULT_ENCODING)));
}

// The shortcut list's columns: the key, then its text.
const std::vector<int> kShortcutColumnsLeast = {120, 160};

// Shown once per run when the catalog changes.
bool g_bRestartMessageShown = false;
}  // namespace

// Negative measures become 0 before the cast: -1 taken as unsigned would be 4294967295 and ask for
// an enormous dialog. The width is worked out from both measures, the height from the screen's
// height alone.
wxSize tOptionsDialogSize(int screenWidth, int screenHeight) {
  const unsigned w = static_cast<unsigned>(std::max(screenWidth, 0));
  const unsigned h = static_cast<unsigned>(std::max(screenHeight, 0));
  return wxSize(static_cast<int>(tCalcDialogWidthFor(w, h, 0.6, 470, 1.5)),
                static_cast<int>(tCalcDialogHeightFor(h, 0.6, 470)));
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------

CDlgOptions::CDlgOptions(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(tProcessPlatformVariant(g_LocEngine.FindTranslation("OPTIONS_TITLE"))),
               wxDefaultPosition, tOptionsDialogSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y)),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER) {
  m_pContext.reset(new tcDebugContext("DlgOptions"));
  const std::wstring icon = tPathCombine(g_AppFolders.sDataPath, L"Images/Menu/Options.png");
  if (tFileExists(icon)) {
    // Keeps wxWidgets from reporting a picture it can't read: the dialog then simply has no icon
    // of its own.
    wxLogNull quiet;
    wxIcon ico;
    if (ico.LoadFile(icon, wxBITMAP_TYPE_PNG)) SetIcon(ico);
  }

  // The copy must be filled before the pages are made, as they hold references to it and their
  // Init reads the values to show. It has to outlive them as well, which it does as a member of
  // the dialog.
  m_WorkingCopy = tInterfaceOptions();

  m_pNotebook = new wxNotebook(this, wxID_ANY);
  tKeepTabPicturesBesideLabels(m_pNotebook);
  wxImageList* images = new wxImageList(16, 16, true);
  int pageImage[4] = {-1, -1, -1, -1};
  const wchar_t* const pictures[4] = {L"Images/OptionsGeneral.png", L"Images/OptionsKeyboardShortcuts.png",
                                      L"Images/OptionsFonts.png", L"Images/OptionsProperties.png"};
  for (int i = 0; i < 4; ++i) {
    const std::wstring path = tPathCombine(g_AppFolders.sDataPath, pictures[i]);
    wxLogNull quiet;
    wxBitmap bmp;
    // Add returns the picture's place in the list, which is not always i, since a picture that
    // fails to load adds nothing. If the second of the four fails, the places are 0, -1, 1 and 2,
    // and the loop below turns the -1 into 0. With no picture loaded at all they stay -1, which
    // means a tab without one.
    if (tFileExists(path) && bmp.LoadFile(path, wxBITMAP_TYPE_PNG) && bmp.IsOk()) pageImage[i] = images->Add(bmp);
  }
  // A page whose picture did not load shows the list's first picture.
  for (int& img : pageImage)
    if (img < 0 && images->GetImageCount() > 0) img = 0;
  // AssignImageList gives the list to the notebook, which deletes it; SetImageList would leave
  // that to the dialog.
  m_pNotebook->AssignImageList(images);

  COptionsGeneral* general = new COptionsGeneral(m_pNotebook, m_WorkingCopy);
  m_pNotebook->AddPage(general, Tr("OPTIONS_TAB_GENERAL"), false, pageImage[0]);
  general->Init();
  COptionsKeyboard* keyboard = new COptionsKeyboard(m_pNotebook, m_WorkingCopy);
  m_pNotebook->AddPage(keyboard, Tr("OPTIONS_TAB_SHORTCUTS"), false, pageImage[1]);
  keyboard->Init();
  // The page gets the dialog's flag by reference and raises it when a face or size is picked.
  // tApplyOptionsDialog reads it through FontsChanged() to decide whether the fonts event is sent.
  COptionsFonts* fonts = new COptionsFonts(m_pNotebook, m_WorkingCopy, m_bFontsChanged);
  m_pNotebook->AddPage(fonts, Tr("OPTIONS_TAB_USERINTERFACE"), false, pageImage[2]);
  fonts->Init();
  // This page works on the store behind tOptions() and not on m_WorkingCopy, so its values are not
  // among those that WorkingCopy() hands over.
  CPropertiesPanel* advanced =
      new CPropertiesPanel(m_pNotebook, tOptions(), std::wstring(), wxDefaultSize, Tr("OPTIONS_PREFERENCES_NOTE"));
  m_pNotebook->AddPage(advanced, Tr("OPTIONS_TAB_PREFERENCES"), false, pageImage[3]);
  m_pNotebook->SetSelection(0);

  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pNotebook, 1, wxEXPAND | wxALL, 1);
  sizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
  wxButton* ok = new wxButton(this, wxID_OK, Tr("DIALOG_OK"));
  sizer->Add(tDialogButtonRow({ok, new wxButton(this, wxID_CANCEL, Tr("DIALOG_CANCEL"))}), 0, wxEXPAND | wxALL, 5);
  ok->SetDefault();
  SetSizer(sizer);
  // A page may need more height than the screen's share gives the dialog
  // (the general page on a 768 px screen cut its last box): the dialog then
  // grows to what its pages need, as far as the screen allows. GTK's text
  // boxes ask for a few pixels more once shown than before, which the two
  // lines' margin covers.
  const int need = GetBestSize().y + 2 * GetCharHeight(), room = wxGetClientDisplayRect().height;
  // Worked example: the dialog is 470 high, its best height is 560 and a character is 16 high, so
  // need is 560 + 32 = 592. With 740 of room it becomes 592 high, with 580 of room it stops at
  // 580. A dialog already high enough keeps its size. This has to follow SetSizer, since the best
  // size is computed from the sizer.
  if (need > GetSize().y) SetSize(wxSize(GetSize().x, std::min(need, room)));
  Centre(wxBOTH);
}

CDlgOptions::~CDlgOptions() = default;

// Puts an accepted dialog into force. The order matters: the live options are replaced first, so
// that saving, the listeners of the fonts event and the steps after them all work with the new
// values. The dialog must still exist, as its working copy is read here.
void tApplyOptionsDialog(wxWindow* mainWindow, const CDlgOptions& dialog, tcDocument* open) {
  tInterfaceOptions() = dialog.WorkingCopy();
  SaveOptions();
  // Sent only when a font was touched, so that an OK without font changes spares the windows the
  // work of taking fonts over again.
  if (dialog.FontsChanged()) Evt_OptionsFontsChanged.Trigger(mainWindow, nullptr);
  // The AI lookups read their service key again.
  if (tcOpenAIController* ai = tControllerOpenAI()) {
    tcProperties* store = tOptions();
    ai->SetAPIKey(store ? tToUTF8(store->GetValue(L"/OpenAI", L"APIKey", L"")) : std::string());
  }
  // Has to come after the assignment at the top, which replaces the whole object and would
  // overwrite whatever this call had set. The checkout controller below then gets its setting from
  // the refreshed options.
  tInterfaceOptions().GetSomeSettingsFromOptions();
  // The controller is looked up for the open document; where none is found there is nothing to
  // tell, and the setting just stays in the options.
  if (tcCheckoutController* checkout = tFindCheckoutController(open))
    checkout->SetAutoCheckout(tInterfaceOptions().AutoCheckout);
}

// Shows the dialog modally and applies it on wxID_OK alone. The answer is returned so that the
// caller can tell an accepted dialog from a dropped one. The dialog lives on the stack until the
// end of the function and so is still there when it is applied.
int tRunOptionsDialog(wxWindow* mainWindow, tcDocument* open) {
  GetImprovementProgram().LogUsageEvent("func,CFrameWindow::OnToolsOptions");
  CDlgOptions dlg(mainWindow);
  const int result = dlg.ShowModal();
  if (result == wxID_OK) tApplyOptionsDialog(mainWindow, dlg, open);
  return result;
}

// ---------------------------------------------------------------------------
// General page
// ---------------------------------------------------------------------------

COptionsGeneral::COptionsGeneral(wxWindow* parent, tcInterfaceOptions& working)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_Working(working) {
  // The handlers are bound to the page, not to the controls, which don't exist yet. Command events
  // climb from a control through its static box to the page, so the controls inside the boxes are
  // reached too.
  Bind(wxEVT_TEXT, &COptionsGeneral::OnProjectText, this, Id(ID_PROJECT));
  Bind(wxEVT_BUTTON, &COptionsGeneral::OnBrowseProject, this, Id(ID_BROWSE_PROJECT));
  Bind(wxEVT_TEXT, &COptionsGeneral::OnBackupText, this, Id(ID_BACKUP));
  Bind(wxEVT_BUTTON, &COptionsGeneral::OnBrowseBackup, this, Id(ID_BROWSE_BACKUP));
  Bind(wxEVT_CHECKBOX, &COptionsGeneral::OnAutoBackup, this, Id(ID_AUTOBACKUP));
  Bind(wxEVT_TEXT, &COptionsGeneral::OnInterval, this, Id(ID_INTERVAL));
  Bind(wxEVT_CHOICE, &COptionsGeneral::OnLanguage, this, Id(ID_LANGUAGE));
  Bind(wxEVT_BUTTON, &COptionsGeneral::OnEditCatalog, this, Id(ID_LANGUAGE_EDIT));
  Bind(wxEVT_BUTTON, &COptionsGeneral::OnNewCatalog, this, Id(ID_LANGUAGE_NEW));
  Bind(wxEVT_CHECKBOX, &COptionsGeneral::OnParticipate, this, Id(ID_PARTICIPATE));
}

void COptionsGeneral::Init() {
  tcLog::Log(L"COptionsGeneral::Init");
  // The handlers are already bound while the controls are being made. A text event sent during
  // that time must not write to the working copy, nor reach for m_pProject or m_pBackup, which are
  // set only when folderRow returns. The flag holds such events off until the end of Init.
  m_bInitialising = true;
  tcInterfaceOptions& o = m_Working;
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  // Adds a label and, below it, a row with the folder's text box and its browse button, and
  // returns the text box. The box takes the width left over; the button keeps its own.
  auto folderRow = [&](const char* label, wxWindowID textId, wxWindowID browseId, const std::wstring& value) {
    sizer->Add(new wxStaticText(this, wxID_ANY, Tr(label)), 0, wxALL, 2);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    CTextCtrl* text = new CTextCtrl(this, textId, false, value, UI_ID_DEFAULT, wxDefaultPosition, wxDefaultSize,
                                    false, false, nullptr, 0);
    row->Add(text, 1, wxALL, 2);
    row->Add(new wxButton(this, browseId, Tr("OPTIONS_FOLDER_BROWSE")), 0, wxALL, 2);
    sizer->Add(row, 0, wxEXPAND);
    return text;
  };
  m_pProject = folderRow("OPTIONS_PROJECT_FOLDER", Id(ID_PROJECT), Id(ID_BROWSE_PROJECT), o.ProjectFolder);
  m_pBackup = folderRow("OPTIONS_BACKUPS_FOLDER", Id(ID_BACKUP), Id(ID_BROWSE_BACKUP), o.BackupFolder);
  sizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 4);

  wxStaticBoxSizer* backups = new wxStaticBoxSizer(wxVERTICAL, this, Tr("OPTIONS_AUTOBACKUP"));
  // Controls inside a static box sizer are made children of the box itself and not of the page, as
  // wxWidgets recommends, so that the box does not paint over them or take their mouse clicks.
  wxCheckBox* doBackups = new wxCheckBox(backups->GetStaticBox(), Id(ID_AUTOBACKUP), Tr("OPTIONS_DO_AUTOBACKUP"));
  doBackups->SetValue(o.DoAutomaticBackups);
  backups->Add(doBackups, 0, wxALL, 2);
  wxBoxSizer* interval = new wxBoxSizer(wxHORIZONTAL);
  interval->Add(new wxStaticText(backups->GetStaticBox(), wxID_ANY, Tr("OPTIONS_AUTOBACKUP_INTERVAL")), 0,
                wxALIGN_CENTER_VERTICAL | wxALL, 2);
  // The interval is kept in seconds and shown in whole minutes: 600 shows as 10, and 90 as 1.
  // Merely opening the page does not round the stored value, because it is written again only when
  // the text changes.
  interval->Add(new wxTextCtrl(backups->GetStaticBox(), Id(ID_INTERVAL),
                               wxString::Format("%d", static_cast<int>(o.AutomaticBackupInterval / 60))),
                0, wxALL, 2);
  backups->Add(interval, 0);
  sizer->Add(backups, 0, wxEXPAND | wxALL, 2);
  sizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 4);

  wxStaticBoxSizer* language = new wxStaticBoxSizer(wxHORIZONTAL, this, Tr("OPTIONS_LANGUAGE"));
  m_pLanguage = new wxChoice(language->GetStaticBox(), Id(ID_LANGUAGE));
  language->Add(m_pLanguage, 1, wxALL, 2);
  m_pEdit = new wxButton(language->GetStaticBox(), Id(ID_LANGUAGE_EDIT), Tr("OPTIONS_LANGUAGE_EDIT"));
  m_pNew = new wxButton(language->GetStaticBox(), Id(ID_LANGUAGE_NEW), Tr("OPTIONS_LANGUAGE_NEW"));
  language->Add(m_pEdit, 0, wxALL, 2);
  language->Add(m_pNew, 0, wxALL, 2);
  // The list of catalogs is brought up to date before the choice is filled from it. The order of
  // the two loops is a rule that OnLanguage relies on: first the names, then the paths of the
  // user's catalogs, so that a row below aNames.size() is an index into aNames.
  tLocalisationRefreshCatalogsList();
  for (const std::wstring& name : g_Catalogs.aNames) m_pLanguage->Append(wxString(name));
  for (const std::wstring& path : g_Catalogs.aUserCatalogs) m_pLanguage->Append(wxString(path));
  // No catalog chosen means English only: the English catalog shows chosen.
  int current = m_pLanguage->FindString(wxString(g_Catalogs.sChosen), true);
  if (current == wxNOT_FOUND && g_Catalogs.sChosen.empty()) current = m_pLanguage->FindString("English");
  // A chosen catalog that is no longer in the list leaves the choice without a selection instead
  // of showing a wrong one.
  if (current != wxNOT_FOUND) m_pLanguage->SetSelection(current);
  sizer->Add(language, 0, wxEXPAND | wxALL, 2);
  sizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 4);

  wxStaticBoxSizer* program = new wxStaticBoxSizer(wxVERTICAL, this, Tr("OPTIONS_IMPROVEMENT_PROGRAM"));
  m_pParticipate = new wxCheckBox(program->GetStaticBox(), Id(ID_PARTICIPATE), Tr("OPTIONS_IMPROVEMENT_PARTICIPATE"));
  m_pParticipate->SetValue(GetImprovementProgram().IsParticipating());
  program->Add(m_pParticipate, 0, wxALL, 2);
  wxTextCtrl* about = new wxTextCtrl(
      program->GetStaticBox(), wxID_ANY, Tr("OPTIONS_IMPROVEMENT_NOTE"),
      wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
  // Two lines of the note in sight at least and the next cut (it scrolls
  // for the rest): GTK's scroll bar, which shows only under the pointer,
  // wants three lines' height, and lower it printed a critical warning.
  about->SetMinSize(wxSize(-1, tScrollingTextMinHeight(about)));
  about->SetSize(wxSize(240, tScrollingTextMinHeight(about)));  // so from the start, before the page's layout
  tCutLastRowInSight(about);
  program->Add(about, 1, wxEXPAND | wxALL, 2);
  sizer->Add(program, 0, wxEXPAND | wxALL, 2);

  m_bInitialising = false;
  SetSizer(sizer);
}

void COptionsGeneral::OnProjectText(wxCommandEvent&) {
  if (!m_bInitialising) m_Working.ProjectFolder = m_pProject->GetValue().ToStdWstring();
}

void COptionsGeneral::OnBackupText(wxCommandEvent&) {
  if (!m_bInitialising) m_Working.BackupFolder = m_pBackup->GetValue().ToStdWstring();
}

// Asks for a folder, starting from the present one. folder refers to the field in the working
// copy, so assigning it stores the choice; an empty answer means that nothing was chosen and
// leaves both field and control alone. SetValue sends a text event, and the flag keeps the page's
// handler from storing the same value a second time.
void COptionsGeneral::Browse(std::wstring& folder, wxTextCtrl* control) {
  const std::wstring chosen = tFileChoosers().Folder(Tr("DLG_CHOOSE_A_FOLDER"), folder, this);
  if (chosen.empty()) return;
  folder = chosen;
  m_bInitialising = true;
  control->SetValue(chosen);
  m_bInitialising = false;
}

void COptionsGeneral::OnBrowseProject(wxCommandEvent&) { Browse(m_Working.ProjectFolder, m_pProject); }
void COptionsGeneral::OnBrowseBackup(wxCommandEvent&) { Browse(m_Working.BackupFolder, m_pBackup); }

void COptionsGeneral::OnAutoBackup(wxCommandEvent& event) { m_Working.DoAutomaticBackups = event.IsChecked(); }

// Turns the minutes typed into the seconds stored: "15" gives 900. A text that isn't a whole
// number, such as "5a" or the empty box while the user retypes it, gives 0. The event comes with
// each change of the text, so the value passes through such states before the user is done.
void COptionsGeneral::OnInterval(wxCommandEvent& event) {
  if (m_bInitialising) return;
  long minutes = 0;
  if (!event.GetString().ToLong(&minutes, 10)) minutes = 0;
  m_Working.AutomaticBackupInterval = static_cast<int32_t>(minutes * 60);
}

// Switches the interface language at once, outside the working copy, so Cancel does not bring the
// old one back. The steps run in order: remember and save the choice, tell about the restart, load
// the catalog, tell the listeners.
void COptionsGeneral::OnLanguage(wxCommandEvent&) {
  tcLog::Log(L"COptionsGeneral::OnLanguage");
  const int i = m_pLanguage->GetSelection();
  std::wstring chosen;
  // With three names and two user catalogs, row 1 is aNames[1], while row 4 lies past the names
  // and its text is itself the path of the second user catalog. Without a selection the chosen
  // name stays empty.
  if (i >= 0 && static_cast<size_t>(i) < g_Catalogs.aNames.size())
    chosen = g_Catalogs.aNames[static_cast<size_t>(i)];
  else if (i >= 0)
    chosen = m_pLanguage->GetString(static_cast<unsigned>(i)).ToStdWstring();
  kwLog(L"CHOOSE_CATALOG(%d): '%ls'", i, chosen.c_str());
  // Picking the catalog already in use ends here, which spares a reload and the restart message.
  if (chosen == g_Catalogs.sChosen) return;
  g_Catalogs.sChosen = chosen;
  tLocalisationSaveSettings();
  if (!g_bRestartMessageShown) {
    // Set even when no message may be shown, so a run without user interaction does not come back
    // to this question at the next change.
    g_bRestartMessageShown = true;
    if (!tApp()->GetNoUserInteraction())
      tMessages().Message(Tr("OPTIONS_CHANGE_MUST_RESTART"), std::wstring(), 0, this);
  }
  wxBusyCursor busy;
  tLocalisationLoadSettings();
  // The old texts are dropped before the new catalog is read, and the event below is sent only
  // after the loading, so that a listener asking for its texts again gets the new ones.
  g_LocEngine.ResetLocStrings();
  // A catalog that can't be read leaves English in force, and says so.
  const std::wstring problem = tLoadChosenCatalog();
  // Sent even when the catalog could not be read: the texts in force have changed by then in that
  // case as well. The problem is told last, once the listeners have caught up.
  Evt_InterfaceLanguageChanged.Trigger(this, nullptr);
  if (!problem.empty()) tMessages().Message(problem, std::wstring(), tMB_ICON_WARNING, this);
}

void COptionsGeneral::OpenLocalisationEditor(bool newCatalog) {
  // It belongs to the window the options dialog was opened over, which
  // stays when the dialog closes.
  wxWindow* dlg = wxGetTopLevelParent(this);
  // The owner is the parent of the dialog, not the dialog. If this page stands in no dialog, or
  // the dialog has no parent, the editor is opened with no owner.
  wxWindow* owner = dlg && dlg != this ? dlg->GetParent() : nullptr;
  tOpenLocalisationEditor(owner ? wxGetTopLevelParent(owner) : nullptr, newCatalog);
  // Closing a modal wxDialog this way counts as Cancel, so tRunOptionsDialog applies nothing and
  // the edits in the working copy are dropped. The editor is already open at this point and does
  // not depend on the dialog.
  if (dlg) dlg->Close(false);
}

void COptionsGeneral::OnEditCatalog(wxCommandEvent&) { OpenLocalisationEditor(false); }
void COptionsGeneral::OnNewCatalog(wxCommandEvent&) { OpenLocalisationEditor(true); }

// Takes effect at the click; the working copy has no part in it, and Cancel does not undo it.
void COptionsGeneral::OnParticipate(wxCommandEvent& event) { GetImprovementProgram().SetParticipating(event.IsChecked()); }

// ---------------------------------------------------------------------------
// Keyboard shortcuts page
// ---------------------------------------------------------------------------

COptionsKeyboard::COptionsKeyboard(wxWindow* parent, tcInterfaceOptions& working)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_Working(working) {
  Bind(wxEVT_LIST_ITEM_SELECTED, &COptionsKeyboard::OnSelected, this, Id(ID_LIST));
  Bind(wxEVT_BUTTON, &COptionsKeyboard::OnAdd, this, Id(ID_ADD));
  Bind(wxEVT_BUTTON, &COptionsKeyboard::OnRemove, this, Id(ID_REMOVE));
  Bind(wxEVT_BUTTON, &COptionsKeyboard::OnLoad, this, Id(ID_LOAD));
  Bind(wxEVT_BUTTON, &COptionsKeyboard::OnSave, this, Id(ID_SAVE));
  // The shortcut chooser reports a key through the same kind of event as a text box; the control's
  // id tells the two handlers apart.
  Bind(wxEVT_TEXT, &COptionsKeyboard::OnKeyChosen, this, Id(ID_CHOOSER));
  Bind(wxEVT_TEXT, &COptionsKeyboard::OnText, this, Id(ID_TEXT));
}

void COptionsKeyboard::Init() {
  tcLog::Log(L"COptionsKeyboard::Init");
  wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
  // Headings name the two columns, and so tell an empty list for a list.
  m_pList = new wxListCtrl(this, Id(ID_LIST), wxDefaultPosition, wxSize(120, 120), wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pList);
  m_pList->AppendColumn(Tr("OPTIONS_SHORTCUT_COLUMN_KEY"), wxLIST_FORMAT_LEFT, 120);
  m_pList->AppendColumn(Tr("OPTIONS_SHORTCUT_COLUMN_TEXT"), wxLIST_FORMAT_LEFT, 160);
  m_pList->SetFont(DefaultItemFont());
  sizer->Add(m_pList, 1, wxEXPAND | wxALL, 2);

  wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* props = new wxStaticBoxSizer(wxVERTICAL, this, Tr("OPTIONS_SHORTCUT_PROPERTIES"));
  wxFlexGridSizer* grid = new wxFlexGridSizer(1);
  grid->AddGrowableCol(0);
  wxWindow* box = props->GetStaticBox();
  grid->Add(new wxStaticText(box, wxID_ANY, Tr("OPTIONS_SHORTCUT_KEY")), 0, wxALL, 2);
  m_pChooser = new CKeyboardShortcutChooser(-1, false, false, false, box, Id(ID_CHOOSER), wxEmptyString);
  grid->Add(m_pChooser, 0, wxEXPAND | wxALL, 2);
  grid->Add(new wxStaticText(box, wxID_ANY, Tr("OPTIONS_SHORTCUT_TEXT")), 0, wxALL, 2);
  m_pText = new CTextCtrl(box, Id(ID_TEXT), false, wxEmptyString, UI_ID_DEFAULT, wxDefaultPosition, wxDefaultSize, false,
                          false, nullptr, 0);
  grid->Add(m_pText, 0, wxEXPAND | wxALL, 2);
  props->Add(grid, 0, wxEXPAND);
  // The fields start disabled because no entry is selected yet. FillList at the end of Init does
  // not do this, as it calls SelectEntry only when there was a selection to clear.
  m_pChooser->Disable();
  m_pText->Disable();
  column->Add(props, 0, wxEXPAND | wxALL, 2);

  wxStaticBoxSizer* actions = new wxStaticBoxSizer(wxVERTICAL, this, Tr("OPTIONS_SHORTCUT_ACTIONS"));
  m_pAdd = new wxButton(actions->GetStaticBox(), Id(ID_ADD), Tr("OPTIONS_SHORTCUT_ADD"));
  m_pRemove = new wxButton(actions->GetStaticBox(), Id(ID_REMOVE), Tr("OPTIONS_SHORTCUT_REMOVE"));
  actions->Add(m_pAdd, 0, wxEXPAND | wxALL, 2);
  actions->Add(m_pRemove, 0, wxEXPAND | wxALL, 2);
  m_pRemove->Disable();
  column->Add(actions, 0, wxEXPAND | wxALL, 2);

  wxStaticBoxSizer* file = new wxStaticBoxSizer(wxVERTICAL, this, Tr("OPTIONS_SHORTCUT_FILE"));
  m_pLoad = new wxButton(file->GetStaticBox(), Id(ID_LOAD), Tr("OPTIONS_SHORTCUT_LOAD"));
  m_pSave = new wxButton(file->GetStaticBox(), Id(ID_SAVE), Tr("OPTIONS_SHORTCUT_SAVE"));
  file->Add(m_pLoad, 0, wxEXPAND | wxALL, 2);
  file->Add(m_pSave, 0, wxEXPAND | wxALL, 2);
  column->Add(file, 0, wxEXPAND | wxALL, 2);

  column->Add(
      MakeNote(this, ShortcutsNote()),
      1, wxEXPAND | wxALL, 2);
  sizer->Add(column, 1, wxEXPAND);
  FillList();
  SetSizer(sizer);
}

// The index is not checked here: i must be below the size of the shortcut table, as it is in
// FillList's loop and after the test in OnKeyChosen.
wxString COptionsKeyboard::GetShortcutName(size_t i) const {
  const KeyboardShortcut& k = m_Working.m_aShortcuts[i];
  return wxString(tShortcutDisplayName(k.nKeyCode, k.bCtrl, k.bAlt, k.bShift));
}

// Rebuilds the list so that row n shows entry n of the table. The other methods use a row number
// as a table index and the reverse, so the list must not be sorted or filtered, and a change in
// the number or order of the entries must be followed by this call.
void COptionsKeyboard::FillList() {
  m_pList->DeleteAllItems();
  const auto& table = m_Working.m_aShortcuts;
  for (size_t i = 0; i < table.size(); ++i) {
    const long row = m_pList->InsertItem(static_cast<long>(i), GetShortcutName(i));
    m_pList->SetItem(row, 1, wxString(table[i].sText));
  }
  tFitColumnsToClientWidth(m_pList, kShortcutColumnsLeast);
  // The rows are new and none of them is selected, so a remembered index could point at another
  // entry or past the end. Clearing it also disables the fields. Whoever wants a row selected
  // afterwards calls SelectAndShow.
  if (m_nSelected >= 0) SelectEntry(-1);
}

void COptionsKeyboard::SelectEntry(long i) {
  // Set before the fields are filled: their handlers write to the entry m_nSelected names, so an
  // event sent while filling must already find the new entry and not put its key into the old one.
  m_nSelected = i;
  const bool valid = i >= 0 && static_cast<size_t>(i) < m_Working.m_aShortcuts.size();
  m_pChooser->Enable(valid);
  m_pText->Enable(valid);
  m_pRemove->Enable(valid);
  // With no valid entry the fields keep their last contents, but disabled, and the handlers refuse
  // the index.
  if (!valid) return;
  const KeyboardShortcut& k = m_Working.m_aShortcuts[static_cast<size_t>(i)];
  m_pChooser->SetShortcut(k.nKeyCode, k.bCtrl, k.bAlt, k.bShift);
  // ChangeValue sends no text event, unlike SetValue, so showing an entry does not run OnText.
  m_pText->ChangeValue(wxString(k.sText));
}

// Selects a row from code, scrolls it into sight and loads its fields. A row outside the list,
// such as the -1 computed for an empty list, clears the selection instead.
void COptionsKeyboard::SelectAndShow(long row) {
  if (row < 0 || row >= m_pList->GetItemCount()) {
    SelectEntry(-1);
    return;
  }
  m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_pList->EnsureVisible(row);
  // The list may already have sent a selection event for the state set above. Calling this
  // directly makes the fields follow in either case, and doing it twice for the same row does no
  // harm.
  SelectEntry(row);
}

void COptionsKeyboard::OnSelected(wxListEvent& event) { SelectEntry(event.GetIndex()); }

void COptionsKeyboard::OnAdd(wxCommandEvent&) {
  m_Working.AddShortcut(-1, std::wstring(), false, false, false);
  FillList();
  // The new entry is taken to be the last one in the table. It starts without a key and without
  // text; the focus goes to the chooser so that the user can press the key right away.
  SelectAndShow(m_pList->GetItemCount() - 1);
  m_pChooser->SetFocus();
}

void COptionsKeyboard::OnRemove(wxCommandEvent&) {
  auto& table = m_Working.m_aShortcuts;
  if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= table.size()) return;
  if (tMessages().Ask(Tr("OPTIONS_SHORTCUT_DELETE_ARE_YOU_SURE"),
                      Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT, this) != wxYES)
    return;
  // Kept aside because FillList sets m_nSelected back to -1. The selection then stays at the same
  // place: after removing row 1 of three, row 1 is the entry that followed. After removing row 2,
  // the last, min(2, 1) selects row 1. After removing the only row, min(0, -1) gives -1 and the
  // fields are disabled.
  const long old = m_nSelected;
  table.erase(table.begin() + old);
  FillList();
  SelectAndShow(std::min<long>(old, m_pList->GetItemCount() - 1));
}

void COptionsKeyboard::OnLoad(wxCommandEvent&) {
  const wxString filter = Tr("FILETYPE_KEYBOARD_SHORTCUT") + " (*.zvkeys)|*.zvkeys|" + Tr("FILETYPE_ALL") +
                          " (*.*)|*.*";
  const std::wstring path = tFileChoosers().OpenFile(std::wstring(), tPathCombine(g_AppFolders.sDataPath, L"Keyboard"),
                                                     std::wstring(), filter.ToStdWstring(), this);
  if (path.empty()) return;
  // The shortcuts are loaded into the working copy, so they come into force only with OK. The list
  // is rebuilt only when the load reports success.
  if (m_Working.LoadKeyboardSettings(path, false)) FillList();
}

// Writes the shortcuts as they stand in the working copy, including edits not yet accepted with
// OK. When no file is chosen nothing is written, and both error and linksLeft stay empty.
void COptionsKeyboard::OnSave(wxCommandEvent&) {
  const wxString filter = Tr("FILETYPE_KEYBOARD_SHORTCUT") + " (*.zvkeys)|*.zvkeys|" + Tr("FILETYPE_ALL") +
                          " (*.*)|*.*";
  const std::wstring path = tFileChoosers().SaveFile(Tr("DLG_FILE_SELECTOUTPUTFILE"), std::wstring(),
                                                     std::wstring(), filter.ToStdWstring(), this);
  std::wstring error, linksLeft;
  if (!path.empty() && !m_Working.SaveKeyboardSettings(path, &error, &linksLeft))
    tMessages().Message(tFormatCatalogText(Tr("OPTIONS_SHORTCUTS_NOT_SAVED"), {path, error}),
                        Tr("MESSAGETITLE_ERROR"), wxOK | tMB_ICON_ERROR, this);
  // The shortcuts are the program's, of no document: the dialog tells.
  tcMessagesReporter here(this);
  tTellHardLinksLeft(here, linksLeft);
}

// Stores the chooser's key in the selected entry and renews the name in its row. As long as the
// chooser does not report a complete shortcut, the entry keeps the key it had.
void COptionsKeyboard::OnKeyChosen(wxCommandEvent&) {
  auto& table = m_Working.m_aShortcuts;
  if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= table.size() || !m_pChooser->m_bComplete) return;
  KeyboardShortcut& k = table[static_cast<size_t>(m_nSelected)];
  k.nKeyCode = m_pChooser->m_nKeyCode;
  k.bCtrl = m_pChooser->m_bCtrl;
  k.bAlt = m_pChooser->m_bAlt;
  k.bShift = m_pChooser->m_bShift;
  m_pList->SetItemText(m_nSelected, GetShortcutName(static_cast<size_t>(m_nSelected)));
}

void COptionsKeyboard::OnText(wxCommandEvent&) {
  auto& table = m_Working.m_aShortcuts;
  if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= table.size()) return;
  table[static_cast<size_t>(m_nSelected)].sText = m_pText->GetValue().ToStdWstring();
  // Only the text column of this row is renewed. A full FillList would clear the selection and
  // disable the box the user is typing in.
  m_pList->SetItem(m_nSelected, 1, m_pText->GetValue());
}

// ---------------------------------------------------------------------------
// Interface fonts page
// ---------------------------------------------------------------------------

COptionsFonts::COptionsFonts(wxWindow* parent, tcInterfaceOptions& working, bool& fontsChanged)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      m_Working(working),
      m_bFontsChanged(fontsChanged) {
  // As on the other pages, the handlers sit on the page and the events of the controls in the box
  // climb up to it.
  Bind(wxEVT_LIST_ITEM_SELECTED, &COptionsFonts::OnSelected, this, Id(ID_LIST));
  Bind(wxEVT_CHOICE, &COptionsFonts::OnFace, this, Id(ID_FACE));
  Bind(wxEVT_CHOICE, &COptionsFonts::OnSize, this, Id(ID_SIZE));
}

void COptionsFonts::Init() {
  tcLog::Log(L"COptionsFonts::Init");
  wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
  m_pList = new wxListCtrl(this, Id(ID_LIST), wxDefaultPosition, wxSize(120, 120), wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pList);
  m_pList->AppendColumn(Tr("USERINTERFACE_ITEM"), wxLIST_FORMAT_LEFT, 300);
  m_pList->SetFont(DefaultItemFont());
  sizer->Add(m_pList, 1, wxEXPAND | wxALL, 2);

  wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* props = new wxStaticBoxSizer(wxVERTICAL, this, Tr("USERINTERFACE_FONTPROPERTIES"));
  wxWindow* box = props->GetStaticBox();
  wxFlexGridSizer* grid = new wxFlexGridSizer(2);
  grid->AddGrowableCol(0);
  grid->Add(new wxStaticText(box, wxID_ANY, Tr("USERINTERFACE_FONT")), 0, wxALL, 2);
  grid->Add(new wxStaticText(box, wxID_ANY, Tr("USERINTERFACE_FONTSIZE")), 0, wxALL, 2);
  m_pFace = new wxChoice(box, Id(ID_FACE));
  // The empty first row stands for an item without a face or size of its own. UpdateControls
  // selects row 0 for that case, so the empty row must stay first in both choices.
  m_pFace->Append(wxEmptyString);
  for (const std::wstring& face : tGetFontFaces()) m_pFace->Append(wxString(face));
  m_pSize = new wxChoice(box, Id(ID_SIZE));
  m_pSize->Append(wxEmptyString);
  for (int s = 6; s <= 24; ++s) m_pSize->Append(wxString::Format("%d", s));
  m_pFace->Disable();
  m_pSize->Disable();
  grid->Add(m_pFace, 0, wxEXPAND | wxALL, 2);
  grid->Add(m_pSize, 0, wxALL, 2);
  props->Add(grid, 0, wxEXPAND);
  column->Add(props, 0, wxEXPAND | wxALL, 2);
  // The note takes the room below the box, as the keyboard page's does:
  // at its least height it scrolled its last lines out of sight over an
  // empty half page.
  column->Add(MakeNote(this, Tr("OPTIONS_FONTS_NOTE")), 1, wxEXPAND | wxALL, 2);
  sizer->Add(column, 1, wxEXPAND);
  FillList();
  SetSizer(sizer);
  m_pFace->SetSize(-1, 160);
  m_pSize->SetSize(-1, 160);
}

// Lists the items without a group first, then each group under a heading, in the order the groups
// first appear. For A without a group, B in g1, C in g2 and D in g1 the rows are A, g1, B, D, g2,
// C. Row and table index thus differ, so each row carries its index as item data, here 0, -1, 1,
// 3, -1, 2, where -1 marks a heading.
void COptionsFonts::FillList() {
  m_pList->DeleteAllItems();
  const auto& items = m_Working.m_aUIConfig;
  long row = 0;
  auto add = [&](const wxString& text, long data) {
    const long at = m_pList->InsertItem(row++, text);
    m_pList->SetItemData(at, data);
  };
  std::vector<std::wstring> groups;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].sGroup.empty())
      add(wxString(items[i].sName), static_cast<long>(i));
    else if (std::find(groups.begin(), groups.end(), items[i].sGroup) == groups.end())
      groups.push_back(items[i].sGroup);
  }
  for (const std::wstring& group : groups) {
    add(wxString(group), -1);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].sGroup == group) add("    " + wxString(items[i].sName), static_cast<long>(i));
  }
  if (m_nRow >= 0) {
    // Both are cleared first, as UpdateControls works out the item from m_nRow and would otherwise
    // take whatever now stands in the old row.
    m_nRow = m_nItem = -1;
    UpdateControls();
  }
}

void COptionsFonts::SelectRow(long row) {
  m_nRow = row;
  UpdateControls();
}

// Finds the item behind the selected row and shows its font. A heading, or no row, gives -1: both
// choices go blank and are disabled, so a group's heading can be selected but not edited.
void COptionsFonts::UpdateControls() {
  m_nItem = m_nRow >= 0 && m_nRow < m_pList->GetItemCount() ? static_cast<long>(m_pList->GetItemData(m_nRow)) : -1;
  m_pFace->Enable(m_nItem >= 0);
  m_pSize->Enable(m_nItem >= 0);
  if (m_nItem < 0) {
    m_pFace->SetSelection(0);
    m_pSize->SetSelection(0);
    return;
  }
  // The index needs no test of its own: it is the item data FillList stored from the same table,
  // and this page changes entries of the table but neither adds nor removes one.
  const UIConfigItem& item = m_Working.m_aUIConfig[static_cast<size_t>(m_nItem)];
  if (item.sFace.empty())
    m_pFace->SetSelection(0);
  else
    m_pFace->SetStringSelection(wxString(item.sFace));  // not offered: the choice keeps its selection
  // The choice offers whole sizes from 6 up, so a smaller value, 0 included, shows as the empty
  // row. A fraction is cut for display, 9.5 showing as 9, while the stored value stays until the
  // user picks another.
  if (item.fSize < 6)
    m_pSize->SetSelection(0);
  else
    m_pSize->SetStringSelection(wxString::Format("%d", static_cast<int>(item.fSize)));
}

void COptionsFonts::OnSelected(wxListEvent& event) { SelectRow(event.GetIndex()); }

// Runs on the user's pick and not when UpdateControls sets the selection, as selecting from code
// sends no choice event. The empty row stores an empty face. The flag goes up even if the same
// face is picked again, and nothing on this page lowers it.
void COptionsFonts::OnFace(wxCommandEvent&) {
  if (m_nItem < 0 || static_cast<size_t>(m_nItem) >= m_Working.m_aUIConfig.size()) return;
  m_Working.m_aUIConfig[static_cast<size_t>(m_nItem)].sFace = m_pFace->GetStringSelection().ToStdWstring();
  m_bFontsChanged = true;
}

void COptionsFonts::OnSize(wxCommandEvent&) {
  if (m_nItem < 0 || static_cast<size_t>(m_nItem) >= m_Working.m_aUIConfig.size()) return;
  long size = 0;
  // The empty row is no number and gives 0, which UpdateControls shows as the empty row again and
  // DefaultItemFont replaces with the normal size.
  if (!m_pSize->GetStringSelection().ToLong(&size, 10)) size = 0;
  m_Working.m_aUIConfig[static_cast<size_t>(m_nItem)].fSize = static_cast<float>(size);
  m_bFontsChanged = true;
}

// The block of ids is made at the first call and kept for the whole run, so each opening of the
// dialog uses the same ids. ID_COUNT gives its size and therefore must stay last in the page's
// enum.
const CControlIds& COptionsGeneral::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}

// Each page class has a block of its own, so an offset such as ID_LIST, which the keyboard and the
// fonts page both use, is looked up in the block of the page that asks.
const CControlIds& COptionsKeyboard::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}

const CControlIds& COptionsFonts::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
