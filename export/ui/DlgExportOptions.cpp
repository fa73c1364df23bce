/*
 * Builds the tabbed dialog that asks for export settings before an export and hands the result
 * back to the caller. tRunExportOptionsDialog drives it: it builds the dialog, adds the page that
 * fits the format's tag, shows it, and on OK saves the choices and copies them out. Settings
 * travel two ways. Check boxes change a record in memory, part of which is stored on OK, while the
 * rows of a preference grid write to the preference store as they are edited, so Cancel does not
 * take those back. The format pages work directly on records the caller owns, which must outlive
 * the dialog.
 */
#include "export/ui/DlgExportOptions.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/propgrid/propgrid.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/PropertyDisplay.h"
#include "common/PreferenceStore.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "export/ExportCommon.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "common/CommandRegistry.h"
#include "search/ui/FieldList.h"

namespace {

// Looks a text up by its key at each call, so labels come in the language in use when the dialog
// is built.
wxString T(const char* key) { return wxString(g_LocEngine.FindTranslation(key)); }

const wchar_t* const kDataGroup = L"/Exporters/DataOptions";
const wchar_t* const kFormatGroup = L"/Exporters/FormatOptions";
const wchar_t* const kAdvancedGroup = L"/Exporters/Options";

// The preferences of a group and its subgroups as an editable grid; an
// edited value goes into the store at once.
wxPropertyGrid* PreferenceGrid(wxWindow* parent, tcProperties* store, const std::wstring& group) {
  // The grid belongs to its parent window. It keeps the plain store pointer in its change handler,
  // so the store must live longer than the grid.
  wxPropertyGrid* grid =
      new wxPropertyGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxPG_DEFAULT_STYLE);
  tRoomForScrollBars(grid);
  // The index in the store becomes the row's name and is the only link back to the setting: row
  // "p12" edits property 12. Nothing may add, remove or reorder properties of the store while a
  // grid is open, or an edit lands on another setting.
  for (uint32_t i = 0; i < store->GetNumProperties(); ++i) {
    tcProperty p = store->GetProperty(i);
    const tcVar& v = p.GetVar();
    if (v.GetPath().compare(0, group.size(), group) != 0) continue;
    // A matching start is not enough: with the group "/Exporters/HTML" a path
    // "/Exporters/HTMLHelp" has "H" where the group ends and is left out, while
    // "/Exporters/HTML/Images" has "/" there and is kept.
    if (v.GetPath().size() > group.size() && v.GetPath()[group.size()] != L'/') continue;
    // A setting reads as its description says it ("Output entry IDs ...");
    // one declared without a description by its key.
    const std::wstring description = tShownPropertyDescription(v);
    // Without a description, a setting directly in the group shows its bare name. One in a
    // subgroup shows the rest of its path too: for the group "/Exporters/Options", the name "Key"
    // under "/Exporters/Options/Sub" reads "Sub/Key".
    wxString label = !description.empty() ? wxString(description)
                     : v.GetPath() == group      ? wxString(v.GetName())
                                                 : wxString(v.GetPath().substr(group.size() + 1) + L"/" + v.GetName());
    wxString name = wxString::Format("p%u", (unsigned)i);
    wxString value(p.GetValue());
    wxPGProperty* prop = nullptr;
    switch (v.GetType()) {
      case tTYPE_BOOL: {
        // "true" and "on" count in any letter case, and so does "1"; every other text, an empty
        // one included, shows as off.
        bool on = value.IsSameAs("true", false) || value.IsSameAs("on", false) || value == "1";
        prop = new wxBoolProperty(label, name, on);
        break;
      }
      case tTYPE_INTEGER: {
        // An empty value shows as 0; the store keeps its empty text until the user edits the row.
        long n = 0;
        value.ToLong(&n);
        prop = new wxIntProperty(label, name, n);
        break;
      }
      case tTYPE_DOUBLE: {
        double d = 0;
        value.ToDouble(&d);
        prop = new wxFloatProperty(label, name, d);
        break;
      }
      default: prop = new wxStringProperty(label, name, value); break;
    }
    prop->SetHelpString(wxString(description));
    grid->Append(prop);
  }
  // The settings read as sentences: the labels' column as wide as the
  // longest, as far as the grid leaves a quarter of its width to the values
  // (the centred column cut them short; with a third left, the longest of
  // the HTML page was cut on a 1024x768 screen), or, where every value is a
  // switch or a number, the room the widest of them needs (on an 800x600
  // screen the RTF page's sentences were cut beside values of a few
  // characters); set after the grid's own answer to its new size.
  int labels = 0, values = 0;
  // One text row is enough to hold the labels to three quarters of the width, as a text may need
  // more room than its present value shows.
  bool texts = false;
  for (wxPropertyGridIterator it = grid->GetIterator(); !it.AtEnd(); ++it) {
    labels = std::max(labels, grid->GetTextExtent((*it)->GetLabel()).x);
    values = std::max(values, grid->GetTextExtent((*it)->GetValueAsString()).x);
    texts = texts || dynamic_cast<wxStringProperty*>(*it) != nullptr;
  }
  labels += grid->GetMarginWidth() + 8;
  // A switch's editor (its choice of True and False) beside its text.
  values = std::max(values, grid->GetTextExtent("False").x) + 48;
  grid->Bind(wxEVT_SIZE, [grid, labels, values, texts](wxSizeEvent& e) {
    // Skip lets the grid lay itself out first, and CallAfter puts off the splitter until that is
    // done; set here directly, the position could be moved again by the grid.
    e.Skip();
    grid->CallAfter([grid, labels, values, texts] {
      const int width = grid->GetClientSize().x;
      // With a width of 600, labels of 520 and values of 100, a grid of switches and numbers gives
      // the labels max(450, 500) = 500. With a text row among them they get 450. Labels that need
      // only 300 get 300 in both cases.
      const int room = texts ? 3 * width / 4 : std::max(3 * width / 4, width - values);
      // The lower bound of 1 keeps the position positive while the grid has no width yet.
      grid->SetSplitterPosition(std::max(1, std::min(labels, room)));
    });
  });
  grid->Bind(wxEVT_PG_CHANGED, [store](wxPropertyGridEvent& evt) {
    wxPGProperty* prop = evt.GetProperty();
    unsigned long index = 0;
    // Mid(1) drops the "p" of the row's name and leaves the index in the store; a name with no
    // number after it changes nothing.
    if (!prop || !prop->GetName().Mid(1).ToULong(&index)) return;
    wxVariant v = prop->GetValue();
    // A switch is written as "true" or "false", the words the grid reads back, rather than as the
    // text the grid displays for it, which can differ in case or language.
    std::wstring text = v.GetType() == "bool" ? (v.GetBool() ? L"true" : L"false") : prop->GetValueAsString().ToStdWstring();
    store->SetPropertyValue((uint32_t)index, text);
  });
  return grid;
}

// SetValue sends no event, so filling in the starting state does not run the handlers that record
// a click.
wxCheckBox* Check(wxWindow* parent, int id, const wxString& label, bool value) {
  wxCheckBox* c = new wxCheckBox(parent, id, label);
  c->SetValue(value);
  return c;
}

}  // namespace

// ---------------------------------------------------------------- pages

CExportPanel::CExportPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {}

CHTMLOptions::CHTMLOptions(wxWindow* parent, tsHTMLExportOptions* options) : CExportPanel(parent), m_pOptions(options) {
  // The radio box starts on its first choice, and setting that sends no event. Without this reset
  // a mode left in the record by an earlier run would be used while the page shows one large file.
  m_pOptions->nOutputMode = 0;
  LoadPage();
}

// Each control writes into the caller's record as it changes. The page has no separate step that
// gathers values, so the record is also changed when the dialog is cancelled.
void CHTMLOptions::LoadPage() {
  wxBoxSizer* s = new wxBoxSizer(wxVERTICAL);
  wxString modes[] = {T("EXPORTHTML_ONELARGEFILE"), T("EXPORTHTML_ONEFILEPERALPHABETICSECTION"),
                      T("EXPORTHTML_ONEFILEPERENTRY")};
  wxRadioBox* radio = new wxRadioBox(this, ExportId(ID_EXPORTHTML_OUTPUTAS), T("EXPORTHTML_OUTPUTAS"), wxDefaultPosition,
                                     wxDefaultSize, 3, modes, 1, wxRA_SPECIFY_COLS);
  radio->SetSelection(0);
  s->Add(radio, 0, wxEXPAND | wxALL, 2);
  s->Add(new wxStaticText(this, wxID_ANY, T("EXPORTHTML_TEMPLATEFILE")), 0, wxEXPAND | wxALL, 2);
  wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
  m_pTemplate = new wxTextCtrl(this, ExportId(ID_EXPORTHTML_TEMPLATE), wxEmptyString);
  row->Add(m_pTemplate, 1, wxEXPAND);
  row->Add(new wxButton(this, ExportId(ID_EXPORTHTML_BROWSE), T("EXPORTHTML_BROWSE")), 0);
  s->Add(row, 0, wxEXPAND | wxALL, 2);
  s->Add(Check(this, ExportId(ID_EXPORTHTML_STYLESHEETS), T("EXPORTHTML_USE_STYLESHEETS"), m_pOptions->bUseStyleSheets), 0,
         wxEXPAND | wxALL, 2);
  s->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
  s->Add(Check(this, ExportId(ID_EXPORTHTML_OVERRIDEIMAGEPATH), T("EXPORTHTML_OVERRIDE_IMAGE_PATH"),
               m_pOptions->bOverrideImagePath),
         0, wxEXPAND | wxALL, 2);
  s->Add(new wxStaticText(this, wxID_ANY, T("EXPORTHTML_IMAGE_FILES_PATH_OVERRIDE")), 0, wxEXPAND | wxALL, 2);
  m_pImagePath = new wxTextCtrl(this, ExportId(ID_EXPORTHTML_IMAGEPATH), wxEmptyString);
  // The path can be edited only while the override is on; the check box's handler below keeps the
  // two in step. Switching it off greys the field but keeps its text.
  m_pImagePath->Enable(m_pOptions->bOverrideImagePath);
  s->Add(m_pImagePath, 0, wxEXPAND | wxALL, 2);
  s->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
  s->Add(PreferenceGrid(this, tPreferenceStore(), L"/Exporters/HTML"), 1, wxEXPAND | wxALL, 2);
  SetSizer(s);

  // The position of the radio button is the output mode itself: 0 for one file, 1 for one per
  // alphabetic section, 2 for one per entry. The order of the labels in modes must therefore
  // match; the clamp keeps the value within 0 to 2.
  Bind(wxEVT_RADIOBOX, [this](wxCommandEvent& e) { m_pOptions->nOutputMode = std::min(2, std::max(0, e.GetInt())); },
       ExportId(ID_EXPORTHTML_OUTPUTAS));
  Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_pOptions->sTemplateFile = m_pTemplate->GetValue().ToStdWstring(); },
       ExportId(ID_EXPORTHTML_TEMPLATE));
  Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_pOptions->sImageFilesPath = m_pImagePath->GetValue().ToStdWstring(); },
       ExportId(ID_EXPORTHTML_IMAGEPATH));
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_pOptions->bUseStyleSheets = e.IsChecked(); },
       ExportId(ID_EXPORTHTML_STYLESHEETS));
  Bind(wxEVT_CHECKBOX,
       [this](wxCommandEvent& e) {
         m_pOptions->bOverrideImagePath = e.IsChecked();
         m_pImagePath->Enable(e.IsChecked());
       },
       ExportId(ID_EXPORTHTML_OVERRIDEIMAGEPATH));
  Bind(wxEVT_BUTTON,
       [this](wxCommandEvent&) {
         wxString wildcard = T("FILETYPE_HTML") + " (*.html;*.htm)|*.html;*.htm|" + T("FILETYPE_ALL") + " (*.*)|*.*";
         const std::wstring path =
             tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), wildcard.ToStdWstring(), this);
         // SetValue on a text control sends wxEVT_TEXT, so the handler above stores the chosen
         // path in the record. An empty path, as when nothing was chosen, leaves the template as
         // it was.
         if (!path.empty()) m_pTemplate->SetValue(path);
       },
       ExportId(ID_EXPORTHTML_BROWSE));
}

CRTFOptions::CRTFOptions(wxWindow* parent, tsRTFOptions* options) : CExportPanel(parent), m_pOptions(options) {
  LoadPage();
}

void CRTFOptions::LoadPage() {
  // The stored preferences replace whatever the record held for these flags, so each new page
  // starts from what was last saved and not from clicks in a dialog that was cancelled.
  tcProperties* prefs = tPreferenceStore();
  m_pOptions->bRunningHeader = prefs->GetBool(L"/Exporters/RTF", L"RunningHeader", true);
  m_pOptions->bColours = prefs->GetBool(L"/Exporters/RTF", L"Colors", false);
  m_pOptions->bOpenFile = prefs->GetBool(L"/Exporters/RTF", L"OpenFile", true);
  m_pOptions->bSplitAlphabet = prefs->GetBool(L"/Exporters/RTF", L"SplitAlphabet", false);
  m_pOptions->bGroupConsecutiveParagraphBorders =
      prefs->GetBool(L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", false);
  // flags and labels are paired by position, and the position is also added to the first control
  // id. A new flag needs a place in both arrays, a higher loop limit and an id that follows the
  // others.
  bool* flags[] = {&m_pOptions->bRunningHeader, &m_pOptions->bColours, &m_pOptions->bOpenFile,
                   &m_pOptions->bSplitAlphabet};
  const char* labels[] = {"EXPORTRTF_HEADER", "EXPORTRTF_COLOUR", "EXPORT_OPENFILE", "EXPORT_SPLIT_INTO_SECTIONS"};
  wxBoxSizer* s = new wxBoxSizer(wxVERTICAL);
  for (int i = 0; i < 4; ++i) {
    s->Add(Check(this, ExportId(ID_EXPORTRTF_FLAG1) + i, T(labels[i]), *flags[i]), 0, wxEXPAND | wxALL, 2);
    // The handler outlives this function, so it captures the pointer to the flag and not the local
    // array, which is gone once LoadPage returns.
    bool* flag = flags[i];
    Bind(wxEVT_CHECKBOX, [flag](wxCommandEvent& e) { *flag = e.IsChecked(); }, ExportId(ID_EXPORTRTF_FLAG1) + i);
  }
  s->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
  s->Add(PreferenceGrid(this, prefs, L"/Exporters/RichTextFormat"), 1, wxEXPAND | wxALL, 2);
  SetSizer(s);
}

// Called for the page only after the dialog was accepted, and before the dialog goes; the flags
// changed by clicks reach the preferences here.
void CRTFOptions::OnOK() {
  tcProperties* prefs = tPreferenceStore();
  prefs->SetBool(L"/Exporters/RTF", L"RunningHeader", m_pOptions->bRunningHeader);
  prefs->SetBool(L"/Exporters/RTF", L"Colors", m_pOptions->bColours);
  prefs->SetBool(L"/Exporters/RTF", L"OpenFile", m_pOptions->bOpenFile);
  prefs->SetBool(L"/Exporters/RTF", L"SplitAlphabet", m_pOptions->bSplitAlphabet);
}

CXMLOptions::CXMLOptions(wxWindow* parent, tsXMLExportOptions* options) : CExportPanel(parent), m_pOptions(options) {
  LoadPage();
}

// The boxes start from the record as the caller hands it in; no preference is read here. A click
// changes the record at once.
void CXMLOptions::LoadPage() {
  // Paired by position with labels and with the ids counted up from the first flag, so all three
  // must keep the same order.
  bool* flags[] = {&m_pOptions->bCrossReferencesAsText, &m_pOptions->bListAttributesAsText,
                   &m_pOptions->bXSLStyleSheet, &m_pOptions->bHiddenCharactersForText,
                   &m_pOptions->bExportEmptyAttributes};
  const char* labels[] = {"EXPORTXML_CROSSREFERENCES_AS_TEXT", "EXPORTXML_LIST_ATTRIBUTES_AS_TEXT",
                          "EXPORTXML_XSLSTYLESHEET", "EXPORTXML_USE_HIDDEN_CHARACTERS_FOR_PCDATA",
                          "EXPORTXML_EXPORT_EMPTY_ATTRIBUTES"};
  wxBoxSizer* s = new wxBoxSizer(wxVERTICAL);
  for (int i = 0; i < 5; ++i) {
    s->Add(Check(this, ExportId(ID_EXPORTXML_FLAG1) + i, T(labels[i]), *flags[i]), 0, wxEXPAND | wxALL, 2);
    bool* flag = flags[i];
    Bind(wxEVT_CHECKBOX, [flag](wxCommandEvent& e) { *flag = e.IsChecked(); }, ExportId(ID_EXPORTXML_FLAG1) + i);
  }
  SetSizer(s);
}

// ---------------------------------------------------------------- dialog

CDlgExportOptions::CDlgExportOptions(SExportOptions* pExportOptions, tcDocument* doc, bool formatted,
                                     wxWindow* parent, const wxSize& size, const std::wstring& ioName,
                                     const std::wstring& note)
    : wxDialog(parent, wxID_ANY,
               ioName.empty() ? T("EXPORT_TITLE") : T("EXPORT_TITLE") + " - " + wxString(ioName),
               wxDefaultPosition, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  m_pDebugContext = new tcDebugContext("DlgExportOptions");
  // A missing record is logged and replaced by defaults. They are copied below like a caller's
  // record, so the shared static object is never changed by the dialog.
  if (!pExportOptions) {
    kwLogError(L"CDlgExportOptions: pExportOptions!=NULL");
    static SExportOptions s_Defaults;
    pExportOptions = &s_Defaults;
  }
  tcProperties* prefs = tPreferenceStore();
  // The dialog works on a copy, and the caller's record stays untouched until the dialog is
  // accepted. The copy comes before ReadStoredOptions, which uses its values as defaults.
  m_ExportOptions = *pExportOptions;
  ReadStoredOptions(prefs);
  wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
  m_pNotebook = new wxNotebook(this, wxID_ANY);
  tKeepTabPicturesBesideLabels(m_pNotebook);
  top->Add(m_pNotebook, 1, wxEXPAND);
  // On a small screen the dialog is lower than the general options and the
  // note together: their page scrolls rather than laying its boxes over
  // each other.
  wxScrolledWindow* general =
      new wxScrolledWindow(m_pNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxTAB_TRAVERSAL);
  general->SetScrollRate(0, 10);
  tKeepScrollBarsInSight(general);
  m_pNotebook->AddPage(general, T("EXPORT_TAB_GENERAL"), true);
  m_pFieldList = new CFieldList(doc, true, true, m_pNotebook, ExportId(ID_EXPORT_FIELDLIST), false);
  m_pNotebook->AddPage(m_pFieldList, T("GENERIC_FIELDS"), false);
  // Must come before the minimum height is set below, as it gives the page the sizer that is
  // measured there.
  FillGeneralPage(general, prefs, formatted);
  // Where the screen has room the dialog still grows to show them whole.
  general->SetMinSize(wxSize(-1, general->GetSizer()->GetMinSize().y));
  AddNoteAndButtons(top, note);
  SetSizer(top);
  // Escape then acts as the Cancel button, and the affirmative id marks OK as the button that
  // accepts.
  SetEscapeId(wxID_CANCEL);
  SetAffirmativeId(wxID_OK);
  BindEvents();
  // As high as its options and note need where the screen has room: the
  // share of a small screen left the advanced options a row and a half.
  tGrowToContent(this);
  tCentreDialogOnOwner(this);
}

// The two data options fall back to off when nothing is stored. The four format options fall back
// to what the caller passed, so a caller's choice holds only until the user's own is stored.
void CDlgExportOptions::ReadStoredOptions(tcProperties* prefs) {
  SExportOptions& o = m_ExportOptions;
  o.bUseFilter = prefs->GetBool(kDataGroup, L"UseFilters", false);
  o.bIncludeIncomplete = prefs->GetBool(kDataGroup, L"IncludeIncomplete", false);
  // Set to off whatever the caller passed; no control of this dialog turns it on.
  o.bExpandTildes = false;
  o.bIncompleteMarker = prefs->GetBool(kFormatGroup, L"IncompleteMarker", o.bIncompleteMarker);
  o.bTimestamps = prefs->GetBool(kFormatGroup, L"Timestamps", o.bTimestamps);
  o.bUsernames = prefs->GetBool(kFormatGroup, L"UserNames", o.bUsernames);
  o.bNotes = prefs->GetBool(kFormatGroup, L"Notes", o.bNotes);
}

void CDlgExportOptions::FillGeneralPage(wxPanel* general, tcProperties* prefs, bool formatted) {
  const SExportOptions& o = m_ExportOptions;
  wxBoxSizer* gs = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* data = new wxStaticBoxSizer(wxVERTICAL, general, T("EXPORT_DATA_OPTIONS"));
  // The boxes are children of the static box and not of the page, as wxWidgets advises for
  // controls inside a wxStaticBoxSizer.
  m_pCheckUseFilters = Check(data->GetStaticBox(), ExportId(ID_EXPORT_USEFILTERS), T("GENERIC_USE_FILTERS"), o.bUseFilter);
  m_pCheckIncludeIncomplete =
      Check(data->GetStaticBox(), ExportId(ID_EXPORT_INCLUDEINCOMPLETE), T("EXPORT_INCLUDE_INCOMPLETE"), o.bIncludeIncomplete);
  // Has a new id of its own, outside the range BindEvents covers, so a click reaches only the
  // handler bound below and not OnCheck. Its state is a static member, shared by all export
  // options, and not part of this dialog's copy.
  m_pCheckMasked = Check(data->GetStaticBox(), wxWindow::NewControlId(),
                         T("PREVIEW_MENU_PREVIEW_EXPORT_MASKED_ENTRIES_ALWAYS_EVEN_IF_HID"),
                         SExportOptions::bShowMaskedEntries);
  for (wxCheckBox* c : {m_pCheckUseFilters, m_pCheckIncludeIncomplete, m_pCheckMasked})
    data->Add(c, 0, wxEXPAND | wxALL, 2);
  gs->Add(data, 0, wxEXPAND | wxALL, 4);

  wxStaticBoxSizer* format = new wxStaticBoxSizer(wxVERTICAL, general, T("EXPORT_FORMAT_OPTIONS"));
  wxWindow* fb = format->GetStaticBox();
  // The second of the five places is empty, so code that walks this list must test for null as the
  // loop below does.
  m_apFormatCheckBoxes = {Check(fb, ExportId(ID_EXPORT_SHOWINCOMPLETE), T("EXPORT_SHOW_INCOMPLETE"), o.bIncompleteMarker),
                          nullptr, Check(fb, ExportId(ID_EXPORT_TIMESTAMPS), T("EXPORT_SHOW_TIMESTAMPS"), o.bTimestamps),
                          Check(fb, ExportId(ID_EXPORT_USERNAMES), T("FORMAT_SHOW_USERNAMES"), o.bUsernames),
                          Check(fb, ExportId(ID_EXPORT_NOTES), T("EXPORT_SHOW_NOTES"), o.bNotes)};
  for (wxCheckBox* c : m_apFormatCheckBoxes) {
    if (!c) continue;
    format->Add(c, 0, wxEXPAND | wxALL, 2);
    // For a format without formatting the boxes are greyed but still show their values, and
    // SaveOptions writes those values back unchanged.
    c->Enable(formatted);
  }
  gs->Add(format, 0, wxEXPAND | wxALL, 4);

  wxStaticBoxSizer* adv = new wxStaticBoxSizer(wxVERTICAL, general, T("GENERIC_ADVANCED"));
  // Kept in a member so that LeaveOutAdvancedSetting can take single rows out again after the
  // dialog is built.
  m_pAdvanced = PreferenceGrid(adv->GetStaticBox(), prefs, kAdvancedGroup);
  adv->Add(m_pAdvanced, 1, wxEXPAND | wxALL, 2);
  gs->Add(adv, 1, wxEXPAND | wxALL, 4);
  general->SetSizer(gs);

  // The masked-entries switch is application-wide: each click flips it at
  // once through its command, run as the user's choice (a refusal tells
  // him why), whatever button closes the dialog; the box then shows the
  // switch as it is.
  m_pCheckMasked->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    tCommands().Run("preview.masked_entries", tsCommandArguments(), true);
    m_pCheckMasked->SetValue(SExportOptions::bShowMaskedEntries);
  });

}

void CDlgExportOptions::AddNoteAndButtons(wxBoxSizer* top, const std::wstring& note) {
  if (!note.empty()) {
    m_pNote = new wxTextCtrl(this, wxID_ANY, wxString(note), wxDefaultPosition, wxSize(-1, 150),
                             wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    top->Add(m_pNote, 0, wxEXPAND | wxALL, 1);
    // The note is longer than it shows: its scroll bar stays in sight, and
    // its last line in sight shows cut.
    tKeepScrollBarsInSight(m_pNote);
    tCutLastRowInSight(m_pNote);
  }
  top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
  m_pButtonOK = new wxButton(this, wxID_OK, T("DIALOG_OK"));
  m_pButtonOK->SetDefault();
  m_pButtonCancel = new wxButton(this, wxID_CANCEL, T("DIALOG_CANCEL"));
  top->Add(tDialogButtonRow({m_pButtonOK, m_pButtonCancel}), 0, wxEXPAND | wxALL, 2);
}

void CDlgExportOptions::BindEvents() {
  // Relies on the ids from ID_EXPORT_USEFILTERS to ID_EXPORT_NOTES being consecutive. A check box
  // whose id lies outside that range would show its tick but never reach m_ExportOptions.
  for (int id = ExportId(ID_EXPORT_USEFILTERS); id <= ExportId(ID_EXPORT_NOTES); ++id) Bind(wxEVT_CHECKBOX, &CDlgExportOptions::OnCheck, this, id);
  Bind(wxEVT_BUTTON, &CDlgExportOptions::OnButton, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CDlgExportOptions::OnButton, this, wxID_CANCEL);
  // Closing the window by its frame counts as Cancel in a modal run; otherwise wxDialog's own
  // handling decides.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (IsModal())
      EndModal(wxID_CANCEL);
    else
      e.Skip();
  });
}

CDlgExportOptions::~CDlgExportOptions() {
  delete m_pDebugContext;
}

// The page must be a child of the notebook, which then owns it; m_apPages only points to it.
void CDlgExportOptions::AddPage(wxWindow* page, const wxString& label) {
  m_pNotebook->AddPage(page, label, false);
  // Only a CExportPanel is remembered for the OnOK call. Any other window is shown as a tab, and
  // whoever adds it must collect its values.
  if (CExportPanel* p = dynamic_cast<CExportPanel*>(page)) m_apPages.push_back(p);
  // A page added before the dialog is shown may need more room, so size and place are worked out
  // again. Once it is on screen the dialog is not moved under the user.
  if (!IsShown()) {
    tGrowToContent(this);
    tCentreDialogOnOwner(this);
  }
}

void CDlgExportOptions::OnCheck(wxCommandEvent& evt) {
  bool on = evt.IsChecked();
  // Control ids are handed out at run time and can't be case labels; Index turns the id back into
  // its ID_EXPORT constant.
  switch (ExportControlIds().Index(evt.GetId())) {
    case ID_EXPORT_USEFILTERS: m_ExportOptions.bUseFilter = on; break;
    case ID_EXPORT_INCLUDEINCOMPLETE: m_ExportOptions.bIncludeIncomplete = on; break;
    case ID_EXPORT_SHOWINCOMPLETE: m_ExportOptions.bIncompleteMarker = on; break;
    case ID_EXPORT_TIMESTAMPS: m_ExportOptions.bTimestamps = on; break;
    case ID_EXPORT_USERNAMES: m_ExportOptions.bUsernames = on; break;
    case ID_EXPORT_NOTES: m_ExportOptions.bNotes = on; break;
    default: evt.Skip(); break;
  }
}

// Does not skip the event, so wxDialog's own button handling does not run as well. Without a modal
// loop only the return code is set and the window stays open.
void CDlgExportOptions::OnButton(wxCommandEvent& evt) {
  int id = evt.GetId();
  if (IsModal())
    EndModal(id);
  else
    SetReturnCode(id);
}

void CDlgExportOptions::LeaveOutAdvancedSetting(const std::wstring& key) {
  tcProperties* store = tPreferenceStore();
  if (!m_pAdvanced || !store) return;
  // The grid names each row by its setting's place in the store.
  for (uint32_t i = 0; i < store->GetNumProperties(); ++i) {
    const tcProperty p = store->GetProperty(i);
    const tcVar& v = p.GetVar();
    // Takes the group's own settings only, not those of a subgroup. The row goes but the setting
    // stays in the store, and the other rows keep their names, so their links to the store still
    // hold. A setting without a row, as on a second call, is passed over.
    if (v.GetPath() != kAdvancedGroup || v.GetName() != key) continue;
    if (wxPGProperty* row = m_pAdvanced->GetPropertyByName(wxString::Format("p%u", (unsigned)i)))
      m_pAdvanced->DeleteProperty(row);
  }
}

// Runs only for an accepted dialog. The store then holds the values ReadStoredOptions starts the
// next dialog from.
void CDlgExportOptions::SaveOptions() {
  tcProperties* prefs = tPreferenceStore();
  prefs->SetBool(kDataGroup, L"UseFilters", m_ExportOptions.bUseFilter);
  prefs->SetBool(kDataGroup, L"IncludeIncomplete", m_ExportOptions.bIncludeIncomplete);
  prefs->SetBool(kFormatGroup, L"IncompleteMarker", m_ExportOptions.bIncompleteMarker);
  prefs->SetBool(kFormatGroup, L"Timestamps", m_ExportOptions.bTimestamps);
  prefs->SetBool(kFormatGroup, L"UserNames", m_ExportOptions.bUsernames);
  prefs->SetBool(kFormatGroup, L"Notes", m_ExportOptions.bNotes);
  // This setting is a row of the advanced grid, which has already written any edit to the store,
  // so it is read back from there instead of being saved.
  m_ExportOptions.bOutputEntryID = prefs->GetBool(L"/Exporters/Options", L"OutputEntryID", false);
}

// ---------------------------------------------------------------- the options step

bool tRunExportOptionsDialog(wxWindow* parent, const tcIORegistry& formats, tcDocument* doc, const tGUID& ioType,
                             SExportOptions& options, tsExportPageRecords& pages, const std::wstring& note) {
  // The short form uses a fixed starting size and adds no pages beyond the one for the format.
  return tRunExportOptionsDialog(parent, formats, doc, ioType, options, pages, note, wxSize(560, 600), nullptr);
}

// Returns false only when the user did not accept; options is then as it was, though the records
// in pages and the grids' settings may have changed.
bool tRunExportOptionsDialog(wxWindow* parent, const tcIORegistry& formats, tcDocument* doc, const tGUID& ioType,
                             SExportOptions& options, tsExportPageRecords& pages, const std::wstring& note, const wxSize& size,
                             const std::function<void(CDlgExportOptions& dialog)>& addPages) {
  // The tag chooses the extra page; a format with another tag gets just the general page and the
  // field list.
  const std::wstring tag = formats.GetIOTag(ioType);
  CDlgExportOptions dlg(&options, doc, (formats.GetIOFlags(ioType) & IOFLAG_FORMATTED) != 0, parent, size,
                        formats.GetIOName(ioType), note);
  if (tag == L"html")
    dlg.AddPage(new CHTMLOptions(dlg.m_pNotebook, &pages.html), T("EXPORTHTML_OPTIONS_TAB"));
  else if (tag == L"rtf")
    dlg.AddPage(new CRTFOptions(dlg.m_pNotebook, &pages.rtf), T("EXPORTRTF_OPTIONS_TAB"));
  else if (tag == L"xml")
    dlg.AddPage(new CXMLOptions(dlg.m_pNotebook, &pages.xml), T("EXPORTXML_OPTIONS_TAB"));
  // Only the plain text export writes a file for each style set; the other
  // formats write the style set in use whatever the setting says.
  if (tag != L"text") dlg.LeaveOutAdvancedSetting(L"ExportAllStyleSets");
  // Runs after the built-in page is added and before the dialog is shown, so the caller's tabs
  // come last and count in its size.
  if (addPages) addPages(dlg);
  // Without user interaction the dialog is built but never shown and counts as accepted: the
  // export runs with the stored settings, and the steps below are the same as after OK.
  if (!tApp()->GetNoUserInteraction() && dlg.ShowModal() != wxID_OK) return false;
  // Comes before the copy to options, because SaveOptions also fills in bOutputEntryID.
  dlg.SaveOptions();
  for (CExportPanel* p : dlg.m_apPages) p->OnOK();
  options = dlg.m_ExportOptions;
  // The export options hold the document's own definitions (scripts fill
  // the same lists); the field list hands them out read-only.
  std::vector<const tcAttribute*> attrs;
  std::vector<const tcElement*> elems;
  // Writes bIncludeTextNodes straight into the caller's options, so it must follow the assignment
  // above, which would overwrite it.
  dlg.m_pFieldList->FillInExcludesFromFieldListUI(attrs, options.bIncludeTextNodes, &elems);
  // The copied options can still carry exclusions the caller passed in. They are cleared so that
  // the lists match what the field list shows now.
  options.apExclude.clear();
  for (const tcAttribute* a : attrs) options.apExclude.push_back(const_cast<tcAttribute*>(a));
  options.apExcludeElem.clear();
  for (const tcElement* e : elems) options.apExcludeElem.push_back(const_cast<tcElement*>(e));
  return true;
}

const CControlIds& ExportControlIds() {
  // Made once, on the first call, and kept until the program ends, so the ids given to controls
  // and the ones compared in OnCheck come from the same object.
  static const CControlIds ids(ID_EXPORT_COUNT);
  return ids;
}
